#pragma once
// Exact conversions between MPFR numbers and 80-bit patterns, for tests that compute their
// expectations independently of the program's own arithmetic.
#include <cstdint>
#include <stdexcept>

#include <gmp.h>
#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

#include "extended.hpp"

namespace gon::testing {

// A 64-bit MPFR number, cleared on scope exit.
class Mpfr {
 public:
  Mpfr() { mpfr_init2(x_, 64); }
  ~Mpfr() { mpfr_clear(x_); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;
  mpfr_ptr get() { return x_; }

 private:
  mpfr_t x_;
};

// The value an 80-bit pattern with field 1..0x7FFE (or 0) stands for: sig x 2^(field - 16446),
// field 0 read as 1. Exact at 64 bits.
inline void SetFromBits(mpfr_ptr x, std::uint16_t se, std::uint64_t sig) {
  const long field = se & 0x7FFF;
  mpfr_set_uj_2exp(x, sig, (field == 0 ? 1 : field) - 16446, MPFR_RNDN);
  if ((se & 0x8000u) != 0) mpfr_neg(x, x, MPFR_RNDN);
}

// The canonical normal encoding of a nonzero finite 64-bit MPFR number in the normal range.
inline Extended ToExtended(mpfr_srcptr x) {
  if (mpfr_zero_p(x)) return Extended::FromBits(static_cast<std::uint16_t>(mpfr_signbit(x) ? 0x8000 : 0), 0);
  if (!mpfr_number_p(x) || mpfr_get_prec(x) != 64) throw std::invalid_argument("not a 64-bit number");
  mpz_t m;
  mpz_init(m);
  const mpfr_exp_t e = mpfr_get_z_2exp(m, x);
  mpz_abs(m, m);
  const std::uint64_t sig = mpz_get_ui(m);
  mpz_clear(m);
  const long field = static_cast<long>(e) + 16446;
  if (field < 1 || field > 0x7FFE || (sig >> 63) == 0) throw std::invalid_argument("outside the normal range");
  const auto sign = static_cast<std::uint16_t>(mpfr_signbit(x) ? 0x8000 : 0);
  return Extended::FromBits(static_cast<std::uint16_t>(sign | field), sig);
}

// The extended value nearest to a decimal text.
inline Extended NearestTo(const char* decimal) {
  Mpfr x;
  mpfr_set_str(x.get(), decimal, 10, MPFR_RNDN);
  return ToExtended(x.get());
}

// Whether the extended arithmetic reads unnormals (integer bit clear) as their value.
inline bool ArithmeticReadsUnnormals() {
  unsigned flags = 0;
  const Extended two = Mul(Extended::FromBits(0x4001, 0x4000000000000000u),
                           Extended::FromBits(0x3FFF, 0x8000000000000000u), flags);
  return two == Extended::FromBits(0x4000, 0x8000000000000000u);
}

}  // namespace gon::testing
