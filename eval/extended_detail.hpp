#pragma once
// Wide-integer helpers of the software extended arithmetic. Each helper comes in a portable
// standard-C++ form; where the compiler offers a 128-bit integer the arithmetic uses that instead.
// Both forms stay visible so that the tests can hold them against each other on every build.
#include <bit>
#include <cstdint>

namespace gon::extended_detail {

struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  friend constexpr bool operator==(U128, U128) = default;
};

struct QuotientRemainder {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
  friend constexpr bool operator==(QuotientRemainder, QuotientRemainder) = default;
};

// Full 128-bit product of two 64-bit numbers, from four 32x32 partial products.
constexpr U128 MulWidePortable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32;
  const std::uint64_t bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  // The middle column cannot overflow: three terms below 2^32 each plus at most 2^64 - 2^33 + 1.
  const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
  return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xFFFFFFFFu)};
}

// (hi:lo) / d for a normalised divisor (top bit set) and hi < d, so the quotient fits in 64 bits.
// Two steps of schoolbook division in base 2^32 with the usual estimate correction.
constexpr QuotientRemainder Div128By64Portable(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const std::uint64_t dHi = d >> 32, dLo = d & 0xFFFFFFFFu;
  const std::uint64_t lo1 = lo >> 32, lo0 = lo & 0xFFFFFFFFu;

  std::uint64_t q1 = hi / dHi;
  std::uint64_t rest = hi - q1 * dHi;
  while (q1 >= kBase || q1 * dLo > ((rest << 32) | lo1)) {
    --q1;
    rest += dHi;
    if (rest >= kBase) break;
  }
  const std::uint64_t mid = (hi << 32) + lo1 - q1 * d;  // exact modulo 2^64: the true value is < d

  std::uint64_t q0 = mid / dHi;
  rest = mid - q0 * dHi;
  while (q0 >= kBase || q0 * dLo > ((rest << 32) | lo0)) {
    --q0;
    rest += dHi;
    if (rest >= kBase) break;
  }
  return {(q1 << 32) + q0, (mid << 32) + lo0 - q0 * d};
}

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Native128;

constexpr U128 MulWideNative(std::uint64_t a, std::uint64_t b) {
  const Native128 p = static_cast<Native128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

constexpr QuotientRemainder Div128By64Native(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  const Native128 n = (static_cast<Native128>(hi) << 64) | lo;
  return {static_cast<std::uint64_t>(n / d), static_cast<std::uint64_t>(n % d)};
}

constexpr U128 MulWide(std::uint64_t a, std::uint64_t b) { return MulWideNative(a, b); }
constexpr QuotientRemainder Div128By64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  return Div128By64Native(hi, lo, d);
}
#else
constexpr U128 MulWide(std::uint64_t a, std::uint64_t b) { return MulWidePortable(a, b); }
constexpr QuotientRemainder Div128By64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  return Div128By64Portable(hi, lo, d);
}
#endif

// Floor of the square root of n, for n >= 2^62 (a root in [2^31, 2^32)). The start is the
// straight line (m + 2)/3 + 0.042 through sqrt(m), m = n / 2^62 in [1, 4), within 3%; three integer
// Newton steps then reach the floor or one above (a Newton step never falls below the floor),
// and the corrections make it exact.
constexpr std::uint32_t Sqrt64(std::uint64_t n) {
  std::uint64_t x = (n >> 31) / 3 + 1521134250u;  // 0.7083 x 2^31
  for (int i = 0; i < 3; ++i) x = (x + n / x) / 2;
  if (x > 0xFFFFFFFFu) x = 0xFFFFFFFFu;  // keeps the squares below from overflowing
  while (x * x > n) --x;
  while (x < 0xFFFFFFFFu && (x + 1) * (x + 1) <= n) ++x;
  return static_cast<std::uint32_t>(x);
}

struct RootRemainder {
  std::uint64_t root = 0;  // floor(sqrt(n))
  U128 remainder;          // n - root^2, at most 2 * root
  friend constexpr bool operator==(RootRemainder, RootRemainder) = default;
};

// Square root of a 128-bit number n = hi:lo with hi >= 2^62, so that the root lies in [2^63, 2^64).
// A 32-bit root of the high half, one Newton step in 128/64 arithmetic, then exact correction.
template <U128 (*Mul)(std::uint64_t, std::uint64_t),
          QuotientRemainder (*Div)(std::uint64_t, std::uint64_t, std::uint64_t)>
constexpr RootRemainder Sqrt128With(std::uint64_t hi, std::uint64_t lo) {
  // (s + 1) * 2^32 - 1 is never below the root, because hi < (s + 1)^2.
  const std::uint64_t s = Sqrt64(hi);
  std::uint64_t r = ((s + 1) << 32) - 1;
  if (hi < r) {  // otherwise the quotient would not fit, and r = 2^64 - 1 is already the root
    const std::uint64_t q = Div(hi, lo, r).quotient;
    r = (r >> 1) + (q >> 1) + (r & q & 1);  // floor((r + q) / 2) without overflow
  }
  auto above = [&](std::uint64_t x) {  // x^2 > n
    const U128 sq = Mul(x, x);
    return sq.hi > hi || (sq.hi == hi && sq.lo > lo);
  };
  while (above(r)) --r;
  while (r != UINT64_MAX && !above(r + 1)) ++r;
  const U128 sq = Mul(r, r);
  return {r, {hi - sq.hi - (lo < sq.lo ? 1u : 0u), lo - sq.lo}};
}

constexpr RootRemainder Sqrt128Portable(std::uint64_t hi, std::uint64_t lo) {
  return Sqrt128With<MulWidePortable, Div128By64Portable>(hi, lo);
}
constexpr RootRemainder Sqrt128(std::uint64_t hi, std::uint64_t lo) {
  return Sqrt128With<MulWide, Div128By64>(hi, lo);
}

// Shifts hi:lo right by n (any n >= 0), OR-ing every bit shifted out into bit 0 ("jamming"), so
// that rounding still sees whether the discarded part was zero.
constexpr U128 ShiftRightJam(U128 v, int n) {
  if (n <= 0) return v;
  if (n < 64) {
    const bool lost = (v.lo << (64 - n)) != 0;
    return {v.hi >> n, (v.hi << (64 - n)) | (v.lo >> n) | (lost ? 1u : 0u)};
  }
  if (n == 64) return {0, v.hi | (v.lo != 0 ? 1u : 0u)};
  if (n < 128) {
    const bool lost = (v.hi << (128 - n)) != 0 || v.lo != 0;
    return {0, (v.hi >> (n - 64)) | (lost ? 1u : 0u)};
  }
  return {0, (v.hi | v.lo) != 0 ? 1u : 0u};
}

}  // namespace gon::extended_detail
