// INTERIM: native x87 long double, until the software implementation lands.
#include "extended.hpp"

#include <cfenv>
#include <cstring>

namespace gon {
namespace {

// The 64-bit significand goes to bytes 0 to 7 and the sign-exponent to bytes 8 and 9, the x87
// 80-bit layout on a little-endian machine; any padding bytes stay zero.
long double ToNative(Extended v) {
  unsigned char bytes[sizeof(long double)] = {};
  std::uint64_t sig = v.Significand();
  std::uint16_t se = v.SignExponent();
  std::memcpy(bytes, &sig, 8);
  std::memcpy(bytes + 8, &se, 2);
  long double x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

// Reads back the same ten bytes and ignores any padding.
Extended FromNative(long double x) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof x);
  std::uint64_t sig;
  std::uint16_t se;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&se, bytes + 8, 2);
  return Extended::FromBits(se, sig);
}

// Clears the native exception flags, runs `f`, then ORs each raised one into `flags`. Bits are
// only added, so `flags` gathers the exceptions of every call made with it.
template <class F>
Extended Run(unsigned& flags, F f) {
  std::feclearexcept(FE_ALL_EXCEPT);
  long double r = f();
  int e = std::fetestexcept(FE_ALL_EXCEPT);
  if (e & FE_INVALID) flags |= kFlagInvalid;
  if (e & FE_DIVBYZERO) flags |= kFlagDivideByZero;
  if (e & FE_OVERFLOW) flags |= kFlagOverflow;
  if (e & FE_UNDERFLOW) flags |= kFlagUnderflow;
  if (e & FE_INEXACT) flags |= kFlagInexact;
  return FromNative(r);
}

}  // namespace

Extended Extended::FromInt32(std::int32_t n) { return FromNative(static_cast<long double>(n)); }

Extended Add(Extended a, Extended b, unsigned& flags) {
  // The volatile result keeps the operation from being folded away, so it runs between the
  // clearing and the testing of the flags.
  return Run(flags, [&] { volatile long double r = ToNative(a) + ToNative(b); return r; });
}
Extended Sub(Extended a, Extended b, unsigned& flags) {
  return Run(flags, [&] { volatile long double r = ToNative(a) - ToNative(b); return r; });
}
Extended Mul(Extended a, Extended b, unsigned& flags) {
  return Run(flags, [&] { volatile long double r = ToNative(a) * ToNative(b); return r; });
}
Extended Div(Extended a, Extended b, unsigned& flags) {
  return Run(flags, [&] { volatile long double r = ToNative(a) / ToNative(b); return r; });
}
Extended Sqrt(Extended a, unsigned& flags) {
  return Run(flags, [&] { volatile long double r = __builtin_sqrtl(ToNative(a)); return r; });
}
Extended RoundToInt(Extended a, unsigned& flags) {
  // nearbyintl rounds in the current rounding mode without raising the inexact exception, so
  // rounding a fraction adds no kFlagInexact.
  return Run(flags, [&] { volatile long double r = __builtin_nearbyintl(ToNative(a)); return r; });
}
// A NaN fails all three tests and gives kUnordered; no flags are recorded here.
Ordering Compare(Extended a, Extended b) {
  long double x = ToNative(a), y = ToNative(b);
  if (x < y) return Ordering::kLess;
  if (x > y) return Ordering::kGreater;
  if (x == y) return Ordering::kEqual;
  return Ordering::kUnordered;
}

}  // namespace gon
