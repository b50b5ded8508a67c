// The error of every step of the chain against its exact period, in script order; level
// boundaries, the worst step, the final x and a failure marked.
//
// Each arithmetic's errors are drawn in units of its own last bit, 2^-b (b = 64 for the 80-bit
// arithmetic, BITS for MPFR): an error of 2^-b is 1 on this scale at any precision, so the chains
// at 64 and at 65536 bits show their structure on one scale, and two evaluations can be compared
// step by step. Beside the plot, a scale of the absolute error for each precision.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "pictures.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

constexpr double kWidth = 1240;
constexpr double kHeight = 660;
constexpr double kLeft = 120;
constexpr double kRight = 1000;  // the x slot ends here; beyond it the scales of the absolute error
constexpr double kTop = 110;
constexpr double kBottom = 470;   // the lowest tick; below it the band of exact values
constexpr double kExactBand = 500;
constexpr double kAxisGap = 96;   // between the scales of the absolute error

const std::string kInk = "#1a1a1a";
const std::string kGrid = "#e6e6e6";
const std::string kFail = "#c0392b";
const std::string kSeriesInk[] = {"#1f6fb2", "#1e8449"};

const double kLog10Of2 = std::log10(2.0);

// `base` with the exponent in superscript digits.
std::string Power(const char* base, long long e) {
  static const char* const kDigits[] = {"\xE2\x81\xB0", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3", "\xE2\x81\xB4",
                                        "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"};
  std::string text = base;
  if (e < 0) text += "\xE2\x81\xBB";  // superscript minus
  for (char c : std::to_string(e < 0 ? -e : e)) text += kDigits[c - '0'];
  return text;
}
// "10" and its exponent; "1" for 10^0.
std::string PowerOfTen(long long e) { return e == 0 ? "1" : Power("10", e); }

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

std::string LevelText(int level) { return level == kJoiningLevel ? "joining" : std::to_string(level); }

// log10 of an error in units of 2^-bits.
double InUnits(double log10Error, int bits) { return log10Error + bits * kLog10Of2; }

std::string Bits(int bits) { return Power("2", -bits); }

}  // namespace

std::string ErrorPicture(const ErrorInput& in, bool standalone) {
  const std::string p = std::to_string(in.sides), k = std::to_string(in.vertex);
  const std::size_t n = in.nodes.size();
  const std::size_t count = std::min<std::size_t>(in.series.size(), 2);

  // The decades shown, in units of 2^-bits: every finite error, whole decades, at least two.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (std::size_t si = 0; si < count; ++si) {
    const ErrorSeries& s = in.series[si];
    for (const ErrorPoint& e : s.points) {
      if (std::isfinite(e.log10Error)) lo = std::min(lo, InUnits(e.log10Error, s.bits)), hi = std::max(hi, InUnits(e.log10Error, s.bits));
    }
    if (s.xLog10Error && std::isfinite(*s.xLog10Error)) {
      lo = std::min(lo, InUnits(*s.xLog10Error, s.bits)), hi = std::max(hi, InUnits(*s.xLog10Error, s.bits));
    }
  }
  if (!std::isfinite(lo)) lo = -1, hi = 1;
  lo = std::floor(lo);
  hi = std::max(std::ceil(hi), lo + 2);
  const auto Y = [&](double units) {
    return std::isfinite(units) ? kBottom - (units - lo) / (hi - lo) * (kBottom - kTop) : kExactBand;
  };
  // Step i (0-based) at the centre of its slot; slot n is the final x.
  const double slot = (kRight - kLeft) / static_cast<double>(n + 1);
  const auto X = [&](std::size_t i) { return kLeft + (static_cast<double>(i) + 0.5) * slot; };

  // The precisions, each with the scale of its absolute error.
  std::vector<int> precisions;
  for (std::size_t si = 0; si < count; ++si) {
    if (std::find(precisions.begin(), precisions.end(), in.series[si].bits) == precisions.end()) {
      precisions.push_back(in.series[si].bits);
    }
  }
  // Two evaluations that gave the same error at every step (the 80-bit arithmetic and MPFR at
  // 64 bits often do): drawn so that both show, and said so.
  bool identical = count == 2 && in.series[0].points.size() == in.series[1].points.size() &&
                   in.series[0].bits == in.series[1].bits && in.series[0].failedNode == in.series[1].failedNode;
  for (std::size_t i = 0; identical && i < in.series[0].points.size(); ++i) {
    const double a = in.series[0].points[i].log10Error, b = in.series[1].points[i].log10Error;
    identical = a == b || (std::isnan(a) && std::isnan(b));
  }

  std::string names;
  for (std::size_t si = 0; si < count; ++si) names += (names.empty() ? "" : " and ") + in.series[si].name;
  Svg svg(kWidth, kHeight, "Error of every step of the chain of vertex " + k + " of the " + p + "-gon",
          "For each of the " + std::to_string(n) + " steps of the chain, in script order, the absolute error of its "
          "value against the exact Gaussian period, on a log scale in units of the last bit of the arithmetic (2^-b, "
          "b its bits), with a scale of the absolute error for each precision at the right, for the " + names +
              "; dashed lines divide the levels of the tree; the last mark is the error of x against cos(2 pi " + k + "/" +
              p + ").",
          "error-", Svg::Texts::kPlaced);
  svg.Paragraph(20, 32, kWidth - 40, {{"Error of every step: the chain of vertex " + k + " of the " + p + "-gon"}},
                {20, Anchor::kStart, kInk, true}, 24);

  // Grid and the scale in units of 2^-b, at the left.
  const double ystep = NiceStep(hi - lo, 8);
  for (double e = std::ceil(lo / ystep) * ystep; e <= hi + 1e-9; e += ystep) {
    svg.Line(kLeft, Y(e), kRight, Y(e), {kGrid, "none", 1});
    svg.Text(kLeft - 8, Y(e) + 5, PowerOfTen(std::llround(e)), {13, Anchor::kEnd, kInk});
  }
  svg.Line(kLeft, kTop - 10, kLeft, kExactBand + 10, {kInk, "none", 1});
  svg.Line(kLeft, kExactBand + 10, kRight, kExactBand + 10, {kInk, "none", 1});
  svg.Text(kLeft - 8, kExactBand + 5, "exact", {13, Anchor::kEnd, kInk});
  svg.Line(kLeft, (kBottom + kExactBand) / 2, kRight, (kBottom + kExactBand) / 2, {"#bbb", "none", 1, "2 4"});
  svg.Text(22, (kTop + kBottom) / 2, "error \xC3\x97 2\xE1\xB5\x87, b the bits of the arithmetic",
           {14, Anchor::kMiddle, kInk, false, false, -90});

  // The scales of the absolute error at the right: one per precision, in its series' ink when
  // the two differ, with ticks at whole decades of the absolute error.
  const bool oneScale = precisions.size() == 1;
  for (std::size_t a = 0; a < precisions.size(); ++a) {
    const int bits = precisions[a];
    const double x = kRight + 14 + kAxisGap * static_cast<double>(a);
    const std::string ink = oneScale ? kInk : kSeriesInk[a];
    svg.Line(x, kTop - 10, x, kBottom + 4, {ink, "none", 1});
    const double offset = bits * kLog10Of2;  // absolute = units - offset
    const double aLo = lo - offset, aHi = hi - offset;
    const double astep = NiceStep(aHi - aLo, 8);
    for (double e = std::ceil(aLo / astep) * astep; e <= aHi + 1e-9; e += astep) {
      const double y = Y(e + offset);
      svg.Line(x, y, x + 5, y, {ink, "none", 1});
      svg.Text(x + 8, y + 5, PowerOfTen(std::llround(e)), {12, Anchor::kStart, ink});
    }
    svg.Place({{{oneScale ? "absolute" : bits == 64 ? "absolute, 64 bits" : "absolute, " + std::to_string(bits) + " bits"}},
               {11, Anchor::kStart, ink, true},
               {{x - 4, kTop - 22, Anchor::kStart}, {x - 4, kTop - 38, Anchor::kStart}}});
  }

  // x-axis: step numbers, counted from 1.
  const double xstep = NiceStep(static_cast<double>(n), 10);
  for (double s = xstep; s <= static_cast<double>(n); s += xstep) {
    const double x = X(static_cast<std::size_t>(s) - 1);
    svg.Line(x, kExactBand + 10, x, kExactBand + 15, {kInk, "none", 1});
    svg.Text(x, kExactBand + 30, std::to_string(static_cast<long long>(s)), {13, Anchor::kMiddle, kInk});
  }
  if (xstep > 1 && n > 0) svg.Text(X(0), kExactBand + 30, "1", {13, Anchor::kMiddle, kInk});
  svg.Text((kLeft + kRight) / 2, kExactBand + 52,
           "step of the chain, in script order (" + std::to_string(n) + (n == 1 ? " step)" : " steps)"),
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
    const int l = in.levels[i];
    if (i > 0 && l == in.levels[i - 1]) continue;
    starts.push_back({l, kLeft + static_cast<double>(i) * slot});
    svg.Line(starts.back().x, kTop - 14, starts.back().x, kExactBand + 10, {"#999", "none", 1, "3 3"});
  }
  const TextStyle levelStyle{12, Anchor::kStart, "#555"};
  LeftOut leftOut;
  for (std::size_t a = 0; a < starts.size();) {
    std::size_t b = a;
    std::string text = LevelText(starts[a].level);
    const auto width = [&](const std::string& t) { return TextWidth(t, 12, false, false) + 3 + kTextGap + 2; };
    while (b + 1 < starts.size() && starts[b + 1].x < starts[a].x + width(text)) {
      ++b;
      text = LevelText(starts[a].level) + "\xE2\x80\x93" + LevelText(starts[b].level);
    }
    if (!svg.Place({{{text}}, levelStyle, {{starts[a].x + 3, kTop - 22, Anchor::kStart},
                                           {starts[a].x - 3, kTop - 22, Anchor::kEnd},
                                           {starts[a].x + 3, kTop - 38, Anchor::kStart}}})) {
      leftOut.Add("level " + text);
    }
    a = b + 1;
  }

  // The points: dots for the first evaluation, short dashes across them for the second, so that
  // an error the two share shows as a dot with a dash through it.
  for (std::size_t si = 0; si < count; ++si) {
    const ErrorSeries& s = in.series[si];
    PathData d;
    d.Reserve(s.points.size() * 16);
    for (std::size_t i = 0; i < s.points.size() && i < n; ++i) {
      const double x = X(i), y = Y(InUnits(s.points[i].log10Error, s.bits));
      if (si == 0) {
        d.Cmd('M', {x, y}).Cmd('h', {0});
      } else {
        d.Cmd('M', {x - 4, y}).Cmd('h', {8});
      }
    }
    Style points{kSeriesInk[si], "none", si == 0 ? 5.0 : 1.8, "", si == 0 ? 0.7 : 0.9};
    points.linecap = si == 0 ? "round" : "butt";
    if (!d.Empty()) svg.Path(d, points);
  }

  // Per evaluation: worst step, x, failure, and its line of the legend.
  double legendY = kExactBand + 66;
  for (std::size_t si = 0; si < count; ++si) {
    const ErrorSeries& s = in.series[si];
    const std::string& ink = kSeriesInk[si];
    if (!s.points.empty()) {
      std::size_t worst = 0;
      for (std::size_t i = 1; i < s.points.size(); ++i) {
        if (s.points[i].log10Error > s.points[worst].log10Error) worst = i;
      }
      svg.Circle(X(worst), Y(InUnits(s.points[worst].log10Error, s.bits)), si == 0 ? 7 : 11, {ink, "none", 1.5});
    }
    if (s.xLog10Error) {
      const double x = X(n), y = Y(InUnits(*s.xLog10Error, s.bits));
      const double r = si == 0 ? 6 : 8;
      if (si == 0) {
        svg.Path(PathData().Cmd('M', {x - r, y - r}).Cmd('l', {2 * r, 2 * r}).Cmd('M', {x - r, y + r}).Cmd('l', {2 * r, -2 * r}),
                 {ink, "none", 2.5});
      } else {
        svg.Path(PathData().Cmd('M', {x - r, y}).Cmd('h', {2 * r}).Cmd('M', {x, y - r}).Cmd('v', {2 * r}), {ink, "none", 2});
      }
      svg.Reserve({x - r, y - r, x + r, y + r});
      svg.Place({{{"x"}}, {13, Anchor::kStart, ink, true},
                 {{x + 11, y + 5, Anchor::kStart}, {x - 11, y + 5, Anchor::kEnd}, {x, y - 12, Anchor::kMiddle},
                  {x, y + 22, Anchor::kMiddle}}});
    }
    // One line and one label where the chain fails; "both" when the other evaluation fails there too.
    const bool failedBefore = si == 1 && in.series[0].failedNode == s.failedNode;
    if (s.failedNode && !failedBefore) {
      const auto it = std::find(in.nodes.begin(), in.nodes.end(), *s.failedNode);
      const double x = X(static_cast<std::size_t>(it - in.nodes.begin()));
      const bool both = count > 1 && in.series[1].failedNode == s.failedNode;
      svg.Line(x, kTop - 14, x, kExactBand + 10, {kFail, "none", 2.5});
      svg.ReserveLine(x, kTop - 14, x, kExactBand + 10, 2);
      const Anchor away = x < kWidth / 2 ? Anchor::kStart : Anchor::kEnd;
      const double off = x < kWidth / 2 ? 6 : -6;
      if (!svg.Place({{{both ? "both fail here" : "fails here"}}, {14, away, kFail, true},
                      {{x + off, kTop + 14, away}, {x + off, kTop + 34, away}, {x + off, kTop + 54, away},
                       {x + off, kBottom - 10, away}}})) {
        leftOut.Add("where the chain fails");
      }
    }
    const double ly = legendY + 22;
    if (si == 0) {
      svg.Circle(30, ly - 5, 3, {"none", ink});
    } else {
      svg.Line(25, ly - 5, 35, ly - 5, {ink, "none", 1.8});
    }
    std::string line = s.name + " (in units of " + Bits(s.bits) + "): ";
    if (s.failedNode) {
      // The message is a sentence of its own; its full stop would stand before the "; " below.
      std::string message = s.failure;
      if (!message.empty() && message.back() == '.') message.pop_back();
      line += "fails at " + s.failedAt + ": " + message;
    } else {
      line += "x error " + s.xErrorText;
    }
    if (!s.worstText.empty()) line += "; worst step (ringed): " + s.worstText;
    if (si == 1 && identical) line += "; the same error as the " + in.series[0].name + " at every step";
    legendY = svg.Paragraph(44, ly, kWidth - 64, {{line}}, {14, Anchor::kStart, kInk}, 19);
  }
  legendY = svg.Paragraph(20, legendY + 26, kWidth - 40,
                          {{"On the left the error in units of the arithmetic's last bit, 2\xE2\x81\xBB\xE1\xB5\x87: 1 is an "
                            "error of 2\xE2\x81\xBB\xE1\xB5\x87, whatever b; on the right the absolute error" +
                            std::string(oneScale ? "." : ", one scale per precision.")}},
                          {13, Anchor::kStart, "#555"}, 18);
  if (leftOut.Count() > 0) svg.Paragraph(20, legendY + 22, kWidth - 40, {{leftOut.Note()}}, {13, Anchor::kStart, "#555"}, 18);
  return svg.Finish(standalone);
}

}  // namespace gon::picture
