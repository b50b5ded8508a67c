#pragma once
// The shape of the general number format, shared by the 80-bit number text and the text of
// values at any precision: a decimal form 0.d1 d2 ... dn x 10^e is written in fixed form when
// -3 <= e <= 15, else as the first digit, the decimal mark and the other digits, "E" and e - 1.
// Internal to the number texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace gon::number_shape {

// The longest text of n digits: sign, n digits, mark, "E", "-" and 19 exponent digits.
constexpr std::size_t MaxText(std::size_t n) { return n + 24; }

// Plain decimal, "-" for negatives; returns the end.
template <typename Int>
char* WriteInt(char* out, Int value) {
  using Unsigned = std::make_unsigned_t<Int>;
  auto u = static_cast<Unsigned>(value);
  if (value < 0) {
    *out++ = '-';
    u = static_cast<Unsigned>(Unsigned{0} - u);
  }
  constexpr int kMax = 20;
  char tmp[kMax];
  int i = kMax;
  do {
    tmp[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  std::memcpy(out, tmp + i, static_cast<std::size_t>(kMax - i));
  return out + (kMax - i);
}

// `digits` holds n digits without trailing zeros (n = 0 for zero, which gives "0"); `out`
// holds MaxText(n) characters. Returns the end of the text.
inline char* WriteShape(char* out, bool negative, std::int64_t e, const char* digits, std::size_t n, char mark) {
  char* p = out;
  if (negative) *p++ = '-';
  if (e > 15 || e < -3) {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = mark;
      std::memcpy(p, digits + 1, n - 1);
      p += n - 1;
    }
    *p++ = 'E';
    return WriteInt(p, e - 1);
  }
  if (e <= 0) {
    *p++ = '0';
    if (n != 0) {
      *p++ = mark;
      std::memset(p, '0', static_cast<std::size_t>(-e));
      p += -e;
      std::memcpy(p, digits, n);
      p += n;
    }
    return p;
  }
  const auto whole = static_cast<std::size_t>(e);
  if (n <= whole) {
    std::memcpy(p, digits, n);
    std::memset(p + n, '0', whole - n);
    return p + whole;
  }
  std::memcpy(p, digits, whole);
  p += whole;
  *p++ = mark;
  std::memcpy(p, digits + whole, n - whole);
  return p + (n - whole);
}

}  // namespace gon::number_shape
