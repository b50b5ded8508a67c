#pragma once
// The number text of any 80-bit pattern computed independently of the program's formatter:
// the same scaling steps in MPFR at 64 bits with the 80-bit exponent range, powers of ten
// derived from the exact powers, and the 15-digit rounding done on the digit string. A
// scaled integer that reaches 10^18, which no input should give, yields "(19 digits)".
#include <cstdint>
#include <cstdio>
#include <string>

#include "extended.hpp"
#include "mpfr_support.hpp"

namespace gon::test {

// Sets x to the 64-bit number nearest to 10^n.
inline void NearestPowerOfTen(mpfr_ptr x, unsigned long n) {
  mpz_t z;
  mpz_init(z);
  mpz_ui_pow_ui(z, 10, n);
  mpfr_set_z(x, z, MPFR_RNDN);
  mpz_clear(z);
}

// The reference, in MPFR with the exponent range of the 80-bit format.
class TextReference {
 public:
  TextReference() {
    for (unsigned long i = 0; i < 32; ++i) NearestPowerOfTen(low_[i].get(), i);
    for (unsigned long j = 1; j < 16; ++j) NearestPowerOfTen(mid_[j].get(), 32 * j);
    for (unsigned long k = 1; k < 10; ++k) NearestPowerOfTen(high_[k].get(), 512 * k);
    mpfr_set_ui(ten_.get(), 10, MPFR_RNDN);
    NearestPowerOfTen(limit_.get(), 18);
  }
  TextReference(const TextReference&) = delete;
  TextReference& operator=(const TextReference&) = delete;

  std::string Text(std::uint16_t se, std::uint64_t sig) {
    const long field = se & 0x7FFF;
    const bool negative = (se & 0x8000) != 0;
    if (field == 0) return "0";
    if (field == 0x7FFF) {
      const bool infinity = (sig >> 63) == 0 || sig == (std::uint64_t{1} << 63);
      return infinity ? (negative ? "-INF" : "INF") : "NAN";
    }
    // floor((field - 16383) * 0.301025390625) + 1, exactly, by floor division.
    const long product = (field - 16383) * 19728;
    long e = (product >= 0 ? product / 65536 : -((-product + 65535) / 65536)) + 1;

    mpfr_ptr s = s_.get();
    SetExtended(s, Extended::FromBits(static_cast<std::uint16_t>(field), sig));
    const long p = 18 - e;
    if (p != 0) {
      const unsigned long q = static_cast<unsigned long>(p > 0 ? p : -p);
      Step(s, low_[q % 32].get(), p > 0);
      if ((q / 32) % 16 != 0) Step(s, mid_[(q / 32) % 16].get(), p > 0);
      if (q / 512 != 0) Step(s, high_[q / 512].get(), p > 0);
    }
    mpfr_rint(s, s, MPFR_RNDN);
    if (mpfr_cmp(s, limit_.get()) >= 0) {
      Step(s, ten_.get(), false);
      mpfr_rint(s, s, MPFR_RNDN);
      ++e;
    }
    char work[32];
    std::snprintf(work, sizeof work, "%018ju", mpfr_get_uj(s, MPFR_RNDN));
    std::string digits(work);
    if (digits.size() != 18) return "(19 digits)";

    // Half up at the 16th digit, the carry running left through nines.
    const bool roundUp = digits[15] >= '5';
    digits.resize(15);
    if (roundUp) {
      while (!digits.empty() && digits.back() == '9') digits.pop_back();
      if (digits.empty()) {
        digits.push_back('1');
        ++e;
      } else {
        ++digits.back();
      }
    } else {
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
    if (digits.empty()) return "0";

    std::string text = negative ? "-" : "";
    const auto appendFraction = [&](std::size_t from) {
      if (digits.size() <= from) return;
      text.push_back('.');
      text.append(digits, from, std::string::npos);
    };
    if (e > 15 || e < -3) {
      text.push_back(digits[0]);
      appendFraction(1);
      text.push_back('E');
      text.append(std::to_string(e - 1));
    } else if (e <= 0) {
      text.append("0");
      if (!digits.empty()) {
        text.push_back('.');
        text.append(static_cast<std::size_t>(-e), '0');
        text.append(digits);
      }
    } else {
      const auto whole = static_cast<std::size_t>(e);
      for (std::size_t k = 0; k < whole; ++k) text.push_back(k < digits.size() ? digits[k] : '0');
      appendFraction(whole);
    }
    return text;
  }

 private:
  static void Step(mpfr_ptr x, mpfr_srcptr factor, bool multiply) {
    const int t = multiply ? mpfr_mul(x, x, factor, MPFR_RNDN) : mpfr_div(x, x, factor, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
  }

  ExtendedExponentRange range_;  // before the numbers: it holds while they are used
  Mpfr64 low_[32];
  Mpfr64 mid_[16];
  Mpfr64 high_[10];
  Mpfr64 ten_;
  Mpfr64 limit_;
  Mpfr64 s_;
};

}  // namespace gon::test
