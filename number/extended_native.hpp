#pragma once
// The bridge to the compiler's long double where that is the x87 80-bit format, for the
// tests and benchmarks that use the hardware as a second oracle or as a yardstick.
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "extended.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define GON_HAVE_X87 1

namespace gon {

inline long double ToNative(Extended v) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t sig = v.Significand();
  const std::uint16_t se = v.SignExponent();
  std::memcpy(bytes, &sig, 8);
  std::memcpy(bytes + 8, &se, 2);
  long double x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

inline Extended FromNative(long double x) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof x);
  std::uint64_t sig;
  std::uint16_t se;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&se, bytes + 8, 2);
  return Extended::FromBits(se, sig);
}

}  // namespace gon

#endif
