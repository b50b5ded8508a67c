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

// GON_EXTENDED_PORTABLE forces the portable forms; the tests build the arithmetic that way too.
#if defined(__SIZEOF_INT128__) && !defined(GON_EXTENDED_PORTABLE)
#define GON_EXTENDED_NATIVE128 1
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

// Floor of the square root of a 64-bit number, bit by bit; only for building the table below.
constexpr std::uint64_t SlowSqrt64(std::uint64_t n) {
  std::uint64_t root = 0;
  for (int bit = 31; bit >= 0; --bit) {
    const std::uint64_t trial = root | (std::uint64_t{1} << bit);
    if (trial * trial <= n) root = trial;
  }
  return root;
}

// 2^16 / sqrt(m) at the midpoints m = (2i + 1) / 128 of the 192 slices of [1, 4) that the top
// eight bits of a number in [2^62, 2^64) select: a start good to about 8 bits.
struct ReciprocalRootTable {
  std::uint16_t entry[192] = {};
  constexpr ReciprocalRootTable() {
    for (int i = 64; i < 256; ++i) {
      entry[i - 64] = static_cast<std::uint16_t>(SlowSqrt64((std::uint64_t{1} << 39) / static_cast<std::uint64_t>(2 * i + 1)));
    }
  }
};
inline constexpr ReciprocalRootTable kReciprocalRoot{};

struct RootRemainder {
  std::uint64_t root = 0;  // floor(sqrt(n))
  U128 remainder;          // n - root^2, at most 2 * root
  friend constexpr bool operator==(RootRemainder, RootRemainder) = default;
};

// Square root of a 128-bit number n = hi:lo with hi >= 2^62, so that the root lies in [2^63, 2^64).
// y ~ 1/sqrt(m), m = hi / 2^62, from the table and three multiplication-only Newton steps
// y <- y (3 - m y^2) / 2 in 63-bit fixed point (8, 15, 29, then about 57 good bits; the steps
// approach from below and never exceed 1/sqrt(m)). m y x 2^63 then lands a few units from the
// root (at most nine over a hundred thousand random inputs; the low half of n moves the root by
// at most one), and exact square checks step to the floor. No division anywhere.
template <U128 (*Mul)(std::uint64_t, std::uint64_t)>
constexpr RootRemainder Sqrt128With(std::uint64_t hi, std::uint64_t lo) {
  constexpr std::uint64_t kThree = std::uint64_t{3} << 62;  // 3 in Q62
  std::uint64_t y = static_cast<std::uint64_t>(kReciprocalRoot.entry[(hi >> 56) - 64]) << 47;  // Q63
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t y2 = Mul(y, y).hi;                       // Q62
    const U128 t = Mul(hi, y2);                                  // Q124
    const std::uint64_t u = kThree - ((t.hi << 2) | (t.lo >> 62));  // 3 - m y^2, Q62
    const U128 p = Mul(y, u);                                    // Q125
    y = (p.hi << 1) | (p.lo >> 63);                              // halved, Q63
  }
  const U128 root = Mul(hi, y);  // m y = sqrt(m) in Q125
  std::uint64_t r = (root.hi << 2) | (root.lo >> 62);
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
  return Sqrt128With<MulWidePortable>(hi, lo);
}
constexpr RootRemainder Sqrt128(std::uint64_t hi, std::uint64_t lo) {
  return Sqrt128With<MulWide>(hi, lo);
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
