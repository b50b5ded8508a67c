#pragma once
// The text of an extended value and of the result lines: the general number format with 15
// significant digits, obtained by scaling to an 18-digit integer in extended arithmetic and
// rounding that digit string half up to 15 digits (a double rounding, kept on purpose: the
// texts must match it for every 80-bit input). The steps are in decimal_split.hpp, the mark
// in decimal_mark.hpp.
#include <cstddef>
#include <cstdint>
#include <string>

#include "extended.hpp"

namespace gon {

std::string FormatValue(Extended v);  // with the current DecimalMark()
std::string FormatValue(Extended v, char mark);
// The same text written into `out`, which must hold kMaxValueText characters; returns the
// length. No allocation, for callers that format many values.
inline constexpr std::size_t kMaxValueText = 23;
std::size_t FormatValueTo(char* out, Extended v, char mark);
std::string FormatIndex(std::int32_t n);
// "a " + t + " = " + value, and "x-Koordinate P" + vertex + " = " + x, with the current
// DecimalMark().
std::string ResultLine(std::int32_t t, Extended value);
// The same line into `line`, whose room is kept: one allocation for a whole result list.
void AssignResultLine(std::string& line, std::int32_t t, Extended value);
std::string CoordinateLine(std::int32_t vertex, Extended x);

}  // namespace gon
