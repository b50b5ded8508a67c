#pragma once
// Which digits of a number's text are right: the leading significant digits whose value lies
// within half a unit of its last place of the exact value (the usual meaning of "correct
// digits": 0.7071152551 of 0.707115255192549 for cos(2 pi 8192 / 65537) = 0.70711525513316...,
// and 1.000000 of 1.00000000065294 for 0.99999998161699...). The pictures, the report and the
// window set the other digits apart instead of stating them as part of the value.
#include <cstdint>
#include <string>
#include <string_view>

#include <gmp.h>
#include <mpfr.h>

#include "extended.hpp"

namespace gon {

// A number text cut into what is right and what is not; right + wrong + exponent is the text
// (up to `cut`).
struct DigitSplit {
  std::string right;     // the sign, leading zeros and mark, and the significant digits that are right
  std::string wrong;     // what follows up to the exponent: the digits that are not (and a mark among them)
  std::string exponent;  // "E" and the exponent of the scientific form, else empty
  int rightDigits = 0;   // significant digits that are right, in the whole text
  int shownDigits = 0;   // significant digits of the whole text
  bool cut = false;      // right + wrong hold only the first `maxDigits` significant digits
};

// Splits `text`, in the shape of the program's number texts (FormatValue, FormatMpfr: an
// optional "-", digits with at most one `mark`, an optional "E" and exponent) by `exact`: the
// right digits are the most leading significant digits N such that the text cut after its N-th
// significant digit (exponent kept) is within half a unit of that digit's place of `exact`.
// "0", "INF" and "NAN" have no significant digit (a zero text of a zero value is right as a
// whole). Values within a hair of such a half unit may be judged either way; `exact` should
// carry some 32 bits beyond the text's digits. With `maxDigits` > 0, right and wrong stop
// after that many significant digits, or at the mark if that comes later (`cut` says whether
// digits were left out); the counts are always those of the whole text.
DigitSplit SplitRightDigits(std::string_view text, char mark, mpfr_srcptr exact, int maxDigits = 0);

// +1 for a value above 1, -1 for one below -1, 0 within [-1, 1] (and for NaN): a value outside
// is no cosine at all, whatever its digits.
int OutsideUnitInterval(mpfr_srcptr x);

// x of vertex K of the regular P-gon as the 80-bit arithmetic gives it, beside the truth: what
// the window tells about its x-coordinate line.
struct CoordinateTruth {
  std::string exact;  // cos(2 pi K / P), correctly rounded to the 15 digits of FormatValue, with `mark`
  DigitSplit x;       // FormatValue(x, mark), split by the exact cosine
  int outside = 0;    // OutsideUnitInterval of x
};
// Throws std::invalid_argument for a P below 3.
CoordinateTruth JudgeCoordinate(std::int32_t vertex, std::int32_t prime, Extended x, char mark);

}  // namespace gon
