// Sums of MPFR numbers on a fixed grid of limbs, rounded step by step as MPFR rounds them.
#include "mpfr_sum.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gon {
namespace {

constexpr std::size_t kLimbBits = GMP_NUMB_BITS;
static_assert(GMP_NAIL_BITS == 0, "whole limbs");
constexpr long kLowestExponent = -64;   // a number of at least 2^-65
constexpr long kHighestExponent = 64;   // below 2^64
constexpr std::size_t kSumBits = 127;   // a sum or a term below 2^127

mp_size_t Size(std::size_t n) { return static_cast<mp_size_t>(n); }

// Whether bit `b` of a is set.
bool Bit(const mp_limb_t* a, std::size_t b) { return ((a[b / kLimbBits] >> (b % kLimbBits)) & 1) != 0; }

}  // namespace

FixedSum::FixedSum(mpfr_prec_t bits)
    : bits_(bits),
      origin_(static_cast<std::size_t>((bits + static_cast<mpfr_prec_t>(kLimbBits) - 1) / static_cast<mpfr_prec_t>(kLimbBits)) *
                  kLimbBits +
              static_cast<std::size_t>(-kLowestExponent)),
      limitBit_(origin_ + kSumBits),
      // Room above 2^127 for the carry of an addition, and a limb more.
      width_((limitBit_ + 1) / kLimbBits + 2),
      store_(width_) {
  sum_.assign(width_, 0);
  term_.assign(width_, 0);
}

FixedSum::Value FixedSum::New() {
  Value value;
  value.limbs = store_.Take();
  std::fill(value.limbs, value.limbs + width_, mp_limb_t{0});
  return value;
}

void FixedSum::Set(Value& value, mpfr_srcptr v) {
  mp_limb_t* a = value.limbs;
  if (value.sign != 0 || !value.onGrid) std::fill(a, a + width_, mp_limb_t{0});
  value.sign = 0;
  value.onGrid = true;
  if (mpfr_zero_p(v)) return;
  const mpfr_exp_t exponent = mpfr_regular_p(v) ? mpfr_get_exp(v) : 0;  // |v| in [2^(e-1), 2^e)
  if (!mpfr_regular_p(v) || mpfr_get_prec(v) != bits_ || exponent < kLowestExponent || exponent > kHighestExponent) {
    value.onGrid = false;
    return;
  }
  // v = m 2^(e - B n): the significand's lowest bit lies at grid bit e - B n + origin, at least 0.
  const std::size_t n = (static_cast<std::size_t>(bits_) + kLimbBits - 1) / kLimbBits;
  const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(v));
  const auto at = static_cast<std::size_t>(exponent - kLowestExponent);
  const std::size_t limb = at / kLimbBits;
  const auto shift = static_cast<unsigned>(at % kLimbBits);
  if (shift == 0) {
    std::memcpy(a + limb, m, n * sizeof(mp_limb_t));
  } else {
    a[limb + n] = mpn_lshift(a + limb, m, Size(n), shift);
  }
  std::size_t low = limb, top = limb + n;
  while (a[low] == 0) ++low;
  while (a[top] == 0) --top;
  value.sign = mpfr_signbit(v) ? -1 : 1;
  value.low = low;
  value.top = top;
}

void FixedSum::Reset() {
  if (sumSign_ != 0) std::fill(sum_.begin() + static_cast<std::ptrdiff_t>(sumLow_), sum_.begin() + static_cast<std::ptrdiff_t>(sumTop_) + 1, mp_limb_t{0});
  sumSign_ = 0;
}

std::size_t FixedSum::TopBit(const mp_limb_t* a, std::size_t top) {
  return top * kLimbBits + (kLimbBits - 1) - static_cast<std::size_t>(std::countl_zero(a[top]));
}

void FixedSum::Round(mp_limb_t* a, std::size_t& low, std::size_t& top) const {
  const std::size_t lead = TopBit(a, top);
  const auto precision = static_cast<std::size_t>(bits_);
  if (lead + 1 <= precision) return;
  const std::size_t keep = lead + 1 - precision;  // the lowest bit kept
  if (keep <= low * kLimbBits) return;            // nothing below it: exact
  const bool half = Bit(a, keep - 1);
  bool below = false;  // any bit under the half
  const std::size_t halfLimb = (keep - 1) / kLimbBits;
  for (std::size_t i = low; !below && i < halfLimb; ++i) below = a[i] != 0;
  const mp_limb_t underHalf = (mp_limb_t{1} << ((keep - 1) % kLimbBits)) - 1;
  below = below || (a[halfLimb] & underHalf) != 0;
  const bool up = half && (below || Bit(a, keep));
  // Cut below `keep`.
  const std::size_t keepLimb = keep / kLimbBits;
  for (std::size_t i = low; i < keepLimb; ++i) a[i] = 0;
  a[keepLimb] &= ~((mp_limb_t{1} << (keep % kLimbBits)) - 1);
  low = keepLimb;
  if (up) {
    // The carry may run up to a limb above the top (2^k exactly).
    mpn_add_1(a + keepLimb, a + keepLimb, Size(top + 2 - keepLimb), mp_limb_t{1} << (keep % kLimbBits));
    if (a[top + 1] != 0) ++top;
  }
  while (a[low] == 0) ++low;
}

bool FixedSum::Add(std::int32_t c, const Value& value, bool subtract) {
  if (!value.onGrid) return false;
  // c = 0 or a zero value: a zero term, which leaves any sum as it is (+0 stays +0 to nearest).
  if (c == 0 || value.sign == 0) return true;
  const mp_limb_t* v = value.limbs;
  const int sign = value.sign * (c < 0 ? -1 : 1) * (subtract ? -1 : 1);
  const auto magnitude = static_cast<std::uint32_t>(c < 0 ? -static_cast<std::int64_t>(c) : c);
  const mp_limb_t* t = v;
  std::size_t low = value.low, top = value.top;
  if (magnitude != 1) {
    if (TopBit(v, top) + 32 >= limitBit_) return false;
    std::fill(term_.begin() + static_cast<std::ptrdiff_t>(termLow_), term_.begin() + static_cast<std::ptrdiff_t>(termTop_) + 1, mp_limb_t{0});
    term_[top + 1] = mpn_mul_1(term_.data() + low, v + low, Size(top + 1 - low), magnitude);
    if (term_[top + 1] != 0) ++top;
    Round(term_.data(), low, top);
    termLow_ = low;
    termTop_ = top;
    t = term_.data();
  }
  if (sumSign_ == 0) {
    std::copy(t + low, t + top + 1, sum_.begin() + static_cast<std::ptrdiff_t>(low));
    sumSign_ = sign;
    sumLow_ = low;
    sumTop_ = top;
    return true;
  }
  const std::size_t from = std::min(sumLow_, low), to = std::max(sumTop_, top);
  if (std::max(TopBit(sum_.data(), sumTop_), TopBit(t, top)) + 1 >= limitBit_) return false;
  mp_limb_t* s = sum_.data();
  const mp_size_t n = Size(to + 1 - from);
  if (sign == sumSign_) {
    s[to + 1] = mpn_add_n(s + from, s + from, t + from, n);
    sumTop_ = s[to + 1] != 0 ? to + 1 : to;
  } else {
    const int order = mpn_cmp(s + from, t + from, n);
    if (order == 0) {
      std::fill(s + from, s + to + 1, mp_limb_t{0});
      sumSign_ = 0;  // x - x = +0 to nearest
      return true;
    }
    if (order > 0) {
      mpn_sub_n(s + from, s + from, t + from, n);
    } else {
      mpn_sub_n(s + from, t + from, s + from, n);
      sumSign_ = sign;
    }
    sumTop_ = to;
    while (s[sumTop_] == 0) --sumTop_;
  }
  sumLow_ = from;
  while (s[sumLow_] == 0) ++sumLow_;
  Round(s, sumLow_, sumTop_);
  return true;
}

void FixedSum::Get(mpfr_ptr out) const {
  if (sumSign_ == 0) {
    mpfr_set_zero(out, 1);
    return;
  }
  mpz_t view;
  const mpz_srcptr z = mpz_roinit_n(view, sum_.data() + sumLow_, Size(sumTop_ + 1 - sumLow_));
  // At most the precision's bits: exact.
  mpfr_set_z_2exp(out, z, static_cast<mpfr_exp_t>(sumLow_ * kLimbBits) - static_cast<mpfr_exp_t>(origin_), MPFR_RNDN);
  if (sumSign_ < 0) mpfr_neg(out, out, MPFR_RNDN);
}

namespace {

// m (n limbs, not zero) shifted up until its top bit is set; the bits it moved.
std::size_t Normalize(mp_limb_t* m, std::size_t n) {
  std::size_t top = n - 1;
  while (m[top] == 0) --top;
  const auto bits = static_cast<unsigned>(std::countl_zero(m[top]));
  const std::size_t limbs = n - 1 - top;
  if (bits != 0) {
    mpn_lshift(m + limbs, m, Size(top + 1), bits);
  } else if (limbs != 0) {
    std::memmove(m + limbs, m, (top + 1) * sizeof(mp_limb_t));
  }
  std::fill(m, m + limbs, mp_limb_t{0});
  return limbs * kLimbBits + bits;
}

}  // namespace

void TwiceLessOne(mpfr_ptr x) {
  // 2^(6 - limb bits) <= x <= 1: the shifts below stay within one limb, of 64 bits or 32.
  const mpfr_exp_t lowest = 7 - static_cast<mpfr_exp_t>(kLimbBits);
  if (!mpfr_regular_p(x) || mpfr_signbit(x) || mpfr_get_exp(x) > 1 || mpfr_get_exp(x) < lowest ||
      (mpfr_get_exp(x) == 1 && mpfr_cmp_ui(x, 1) > 0)) {
    mpfr_mul_2ui(x, x, 1, MPFR_RNDN);
    mpfr_sub_ui(x, x, 1, MPFR_RNDN);
    return;
  }
  const std::size_t n = (static_cast<std::size_t>(mpfr_get_prec(x)) + kLimbBits - 1) / kLimbBits;
  const auto spare = static_cast<unsigned>(n * kLimbBits - static_cast<std::size_t>(mpfr_get_prec(x)));
  auto* m = static_cast<mp_limb_t*>(mpfr_custom_get_significand(x));
  // x = m 2^(e - W), W = n x the limb's bits, the top bit of m set and its `spare` lowest bits clear.
  const mpfr_exp_t e = mpfr_get_exp(x);
  mpfr_exp_t exponent = 0;
  bool negative = false;
  if (e >= 0) {
    // 2x in [1, 2]: 2x - 1 = (m - 2^(W - 1 - e)) 2^(e + 1 - W), exact (both on the grid of m's
    // lowest kept bit, the difference below m): only its leading zeros to move.
    m[n - 1] -= mp_limb_t{1} << (kLimbBits - 1 - static_cast<unsigned>(e));
    if (std::all_of(m, m + n, [](mp_limb_t l) { return l == 0; })) {
      mpfr_set_zero(x, 1);  // 2 x 1/2 - 1 = +0 to nearest
      return;
    }
    exponent = e + 1 - static_cast<mpfr_exp_t>(Normalize(m, n));
  } else if (e == -1) {
    // 2x in [1/2, 1): 1 - 2x = (2^W - m) 2^-W, exact for the same reason.
    mpn_neg(m, m, Size(n));
    exponent = -static_cast<mpfr_exp_t>(Normalize(m, n));
    negative = true;
  } else {
    // 2x < 1/2: 1 - 2x = (2^(W + k) - m) 2^-(W + k) in (1/2, 1), k = -1 - e, whose bits are k
    // ones above 2^W - m: its top W bits, then rounded at the precision with the k bits below.
    const auto k = static_cast<unsigned>(-1 - e);
    mpn_neg(m, m, Size(n));
    const mp_limb_t out = mpn_rshift(m, m, Size(n), k);  // the k bits shifted out, at its top
    m[n - 1] |= ~mp_limb_t{0} << (kLimbBits - k);
    bool half = false, below = out != 0;
    if (spare == 0) {
      half = (out >> (kLimbBits - 1)) != 0;
      below = (out << 1) != 0;
    } else {
      half = ((m[0] >> (spare - 1)) & 1) != 0;
      below = below || (m[0] & ((mp_limb_t{1} << (spare - 1)) - 1)) != 0;
      m[0] &= ~((mp_limb_t{1} << spare) - 1);
    }
    if (half && (below || ((m[0] >> spare) & 1) != 0)) {
      // All ones carry out to 1 exactly.
      if (mpn_add_1(m, m, Size(n), mp_limb_t{1} << spare) != 0) {
        m[n - 1] = mp_limb_t{1} << (kLimbBits - 1);
        exponent = 1;
      }
    }
    negative = true;
  }
  mpfr_set_exp(x, exponent);
  mpfr_setsign(x, x, negative, MPFR_RNDN);
}

}  // namespace gon
