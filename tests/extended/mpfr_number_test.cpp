// The exact bridge between MPFR and the extended format that the MPFR arithmetic and the
// exact references rely on; log10 of an error for the pictures, against mpfr_log10.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>

#include "mpfr_number.hpp"

namespace gon {
namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

TEST(MpfrNumber, CanonicalPatternsGoThereAndBackUnchanged) {
  std::mt19937_64 rng(20261215);
  MpfrNumber x(64);
  for (int i = 0; i < 200000; ++i) {
    const auto sign = static_cast<std::uint16_t>(rng() & 0x8000u);
    auto field = static_cast<std::uint16_t>(rng() % 0x7FFF);  // finite fields
    std::uint64_t sig = rng();
    if (i % 7 == 0) field = 0;  // denormals and zeros, integer bit clear
    sig = field == 0 ? (sig & ~kTop) >> (rng() % 64) : sig | kTop;
    const Extended v = Extended::FromBits(static_cast<std::uint16_t>(sign | field), sig);
    SetExtended(x.get(), v);
    ASSERT_EQ(ToExtended(x.get()), v) << std::hex << v.SignExponent() << ' ' << v.Significand();
  }
  for (const Extended inf : {Extended::FromBits(0x7FFF, kTop), Extended::FromBits(0xFFFF, kTop)}) {
    SetExtended(x.get(), inf);
    EXPECT_EQ(ToExtended(x.get()), inf);
  }
  SetExtended(x.get(), Extended::FromBits(0x7FFF, 0xC000000000000001u));
  EXPECT_TRUE(mpfr_nan_p(x.get()));
  EXPECT_EQ(ToExtended(x.get()), Extended::FromBits(0xFFFF, 0xC000000000000000u));
}

// Each case: m x 2^e at 200 bits, and the extended value it rounds to.
struct Rounding {
  const char* name;
  long e1;  // x = 2^e1 + s2 x 2^e2
  int s2;
  long e2;
  Extended expected;
};

TEST(MpfrNumber, RoundsOnceToNearestEven) {
  const Rounding cases[] = {
      {"tie below an even significand stays", 0, 1, -64, Extended::FromBits(0x3FFF, kTop)},
      {"tie above an odd significand goes up", 0, 3, -64, Extended::FromBits(0x3FFF, kTop | 2)},
      {"a quarter ulp goes down", 0, 1, -65, Extended::FromBits(0x3FFF, kTop)},
      {"half the smallest denormal is a tie to zero", -16446, 0, 0, Extended::FromBits(0, 0)},
      {"three quarters of it round to it", -16447, 1, -16446, Extended::FromBits(0, 1)},
      {"just below the smallest normal rounds up to it", -16382, -1, -16447, Extended::FromBits(1, kTop)},
      {"half an ulp past the largest finite overflows", 16384, -1, 16319, Extended::FromBits(0x7FFF, kTop)},
      {"less than that is the largest finite", 16384, -3, 16318, Extended::FromBits(0x7FFE, ~std::uint64_t{0})},
  };
  MpfrNumber x(200), part(200);
  for (const Rounding& c : cases) {
    mpfr_set_ui_2exp(x.get(), 1, c.e1, MPFR_RNDN);
    mpfr_set_si_2exp(part.get(), c.s2, c.e2, MPFR_RNDN);
    mpfr_add(x.get(), x.get(), part.get(), MPFR_RNDN);
    EXPECT_EQ(ToExtended(x.get()), c.expected) << c.name;
    mpfr_neg(x.get(), x.get(), MPFR_RNDN);
    EXPECT_EQ(ToExtended(x.get()), Negate(c.expected)) << c.name << ", negated";
  }
}

TEST(MpfrNumber, CopiesAndMovesKeepValueAndPrecision) {
  MpfrNumber a(100);
  mpfr_set_ui(a.get(), 3, MPFR_RNDN);
  mpfr_sqrt(a.get(), a.get(), MPFR_RNDN);
  const MpfrNumber b = a;
  MpfrNumber c = std::move(a);
  EXPECT_EQ(mpfr_get_prec(b.get()), 100);
  EXPECT_EQ(mpfr_get_prec(c.get()), 100);
  EXPECT_TRUE(mpfr_equal_p(b.get(), c.get()));
  a = c;  // a moved-from number can be assigned again
  EXPECT_TRUE(mpfr_equal_p(a.get(), c.get()));
}

// Log10 must be the double of mpfr_log10 at 53 bits, bit for bit, as the pictures draw it.
double MpfrLog10(mpfr_srcptr v) {
  MpfrNumber l(53);
  mpfr_log10(l.get(), v, MPFR_RNDN);
  return mpfr_get_d(l.get(), MPFR_RNDN);
}

TEST(Log10, EqualsMpfrsCorrectlyRoundedLog10) {
  std::mt19937_64 rng(65537);
  std::size_t fast = 0, all = 0;
  const auto check = [&](mpfr_srcptr v) {
    const double expected = MpfrLog10(v);
    EXPECT_EQ(Log10(v), expected) << mpfr_get_d(v, MPFR_RNDN);
    const std::optional<double> quick = FastLog10(v);
    if (quick) {
      EXPECT_EQ(*quick, expected) << mpfr_get_d(v, MPFR_RNDN);
    }
    fast += quick.has_value();
    ++all;
  };
  // Random errors of 53 and 64 bits, from far below any double to far above.
  for (const mpfr_prec_t bits : {53, 64, 17}) {
    MpfrNumber v(bits);
    for (int i = 0; i < 8000; ++i) {
      const std::uint64_t r = rng() | 1;  // 64 random bits, in two halves for 32-bit longs
      mpfr_set_ui_2exp(v.get(), static_cast<unsigned long>(r >> 32), 32, MPFR_RNDN);
      mpfr_add_ui(v.get(), v.get(), static_cast<unsigned long>(r & 0xFFFFFFFFu), MPFR_RNDN);
      mpfr_mul_2si(v.get(), v.get(), static_cast<long>(rng() % 140000) - 70000, MPFR_RNDN);
      check(v.get());
    }
  }
  EXPECT_GT(fast, all * 99 / 100);
  // Every 16-bit significand at a few exponents: 2^-65600 (an error at 65536 bits) to 2^40.
  MpfrNumber v(16);
  for (const long exponent : {-65600L, -200L, -4L, 40L}) {
    for (unsigned long m = 1ul << 15; m < 1ul << 16; ++m) {
      mpfr_set_ui_2exp(v.get(), m, exponent, MPFR_RNDN);
      check(v.get());
    }
  }
  // Exact powers of ten, their nearest 53-bit neighbours below 1, and values near 1 (|log10| < 1: MPFR's).
  MpfrNumber d(53);
  for (const char* decimal : {"10", "100", "1e15", "1e-30", "1e-300", "1e-1225", "0.1", "1", "0.999", "1.001", "9.99"}) {
    mpfr_set_str(d.get(), decimal, 10, MPFR_RNDN);
    check(d.get());
  }
  mpfr_set_ui(d.get(), 1, MPFR_RNDN);
  EXPECT_FALSE(FastLog10(d.get()));
  // More than 64 bits go to MPFR.
  MpfrNumber wide(65);
  mpfr_set_d(wide.get(), 1e-30, MPFR_RNDN);
  EXPECT_FALSE(FastLog10(wide.get()));
  EXPECT_EQ(Log10(wide.get()), MpfrLog10(wide.get()));
}

}  // namespace
}  // namespace gon
