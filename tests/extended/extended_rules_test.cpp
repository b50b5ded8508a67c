// The rules that are not a matter of rounding: signed zeros, infinities, invalid operations,
// NaNs, how non-canonical encodings are read, exact conversion and ordering.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "test_support.hpp"

namespace gon::test {
namespace {

constexpr std::uint64_t kOnes = ~std::uint64_t{0};
const Extended kPlusZero = Bits(0x0000, 0), kMinusZero = Bits(0x8000, 0);
const Extended kOne = Bits(0x3FFF, kTop), kMinusOne = Bits(0xBFFF, kTop);
const Extended kTwo = Bits(0x4000, kTop);
const Extended kInf = Bits(0x7FFF, kTop), kMinusInf = Bits(0xFFFF, kTop);
// The result the invalid cases expect: sign set, integer and quiet bits set, nothing else.
const Extended kDefaultNaN = Bits(0xFFFF, 0xC000000000000000u);
const Extended kMaxFinite = Bits(0x7FFE, kOnes);

// One row of the table: the operation, its operands, the expected encoding and the exact flag set.
// Unary operations ignore b.
struct Case {
  const char* what;
  Extended (*op)(Extended, Extended, unsigned&);
  Extended a, b;
  Extended want;
  unsigned flags;
};

// These adapters give Sqrt and RoundToInt the two-operand signature of Case::op, and the second
// operand is dropped.
Extended SqrtOf(Extended a, Extended, unsigned& f) { return Sqrt(a, f); }
Extended RoundOf(Extended a, Extended, unsigned& f) { return RoundToInt(a, f); }

TEST(ExtendedRules, SpecialOperandsAndSignedZeros) {
  unsigned ignored = 0;
  // 1/3 is rounded and nonzero, so "x + -x" checks that an exact cancellation of a rounded value
  // gives +0 and not -0.
  const Extended third = Div(kOne, Bits(0x4000, 0xC000000000000000u), ignored);
  const Case cases[] = {
      {"+0 + -0", Add, kPlusZero, kMinusZero, kPlusZero, 0},
      {"-0 + -0", Add, kMinusZero, kMinusZero, kMinusZero, 0},
      {"-0 - +0", Sub, kMinusZero, kPlusZero, kMinusZero, 0},
      {"+0 - +0", Sub, kPlusZero, kPlusZero, kPlusZero, 0},
      {"x + -x", Add, third, Negate(third), kPlusZero, 0},
      {"-x - -x", Sub, Negate(third), Negate(third), kPlusZero, 0},
      {"-0 x 1", Mul, kMinusZero, kOne, kMinusZero, 0},
      {"-0 / -1", Div, kMinusZero, kMinusOne, kPlusZero, 0},
      {"sqrt(-0)", SqrtOf, kMinusZero, {}, kMinusZero, 0},
      {"round(-1/3)", RoundOf, Negate(third), {}, kMinusZero, kFlagInexact},
      {"round(-0.5)", RoundOf, Bits(0xBFFE, kTop), {}, kMinusZero, kFlagInexact},
      {"inf - inf", Sub, kInf, kInf, kDefaultNaN, kFlagInvalid},
      {"inf + -inf", Add, kInf, kMinusInf, kDefaultNaN, kFlagInvalid},
      {"inf + inf", Add, kInf, kInf, kInf, 0},
      {"0 x inf", Mul, kPlusZero, kMinusInf, kDefaultNaN, kFlagInvalid},
      {"0 / 0", Div, kMinusZero, kPlusZero, kDefaultNaN, kFlagInvalid},
      {"inf / inf", Div, kInf, kMinusInf, kDefaultNaN, kFlagInvalid},
      {"sqrt(-1)", SqrtOf, kMinusOne, {}, kDefaultNaN, kFlagInvalid},
      {"sqrt(-inf)", SqrtOf, kMinusInf, {}, kDefaultNaN, kFlagInvalid},
      {"sqrt(+inf)", SqrtOf, kInf, {}, kInf, 0},
      {"1 / +0", Div, kOne, kPlusZero, kInf, kFlagDivideByZero},
      {"1 / -0", Div, kOne, kMinusZero, kMinusInf, kFlagDivideByZero},
      {"inf / 0", Div, kInf, kPlusZero, kInf, 0},
      {"1 / inf", Div, kMinusOne, kInf, kMinusZero, 0},
      {"max x 2", Mul, kMaxFinite, kTwo, kInf, kFlagOverflow | kFlagInexact},
      {"-max - max", Sub, Negate(kMaxFinite), kMaxFinite, kMinusInf, kFlagOverflow | kFlagInexact},
      {"round(inf)", RoundOf, kMinusInf, {}, kMinusInf, 0},
      // NaNs: a quiet one passes through, a signalling one is quieted and raises invalid.
      {"qNaN + 1", Add, Bits(0x7FFF, 0xC000000000000123u), kOne, Bits(0x7FFF, 0xC000000000000123u), 0},
      {"1 - sNaN", Sub, kOne, Bits(0xFFFF, 0x8000000000000123u), Bits(0xFFFF, 0xC000000000000123u), kFlagInvalid},
      {"sqrt(sNaN)", SqrtOf, Bits(0x7FFF, 0x8000000000000001u), {}, Bits(0x7FFF, 0xC000000000000001u), kFlagInvalid},
      {"qNaN x sNaN", Mul, Bits(0x7FFF, 0xC000000000000001u), Bits(0x7FFF, 0x8000000000000009u),
       Bits(0x7FFF, 0xC000000000000001u), kFlagInvalid},
      // Non-canonical encodings stand for their value and come back canonical.
      {"unnormal 1 x 1", Mul, Bits(0x4000, 0x4000000000000000u), kOne, kOne, 0},
      {"pseudo-denormal + 0", Add, Bits(0x0000, kTop), kPlusZero, Bits(0x0001, kTop), 0},
      {"pseudo-zero + 1", Add, Bits(0x1234, 0), kOne, kOne, 0},
      {"pseudo-infinity", Add, Bits(0x7FFF, 0), kOne, kInf, 0},
      {"pseudo-NaN", Add, Bits(0xFFFF, 0x0000000000000007u), kOne, Bits(0xFFFF, 0xC000000000000007u), kFlagInvalid},
      {"unnormal round", RoundOf, Bits(0x3FFF + 63, 0x0000000000000005u), {}, Bits(0x3FFF + 2, 0xA000000000000000u), 0},
  };
  // Flags start at zero for each case, so the comparison demands exactly the listed flags and no
  // others.
  for (const Case& c : cases) {
    unsigned flags = 0;
    const Extended got = c.op(c.a, c.b, flags);
    EXPECT_EQ(Hex(got), Hex(c.want)) << c.what;
    EXPECT_EQ(FlagText(flags), FlagText(c.flags)) << c.what;
  }
}

TEST(ExtendedRules, FlagsAccumulate) {
  // Starts with divide-by-zero set. The inexact sum adds its flag, and the two exact operations
  // after it must leave both flags in place.
  unsigned flags = kFlagDivideByZero;
  Add(kOne, Bits(0x3FFF - 70, kTop), flags);  // inexact
  Add(kOne, kOne, flags);                     // exact: must not clear anything
  RoundToInt(kTwo, flags);
  EXPECT_EQ(flags, static_cast<unsigned>(kFlagDivideByZero | kFlagInexact));
}

// INT32_MIN is -2^31, which gives field 0x3FFF + 31 = 0x401E plus the sign. INT32_MAX is 31 ones,
// which gives field 0x401D and significand 0xFFFFFFFE00000000. 6 is 1.1b x 2^2, which gives field
// 0x4001.
TEST(ExtendedRules, FromInt32IsExact) {
  const struct {
    std::int32_t n;
    Extended want;
  } cases[] = {
      {INT32_MIN, Bits(0xC01E, kTop)},
      {-1, kMinusOne},
      {0, kPlusZero},
      {1, kOne},
      {INT32_MAX, Bits(0x401D, 0xFFFFFFFE00000000u)},
      {6, Bits(0x4001, 0xC000000000000000u)},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Extended::FromInt32(c.n)), Hex(c.want)) << c.n;
}

TEST(ExtendedRules, CompareOrdersByValue) {
  // Ascending; neighbours in the same group are equal.
  const Extended unnormalOne = Bits(0x4000, 0x4000000000000000u);
  // Some groups pair a canonical value with an odd encoding of the same value: an unnormal -1, a
  // pseudo-zero at field 0x2000, a pseudo-denormal equal to the smallest normal, and a
  // pseudo-infinity.
  const std::vector<std::vector<Extended>> ascending = {
      {kMinusInf},
      {Negate(kMaxFinite)},
      {kMinusOne, Bits(0xC000, 0x4000000000000000u)},
      {Bits(0x8000, 1)},
      {kMinusZero, kPlusZero, Bits(0x2000, 0)},
      {Bits(0x0000, 1)},
      {Bits(0x0001, kTop), Bits(0x0000, kTop)},
      {kOne, unnormalOne},
      {Bits(0x3FFF, kTop | 1)},
      {kMaxFinite},
      {kInf, Bits(0x7FFF, 0)},
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      // The expected order comes from group positions alone, so every pair across groups and
      // within a group is checked, including each value against itself.
      const Ordering want = i < j ? Ordering::kLess : i > j ? Ordering::kGreater : Ordering::kEqual;
      for (const Extended x : ascending[i]) {
        for (const Extended y : ascending[j]) {
          EXPECT_EQ(Compare(x, y), want) << Hex(x) << " vs " << Hex(y);
        }
      }
    }
  }
  // A NaN compares unordered even with itself, and also against a number.
  EXPECT_EQ(Compare(kDefaultNaN, kDefaultNaN), Ordering::kUnordered);
  EXPECT_EQ(Compare(kOne, Bits(0x7FFF, 0xC000000000000000u)), Ordering::kUnordered);
}

}  // namespace
}  // namespace gon::test
