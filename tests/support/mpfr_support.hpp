#pragma once
// MPFR in the tests, one way for all: numbers are the core's MpfrNumber, the exponent range
// of the extended format is the core's ExtendedExponentRange, and 80-bit patterns go in and
// out through the core's exact SetExtended and ToExtended, which take the whole 64-bit
// significand whatever the width of long (32 bits on i686 and on 64-bit Windows).
#include <gmp.h>
#include <mpfr.h>

#include "extended.hpp"
#include "mpfr_number.hpp"

namespace gon::test {

// A number of the extended format's precision, 64 bits, that starts as +0: for members,
// arrays and tables.
class Mpfr64 : public MpfrNumber {
 public:
  Mpfr64() : MpfrNumber(64) { mpfr_set_zero(get(), 1); }
};

// The extended value nearest to a decimal text.
inline Extended NearestTo(const char* decimal) {
  Mpfr64 x;
  mpfr_set_str(x.get(), decimal, 10, MPFR_RNDN);
  return ToExtended(x.get());
}

}  // namespace gon::test
