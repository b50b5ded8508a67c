// The inline Add, Sub and Mul of the evaluators' loops against the general ones: the same
// bits and the same flags for every pair, on the short path and on each way off it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "extended_inline.hpp"
#include "test_support.hpp"

namespace gon::test {
namespace {

// Flags OR into what is there already, so each side starts from the same nonzero set.
constexpr unsigned kStartFlags = kFlagDivideByZero;

bool IsNormal(Extended x) { return x.ExponentField() - 1u < 0x7FFEu && x.Significand() >> 63 != 0; }

void ExpectSame(Extended a, Extended b) {
  for (const bool negate : {false, true}) {
    unsigned generalFlags = kStartFlags, inlineFlags = kStartFlags;
    const Extended general = negate ? Sub(a, b, generalFlags) : Add(a, b, generalFlags);
    const Extended fast = AddInline(a, b, negate, inlineFlags);
    ASSERT_EQ(Hex(fast), Hex(general)) << Hex(a) << (negate ? " - " : " + ") << Hex(b);
    ASSERT_EQ(FlagText(inlineFlags), FlagText(generalFlags)) << Hex(a) << (negate ? " - " : " + ") << Hex(b);
  }
  // The lanes' short path, which takes normal operands unchecked, wherever it says it holds.
  if (IsNormal(a) && IsNormal(b)) {
    const ShortSum s = AddShort<false>(a.SignExponent(), a.Significand(), b.SignExponent(), b.Significand());
    unsigned flags = 0;
    const Extended general = Add(a, b, flags);
    if (!s.off) {
      ASSERT_EQ(Hex(Bits(static_cast<std::uint16_t>(s.signExponent), s.significand)), Hex(general)) << Hex(a) << " + " << Hex(b);
      ASSERT_EQ(s.inexact, (flags & kFlagInexact) != 0) << Hex(a) << " + " << Hex(b);
    }
  }
  // The grid sums of the lanes, on the grids where a sum of two may be taken: a at the bottom,
  // in the middle and at the top of it.
  if (IsNormal(a) && IsNormal(b)) {
    unsigned flags = 0;
    const Extended general = Add(a, b, flags);
    for (const int aShift : {1, 30, 60}) {
      const int field = static_cast<int>(a.ExponentField()) - aShift;
      const int bShift = static_cast<int>(b.ExponentField()) - field;
      if (field < kGridLeastField || field > kGridMostField || bShift < 1 || std::max(aShift, bShift) + 1 > static_cast<int>(kGridMostPlaces)) continue;
      GridSum sum;
      AddOnGrid(sum, a.Significand(), static_cast<unsigned>(aShift), a.SignBit() ? ~std::uint64_t{0} : 0);
      AddOnGrid(sum, b.Significand(), static_cast<unsigned>(bShift), b.SignBit() ? ~std::uint64_t{0} : 0);
      ASSERT_EQ(Hex(FromGrid(sum, field)), Hex(general)) << Hex(a) << " + " << Hex(b) << " on the grid of field " << field;
    }
  }
  unsigned generalFlags = kStartFlags, inlineFlags = kStartFlags;
  const Extended general = Mul(a, b, generalFlags);
  const Extended fast = MulInline(a, b, inlineFlags);
  ASSERT_EQ(Hex(fast), Hex(general)) << Hex(a) << " x " << Hex(b);
  ASSERT_EQ(FlagText(inlineFlags), FlagText(generalFlags)) << Hex(a) << " x " << Hex(b);
}

TEST(ExtendedInline, EdgesOfTheShortPath) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0};
  const Extended one = Bits(0x3FFF, kTop);
  const Extended values[] = {
      one,
      Bits(0xBFFF, kTop),
      Bits(0x3FFF, kOnes),          // + one ulp carries out of the significand
      Bits(0x3FFF, kTop | 1),       // - 1: cancels all but the last bit
      Bits(0x3FC0, kTop),           // 2^-63 and 2^-64 below 1: distances 63 and 64
      Bits(0x3FBF, kTop | 1),
      Bits(0x3FBF, kTop),           // exactly half an ulp of 1: a tie
      Bits(0x3FFE, kOnes),          // just below 1: a difference of one ulp
      Bits(0x0001, kTop),           // the smallest normal: differences go below it
      Bits(0x8001, kTop | 5),
      Bits(0x0002, kTop),
      Bits(0x0000, 0x4000000000000000u),  // denormal
      Bits(0x0000, 0),              // +0
      Bits(0x8000, 0),              // -0
      Bits(0x3FFF, 0x4000000000000000u),  // unnormal
      Bits(0x7FFE, kOnes),          // the largest finite value: sums overflow
      Bits(0x7FFD, kOnes),
      Bits(0x7FFF, kTop),           // infinity
      Bits(0xFFFF, 0xC000000000000001u),  // quiet NaN
      Bits(0x7FFF, kTop | 1),       // signalling NaN
      Bits(0x2000, kTop),           // products under- and overflow with the ones below
      Bits(0x5FFF, kTop),
      Bits(0x1FFF, kOnes),
  };
  for (const Extended a : values) {
    for (const Extended b : values) ExpectSame(a, b);
  }
  // The short path is the common one: sums and differences of nearby normals take it.
  for (const std::uint32_t sign : {0x0000u, 0x8000u}) {
    const ShortSum s = AddShort<false>(0x3FFF, kTop, 0x3FFD | sign, kTop | 3);
    EXPECT_FALSE(s.off) << sign;
  }
}

TEST(ExtendedInline, RandomPairs) {
  Operands r(26);
  for (int i = 0; i < Cases(300000); ++i) {
    const Extended a = r.Chance(16) ? r.Any() : r.WithField(r.InterestingResultField());
    const int fa = static_cast<int>(a.ExponentField());
    Extended b;
    switch (r.Between(0, 3)) {
      case 0: b = r.WithField(std::clamp(fa + r.Between(-3, 3), 0, 0x7FFE)); break;  // cancellations
      case 1: b = r.WithField(std::clamp(fa + r.Between(-70, 70), 0, 0x7FFE)); break;
      case 2:  // a itself, give or take the lowest bits: exact and near-exact cancellation
        b = Bits(a.SignExponent() ^ (r.Chance(2) ? 0x8000u : 0u), a.Significand() ^ (r.Word() & 7));
        break;
      default: b = r.Any(); break;
    }
    ExpectSame(a, b);
    ExpectSame(b, a);
  }
}

}  // namespace
}  // namespace gon::test
