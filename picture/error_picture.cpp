// The absolute error of every step of the chain against its exact period, on a log scale, in
// script order; level boundaries, the worst step, the final x and a failure marked.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pictures.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

constexpr double kWidth = 1200;
constexpr double kHeight = 640;
constexpr double kLeft = 110;
constexpr double kRight = 1080;  // the x slot ends here; beyond it the label of x
constexpr double kTop = 110;
constexpr double kBottom = 470;   // the lowest decade; below it the band of exact values
constexpr double kExactBand = 500;

const std::string kInk = "#1a1a1a";
const std::string kGrid = "#e6e6e6";
const std::string kFail = "#c0392b";
const std::string kSeriesInk[] = {"#1f6fb2", "#1e8449"};

// "10" with the exponent in superscript digits.
std::string PowerOfTen(long long e) {
  static const char* const kDigits[] = {"\xE2\x81\xB0", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3", "\xE2\x81\xB4",
                                        "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"};
  std::string text = "10";
  if (e < 0) text += "\xE2\x81\xBB";  // superscript minus
  for (char c : std::to_string(e < 0 ? -e : e)) text += kDigits[c - '0'];
  return text;
}

// 1, 2 or 5 times a power of ten, such that at most `most` steps span `range`.
double NiceStep(double range, int most) {
  double step = 1;
  for (;;) {
    for (double f : {1.0, 2.0, 5.0}) {
      if (range / (step * f) <= most) return step * f;
    }
    step *= 10;
  }
}

int LevelOf(std::int32_t node) { return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(node) + 1u)) - 1; }

}  // namespace

std::string ErrorPicture(const ErrorInput& in, bool standalone) {
  const std::string p = std::to_string(in.prime), k = std::to_string(in.vertex);
  const std::size_t n = in.nodes.size();

  // The decades shown: every finite error, whole decades, at least two.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const ErrorSeries& s : in.series) {
    for (const ErrorPoint& e : s.points) {
      if (std::isfinite(e.log10Error)) lo = std::min(lo, e.log10Error), hi = std::max(hi, e.log10Error);
    }
    if (s.xLog10Error && std::isfinite(*s.xLog10Error)) lo = std::min(lo, *s.xLog10Error), hi = std::max(hi, *s.xLog10Error);
  }
  if (!std::isfinite(lo)) lo = -20, hi = -19;
  lo = std::floor(lo);
  hi = std::max(std::ceil(hi), lo + 2);
  const auto Y = [&](double e) {
    return std::isfinite(e) ? kBottom - (e - lo) / (hi - lo) * (kBottom - kTop) : kExactBand;
  };
  // Step i (0-based) at the centre of its slot; slot n is the final x.
  const double slot = (kRight - kLeft) / static_cast<double>(n + 1);
  const auto X = [&](std::size_t i) { return kLeft + (static_cast<double>(i) + 0.5) * slot; };

  std::string names;
  for (const ErrorSeries& s : in.series) names += (names.empty() ? "" : " and ") + s.name;
  Svg svg(kWidth, kHeight, "Error of every step of the chain of vertex " + k + " of the " + p + "-gon",
          "For each of the " + std::to_string(n) + " steps of the chain, in script order, the absolute error of its "
          "value against the exact Gaussian period, on a log scale, for the " + names +
              "; dashed lines divide the levels of the tree; the last mark is the error of x against cos(2 pi " + k + "/" +
              p + ").",
          "error-", Svg::Texts::kPlaced);
  svg.Paragraph(20, 32, kWidth - 40, {{"Error of every step: the chain of vertex " + k + " of the " + p + "-gon"}},
                {20, Anchor::kStart, kInk, true}, 24);

  // Grid and y-axis: decades.
  const double ystep = NiceStep(hi - lo, 8);
  for (double e = std::ceil(lo / ystep) * ystep; e <= hi + 1e-9; e += ystep) {
    svg.Line(kLeft, Y(e), kRight, Y(e), {kGrid, "none", 1});
    svg.Text(kLeft - 8, Y(e) + 5, PowerOfTen(std::llround(e)), {13, Anchor::kEnd, kInk});
  }
  svg.Line(kLeft, kTop - 10, kLeft, kExactBand + 10, {kInk, "none", 1});
  svg.Line(kLeft, kExactBand + 10, kRight, kExactBand + 10, {kInk, "none", 1});
  svg.Text(kLeft - 8, kExactBand + 5, "exact", {13, Anchor::kEnd, kInk});
  svg.Line(kLeft, (kBottom + kExactBand) / 2, kRight, (kBottom + kExactBand) / 2, {"#bbb", "none", 1, "2 4"});
  svg.Text(26, (kTop + kBottom) / 2, "absolute error |value \xE2\x88\x92 exact period|",
           {14, Anchor::kMiddle, kInk, false, false, -90});

  // x-axis: step numbers, counted from 1.
  const double xstep = NiceStep(static_cast<double>(n), 10);
  for (double s = xstep; s <= static_cast<double>(n); s += xstep) {
    const double x = X(static_cast<std::size_t>(s) - 1);
    svg.Line(x, kExactBand + 10, x, kExactBand + 15, {kInk, "none", 1});
    svg.Text(x, kExactBand + 30, std::to_string(static_cast<long long>(s)), {13, Anchor::kMiddle, kInk});
  }
  if (xstep > 1 && n > 0) svg.Text(X(0), kExactBand + 30, "1", {13, Anchor::kMiddle, kInk});
  svg.Text((kLeft + kRight) / 2, kExactBand + 52, "step of the chain, in script order (" + std::to_string(n) + " steps)",
           {14, Anchor::kMiddle, kInk});

  // The final x: a slot of its own after the last step.
  const double xslot = kLeft + static_cast<double>(n) * slot;
  svg.Line(xslot, kTop - 14, xslot, kExactBand + 10, {kInk, "none", 1.2});
  svg.Text(xslot + 3, kTop - 22, "x", {12, Anchor::kStart, kInk, true});
  // Level boundaries: a dashed line where a level begins. Their numbers: levels whose lines
  // stand closer than a number is wide share one label, "2\xE2\x80\x93" "5".
  svg.Text(kLeft - 8, kTop - 22, "level", {12, Anchor::kEnd, "#555"});
  struct Start {
    int level;
    double x;
  };
  std::vector<Start> starts;
  for (std::size_t i = 0; i < n; ++i) {
    const int l = LevelOf(in.nodes[i]);
    if (i > 0 && l == LevelOf(in.nodes[i - 1])) continue;
    starts.push_back({l, kLeft + static_cast<double>(i) * slot});
    svg.Line(starts.back().x, kTop - 14, starts.back().x, kExactBand + 10, {"#999", "none", 1, "3 3"});
  }
  const TextStyle levelStyle{12, Anchor::kStart, "#555"};
  LeftOut leftOut;
  for (std::size_t a = 0; a < starts.size();) {
    std::size_t b = a;
    std::string text = std::to_string(starts[a].level);
    const auto width = [&](const std::string& t) { return TextWidth(t, 12, false, false) + 3 + kTextGap + 2; };
    while (b + 1 < starts.size() && starts[b + 1].x < starts[a].x + width(text)) {
      ++b;
      text = std::to_string(starts[a].level) + "\xE2\x80\x93" + std::to_string(starts[b].level);
    }
    if (!svg.Place({{{text}}, levelStyle, {{starts[a].x + 3, kTop - 22, Anchor::kStart},
                                           {starts[a].x - 3, kTop - 22, Anchor::kEnd},
                                           {starts[a].x + 3, kTop - 38, Anchor::kStart}}})) {
      leftOut.Add("level " + text);
    }
    a = b + 1;
  }

  // The points: circles for the first evaluation, diamonds for the second.
  const double r = std::clamp(slot * 0.8, 1.6, 4.0);
  for (std::size_t si = 0; si < in.series.size() && si < 2; ++si) {
    const ErrorSeries& s = in.series[si];
    PathData d;
    for (std::size_t i = 0; i < s.points.size() && i < n; ++i) {
      const double x = X(i), y = Y(s.points[i].log10Error);
      if (si == 0) {
        d.Cmd('M', {x - r, y}).Cmd('a', {r, r, 0, 1, 0, 2 * r, 0}).Cmd('a', {r, r, 0, 1, 0, -2 * r, 0});
      } else {
        const double q = r + 0.5;
        d.Cmd('M', {x, y - q}).Cmd('l', {q, q}).Cmd('l', {-q, q}).Cmd('l', {-q, -q}).Cmd('Z', {});
      }
    }
    if (!d.Empty()) svg.Path(d, {"none", kSeriesInk[si], 1, "", si == 0 ? 0.75 : 0.85});
  }

  // Per evaluation: worst step, x, failure, and its line of the legend.
  double legendY = 0;
  for (std::size_t si = 0; si < in.series.size() && si < 2; ++si) {
    const ErrorSeries& s = in.series[si];
    const std::string& ink = kSeriesInk[si];
    if (!s.points.empty()) {
      std::size_t worst = 0;
      for (std::size_t i = 1; i < s.points.size(); ++i) {
        if (s.points[i].log10Error > s.points[worst].log10Error) worst = i;
      }
      svg.Circle(X(worst), Y(s.points[worst].log10Error), r + 4, {ink, "none", 1.5});
    }
    if (s.xLog10Error) {
      const double x = X(n), y = Y(*s.xLog10Error);
      svg.Path(PathData().Cmd('M', {x - 6, y - 6}).Cmd('l', {12, 12}).Cmd('M', {x - 6, y + 6}).Cmd('l', {12, -12}),
               {ink, "none", 2.5});
      svg.Place({{{"x"}}, {13, Anchor::kStart, ink, true},
                 {{x + 10, y + 5, Anchor::kStart}, {x - 10, y + 5, Anchor::kEnd}, {x, y - 10, Anchor::kMiddle},
                  {x, y + 20, Anchor::kMiddle}}});
    }
    // One line and one label where the chain fails; "both" when the other evaluation fails there too.
    const bool failedBefore = si == 1 && in.series[0].failedNode == s.failedNode;
    if (s.failedNode && !failedBefore) {
      const auto it = std::find(in.nodes.begin(), in.nodes.end(), *s.failedNode);
      const double x = X(static_cast<std::size_t>(it - in.nodes.begin()));
      const bool both = in.series.size() > 1 && in.series[1].failedNode == s.failedNode;
      svg.Line(x, kTop - 14, x, kExactBand + 10, {kFail, "none", 2.5});
      const Anchor away = x < kWidth / 2 ? Anchor::kStart : Anchor::kEnd;
      const double off = x < kWidth / 2 ? 6 : -6;
      if (!svg.Place({{{both ? "both fail here" : "fails here"}}, {14, away, kFail, true},
                      {{x + off, kTop + 14, away}, {x + off, kTop + 34, away}, {x + off, kTop + 54, away},
                       {x + off, kBottom - 10, away}}})) {
        leftOut.Add("where the chain fails");
      }
    }
    const double ly = std::max(kExactBand + 84, legendY + 22);
    if (si == 0) {
      svg.Circle(30, ly - 5, 4, {"none", ink});
    } else {
      svg.Path(PathData().Cmd('M', {30, ly - 10}).Cmd('l', {5, 5}).Cmd('l', {-5, 5}).Cmd('l', {-5, -5}).Cmd('Z', {}),
               {"none", ink});
    }
    std::string line = s.name + ": ";
    if (s.failedNode) {
      // The message is a sentence of its own; its full stop would stand before the "; " below.
      std::string message = s.failure;
      if (!message.empty() && message.back() == '.') message.pop_back();
      line += "fails at node " + std::to_string(*s.failedNode) + " (level " + std::to_string(LevelOf(*s.failedNode)) +
              "): " + message;
    } else {
      line += "x error " + s.xErrorText;
    }
    if (!s.worstText.empty()) line += "; worst step (ringed): " + s.worstText;
    legendY = svg.Paragraph(44, ly, kWidth - 64, {{line}}, {14, Anchor::kStart, kInk}, 19);
  }
  if (leftOut.Count() > 0) svg.Paragraph(20, legendY + 24, kWidth - 40, {{leftOut.Note()}}, {13, Anchor::kStart, "#555"}, 18);
  return svg.Finish(standalone);
}

}  // namespace gon::picture
