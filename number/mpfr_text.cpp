// The number text of MPFR values: the digits mpfr_get_str rounds, in the number text's shape.
#include "mpfr_text.hpp"

#include <cstddef>
#include <cstring>

#include "mpfr_number.hpp"
#include "detail/number_shape.hpp"

namespace gon {

std::optional<std::string> ProvenText(mpfr_srcptr x, mpfr_srcptr error, int digits, char mark) {
  if (digits < 1) return std::nullopt;
  const auto n = static_cast<std::size_t>(digits);
  // Every number in [lo, hi] rounds to the same text when both ends do: rounding to nearest is
  // monotonic. The ends are rounded outward, so the exact interval lies within.
  const mpfr_prec_t bits = mpfr_get_prec(x) + 64;
  MpfrNumber lo(bits), hi(bits);
  mpfr_sub(lo.get(), x, error, MPFR_RNDD);
  mpfr_add(hi.get(), x, error, MPFR_RNDU);
  if (mpfr_zero_p(lo.get()) && mpfr_zero_p(hi.get())) return "0";
  if (mpfr_zero_p(lo.get()) || mpfr_zero_p(hi.get()) || mpfr_sgn(lo.get()) != mpfr_sgn(hi.get())) return std::nullopt;
  std::string low(n + 2, '\0'), high(n + 2, '\0');
  mpfr_exp_t lowExponent = 0, highExponent = 0;
  mpfr_get_str(low.data(), &lowExponent, 10, n, lo.get(), MPFR_RNDN);
  mpfr_get_str(high.data(), &highExponent, 10, n, hi.get(), MPFR_RNDN);
  if (low != high || lowExponent != highExponent) return std::nullopt;
  const bool negative = low[0] == '-';
  std::string text(number_shape::MaxText(n), '\0');
  const char* end =
      number_shape::WriteShape(text.data(), negative, lowExponent, low.data() + (negative ? 1 : 0), n, mark);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

std::string FormatMpfr(mpfr_srcptr x, int digits, char mark) {
  if (mpfr_nan_p(x)) return "NAN";
  if (mpfr_inf_p(x)) return mpfr_signbit(x) ? "-INF" : "INF";
  if (mpfr_zero_p(x)) return "0";
  // mpfr_get_str: the sign, `digits` correctly rounded digits and the exponent e of 0.d1 d2 ... x 10^e.
  std::string raw(static_cast<std::size_t>(digits) + 2, '\0');
  mpfr_exp_t e = 0;
  mpfr_get_str(raw.data(), &e, 10, static_cast<std::size_t>(digits), x, MPFR_RNDN);
  const bool negative = raw[0] == '-';
  const char* first = raw.data() + (negative ? 1 : 0);
  std::size_t n = std::strlen(first);
  while (n > 1 && first[n - 1] == '0') --n;
  std::string text(number_shape::MaxText(n), '\0');
  const char* end = number_shape::WriteShape(text.data(), negative, e, first, n, mark);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

}  // namespace gon
