#pragma once
// The number text of MPFR values, in the shape of the 80-bit value's text (number_shape.hpp):
// a value at any precision, and the digits an error bound proves of the exact value.
#include <cstddef>
#include <optional>
#include <string>

#include <gmp.h>
#include <mpfr.h>

namespace gon {

// The number text of x with `digits` significant digits (at least 1), correctly rounded to
// nearest, in the shape of FormatValue: trailing zeros dropped, fixed form for decimal
// exponents -3 to 15 (0.d1 d2 ... x 10^e), else the scientific form with "E"; "0" for both
// zeros, "INF", "-INF" and "NAN".
std::string FormatMpfr(mpfr_srcptr x, int digits, char mark);

// The text of the exact value that lies within `error` of `x`, with `digits` (at least 1)
// significant digits, correctly rounded to nearest, trailing zeros kept, in the shape of
// FormatMpfr ("0" for an exact zero), when every number within the error rounds to that same
// text; else nothing. `x` and `error` finite, `error` >= 0.
std::optional<std::string> ProvenText(mpfr_srcptr x, mpfr_srcptr error, int digits, char mark);

// The first `n` (at least 1) significant decimal digits of |x|, x finite and not zero, written
// to out[0 .. n), and the exponent e of 0.d1 d2 ... dn x 10^e: exactly the digits and exponent
// of mpfr_get_str(out, &e, 10, n, |x|, MPFR_RNDN).
mpfr_exp_t DecimalDigits(mpfr_srcptr x, std::size_t n, char* out);

// The same by integer arithmetic of our own, for |x| between 2^-64 and 2^31 and n up to
// kFastDecimalDigits; nothing where it leaves the value to mpfr_get_str: outside that range, or
// where the digits after the n-th lie too near a half for the bound it carries (an exact tie
// among them). DecimalDigits takes it first.
inline constexpr std::size_t kFastDecimalDigits = 20000;
std::optional<mpfr_exp_t> FastDecimalDigits(mpfr_srcptr x, std::size_t n, char* out);

}  // namespace gon
