#pragma once
// The steps of the number text (number_text.hpp): the decimal form of an extended value,
// rounded to 15 digits, and the scaling by powers of ten it is computed with. Internal to the
// number text; visible for its tests.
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
// 10^(512 k) (k = 1..9, at [k - 1]). Every entry is checked against the exact power of ten,
// rounded once to the extended format with MPFR, by
// TenPowersTest.EachEntryIsTheExtendedValueNearestItsPower (tests/text/reference_test.cpp).
extern const Extended TenPowersLow[32];
extern const Extended TenPowersMid[15];
extern const Extended TenPowersHigh[9];

DecimalParts SplitDecimal(Extended v);
Extended ScaleByPowerOfTen(Extended x, std::int32_t p);

}  // namespace gon
