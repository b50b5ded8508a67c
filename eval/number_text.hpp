#pragma once
// The text of an extended value and of the result lines: the general number format with 15
// significant digits, obtained by scaling to an 18-digit integer in extended arithmetic and
// rounding that digit string half up to 15 digits (a double rounding, kept on purpose: the
// texts must match it for every 80-bit input).
#include <cstddef>
#include <cstdint>
#include <string>

#include "extended.hpp"

namespace gon {

struct DecimalParts {
  static constexpr std::int16_t kInfinity = 0x7FFF;
  static constexpr std::int16_t kNaN = static_cast<std::int16_t>(-0x8000);

  std::int16_t Exponent = 0;  // value = 0.Digits x 10^Exponent
  bool Negative = false;
  std::string Digits;  // at most 15 ASCII digits, never ending in '0'; empty for zero
};

// Extended values nearest to 10^i (i = 0..31), 10^(32 j) (j = 1..15, at [j - 1]) and
// 10^(512 k) (k = 1..9, at [k - 1]).
extern const Extended TenPowersLow[32];
extern const Extended TenPowersMid[15];
extern const Extended TenPowersHigh[9];

DecimalParts SplitDecimal(Extended v);
Extended ScaleByPowerOfTen(Extended x, std::int32_t p);

std::string FormatValue(Extended v);               // with the current DecimalMark()
std::string FormatValue(Extended v, char mark);
// The same text written into `out`, which must hold kMaxValueText characters; returns the
// length. No allocation, for callers that format many values.
inline constexpr std::size_t kMaxValueText = 23;
std::size_t FormatValueTo(char* out, Extended v, char mark);
std::string FormatIndex(std::int32_t n);
std::string ResultLine(std::int32_t t, Extended value);
std::string CoordinateLine(Extended x);

// The decimal mark used by FormatValue, one 8-bit character, "." until read.
char DecimalMark();
void SetDecimalMark(char mark);
// Sets the mark from the user's numeric locale: its decimal point when that is exactly one
// character, else ".".
void ReadDecimalMark();

}  // namespace gon
