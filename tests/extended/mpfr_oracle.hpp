#pragma once
// MPFR at 64-bit precision with the extended exponent range and subnormals, as an independent
// reference for the software arithmetic. Values are converted exactly in both directions.
#include "extended.hpp"
#include "mpfr_support.hpp"

namespace gon::test {

struct Outcome {
  Extended value;
  unsigned flags = 0;  // invalid, divide-by-zero, overflow and inexact; underflow is not compared
};

class MpfrOracle {
 public:
  MpfrOracle() = default;
  MpfrOracle(const MpfrOracle&) = delete;
  MpfrOracle& operator=(const MpfrOracle&) = delete;

  enum class Op { kAdd, kSub, kMul, kDiv, kSqrt, kRoundToInt };

  // Operands must not be NaNs. Any non-NaN encoding is read by its value (unnormals included).
  Outcome Run(Op op, Extended a, Extended b = Extended()) {
    SetExtended(a_.get(), a);
    SetExtended(b_.get(), b);
    mpfr_clear_flags();
    int t = 0;
    unsigned extra = 0;
    switch (op) {
      case Op::kAdd: t = mpfr_add(r_.get(), a_.get(), b_.get(), MPFR_RNDN); break;
      case Op::kSub: t = mpfr_sub(r_.get(), a_.get(), b_.get(), MPFR_RNDN); break;
      case Op::kMul: t = mpfr_mul(r_.get(), a_.get(), b_.get(), MPFR_RNDN); break;
      case Op::kDiv: t = mpfr_div(r_.get(), a_.get(), b_.get(), MPFR_RNDN); break;
      case Op::kSqrt: t = mpfr_sqrt(r_.get(), a_.get(), MPFR_RNDN); break;
      case Op::kRoundToInt:
        // Integral results of a 64-bit operand always fit in 64 bits; inexact means "had a fraction".
        t = mpfr_rint(r_.get(), a_.get(), MPFR_RNDN);
        if (mpfr_number_p(a_.get()) && !mpfr_integer_p(a_.get())) extra |= kFlagInexact;
        t = 0;
        break;
    }
    t = mpfr_subnormalize(r_.get(), t, MPFR_RNDN);
    Outcome out;
    out.flags = extra;
    if (t != 0) out.flags |= kFlagInexact;
    if (mpfr_overflow_p()) out.flags |= kFlagOverflow | kFlagInexact;
    if (mpfr_nanflag_p()) out.flags |= kFlagInvalid;
    if (mpfr_divby0_p()) out.flags |= kFlagDivideByZero;
    out.value = ToExtended(r_.get());  // exact: r is on the extended grid
    return out;
  }

 private:
  ExtendedExponentRange range_;  // before the numbers: it holds while they are used
  Mpfr64 a_, b_, r_;
};

}  // namespace gon::test
