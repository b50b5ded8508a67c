#pragma once
// MPFR at 64-bit precision with the extended exponent range and subnormals, as an independent
// reference for the software arithmetic. Values are converted exactly in both directions.
#include <cstdint>

#include <gmp.h>
#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

#include "extended.hpp"

namespace gon::testing {

// MPFR writes x = m x 2^e with 1/2 <= m < 1. The largest finite extended value is just below
// 2^16384 and the smallest denormal is 2^-16445 = 1/2 x 2^-16444; mpfr_subnormalize then rounds
// everything below 2^-16382 (exponent -16381 = emin + 63) to the denormal grid.
inline constexpr mpfr_exp_t kMpfrEmin = -16444;
inline constexpr mpfr_exp_t kMpfrEmax = 16384;

struct Outcome {
  Extended value;
  unsigned flags = 0;  // invalid, divide-by-zero, overflow and inexact; underflow is not compared
};

class MpfrOracle {
 public:
  MpfrOracle() : oldEmin_(mpfr_get_emin()), oldEmax_(mpfr_get_emax()) {
    mpfr_set_emin(kMpfrEmin);
    mpfr_set_emax(kMpfrEmax);
    mpfr_inits2(64, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
  }
  ~MpfrOracle() {
    mpfr_clears(a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_emin(oldEmin_);
    mpfr_set_emax(oldEmax_);
  }
  MpfrOracle(const MpfrOracle&) = delete;
  MpfrOracle& operator=(const MpfrOracle&) = delete;

  enum class Op { kAdd, kSub, kMul, kDiv, kSqrt, kRoundToInt };

  // Operands must not be NaNs. Any non-NaN encoding is read by its value (unnormals included).
  Outcome Run(Op op, Extended a, Extended b = Extended()) {
    Set(a_, a);
    Set(b_, b);
    mpfr_clear_flags();
    int t = 0;
    unsigned extra = 0;
    switch (op) {
      case Op::kAdd: t = mpfr_add(r_, a_, b_, MPFR_RNDN); break;
      case Op::kSub: t = mpfr_sub(r_, a_, b_, MPFR_RNDN); break;
      case Op::kMul: t = mpfr_mul(r_, a_, b_, MPFR_RNDN); break;
      case Op::kDiv: t = mpfr_div(r_, a_, b_, MPFR_RNDN); break;
      case Op::kSqrt: t = mpfr_sqrt(r_, a_, MPFR_RNDN); break;
      case Op::kRoundToInt:
        // Integral results of a 64-bit operand always fit in 64 bits; inexact means "had a fraction".
        t = mpfr_rint(r_, a_, MPFR_RNDN);
        if (mpfr_number_p(a_) && !mpfr_integer_p(a_)) extra |= kFlagInexact;
        t = 0;
        break;
    }
    t = mpfr_subnormalize(r_, t, MPFR_RNDN);
    Outcome out;
    out.flags = extra;
    if (t != 0) out.flags |= kFlagInexact;
    if (mpfr_overflow_p()) out.flags |= kFlagOverflow | kFlagInexact;
    if (mpfr_nanflag_p()) out.flags |= kFlagInvalid;
    if (mpfr_divby0_p()) out.flags |= kFlagDivideByZero;
    out.value = Get(r_);
    return out;
  }

  static void Set(mpfr_ptr x, Extended v) {
    const unsigned field = v.ExponentField();
    if (field == 0x7FFF) {
      mpfr_set_inf(x, v.SignBit() ? -1 : 1);
      return;
    }
    const long exp = static_cast<long>(field == 0 ? 1 : field) - 16446;
    mpfr_set_uj_2exp(x, v.Significand(), exp, MPFR_RNDN);  // exact: 64 bits, in range
    if (v.SignBit()) mpfr_neg(x, x, MPFR_RNDN);             // also makes -0
  }

  // The canonical encoding of a 64-bit MPFR result already in the extended range and grid.
  static Extended Get(mpfr_srcptr x) {
    const unsigned sign = mpfr_signbit(x) ? 0x8000u : 0u;
    if (mpfr_nan_p(x)) return Extended::FromBits(0xFFFF, 0xC000000000000000u);
    if (mpfr_inf_p(x)) return Extended::FromBits(static_cast<std::uint16_t>(sign | 0x7FFF), kTopBit);
    if (mpfr_zero_p(x)) return Extended::FromBits(static_cast<std::uint16_t>(sign), 0);
    mpz_t m;
    mpz_init(m);
    long exp = static_cast<long>(mpfr_get_z_2exp(m, x));
    mpz_abs(m, m);
    std::uint64_t sig = mpz_get_ui(m);
    mpz_clear(m);
    while ((sig & kTopBit) == 0) {
      sig <<= 1;
      --exp;
    }
    long field = exp + 16446;
    if (field < 1) {  // denormal: the shift is exact after mpfr_subnormalize
      sig >>= (1 - field);
      field = 0;
    }
    return Extended::FromBits(static_cast<std::uint16_t>(sign | static_cast<unsigned>(field)), sig);
  }

 private:
  static constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  mpfr_exp_t oldEmin_, oldEmax_;
  mpfr_t a_, b_, r_;
};

}  // namespace gon::testing
