// The P-gon in its circle, vertex K projected on the x-axis, and for the large polygons an inset
// that magnifies the neighbourhood of vertex K until single vertices and edges show.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "pictures.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

constexpr double kWidth = 1000;
constexpr double kNarrowWidth = 720;
// Polygons with at most this many vertices show each vertex as a dot with its number.
constexpr std::uint64_t kNumberedSides = 17;
constexpr double kHeight = 760;
constexpr double kCx = 345;  // centre of the circle
constexpr double kCy = 365;
constexpr double kRadius = 280;

// The inset: a square left of which the main drawing ends.
constexpr double kInsetX = 665;
constexpr double kInsetY = 95;
constexpr double kInsetSize = 290;

const std::string kInk = "#1a1a1a";
const std::string kCircleInk = "#9ab8d8";
const std::string kMarkInk = "#c0392b";
const std::string kAxisInk = "#666";
const std::string kWrongInk = "#8c8c8c";  // digits of x that are not the cosine's

// Vertex k of the N-gon, in the unit circle.
struct Point {
  double x, y;
};
Point Vertex(std::uint64_t k, std::uint64_t sides) {
  const double a = 2 * std::numbers::pi * static_cast<double>(k % sides) / static_cast<double>(sides);
  return {std::cos(a), std::sin(a)};
}

// Decimals that show an edge's length to about four significant digits (the 65537-gon's to three).
int EdgeDecimals(double edge) {
  if (edge >= 1e-3) return 4;
  if (edge >= 1e-6) return 7;
  return 3 - static_cast<int>(std::floor(std::log10(edge)));
}

// The number of the vertex i places after vertex K (before it for i < 0).
std::uint64_t Around(const PolygonInput& in, int i) {
  const auto d = static_cast<std::uint64_t>(i < 0 ? -i : i) % in.sides;
  return (i < 0 ? in.vertex + (in.sides - d) : in.vertex + d) % in.sides;
}

// The shortest decimal text of a round length like 0.0001 or 0.05.
std::string Length(double v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The outline as one path. A large polygon is drawn through every m-th vertex, m the power of
// two that puts them about two pixels apart: its sides then lie within a hundredth of a pixel
// of the polygon's own (and of the circle: at this size the 65537-gon is a circle to the eye;
// the inset shows its vertices), and the file stays small.
PathData Outline(std::uint64_t sides) {
  const double side = 2 * std::numbers::pi * kRadius / static_cast<double>(sides);
  std::uint64_t step = 1;
  while (static_cast<double>(step) * 2 * side <= 2 && sides / (step * 2) >= 64) step *= 2;
  PathData d(sides > 1000 ? 1 : 2);
  d.Reserve(static_cast<std::size_t>(sides / step + 1) * 14);
  for (std::uint64_t k = 0; k < sides; k += step) {
    const Point p = Vertex(k, sides);
    d.Cmd(k == 0 ? 'M' : 'L', {kCx + kRadius * p.x, kCy - kRadius * p.y});
  }
  d.Cmd('Z', {});
  return d;
}

// The direction away from the centre of the circle at a point of it, on the screen.
double Outward(Point p) { return std::atan2(-p.y, p.x); }

void Inset(Svg& svg, const PolygonInput& in, Point v, LeftOut& leftOut) {
  const double edge = 2 * std::sin(std::numbers::pi / static_cast<double>(in.sides));
  const double half = 2.5 * edge;  // two neighbours on either side show
  const double scale = kInsetSize / (2 * half);
  const double magnification = scale / kRadius;
  const auto X = [&](double x) { return kInsetX + kInsetSize / 2 + (x - v.x) * scale; };
  const auto Y = [&](double y) { return kInsetY + kInsetSize / 2 - (y - v.y) * scale; };
  const Box inset{kInsetX, kInsetY, kInsetX + kInsetSize, kInsetY + kInsetSize};

  // Where the inset looks, in the main drawing: a ring around vertex K, joined to the inset.
  const double mx = kCx + kRadius * v.x, my = kCy - kRadius * v.y;
  const Style link{kAxisInk, "none", 1, "4 3"};
  svg.Circle(mx, my, 9, {kMarkInk, "none", 1.5});
  if (v.x > 0) {  // from the left half the links would cross the whole drawing: the ring says enough
    svg.Line(mx, my, kInsetX, kInsetY, link);
    svg.Line(mx, my, kInsetX, kInsetY + kInsetSize, link);
    svg.ReserveLine(mx, my, kInsetX, kInsetY);
    svg.ReserveLine(mx, my, kInsetX, kInsetY + kInsetSize);
  }

  svg.Rect(kInsetX, kInsetY, kInsetSize, kInsetSize, {"none", "#fbfbf7"});
  svg.BeginClippedGroup(kInsetX, kInsetY, kInsetSize, kInsetSize);
  // The circle: an arc sampled finely enough that it is round at this magnification.
  PathData arc(2);
  const double a0 = 2 * std::numbers::pi * static_cast<double>(in.vertex) / static_cast<double>(in.sides);
  for (int i = -60; i <= 60; ++i) {
    const double a = a0 + i * (4.0 / 60) * 2 * std::numbers::pi / static_cast<double>(in.sides);
    arc.Cmd(i == -60 ? 'M' : 'L', {X(std::cos(a)), Y(std::sin(a))});
  }
  svg.Path(arc, {kCircleInk, "none", 3});
  // The polygon's edges and vertices near K; the vertices are kept free of text.
  PathData edges(2);
  for (int i = -4; i <= 4; ++i) {
    const Point p = Vertex(Around(in, i), in.sides);
    edges.Cmd(i == -4 ? 'M' : 'L', {X(p.x), Y(p.y)});
  }
  svg.Path(edges, {kInk, "none", 1.5});
  for (int i = -4; i <= 4; ++i) {
    const Point p = Vertex(Around(in, i), in.sides);
    const double r = i == 0 ? 6 : 4;
    svg.Circle(X(p.x), Y(p.y), r, {"none", i == 0 ? kMarkInk : kInk});
    const Box dot{X(p.x) - r, Y(p.y) - r, X(p.x) + r, Y(p.y) + r};
    if (dot.Overlaps(inset)) svg.Reserve(dot);  // the others are clipped away
  }
  // The projection of vertex K, leaving the inset towards the axis.
  svg.Line(X(v.x), Y(v.y), X(v.x), v.y >= 0 ? kInsetY + kInsetSize : kInsetY, {kMarkInk, "none", 1.5, "6 4"});
  svg.ReserveLine(X(v.x), Y(v.y), X(v.x), v.y >= 0 ? kInsetY + kInsetSize : kInsetY);
  // Scale bar: a round length of at most a third of the inset, on a white ground in a corner.
  double bar = std::pow(10.0, std::floor(std::log10(2 * half / 3)));
  if (bar * 5 <= 2 * half / 3) {
    bar *= 5;
  } else if (bar * 2 <= 2 * half / 3) {
    bar *= 2;
  }
  const double bx = kInsetX + 14, by = kInsetY + kInsetSize - 16;
  const double barWidth = std::max(bar * scale, TextWidth(Length(bar), 12, false, false));
  svg.Rect(bx - 6, by - 22, barWidth + 12, 30, {"none", "#ffffff", 1, "", 0.85});
  svg.Line(bx, by, bx + bar * scale, by, {kInk, "none", 2.5});
  svg.Line(bx, by - 5, bx, by + 5, {kInk, "none", 1.5});
  svg.Line(bx + bar * scale, by - 5, bx + bar * scale, by + 5, {kInk, "none", 1.5});
  svg.Text(bx, by - 8, Length(bar), {12, Anchor::kStart, kInk});
  svg.Reserve({bx - 6, by - 22, bx + barWidth + 6, by + 8});
  // The names: vertex K first, outside the circle where there is room, else joined by a leader.
  for (int i : {0, -1, 1}) {
    const Point p = Vertex(Around(in, i), in.sides);
    const std::uint64_t k = Around(in, i);
    // Outwards, and for a neighbour turned away from vertex K, so that each name stays by its own.
    double prefer = Outward(p);
    if (i != 0) {
      const double ax = X(p.x) - X(v.x), ay = Y(p.y) - Y(v.y), d = std::hypot(ax, ay);
      prefer = std::atan2(std::sin(prefer) + 0.8 * ay / d, std::cos(prefer) + 0.8 * ax / d);
    }
    Label name{{{"vertex " + std::to_string(k)}},
               {13, Anchor::kStart, i == 0 ? kMarkInk : kInk, i == 0},
               SpotsAround(X(p.x), Y(p.y), 9, 13, prefer),
               std::pair{X(p.x), Y(p.y)},
               inset,
               110};
    if (!svg.Place(name)) leftOut.Add("vertex " + std::to_string(k) + " in the inset");
  }
  svg.EndGroup();
  svg.Rect(kInsetX, kInsetY, kInsetSize, kInsetSize, {kInk, "none", 1.5});
  svg.Reserve(inset.Grown(2));

  const double width = kWidth - kInsetX - 20;
  double ty = kInsetY + kInsetSize + 24;
  ty = svg.Paragraph(kInsetX, ty, width, {{"Inset: around vertex " + std::to_string(in.vertex)}},
                     {15, Anchor::kStart, kInk, true}, 20) + 22;
  ty = svg.Paragraph(kInsetX, ty, width,
                     {{"magnified \xC3\x97" + std::to_string(static_cast<long long>(std::lround(magnification)))}},
                     {14, Anchor::kStart, kInk}, 20) + 20;
  ty = svg.Paragraph(kInsetX, ty, width, {{"scale bar: " + Length(bar) + " (radius = 1)"}}, {14, Anchor::kStart, kInk},
                     20) + 20;
  ty = svg.Paragraph(kInsetX, ty, width,
                     {{"edge 2 sin(\xCF\x80/" + std::to_string(in.sides) + ") \xE2\x89\x88 " + Num(edge, EdgeDecimals(edge))}},
                     {14, Anchor::kStart, kInk}, 20) + 20;
  svg.Paragraph(kInsetX, ty, width, {{"blue: the circle; black: the polygon"}}, {14, Anchor::kStart, kInk}, 20);
}

// "x = " and the value, its wrong digits in grey and named apart, "…" where digits are left out.
std::vector<TextRun> XRuns(const XDigits& x) {
  return {{"x = "},
          {x.right, "", "digits-right"},
          {x.wrong, kWrongInk, "digits-wrong"},
          {x.cut ? "\xE2\x80\xA6" : "", x.wrong.empty() ? "" : kWrongInk},
          {x.exponent}};
}

}  // namespace

std::string PolygonPicture(const PolygonInput& in, bool standalone) {
  const std::string p = std::to_string(in.sides), k = std::to_string(in.vertex);
  const std::string cosine = "cos(2\xCF\x80\xC2\xB7" + k + "/" + p + ")";
  std::string about;
  if (in.computed) {
    const XDigits& c = *in.computed;
    // Only the right digits as the value; the others named apart.
    about = " marked where the chain puts it (" + in.xSource + ") and projected on the x-axis at x = " + c.right +
            (c.wrong.empty() && !c.cut ? "" : "\xE2\x80\xA6") + c.exponent + " (" +
            (c.outside != 0 ? OutsideVerdict(c) + "; " : "") + DigitsVerdict(c) +
            (c.wrong.empty() ? "" : "; the digits after them, " + c.wrong + ", are not the cosine's") + "); " + cosine +
            " = " + in.exactText;
  } else {
    about = " marked at " + cosine + " = " + in.exactText + " (" + in.xSource + ")";
  }
  // Without an inset the canvas ends right of the circle.
  const double width = in.sides >= 257 ? kWidth : kNarrowWidth;
  Svg svg(width, kHeight, "The regular " + p + "-gon and vertex " + k,
          "The unit circle with the regular " + p + "-gon inscribed (vertex 0 at (1, 0)), vertex " + k + about +
              (in.sides >= 257 ? "; an inset magnifies the neighbourhood of vertex " + k : std::string()) + ".",
          "polygon-", Svg::Texts::kPlaced);
  LeftOut leftOut;

  svg.Paragraph(20, 32, width - 40, {{"The regular " + p + "-gon and vertex " + k}}, {20, Anchor::kStart, kInk, true}, 24);

  // Below the drawing: the cosine, then what the chain gave, its wrong digits set apart.
  const TextStyle lineStyle{15, Anchor::kStart, kInk, true};
  double below = svg.Paragraph(20, kHeight - 62, width - 40, {{cosine + " = " + in.exactText}}, lineStyle, 22) + 22;
  if (in.computed) {
    std::vector<TextRun> runs = XRuns(*in.computed);
    runs.push_back({"   (" + in.xSource + ")"});
    below = svg.Paragraph(20, below, width - 40, runs, lineStyle, 22) + 22;
    const XDigits& c = *in.computed;
    svg.Paragraph(20, below, width - 40,
                  {{c.outside != 0 ? OutsideVerdict(c) : "", kMarkInk},
                   {c.outside != 0 ? "; " : ""},
                   {DigitsVerdict(c) + (c.wrong.empty() ? "" : ", grey: not the cosine's") + "; red: vertex " + k +
                    " and its projection on the x-axis"}},
                  {14, Anchor::kStart, kInk}, 20);
  } else {
    below = svg.Paragraph(20, below, width - 40, {{"no x: " + in.xSource}}, lineStyle, 22) + 22;
    svg.Paragraph(20, below, width - 40, {{"red: vertex " + k + " at the exact cosine and its projection on the x-axis"}},
                  {14, Anchor::kStart, kInk}, 20);
  }

  // Axes; their arrowheads are kept free of text.
  const Style axis{kAxisInk, "none", 1};
  svg.Line(kCx - kRadius - 30, kCy, kCx + kRadius + 30, kCy, axis);
  svg.Line(kCx, kCy + kRadius + 20, kCx, kCy - kRadius - 20, axis);
  svg.Path(PathData().Cmd('M', {kCx + kRadius + 30, kCy}).Cmd('l', {-9, -4}).Cmd('v', {8}).Cmd('Z', {}), {"none", kAxisInk});
  svg.Path(PathData().Cmd('M', {kCx, kCy - kRadius - 20}).Cmd('l', {-4, 9}).Cmd('h', {8}).Cmd('Z', {}), {"none", kAxisInk});
  svg.Reserve({kCx + kRadius + 20, kCy - 5, kCx + kRadius + 31, kCy + 5});
  svg.Reserve({kCx - 5, kCy - kRadius - 21, kCx + 5, kCy - kRadius - 10});
  svg.ReserveLine(kCx - kRadius - 30, kCy, kCx + kRadius + 30, kCy);  // the y-axis may be crossed

  // Circle and polygon: for the large polygons one line at this size.
  svg.Circle(kCx, kCy, kRadius, {kCircleInk, "none", 4});
  svg.Path(Outline(in.sides), {kInk, "none", 1.2});
  if (in.sides <= kNumberedSides) {
    for (std::uint64_t i = 0; i < in.sides; ++i) {
      const Point q = Vertex(i, in.sides);
      svg.Circle(kCx + kRadius * q.x, kCy - kRadius * q.y, 3.5, {"none", kInk});
      svg.Reserve({kCx + kRadius * q.x - 4, kCy - kRadius * q.y - 4, kCx + kRadius * q.x + 4, kCy - kRadius * q.y + 4});
    }
  }

  // Vertex K from the chain's x: y = +-sqrt((1 - x)(1 + x)), + for K < P/2.
  const double y = std::sqrt(std::max(0.0, (1 - in.x) * (1 + in.x))) * (2 * in.vertex < in.sides ? 1 : -1);
  const Point v{in.x, y};
  const double vx = kCx + kRadius * v.x, vy = kCy - kRadius * v.y;
  svg.Line(vx, vy, vx, kCy, {kMarkInk, "none", 1.5, "6 4"});
  svg.Line(kCx, kCy, vx, vy, {kMarkInk, "none", 1, "2 3"});
  svg.Circle(vx, vy, 5.5, {"#ffffff", kMarkInk, 1.5});
  svg.Line(vx, kCy - 7, vx, kCy + 7, {kMarkInk, "none", 2.5});
  svg.Reserve({vx - 7, vy - 7, vx + 7, vy + 7});
  svg.Reserve({vx - 2, kCy - 7, vx + 2, kCy + 7});
  svg.ReserveLine(vx, vy, vx, kCy);
  svg.ReserveLine(kCx, kCy, vx, vy);

  // The inset, with its texts, before the labels of the main drawing, which keep out of it.
  if (in.sides >= 257) Inset(svg, in, {Vertex(in.vertex, in.sides).x, Vertex(in.vertex, in.sides).y}, leftOut);

  // The name inside the circle, towards the centre, where the polygon leaves room; the value at
  // the foot, on the side of the axis away from the vertex.
  const double inward = std::atan2(kCy - vy, kCx - vx);
  if (!svg.Place({{{"vertex " + k}}, {15, Anchor::kStart, kMarkInk, true}, SpotsAround(vx, vy, 12, 15, inward),
                  std::pair{vx, vy}})) {
    leftOut.Add("vertex " + k);
  }
  std::vector<TextRun> foot = in.computed ? XRuns(*in.computed) : std::vector<TextRun>{{cosine + " = " + in.exactText}};
  const Anchor side = v.x >= 0 ? Anchor::kEnd : Anchor::kStart;
  const double gap = v.x >= 0 ? -5 : 5;  // off the projection line
  const double footAway = v.y >= 0 ? kCy + 24 : kCy - 14, footToward = v.y >= 0 ? kCy - 14 : kCy + 24;
  if (!svg.Place({foot, {14, side, kMarkInk, true},
                  {{vx + gap, footAway, side}, {vx + gap, footToward, side}, {vx + gap, footAway + 18, side}},
                  std::pair{vx, kCy}, std::nullopt, 200})) {
    leftOut.Add("the value at the foot of vertex " + k);
  }

  // The numbers of the vertices of the small polygons, outside the circle.
  if (in.sides <= kNumberedSides) {
    for (std::uint64_t i = 0; i < in.sides; ++i) {
      if (i == in.vertex) continue;  // named in red
      const Point q = Vertex(i, in.sides);
      const double qx = kCx + kRadius * q.x, qy = kCy - kRadius * q.y;
      if (!svg.Place({{{std::to_string(i)}}, {12, Anchor::kMiddle, kAxisInk}, SpotsAround(qx, qy, 9, 12, Outward(q)),
                      std::pair{qx, qy}})) {
        leftOut.Add("vertex " + std::to_string(i));
      }
    }
  }

  // The axes' names and ticks, where the labels above leave room.
  const TextStyle tick{13, Anchor::kMiddle, kAxisInk};
  svg.Place({{{"x"}}, {15, Anchor::kStart, kAxisInk}, {{kCx + kRadius + 34, kCy + 5, Anchor::kStart},
                                                       {kCx + kRadius + 26, kCy + 20, Anchor::kStart},
                                                       {kCx + kRadius + 26, kCy - 10, Anchor::kStart}}});
  svg.Place({{{"y"}}, {15, Anchor::kStart, kAxisInk}, {{kCx + 8, kCy - kRadius - 14, Anchor::kStart},
                                                       {kCx - 8, kCy - kRadius - 14, Anchor::kEnd}}});
  for (const auto& [x, text] : {std::pair{kCx + kRadius, std::string("1")},
                                std::pair{kCx - kRadius, std::string("\xE2\x88\x92" "1")},
                                std::pair{kCx, std::string("0")}}) {
    const bool centre = x == kCx;  // the 0 stands off the y-axis
    const double off = centre ? -5 : x > kCx ? -7 : 7;
    const Anchor a = centre || x > kCx ? Anchor::kEnd : Anchor::kStart;
    if (!svg.Place({{{text}}, tick, {{x + off, kCy - 6, a}, {x + off, kCy + 17, a}, {x, kCy - 6, Anchor::kMiddle},
                                     {x, kCy + 17, Anchor::kMiddle}}, std::pair{x, kCy}, std::nullopt, 60})) {
      leftOut.Add("the tick " + text);
    }
  }

  if (leftOut.Count() > 0) svg.Paragraph(20, svg.Height() + 14, width - 40, {{leftOut.Note()}}, {13, Anchor::kStart, kAxisInk}, 18);
  return svg.Finish(standalone);
}

}  // namespace gon::picture
