#include "mpfr_number.hpp"

#include <cstdlib>
#include <new>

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

}  // namespace gon
