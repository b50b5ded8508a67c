// FormatValue against a reference computed here with MPFR and GMP: the same scaling steps in
// exact arithmetic rounded to 64 bits at each step, with power-of-ten tables derived from the
// exact powers, and the 15-digit rounding done on the digit string.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "detail/decimal_split.hpp"
#include "number_text.hpp"
#include "mpfr_support.hpp"
#include "sanitizers.hpp"
#include "text_reference.hpp"

namespace gon {
namespace {

using test::Mpfr64;
using test::NearestPowerOfTen;
using test::TextReference;

constexpr int kRandomValues = test::kSanitized ? 60'000 : 1'200'000;

void ExpectNearestPowerOfTen(Extended entry, unsigned long n) {
  Mpfr64 x;
  NearestPowerOfTen(x.get(), n);
  EXPECT_EQ(entry, ToExtended(x.get())) << "10^" << n;
}

TEST(TenPowersTest, EachEntryIsTheExtendedValueNearestItsPower) {
  for (unsigned long i = 0; i < 32; ++i) ExpectNearestPowerOfTen(TenPowersLow[i], i);
  for (unsigned long j = 1; j <= 15; ++j) ExpectNearestPowerOfTen(TenPowersMid[j - 1], 32 * j);
  for (unsigned long k = 1; k <= 9; ++k) ExpectNearestPowerOfTen(TenPowersHigh[k - 1], 512 * k);
}

TEST(FormatValueReferenceTest, ReferenceAgreesWithKnownTexts) {
  TextReference ref;
  EXPECT_EQ(ref.Text(0xC001, 0x8181D1AD6EB77708u), "-4.04709705232175");
  EXPECT_EQ(ref.Text(0x3FFF - 681, 0x8000000000000000u), "0.99671949510976E-205");
  EXPECT_EQ(ref.Text(0x7FFE, 0xFFFFFFFFFFFFFFFFu), "1.18973149535723E4932");
}

// Random 80-bit patterns of every class, plus values built to sit on the roundings: digit
// strings ending in 500 (ties of the 15-digit rounding) and values within a few units in the
// last place of a power of ten (the estimate and the division by ten).
TEST(FormatValueReferenceTest, MatchesTheReferenceOnRandomPatterns) {
  TextReference ref;
  std::mt19937_64 rng(20261215);
  Mpfr64 tie;
  int mismatches = 0;
  for (int i = 0; i < kRandomValues && mismatches < 20; ++i) {
    const std::uint64_t r = rng();
    std::uint64_t sig = rng();
    auto field = static_cast<std::uint16_t>(r & 0x7FFF);
    const auto sign = static_cast<std::uint16_t>((r >> 15) & 1 ? 0x8000 : 0);
    switch ((r >> 16) % 10) {
      case 0:  // anything at all
        break;
      case 1:  // normals across the whole range
        field = static_cast<std::uint16_t>(1 + (r >> 20) % 0x7FFE);
        sig |= std::uint64_t{1} << 63;
        break;
      case 2:  // normals of the program's magnitudes
      case 3:
        field = static_cast<std::uint16_t>(0x3FF0 + (r >> 20) % 0x20);
        sig |= std::uint64_t{1} << 63;
        break;
      case 4:  // denormals and pseudo-denormals
        field = 0;
        break;
      case 5:  // unnormals, with any number of leading zeros
        field = static_cast<std::uint16_t>(1 + (r >> 20) % 0x7FFE);
        sig = (sig & ~(std::uint64_t{1} << 63)) >> ((r >> 40) % 64);
        break;
      case 6:  // exponent field 0x7FFF
        field = 0x7FFF;
        if ((r >> 20) % 4 == 0) sig &= std::uint64_t{1} << 63;
        break;
      case 7: {  // near a power of ten
        const Extended p = TenPowersLow[(r >> 20) % 32];
        const Extended q = (r >> 25) % 2 ? p : TenPowersMid[(r >> 26) % 15];
        field = static_cast<std::uint16_t>(q.ExponentField());
        sig = q.Significand() + static_cast<std::uint64_t>(static_cast<std::int64_t>((r >> 32) % 9) - 4);
        if ((sig >> 63) == 0) sig = q.Significand();
        break;
      }
      default: {  // an 18-digit string ending in 500 at a random decimal exponent
        const std::uint64_t head = 100000000000000u + (sig % 900000000000000u);
        const long exponent = static_cast<long>((r >> 20) % 80) - 40;
        char text[40];
        std::snprintf(text, sizeof text, "%ju500e%ld", head, exponent);
        mpfr_set_str(tie.get(), text, 10, MPFR_RNDN);
        const Extended v = ToExtended(tie.get());
        field = static_cast<std::uint16_t>(v.ExponentField());
        sig = v.Significand();
        break;
      }
    }
    const auto se = static_cast<std::uint16_t>(sign | field);
    const std::string expected = ref.Text(se, sig);
    const std::string actual = FormatValue(Extended::FromBits(se, sig), '.');
    if (actual != expected) {
      ++mismatches;
      char bits[32];
      std::snprintf(bits, sizeof bits, "%04X%016jX", se, sig);
      ADD_FAILURE() << bits << ": got " << actual << ", expected " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace gon
