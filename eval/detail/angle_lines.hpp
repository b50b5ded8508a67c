#pragma once
// The step lines that join the angles of the chains of an N-gon that is no Fermat prime
// (sides_script.hpp writes them), scanned for the chain evaluator beside the product and root
// lines. Unlike those, a step line is matched exactly; a line that is none of these forms
// changes nothing, as before. The program's own evaluator never reads them.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "line_scanner.hpp"

namespace gon::line_scanner {

enum class AngleKind {
  kHalf,       // aT = aX/2
  kSine,       // aT = Sqrt[(1 - aX)*(1 + aX)]
  kHalfAngle,  // aT = Sqrt[(1 + aX)/2]
  kProduct,    // aT = aX*aY
  kSum,        // aT = aX + aY
  kDifference  // aT = aX - aY
};

// A machine that evaluates them adds to the scanner's machine:
//   void Angle(AngleKind kind, std::int32_t t, std::int32_t x, std::int32_t y, bool negative);
//       a[t] := the step on a[x] (and a[y]), negated when `negative` ("-Sqrt[...]").

// A step line's form: the line with the digit run after each "a" replaced by "#".
inline constexpr std::string_view kAngleForms[] = {
    "a# = a#/2",          "a# = Sqrt[(1 - a#)*(1 + a#)]", "a# = -Sqrt[(1 - a#)*(1 + a#)]",
    "a# = Sqrt[(1 + a#)/2]", "a# = -Sqrt[(1 + a#)/2]",      "a# = a#*a#",
    "a# = a# + a#",       "a# = a# - a#"};

// One line: whether it was a step line (and then evaluated). Only a line of one of the forms
// is read further; its node numbers then throw as the scanner's do (outside the table, a digit
// run it cannot read).
template <typename Machine>
bool AngleLine(std::string_view line, Machine& m, std::int64_t position) {
  constexpr std::size_t kLongest = 64;  // no step line comes near it
  if (line.size() > kLongest || !line.starts_with('a')) return false;
  char form[kLongest];
  std::size_t length = 0;
  std::string_view runs[3];
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size();) {
    form[length++] = line[i];
    if (line[i++] != 'a') continue;
    const std::size_t first = i;
    while (i < line.size() && IsDigit(line[i])) ++i;
    if (i == first) return false;
    if (count == 3) return false;
    runs[count++] = line.substr(first, i - first);
    form[length++] = '#';
  }
  const std::string_view shape(form, length);
  std::size_t which = 0;
  while (which < std::size(kAngleForms) && kAngleForms[which] != shape) ++which;
  if (which == std::size(kAngleForms)) return false;
  std::int32_t nodes[3] = {0, 0, 0};
  for (std::size_t r = 0; r < count; ++r) nodes[r] = TakeNode(runs[r], position, m.LastNode());
  constexpr AngleKind kKinds[] = {AngleKind::kHalf,      AngleKind::kSine,    AngleKind::kSine,
                                  AngleKind::kHalfAngle, AngleKind::kHalfAngle, AngleKind::kProduct,
                                  AngleKind::kSum,       AngleKind::kDifference};
  const AngleKind kind = kKinds[which];
  if (kind == AngleKind::kSine && nodes[1] != nodes[2]) return false;  // 1 - c and 1 + c of one c
  const bool negative = which == 2 || which == 4;
  m.Angle(kind, nodes[0], nodes[1], count == 3 ? nodes[2] : nodes[1], negative);
  return true;
}

}  // namespace gon::line_scanner
