// The software arithmetic against the x87 long double (64-bit significand, round to nearest) as
// a second, independent oracle - including underflow, which MPFR reports by a different rule,
// and NaN propagation. Operands are the encodings the x87 reads as we do: canonical values,
// pseudo-denormals, infinities and NaNs. Unnormals, pseudo-infinities and pseudo-NaNs are left
// out: the x87 rejects them as invalid operands, where we read them by their value (checked
// against MPFR instead).
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "extended_native.hpp"
#include "test_support.hpp"

namespace gon::test {
namespace {

#ifdef GON_HAVE_X87

enum class Op { kAdd, kSub, kMul, kDiv, kSqrt, kRoundToInt };

struct Outcome {
  Extended value;
  unsigned flags = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome Native(Op op, Extended a, Extended b) {
  volatile long double x = ToNative(a), y = ToNative(b);
  volatile long double r = 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  switch (op) {
    case Op::kAdd: r = x + y; break;
    case Op::kSub: r = x - y; break;
    case Op::kMul: r = x * y; break;
    case Op::kDiv: r = x / y; break;
    case Op::kSqrt: r = std::sqrt(x); break;
    case Op::kRoundToInt: r = std::rint(x); break;  // FRNDINT; unlike nearbyint it reports inexact
  }
  const int e = std::fetestexcept(FE_ALL_EXCEPT);
  Outcome out{FromNative(r), 0};
  if (e & FE_INVALID) out.flags |= kFlagInvalid;
  if (e & FE_DIVBYZERO) out.flags |= kFlagDivideByZero;
  if (e & FE_OVERFLOW) out.flags |= kFlagOverflow;
  if (e & FE_UNDERFLOW) out.flags |= kFlagUnderflow;
  if (e & FE_INEXACT) out.flags |= kFlagInexact;
  return out;
}

Outcome Software(Op op, Extended a, Extended b) {
  Outcome out;
  switch (op) {
    case Op::kAdd: out.value = Add(a, b, out.flags); break;
    case Op::kSub: out.value = Sub(a, b, out.flags); break;
    case Op::kMul: out.value = Mul(a, b, out.flags); break;
    case Op::kDiv: out.value = Div(a, b, out.flags); break;
    case Op::kSqrt: out.value = Sqrt(a, out.flags); break;
    case Op::kRoundToInt: out.value = RoundToInt(a, out.flags); break;
  }
  return out;
}

::testing::AssertionResult Agrees(Op op, Extended a, Extended b = Extended()) {
  const Outcome want = Native(op, a, b), got = Software(op, a, b);
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "op " << static_cast<int>(op) << " (" << Hex(a) << ", " << Hex(b)
                                       << ") = " << Hex(got.value) << " " << FlagText(got.flags)
                                       << ", x87: " << Hex(want.value) << " " << FlagText(want.flags);
}

// Canonical operands plus the encodings both sides read alike: pseudo-denormals, infinities, NaNs.
Extended X87Operand(Operands& g) {
  const unsigned sign = g.Chance(2) ? 0x8000u : 0u;
  switch (g.Between(0, 40)) {
    case 0: return Bits(sign, kTop | g.Fraction());                               // pseudo-denormal
    case 1: return Bits(sign | 0x7FFF, kTop);                                     // infinity
    case 2: return Bits(sign | 0x7FFF, kTop | (std::uint64_t{1} << 62) | (g.Word() >> 2));  // quiet NaN
    case 3: return Bits(sign | 0x7FFF, kTop | (g.Word() >> 2) | 1);               // signalling NaN
    default: return g.Any();
  }
}

class X87CrossCheck : public ::testing::TestWithParam<Op> {};

TEST_P(X87CrossCheck, RandomOperandsWithFlags) {
  const Op op = GetParam();
  Operands g(2000 + static_cast<std::uint64_t>(op));
  for (int i = 0; i < Cases(200000); ++i) {
    const Extended a = X87Operand(g);
    Extended b = X87Operand(g);
    const int fa = static_cast<int>(a.ExponentField());
    if (op == Op::kMul && g.Chance(2)) b = g.Steered(g.InterestingResultField() - fa + 16383);
    if (op == Op::kDiv && g.Chance(2)) b = g.Steered(fa - g.InterestingResultField() + 16383);
    if ((op == Op::kAdd || op == Op::kSub) && g.Chance(2)) b = g.WithField(fa + g.Between(-70, 70));
    if (op == Op::kRoundToInt && g.Chance(2)) {
      ASSERT_TRUE(Agrees(op, g.WithField(16383 + g.Between(-3, 66))));
      continue;
    }
    ASSERT_TRUE(Agrees(op, a, b));
  }
}

std::string OpName(const ::testing::TestParamInfo<Op>& p) {
  const char* const names[] = {"Add", "Sub", "Mul", "Div", "Sqrt", "RoundToInt"};
  return names[static_cast<int>(p.param)];
}

INSTANTIATE_TEST_SUITE_P(AllOps, X87CrossCheck,
                         ::testing::Values(Op::kAdd, Op::kSub, Op::kMul, Op::kDiv, Op::kSqrt, Op::kRoundToInt),
                         OpName);

TEST(X87Underflow, TininessIsJudgedAfterRounding) {
  // (1 + 2^-63) 2^-16382 x (1 - 2^-63) = 2^-16382 - 2^-16508 rounds to the smallest normal: inexact,
  // but not tiny after rounding, so no underflow. Just below it, the result stays denormal.
  EXPECT_TRUE(Agrees(Op::kMul, Bits(0x0001, kTop | 1), Bits(0x3FFE, ~std::uint64_t{0} - 1)));
  EXPECT_TRUE(Agrees(Op::kMul, Bits(0x0001, kTop), Bits(0x3FFE, ~std::uint64_t{0} - 1)));
  EXPECT_TRUE(Agrees(Op::kMul, Bits(0x0001, kTop | 1), Bits(0x3FFE, kTop)));
  // An exact denormal result is not an underflow; an inexact one is.
  EXPECT_TRUE(Agrees(Op::kMul, Bits(0x0001, kTop), Bits(0x3FFE, kTop)));
  EXPECT_TRUE(Agrees(Op::kMul, Bits(0x0000, 3), Bits(0x3FFE, kTop)));
  unsigned flags = 0;
  Mul(Bits(0x0001, kTop | 1), Bits(0x3FFE, ~std::uint64_t{0} - 1), flags);
  EXPECT_EQ(flags, static_cast<unsigned>(kFlagInexact));
}

#else
// s390x and aarch64 have no x87: their long double is another format. An x86 target that lost
// the bridge of extended_native.hpp fails here instead of passing without its second oracle.
TEST(X87CrossCheck, OnlyTargetsWithoutTheX87LackIt) {
#if defined(__x86_64__) || defined(__i386__)
  FAIL() << "an x86 target without the x87 bridge: LDBL_MANT_DIG is " << LDBL_MANT_DIG;
#else
  EXPECT_NE(LDBL_MANT_DIG, 64) << "an 80-bit long double that the bridge does not use";
#endif
}
#endif

}  // namespace
}  // namespace gon::test
