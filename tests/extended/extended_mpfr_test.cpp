// Every operation, bit for bit and flag for flag, against MPFR at 64-bit precision with the
// extended exponent range and subnormals: random operands over the whole range and the cases
// where rounding is hardest.
#include <gtest/gtest.h>

#include <vector>

#include "mpfr_oracle.hpp"
#include "test_support.hpp"

namespace gon::test {
namespace {

using Op = MpfrOracle::Op;

// Gives each operation a printable name, used in failure messages and as the suffix of each
// parameterised test's name; the final "?" is reached only for a value outside the six listed
// cases.
const char* Name(Op op) {
  switch (op) {
    case Op::kAdd: return "Add";
    case Op::kSub: return "Sub";
    case Op::kMul: return "Mul";
    case Op::kDiv: return "Div";
    case Op::kSqrt: return "Sqrt";
    case Op::kRoundToInt: return "RoundToInt";
  }
  return "?";
}

// Sends one operation to the library under test. Sqrt and RoundToInt read only a, so b is ignored
// for them, and flags is passed on for the operation to add to.
Extended Apply(Op op, Extended a, Extended b, unsigned& flags) {
  switch (op) {
    case Op::kAdd: return Add(a, b, flags);
    case Op::kSub: return Sub(a, b, flags);
    case Op::kMul: return Mul(a, b, flags);
    case Op::kDiv: return Div(a, b, flags);
    case Op::kSqrt: return Sqrt(a, flags);
    case Op::kRoundToInt: return RoundToInt(a, flags);
  }
  return {};
}

// Runs one case through both and describes any difference; underflow is left to the x87 test.
class Checker {
 public:
  ::testing::AssertionResult operator()(Op op, Extended a, Extended b = Extended()) {
    // The oracle computes the expected value and flags for exactly the same operands first.
    const Outcome want = oracle_.Run(op, a, b);
    unsigned flags = 0;
    const Extended got = Apply(op, a, b, flags);
    // Only our underflow bit is cleared; the oracle's flags are compared as they come.
    flags &= ~static_cast<unsigned>(kFlagUnderflow);
    // A case passes only when the value and the whole flag set both match, so any extra or missing
    // flag fails it.
    if (got == want.value && flags == want.flags) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << Name(op) << "(" << Hex(a) << ", " << Hex(b) << ") = " << Hex(got) << " " << FlagText(flags)
           << ", MPFR: " << Hex(want.value) << " " << FlagText(want.flags);
  }

 private:
  // One oracle per Checker, reused for every case that checker runs.
  MpfrOracle oracle_;
};

// Returned as a signed int so that offsets such as Field(a) - 70 can go below zero before they
// reach the generator.
int Field(Extended v) { return static_cast<int>(v.ExponentField()); }

// Draws count cases from a generator seeded with seed, so a failing run repeats with the same
// seed. Each operation shapes its second operand so that the hard paths come up often.
void RandomCases(Op op, std::uint64_t seed, int count) {
  Checker check;
  Operands g(seed);
  for (int i = 0; i < count; ++i) {
    const Extended a = g.Any();
    Extended b = g.Any();
    switch (op) {
      case Op::kAdd:
      case Op::kSub:
        // Half the time b's exponent field lies within 70 of a's, so the aligned significands
        // overlap or sit just past the 64 bits, where guard and sticky bits decide the rounding.
        if (g.Chance(2)) b = g.WithField(Field(a) + g.Between(-70, 70));
        if (g.Chance(4)) {  // near-cancellation: same exponent, significands a few ulps apart
          // The mask is a word shifted right by 1 to 63 places, so it never touches the top bit. A
          // random sign makes the pair cancel under Add in one case and under Sub in the other.
          b = Bits((g.Chance(2) ? 0x8000u : 0u) | a.ExponentField(),
                   a.Significand() ^ (g.Word() >> g.Between(1, 63)));
          // With a nonzero field the integer bit is forced on, so b is normal; at field 0 b keeps
          // a's denormal form.
          if (a.ExponentField() != 0) b = Bits(b.SignExponent(), b.Significand() | kTop);
        }
        break;
      // A product's field is about Field(a) + Field(b) - 16383, so b is steered to put the product
      // at an interesting result field. For example, a at field 16383 (the value 1) and a target
      // of 100 steer b to field 100.
      case Op::kMul: b = g.Steered(g.InterestingResultField() - Field(a) + 16383); break;
      // A quotient's field is about Field(a) - Field(b) + 16383, solved for b in the same way.
      case Op::kDiv: b = g.Steered(Field(a) - g.InterestingResultField() + 16383); break;
      case Op::kSqrt: break;
      case Op::kRoundToInt: {
        // Fields 16380 to 16449 cover magnitudes from about 1/8 to 2^66. From field 16383 + 63 on,
        // every significand bit is an integer bit, so rounding has nothing to drop.
        const Extended near = g.WithField(16383 + g.Between(-3, 66));
        // A quarter of the time the fully random a is checked as well; continue skips the
        // two-operand check at the end of the loop.
        if (g.Chance(4)) {
          ASSERT_TRUE(check(op, a));
        }
        ASSERT_TRUE(check(op, near));
        continue;
      }
    }
    ASSERT_TRUE(check(op, a, b));
  }
}

class MpfrCrossCheck : public ::testing::TestWithParam<Op> {};

TEST_P(MpfrCrossCheck, RandomOperandsAcrossTheRange) {
  // Seed 1000 plus the enum value gives each operation its own fixed stream.
  RandomCases(GetParam(), 1000 + static_cast<std::uint64_t>(GetParam()), Cases(300000));
}

INSTANTIATE_TEST_SUITE_P(AllOps, MpfrCrossCheck,
                         ::testing::Values(Op::kAdd, Op::kSub, Op::kMul, Op::kDiv, Op::kSqrt, Op::kRoundToInt),
                         [](const auto& p) { return std::string(Name(p.param)); });

constexpr std::uint64_t kOnes = ~std::uint64_t{0};
const Extended kOne = Bits(0x3FFF, kTop);
const Extended kMaxFinite = Bits(0x7FFE, kOnes);
const Extended kMinNormal = Bits(0x0001, kTop);
// Field 0 with significand 1: the smallest positive value, 2^-16445.
const Extended kMinDenormal = Bits(0x0000, 1);
// Integer bit clear and all 63 fraction bits set: the largest denormal.
const Extended kMaxDenormal = Bits(0x0000, kOnes >> 1);

TEST(MpfrHardCases, TiesRoundToEven) {
  Checker check;
  // The ulp of 1 is 2^-63 (field 0x3FFF with a 64-bit significand), so this is exactly half of it.
  const Extended halfUlpOfOne = Bits(0x3FFF - 64, kTop);  // 2^-64
  const Extended oddAboveOne = Bits(0x3FFF, kTop | 1);     // 1 + 2^-63
  EXPECT_TRUE(check(Op::kAdd, kOne, halfUlpOfOne));        // tie, stays at the even 1
  EXPECT_TRUE(check(Op::kAdd, oddAboveOne, halfUlpOfOne)); // tie, goes up to even
  // Subtracting the negation must round exactly as the sum above does.
  EXPECT_TRUE(check(Op::kSub, oddAboveOne, Negate(halfUlpOfOne)));
  // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: the last term is exactly half an ulp.
  const Extended onePlus = Bits(0x3FFF, kTop | (std::uint64_t{1} << 31));
  EXPECT_TRUE(check(Op::kMul, onePlus, onePlus));
  // (1 + 2^-32)(1 + 2^-32 + 2^-63) = 1 + 2^-31 + 2^-63 + 2^-64 + 2^-95. That is just past a tie,
  // here with a negative sign.
  EXPECT_TRUE(check(Op::kMul, Negate(onePlus), Bits(0x3FFF, kTop | (std::uint64_t{1} << 31) | 1)));
  // An odd significand times 1.5 needs 65 or 66 bits: the 65-bit products are exact ties. Likewise
  // the sum of two significands at one exponent whenever the sum is odd.
  Operands g(21);
  const Extended oneAndHalf = Bits(0x3FFF, 0xC000000000000000u);
  for (int i = 0; i < Cases(20000); ++i) {
    const Extended a = g.WithField(g.Between(-2, 0x7FFE));
    const Extended oddA = Bits(a.SignExponent(), a.Significand() | 1);
    EXPECT_TRUE(check(Op::kMul, oddA, oneAndHalf));
    // b has a's sign and field, and a's significand shifted right with the integer bit set. The
    // two add at one exponent, and the 65-bit sum loses its lowest bit when it is normalised.
    EXPECT_TRUE(check(Op::kAdd, oddA, Bits(a.SignExponent(), a.Significand() >> 1 | kTop)));
  }
}

TEST(MpfrHardCases, CarryOutOfTheSignificand) {
  Checker check;
  const Extended allOnes = Bits(0x3FFF, kOnes);  // 2 - 2^-63
  const Extended halfUlp = Bits(0x3FFF - 64, kTop);
  EXPECT_TRUE(check(Op::kAdd, allOnes, halfUlp));  // tie on an odd significand: up to 2
  EXPECT_TRUE(check(Op::kAdd, allOnes, Bits(0x3FFF - 65, kTop)));  // a quarter: stays
  // (2 - 2^-63)(1 + 2^-63) = 2 - 2^-126, which rounds to 2 and so carries into the exponent.
  EXPECT_TRUE(check(Op::kMul, allOnes, Bits(0x3FFF, kTop | 1)));
  // (2 - 2^-63)/(2 - 2^-62) = 1 + 2^-64 + 2^-127 + ..., just above half an ulp of 1, so it rounds
  // up to 1 + 2^-63.
  EXPECT_TRUE(check(Op::kDiv, allOnes, Bits(0x3FFF, kOnes - 1)));
  EXPECT_TRUE(check(Op::kSqrt, Bits(0x3FFF, kOnes)));
  // sqrt(4 - 2^-62) = 2 - 2^-64 - 2^-130 - ..., just below the midpoint between 2 - 2^-63 and 2,
  // so it must not carry to 2.
  EXPECT_TRUE(check(Op::kSqrt, Bits(0x4000, kOnes)));
  EXPECT_TRUE(check(Op::kRoundToInt, Bits(0x3FFF + 62, kOnes)));  // 2^63 - 1/2: a tie, to 2^63
  EXPECT_TRUE(check(Op::kRoundToInt, Bits(0x3FFF + 61, kOnes)));  // 2^62 - 1/4: up into the carry
}

TEST(MpfrHardCases, DenormalResultsAndTheNormalBoundary) {
  Checker check;
  const Extended half = Bits(0x3FFE, kTop), threeQuarters = Bits(0x3FFE, 0xC000000000000000u);
  unsigned ignored = 0;
  // Denormals, values at the normal boundary, and at the end a pseudo-denormal (field 0 with the
  // integer bit set).
  const std::vector<Extended> tiny = {kMinDenormal, Bits(0x0000, 3), kMaxDenormal,
                                      kMinNormal, Bits(0x0001, kTop | 1), Bits(0x0001, kOnes),
                                      Bits(0x0002, kTop), Bits(0x0000, kTop >> 1)};
  for (const Extended t : tiny) {
    for (const Extended f : {half, threeQuarters, Bits(0x3FFE, kOnes), Bits(0x3FFF, kTop | 1), kOne,
                             Bits(0x3FFF - 63, kTop), Bits(0x3FFF - 62, kOnes)}) {
      EXPECT_TRUE(check(Op::kMul, t, f));
      EXPECT_TRUE(check(Op::kDiv, t, f));
      // Dividing by a computed reciprocal of f gives divisors whose significands are not simple
      // bit patterns.
      EXPECT_TRUE(check(Op::kDiv, t, Div(kOne, f, ignored)));
    }
    for (const Extended u : tiny) {
      // Both Add with a negated operand and Sub are checked, so each subtraction route meets the
      // same differences near and below the smallest normal.
      EXPECT_TRUE(check(Op::kAdd, t, Negate(u)));
      EXPECT_TRUE(check(Op::kSub, t, u));
      EXPECT_TRUE(check(Op::kAdd, t, u));
    }
    EXPECT_TRUE(check(Op::kSqrt, t));
    EXPECT_TRUE(check(Op::kRoundToInt, t));
  }
  // (1 + 2^-63) 2^-16382 x (1 - 2^-63) = 2^-16382 - 2^-16508: rounds up to the smallest normal.
  EXPECT_TRUE(check(Op::kMul, Bits(0x0001, kTop | 1), Bits(0x3FFE, kOnes - 1)));
}

TEST(MpfrHardCases, OverflowEdges) {
  Checker check;
  // The ulp of the largest finite value is at field 0x7FFE - 63, so this is half of it. With the
  // odd all-ones significand this tie rounds up and overflows, while the quarter that follows
  // stays finite.
  const Extended halfUlpOfMax = Bits(0x7FFE - 64, kTop);
  for (const Extended x : {halfUlpOfMax, Bits(0x7FFE - 65, kTop), Bits(0x7FFE - 64, kOnes),
                           Bits(0x7FFE - 63, kTop), kMaxFinite}) {
    EXPECT_TRUE(check(Op::kAdd, kMaxFinite, x));
    // The same edges on the negative side, towards minus infinity.
    EXPECT_TRUE(check(Op::kSub, Negate(kMaxFinite), x));
  }
  for (const Extended f : {kOne, Bits(0x3FFF, kTop | 1), Bits(0x3FFE, kOnes), Bits(0x4000, kTop)}) {
    EXPECT_TRUE(check(Op::kMul, kMaxFinite, f));
    EXPECT_TRUE(check(Op::kDiv, kMaxFinite, f));
    EXPECT_TRUE(check(Op::kMul, Negate(kMaxFinite), f));
  }
  // Dividing by 2^-16445 pushes both quotients far past the largest finite value.
  EXPECT_TRUE(check(Op::kDiv, kMaxFinite, kMinDenormal));
  EXPECT_TRUE(check(Op::kDiv, kOne, kMinDenormal));
  // 2^8191 x (2 - 2^-63) 2^8192 = (2 - 2^-63) 2^16383, exactly the largest finite value, so this
  // product must come back without overflow.
  EXPECT_TRUE(check(Op::kMul, Bits(0x4000 + 8190, kTop), Bits(0x4000 + 8191, kOnes)));
  EXPECT_TRUE(check(Op::kSqrt, kMaxFinite));
  EXPECT_TRUE(check(Op::kRoundToInt, kMaxFinite));
}

TEST(MpfrHardCases, SquareRootsOfSquaresAndTheirNeighbours) {
  Checker check;
  Operands g(31);
  for (int i = 0; i < Cases(50000); ++i) {
    // r has at most 32 significant bits, so r^2 is exact; its neighbours are not squares.
    const Extended r = Bits(static_cast<unsigned>(g.Between(1, 0x7FFE)), (g.Word() | kTop) & ~0xFFFFFFFFull);
    unsigned ignored = 0;
    const Extended sq = Mul(r, r, ignored);
    EXPECT_TRUE(check(Op::kSqrt, sq));
    // Squares that left the normal range (field 0 or 0x7FFF) are checked alone; neighbours are
    // taken only around normal squares.
    if (sq.ExponentField() == 0 || sq.ExponentField() == 0x7FFF) continue;
    EXPECT_TRUE(check(Op::kSqrt, Bits(sq.SignExponent(), sq.Significand() + 1)));
    EXPECT_TRUE(check(Op::kSqrt, Bits(sq.SignExponent(), sq.Significand() - 1)));
  }
}

TEST(MpfrHardCases, CancellationGivesPlusZero) {
  Checker check;
  Operands g(41);
  for (int i = 0; i < Cases(20000); ++i) {
    const Extended a = g.Any();
    // Random a includes NaNs and infinities, whose results must match the oracle as well as the
    // finite cancellations.
    EXPECT_TRUE(check(Op::kAdd, a, Negate(a)));
    EXPECT_TRUE(check(Op::kSub, a, a));
  }
}

TEST(MpfrHardCases, RoundToIntTiesAndLargeAndTinyValues) {
  Checker check;
  for (int n = -40; n <= 40; ++n) {
    unsigned ignored = 0;
    // (2n + 1)/2 is exact, so every x is an integer plus one half, a tie that must go to the even
    // neighbour.
    const Extended x = Div(Extended::FromInt32(2 * n + 1), Extended::FromInt32(2), ignored);  // n + 1/2
    EXPECT_TRUE(check(Op::kRoundToInt, x));
  }
  // Each step of shift moves one more significand bit below the binary point. It starts at field
  // 0x3FFF + 63, where all 64 bits are integer bits, and ends at field 0x3FFF - 7, below one half.
  for (int shift = 0; shift <= 70; ++shift) {  // 2^62 + 1/2 and friends down to below 1/2
    for (const std::uint64_t sig : {kTop | 1, kTop | 3, 0xC000000000000000u, kOnes, kTop}) {
      EXPECT_TRUE(check(Op::kRoundToInt, Bits(static_cast<unsigned>(0x3FFF + 63 - shift), sig)));
      // 0xBFFF is 0x3FFF with the sign bit set, so each value is checked with both signs.
      EXPECT_TRUE(check(Op::kRoundToInt, Bits(static_cast<unsigned>(0xBFFF + 63 - shift), sig)));
    }
  }
  for (const Extended x : {kMinDenormal, Negate(kMaxDenormal), kMinNormal, Bits(0x3FFE, kTop),
                           Bits(0xBFFE, kTop), Bits(0x3FFE, kTop | 1), Bits(0x3FFF + 63, kTop),
                           Bits(0x3FFF + 64, kOnes), kMaxFinite}) {
    EXPECT_TRUE(check(Op::kRoundToInt, x));
  }
}

TEST(MpfrHardCases, UnnormalsAndPseudoDenormalsStandForTheirValue) {
  Checker check;
  Operands g(51);
  for (int i = 0; i < Cases(20000); ++i) {
    // Integer bit clear with a nonzero exponent field (unnormal), or set with field 0.
    const Extended odd = g.Chance(2) ? Bits(static_cast<unsigned>(g.Between(1, 0x7FFE)), g.Fraction() >> g.Between(1, 63))
                                     : Bits(0x0000, kTop | g.Fraction());
    const Extended other = g.Any();
    for (const Op op : {Op::kAdd, Op::kSub, Op::kMul, Op::kDiv}) {
      // Each operation is checked with the odd encoding on either side, since Sub and Div are not
      // symmetric.
      EXPECT_TRUE(check(op, odd, other));
      EXPECT_TRUE(check(op, other, odd));
    }
    EXPECT_TRUE(check(Op::kSqrt, odd));
    EXPECT_TRUE(check(Op::kRoundToInt, odd));
  }
}

}  // namespace
}  // namespace gon::test
