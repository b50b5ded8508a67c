#include "right_digits.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chain_evaluator.hpp"
#include "exact_periods.hpp"
#include "mpfr_number.hpp"
#include "number_text.hpp"

namespace gon {
namespace {

// A significant digit of a text: where it stands in the text, and its decimal place (10^place).
struct Digit {
  std::size_t at;
  std::int64_t place;
};

// The exponent after "E": digits with an optional "-"; anything else reads as 0.
std::int64_t ExponentOf(std::string_view text) {
  std::int64_t e = 0;
  bool negative = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 && text[i] == '-') {
      negative = true;
    } else if (text[i] >= '0' && text[i] <= '9') {
      e = std::min<std::int64_t>(e * 10 + (text[i] - '0'), 1000000000);
    } else {
      return 0;
    }
  }
  return negative ? -e : e;
}

// The most leading significant digits N of `text` that, cut after digit N (the exponent kept),
// are |exact| cut or rounded to that digit's place u: |exact| - |cut| in [-u/2, u), with the
// same sign. Shortening a cut that is right by one digit adds at most 0.9 of the new unit to the
// difference, so it stays right: a binary search finds N.
int RightDigits(std::string_view text, const std::vector<Digit>& digits, mpfr_srcptr exact) {
  if (digits.empty() || mpfr_nan_p(exact) || mpfr_inf_p(exact) || mpfr_zero_p(exact)) return 0;
  if ((mpfr_signbit(exact) != 0) != (text[0] == '-')) return 0;
  // Enough bits for the longest cut and the exact value, so that only a near tie could be misjudged.
  const mpfr_prec_t bits = mpfr_get_prec(exact) + static_cast<mpfr_prec_t>(4 * digits.size()) + 64;
  MpfrNumber cut(bits), above(bits), unit(bits);
  std::string number;
  const auto right = [&](std::size_t n) {
    // The cut without its sign: its digits as an integer, times the last one's place.
    number.clear();
    for (std::size_t i = 0; i <= digits[n - 1].at; ++i) {
      if (text[i] >= '0' && text[i] <= '9') number += text[i];
    }
    number += 'e' + std::to_string(digits[n - 1].place);
    mpfr_set_str(cut.get(), number.c_str(), 10, MPFR_RNDN);
    mpfr_abs(above.get(), exact, MPFR_RNDN);
    mpfr_sub(above.get(), above.get(), cut.get(), MPFR_RNDN);  // |exact| - |cut|
    mpfr_set_str(unit.get(), ("1e" + std::to_string(digits[n - 1].place)).c_str(), 10, MPFR_RNDN);
    if (!mpfr_less_p(above.get(), unit.get())) return false;
    mpfr_mul_2si(above.get(), above.get(), 1, MPFR_RNDN);
    mpfr_neg(above.get(), above.get(), MPFR_RNDN);
    return mpfr_lessequal_p(above.get(), unit.get()) != 0;  // 2 (|cut| - |exact|) <= u
  };
  std::size_t lo = 0, hi = digits.size();  // right(lo) holds (0: nothing claimed); find the last
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (right(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return static_cast<int>(lo);
}

}  // namespace

DigitSplit SplitRightDigits(std::string_view text, char mark, mpfr_srcptr exact, int maxDigits) {
  DigitSplit split;
  const std::size_t e = text.find('E');
  const std::size_t end = e == std::string_view::npos ? text.size() : e;
  const std::int64_t exponent = e == std::string_view::npos ? 0 : ExponentOf(text.substr(e + 1));
  if (e != std::string_view::npos) split.exponent = std::string(text.substr(e));

  // Places: the digits before the mark end at 10^exponent, those after it go down from 10^(exponent - 1).
  const std::size_t markAt = text.substr(0, end).find(mark);
  const std::size_t intEnd = markAt == std::string_view::npos ? end : markAt;
  std::int64_t intDigits = 0;
  for (std::size_t i = 0; i < intEnd; ++i) intDigits += text[i] >= '0' && text[i] <= '9' ? 1 : 0;
  std::vector<Digit> digits;
  std::int64_t place = exponent + intDigits;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') continue;
    --place;
    if (digits.empty() && text[i] == '0') continue;  // a leading zero holds a place only
    digits.push_back({i, place});
  }
  split.shownDigits = static_cast<int>(digits.size());
  split.rightDigits = RightDigits(text, digits, exact);

  // Where right and wrong end in the text.
  std::size_t shownEnd = end;
  if (maxDigits > 0 && split.shownDigits > maxDigits) {
    shownEnd = std::max(digits[static_cast<std::size_t>(maxDigits) - 1].at + 1, std::min(intEnd, end));
    split.cut = shownEnd < end;
  }
  std::size_t rightEnd = 0;
  if (split.rightDigits > 0) {
    rightEnd = digits[static_cast<std::size_t>(split.rightDigits) - 1].at + 1;
  } else if (digits.empty() && mpfr_zero_p(exact)) {
    rightEnd = end;  // "0" for zero
  }
  rightEnd = std::min(rightEnd, shownEnd);
  split.right = std::string(text.substr(0, rightEnd));
  split.wrong = std::string(text.substr(rightEnd, shownEnd - rightEnd));
  return split;
}

int OutsideUnitInterval(mpfr_srcptr x) {
  if (mpfr_nan_p(x)) return 0;
  if (mpfr_cmp_si(x, 1) > 0) return 1;
  if (mpfr_cmp_si(x, -1) < 0) return -1;
  return 0;
}

CoordinateTruth JudgeCoordinate(std::int32_t vertex, std::int32_t prime, Extended x, char mark) {
  constexpr int kDigits = 15;       // FormatValue's
  constexpr mpfr_prec_t kBits = 128;  // 15 digits need 50 bits; the rest guards the cut
  const MpfrNumber cosine = ExactCosine(vertex, prime, kBits);
  MpfrNumber value(64);
  SetExtended(value.get(), x);
  CoordinateTruth truth;
  truth.exact = FormatMpfr(cosine.get(), kDigits, mark);
  truth.x = SplitRightDigits(FormatValue(x, mark), mark, cosine.get());
  truth.outside = OutsideUnitInterval(value.get());
  return truth;
}

}  // namespace gon
