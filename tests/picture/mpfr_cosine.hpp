#pragma once
// cos(2 pi k / p) straight from MPFR's own pi and cosine, far beyond any digits the pictures
// write: the yardstick the shown digits are held against, apart from the core's references.
#include <gmp.h>
#include <mpfr.h>

#include "mpfr_number.hpp"

namespace gon::test {

inline MpfrNumber MpfrCosine(long k, long p, mpfr_prec_t bits = 600) {
  MpfrNumber c(bits);
  mpfr_const_pi(c.get(), MPFR_RNDN);
  mpfr_mul_si(c.get(), c.get(), 2 * k, MPFR_RNDN);
  mpfr_div_si(c.get(), c.get(), p, MPFR_RNDN);
  mpfr_cos(c.get(), c.get(), MPFR_RNDN);
  return c;
}

}  // namespace gon::test
