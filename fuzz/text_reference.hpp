#pragma once
// An exact reference for the number text of any 80-bit pattern, kept apart from the
// program's own formatter: MPFR at 64 bits with the 80-bit exponent range does each
// rounding of the scaling, and the powers of ten come from exact GMP integers.
#include <cstdint>
#include <cstdio>
#include <string>

#include <gmp.h>
#include <mpfr.h>

namespace gon::fuzz {

class TextReference {
 public:
  TextReference() {
    mpfr_set_emin(-16444);  // 2^-16445, the smallest denormal, is 0.5 x 2^-16444
    mpfr_set_emax(16384);
    for (auto& x : low_) mpfr_init2(x, 64);
    for (auto& x : mid_) mpfr_init2(x, 64);
    for (auto& x : high_) mpfr_init2(x, 64);
    mpfr_inits2(64, ten_, s_, static_cast<mpfr_ptr>(nullptr));
    for (unsigned long i = 0; i < 32; ++i) PowerOfTen(low_[i], i);
    for (unsigned long j = 1; j < 16; ++j) PowerOfTen(mid_[j], 32 * j);
    for (unsigned long k = 1; k < 10; ++k) PowerOfTen(high_[k], 512 * k);
    mpfr_set_ui(ten_, 10, MPFR_RNDN);
  }
  TextReference(const TextReference&) = delete;
  TextReference& operator=(const TextReference&) = delete;

  // The text with the decimal mark ".". Sets `impossible` when the 18-digit integer
  // reaches 10^18, which no input should do.
  std::string Text(std::uint16_t se, std::uint64_t sig, bool& impossible) {
    impossible = false;
    const long field = se & 0x7FFF;
    const bool negative = (se & 0x8000) != 0;
    if (field == 0) return "0";
    if (field == 0x7FFF) {
      if ((sig >> 63) == 0 || sig == (std::uint64_t{1} << 63)) return negative ? "-INF" : "INF";
      return "NAN";
    }
    // floor(log10 2 estimate): an exact floor division, also for negative products.
    const long product = (field - 16383) * 19728;
    long e = (product >= 0 ? product / 65536 : -((-product + 65535) / 65536)) + 1;

    // |v| = sig x 2^(field - 16446), exact at 64 bits, unnormals included.
    mpz_t z;
    mpz_init(z);
    mpz_import(z, 1, 1, sizeof sig, 0, 0, &sig);
    mpfr_set_z_2exp(s_, z, field - 16446, MPFR_RNDN);
    mpz_clear(z);

    const long p = 18 - e;
    const unsigned long q = static_cast<unsigned long>(p < 0 ? -p : p);
    if (p != 0) {
      Scale(low_[q % 32], p > 0);
      if ((q / 32) % 16 != 0) Scale(mid_[(q / 32) % 16], p > 0);
      if (q / 512 != 0) Scale(high_[q / 512], p > 0);
    }
    mpfr_rint(s_, s_, MPFR_RNDN);
    if (mpfr_cmp_d(s_, 1e18) >= 0) {  // 1e18 is exact in a double
      Scale(ten_, false);
      mpfr_rint(s_, s_, MPFR_RNDN);
      ++e;
    }
    if (mpfr_cmp_d(s_, 1e18) >= 0) {
      impossible = true;
      return "";
    }
    char work[40];
    std::snprintf(work, sizeof work, "%018llu", static_cast<unsigned long long>(mpfr_get_uj(s_, MPFR_RNDN)));
    std::string digits(work, 15);
    if (work[15] >= '5') {
      // Half up on the digit string: nines become zeros and drop off, the carry moves left.
      while (!digits.empty() && digits.back() == '9') digits.pop_back();
      if (digits.empty()) {
        digits = "1";
        ++e;
      } else {
        ++digits.back();
      }
    } else {
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
    // Nothing significant left (only unnormals get here): the text of zero.
    if (digits.empty()) return "0";

    std::string text = negative ? "-" : "";
    if (e > 15 || e < -3) {
      text += digits[0];
      if (digits.size() > 1) text += "." + digits.substr(1);
      text += "E" + std::to_string(e - 1);
    } else if (e <= 0) {
      text += "0." + std::string(static_cast<std::size_t>(-e), '0') + digits;
    } else {
      const auto whole = static_cast<std::size_t>(e);
      if (digits.size() <= whole) {
        text += digits + std::string(whole - digits.size(), '0');
      } else {
        text += digits.substr(0, whole) + "." + digits.substr(whole);
      }
    }
    return text;
  }

 private:
  static void PowerOfTen(mpfr_ptr x, unsigned long n) {
    mpz_t z;
    mpz_init(z);
    mpz_ui_pow_ui(z, 10, n);
    mpfr_set_z(x, z, MPFR_RNDN);
    mpz_clear(z);
  }

  // One rounded step at 64 bits, denormal results rounded as the 80-bit format does.
  void Scale(mpfr_srcptr factor, bool multiply) {
    const int t = multiply ? mpfr_mul(s_, s_, factor, MPFR_RNDN) : mpfr_div(s_, s_, factor, MPFR_RNDN);
    mpfr_subnormalize(s_, t, MPFR_RNDN);
  }

  mpfr_t low_[32];
  mpfr_t mid_[16];
  mpfr_t high_[10];
  mpfr_t ten_;
  mpfr_t s_;
};

}  // namespace gon::fuzz
