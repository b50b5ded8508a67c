// The digits of MPFR values and the log10 of the pictures over any value: the significand from
// the input's bytes, at a precision and exponent the input chooses, against mpfr_get_str and
// mpfr_log10, which they replace where their own integer arithmetic settles the result; and
// TwiceLessOne (the exact periods' doubling) against mpfr_mul_2ui and mpfr_sub_ui.
// Bytes 0-1: the precision (1 to 4500 bits); 2: the exponent (-128 to 127, and far beyond
// when byte 3 has its top bit); 3-4: the digits (1 to 2048); the rest: the significand.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "mpfr_number.hpp"
#include "mpfr_sum.hpp"
#include "mpfr_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const auto bits = static_cast<mpfr_prec_t>(1 + (data[0] | data[1] << 8) % 4500);
  long exponent = static_cast<std::int8_t>(data[2]);
  if ((data[3] & 0x80) != 0) exponent *= 100000;
  const auto n = static_cast<std::size_t>(1 + ((data[3] & 0x7F) << 8 | data[4]) % 2048);
  mpz_t m;
  mpz_init(m);
  mpz_import(m, size - 5, 1, 1, 0, 0, data + 5);
  gon::MpfrNumber x(bits);
  mpfr_set_z(x.get(), m, MPFR_RNDN);
  mpz_clear(m);
  if (mpfr_zero_p(x.get())) return 0;
  mpfr_set_exp(x.get(), exponent);
  if ((data[2] & 1) != 0) mpfr_neg(x.get(), x.get(), MPFR_RNDN);

  std::string expected(n + 2, '\0');
  mpfr_exp_t e = 0;
  mpfr_get_str(expected.data(), &e, 10, n, x.get(), MPFR_RNDN);
  expected = expected.substr(expected[0] == '-' ? 1 : 0, n);
  const std::string what = std::to_string(bits) + " bits, exponent " + std::to_string(exponent) + ", " +
                           std::to_string(n) + " digits";
  std::string digits(n, '?');
  if (gon::DecimalDigits(x.get(), n, digits.data()) != e || digits != expected) {
    gon::fuzz::Finding("DecimalDigits: " + what + ": " + digits + " instead of " + expected);
  }
  if (const auto fast = gon::FastDecimalDigits(x.get(), n, digits.data()); fast && (*fast != e || digits != expected)) {
    gon::fuzz::Finding("FastDecimalDigits: " + what + ": " + digits + " instead of " + expected);
  }

  // log10 |x| of x at 53 bits (an error as the pictures take it) and at its own precision.
  mpfr_abs(x.get(), x.get(), MPFR_RNDN);
  gon::MpfrNumber x53(53), l(53);
  mpfr_set(x53.get(), x.get(), MPFR_RNDN);
  for (const mpfr_srcptr v : {static_cast<mpfr_srcptr>(x53.get()), static_cast<mpfr_srcptr>(x.get())}) {
    mpfr_log10(l.get(), v, MPFR_RNDN);
    if (gon::Log10(v) != mpfr_get_d(l.get(), MPFR_RNDN)) gon::fuzz::Finding("Log10: " + what);
  }

  // |x| again, in (0, 1] for the exponents of its own pass (-57 to 0 with 64-bit limbs) and beyond
  // (MPFR's steps).
  gon::MpfrNumber twice(bits);
  mpfr_mul_2ui(twice.get(), x.get(), 1, MPFR_RNDN);
  mpfr_sub_ui(twice.get(), twice.get(), 1, MPFR_RNDN);
  gon::TwiceLessOne(x.get());
  if (!mpfr_equal_p(x.get(), twice.get()) || mpfr_signbit(x.get()) != mpfr_signbit(twice.get())) {
    gon::fuzz::Finding("TwiceLessOne: " + what);
  }
  return 0;
}
