#include "mpfr_number.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

#include "detail/extended_detail.hpp"

namespace gon {
namespace {

void* Allocate(std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* Reallocate(void* old, std::size_t, std::size_t size) {
  void* p = std::realloc(old, size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void Free(void* p, std::size_t) { std::free(p); }

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
// value = significand x 2^(field - kFieldToScale); field 0 is read as 1.
constexpr long kFieldToScale = 16446;
constexpr long kLargestField = 0x7FFE;

Extended WithSign(bool negative, unsigned field, std::uint64_t significand) {
  return Extended::FromBits(static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | field), significand);
}

}  // namespace

LimbBlocks::LimbBlocks(std::size_t width, std::size_t first)
    : width_(width),
      most_(std::max<std::size_t>(64 * 1024 / (width * sizeof(mp_limb_t)), 1)),
      next_(std::clamp<std::size_t>(first, 1, most_)) {}

mp_limb_t* LimbBlocks::Take() {
  if (used_ == held_) {
    blocks_.push_back(std::make_unique_for_overwrite<mp_limb_t[]>(next_ * width_));
    held_ = next_;
    used_ = 0;
    next_ = std::min(2 * next_, most_);
  }
  return blocks_.back().get() + used_++ * width_;
}

MpfrStore::MpfrStore(mpfr_prec_t bits, std::size_t expected)
    : bits_(bits), limbs_(mpfr_custom_get_size(bits) / sizeof(mp_limb_t), std::max<std::size_t>(expected, 8)) {}

mpfr_ptr MpfrStore::Add() {
  mp_limb_t* limbs = limbs_.Take();
  mpfr_custom_init(limbs, bits_);
  const mpfr_ptr x = &heads_.emplace_back();
  mpfr_custom_init_set(x, MPFR_NAN_KIND, 0, bits_, limbs);
  return x;
}

void ThrowBadAllocFromGmp() { mp_set_memory_functions(Allocate, Reallocate, Free); }

void SetExtended(mpfr_ptr x, Extended v) {
  const unsigned field = v.ExponentField();
  if (field == 0x7FFF) {
    if ((v.Significand() << 1) == 0) {
      mpfr_set_inf(x, v.SignBit() ? -1 : 1);
    } else {
      mpfr_set_nan(x);
    }
    return;
  }
  // mpfr_set_ui_2exp takes an unsigned long, which may have 32 bits: set the halves apart.
  const long scale = static_cast<long>(field == 0 ? 1 : field) - kFieldToScale;
  const std::uint64_t sig = v.Significand();
  MpfrNumber low(64);
  mpfr_set_ui_2exp(x, static_cast<unsigned long>(sig >> 32), scale + 32, MPFR_RNDN);
  mpfr_set_ui_2exp(low.get(), static_cast<unsigned long>(sig & 0xFFFFFFFFu), scale, MPFR_RNDN);
  mpfr_add(x, x, low.get(), MPFR_RNDN);  // exact with 64 bits or more
  if (v.SignBit()) mpfr_neg(x, x, MPFR_RNDN);  // also gives -0
}

Extended ToExtended(mpfr_srcptr x) {
  const bool negative = mpfr_signbit(x) != 0;
  if (mpfr_nan_p(x)) return Extended::FromBits(0xFFFF, 0xC000000000000000u);
  if (mpfr_inf_p(x)) return WithSign(negative, 0x7FFF, kIntegerBit);
  if (mpfr_zero_p(x)) return WithSign(negative, 0, 0);

  MpfrNumber r(64);
  long field = static_cast<long>(mpfr_get_exp(x)) - 1 + 16383;  // |x| = 0.1xxx x 2^exp
  if (field >= 1) {
    // Normal range: round to 64 bits once; the rounding may carry into the next binade.
    mpfr_abs(r.get(), x, MPFR_RNDN);
    field = static_cast<long>(mpfr_get_exp(r.get())) - 1 + 16383;
    if (field > kLargestField) return WithSign(negative, 0x7FFF, kIntegerBit);
    mpfr_mul_2si(r.get(), r.get(), 64 - static_cast<long>(mpfr_get_exp(r.get())), MPFR_RNDN);
  } else {
    // Below the normal range the grid is 2^(1 - kFieldToScale): round |x| on it, once.
    MpfrNumber scaled(mpfr_get_prec(x) > 64 ? mpfr_get_prec(x) : 64);
    mpfr_abs(scaled.get(), x, MPFR_RNDN);                                      // exact
    mpfr_mul_2si(scaled.get(), scaled.get(), kFieldToScale - 1, MPFR_RNDN);  // exact
    mpfr_rint(r.get(), scaled.get(), MPFR_RNDN);  // an integer of at most 64 bits: fits r
    if (mpfr_zero_p(r.get())) return WithSign(negative, 0, 0);
    field = mpfr_cmp_ui_2exp(r.get(), 1, 63) >= 0 ? 1 : 0;  // rounded up to the smallest normal
  }
  // r is an integer below 2^64 now.
  MpfrNumber high(64);
  mpfr_div_2ui(high.get(), r.get(), 32, MPFR_RNDN);
  mpfr_rint_floor(high.get(), high.get(), MPFR_RNDN);
  const auto hi = static_cast<std::uint64_t>(mpfr_get_ui(high.get(), MPFR_RNDN));
  mpfr_mul_2ui(high.get(), high.get(), 32, MPFR_RNDN);
  mpfr_sub(r.get(), r.get(), high.get(), MPFR_RNDN);
  const auto lo = static_cast<std::uint64_t>(mpfr_get_ui(r.get(), MPFR_RNDN));
  return WithSign(negative, static_cast<unsigned>(field), (hi << 32) | lo);
}

// log2 v = e - 1 + log2 z with z = 2m in [1, 2) for v = m 2^e. Squaring z gives the bits of
// log2 z one by one (a square of 2 or more: bit 1, halved), z kept in 64-bit fixed point and
// cut after each square by less than 2^-63 of itself; a cut by d moves the bits that follow by
// log2(1 - d), so the 64 bits are log2 z less at most 2^-64 (the bits not taken) and
// 1.443 2^-63 (the cuts). Times log10 2 to 128 bits, that puts log10 v within 2^-63 of the
// product; it rounds to the double that every number so near rounds to, or to MPFR.
std::optional<double> FastLog10(mpfr_srcptr v) {
  using extended_detail::MulWide;
  using extended_detail::U128;
  constexpr int kLimbBits = GMP_NUMB_BITS;
  if (!mpfr_regular_p(v) || mpfr_sgn(v) < 0 || mpfr_get_prec(v) > 64) return std::nullopt;
  const mpfr_exp_t exponent = mpfr_get_exp(v);
  if (exponent > (mpfr_exp_t{1} << 30) || exponent < -(mpfr_exp_t{1} << 30)) return std::nullopt;
  const auto* limbs = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(v));
  std::uint64_t z = 0;  // 2m, 63 fraction bits
  for (int i = static_cast<int>((mpfr_get_prec(v) - 1) / kLimbBits), shift = 64 - kLimbBits; i >= 0;
       --i, shift -= kLimbBits) {
    z |= static_cast<std::uint64_t>(limbs[i]) << shift;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    const U128 square = MulWide(z, z);  // z^2 with 126 fraction bits
    const bool two = (square.hi >> 63) != 0;
    bits = bits << 1 | (two ? 1u : 0u);
    z = two ? square.hi : square.hi << 1 | square.lo >> 63;
  }
  // |log2 v| in 64.64 fixed point, its sign apart.
  const auto whole = static_cast<std::int64_t>(exponent) - 1;
  const bool negative = whole < 0;
  U128 a{static_cast<std::uint64_t>(whole), bits};
  if (negative) a = bits == 0 ? U128{static_cast<std::uint64_t>(-whole), 0} : U128{static_cast<std::uint64_t>(-whole - 1), 0 - bits};
  // |log10 v| times 2^192: a times floor(log10(2) 2^128), the top two of its four words.
  constexpr U128 kLog10Of2{0x4D104D427DE7FBCCu, 0x47C4ACD605BE48BCu};
  const U128 p0 = MulWide(a.lo, kLog10Of2.lo), p1 = MulWide(a.lo, kLog10Of2.hi);
  const U128 p2 = MulWide(a.hi, kLog10Of2.lo), p3 = MulWide(a.hi, kLog10Of2.hi);
  const std::uint64_t m1 = p0.hi + p1.lo;
  const std::uint64_t m2 = m1 + p2.lo;
  const std::uint64_t carry1 = (m1 < p0.hi ? 1u : 0u) + (m2 < m1 ? 1u : 0u);
  const std::uint64_t w2a = p1.hi + p2.hi;
  const std::uint64_t w2b = w2a + p3.lo;
  const std::uint64_t w2 = w2b + carry1;
  const std::uint64_t carry2 = (w2a < p1.hi ? 1u : 0u) + (w2b < w2a ? 1u : 0u) + (w2 < w2b ? 1u : 0u);
  const std::uint64_t w3 = p3.hi + carry2;
  if (w3 == 0) return std::nullopt;  // |log10 v| below 1
  // The 53 bits from the top of (w3 w2) down, and what lies below them, in units of 2^128 of
  // the product: within 2 of the truth, and the words below add less than 1 more.
  const int k = 12 + (63 - std::countl_zero(w3));  // 12 .. 42
  std::uint64_t q = w3 << (64 - k) | w2 >> k;
  const std::uint64_t rest = w2 & ((std::uint64_t{1} << k) - 1);
  const std::uint64_t half = std::uint64_t{1} << (k - 1);
  if (rest >= half + 3) {
    ++q;
  } else if (rest + 3 > half) {
    return std::nullopt;
  }
  const double magnitude = std::ldexp(static_cast<double>(q), k - 64);
  return negative ? -magnitude : magnitude;
}

double Log10(mpfr_srcptr v) {
  if (const std::optional<double> fast = FastLog10(v)) return *fast;
  MpfrNumber l(53);
  mpfr_log10(l.get(), v, MPFR_RNDN);
  return mpfr_get_d(l.get(), MPFR_RNDN);
}

}  // namespace gon
