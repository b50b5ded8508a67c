#pragma once
// The 80-bit extended value: 1 sign bit, a 15-bit exponent biased by 16383 and a 64-bit
// significand whose integer bit is explicit. Every operation below rounds once, to a 64-bit
// significand, to nearest with ties to even, over the full exponent range with gradual
// underflow. Faults are never trapped: each operation ORs what happened into `flags`.
#include <bit>
#include <cstdint>

namespace gon {

enum ExtendedFlag : unsigned {
  kFlagInvalid = 1u,
  kFlagDivideByZero = 2u,
  kFlagOverflow = 4u,
  kFlagUnderflow = 8u,
  kFlagInexact = 16u,
};

class Extended {
 public:
  constexpr Extended() = default;  // +0

  static constexpr Extended FromBits(std::uint16_t signExponent, std::uint64_t significand) {
    Extended v;
    v.se_ = signExponent;
    v.sig_ = significand;
    return v;
  }
  // Exact: every 32-bit integer fits in 64 significand bits.
  static constexpr Extended FromInt32(std::int32_t n) {
    if (n == 0) return Extended();
    const bool negative = n < 0;
    // Through 64 bits, so that INT32_MIN negates without overflow.
    const auto magnitude = static_cast<std::uint64_t>(negative ? -static_cast<std::int64_t>(n) : n);
    const int shift = std::countl_zero(magnitude);
    return FromBits(static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | static_cast<unsigned>(16383 + 63 - shift)),
                    magnitude << shift);
  }

  constexpr std::uint16_t SignExponent() const { return se_; }
  constexpr std::uint64_t Significand() const { return sig_; }
  constexpr bool SignBit() const { return (se_ & 0x8000u) != 0; }
  constexpr unsigned ExponentField() const { return se_ & 0x7FFFu; }

  // Normal (integer bit set) and below the largest binade: multiplying by 2^k, k = 0 or 1,
  // then only raises the exponent field, exactly (TimesTwoToExact).
  constexpr bool IsNormalBelowTopBinade() const { return ExponentField() - 1u < 0x7FFDu && (sig_ >> 63) != 0; }
  // The value times 2^k, k = 0 or 1, for a value with IsNormalBelowTopBinade(): exact.
  constexpr Extended TimesTwoToExact(unsigned k) const {
    return FromBits(static_cast<std::uint16_t>(se_ + k), sig_);
  }

  // Bitwise identity, not numeric equality (+0 and -0 differ, a NaN equals itself).
  friend constexpr bool operator==(Extended, Extended) = default;

 private:
  std::uint16_t se_ = 0;
  std::uint64_t sig_ = 0;
};

// How operands are read: exponent field 1..0x7FFE stands for significand x 2^(field - 16446),
// whether or not the integer bit is set; field 0 for significand x 2^(1 - 16446) (denormals
// and pseudo-denormals); field 0x7FFF with a zero fraction (bits 0..62) is infinity, any
// other is a NaN. Results are always canonical encodings.
// Flags: invalid operations (inf - inf, 0 x inf, 0/0, inf/inf, the square root of a negative
// nonzero) give the default NaN 0xFFFF C000000000000000 and kFlagInvalid. A NaN operand comes
// back quieted, with kFlagInvalid if it was signalling. x/0 gives infinity and kFlagDivideByZero. A result
// beyond the largest finite value gives infinity and kFlagOverflow | kFlagInexact. kFlagUnderflow
// means tiny and inexact, tininess judged after rounding, as on the x87.
Extended Add(Extended a, Extended b, unsigned& flags);
Extended Sub(Extended a, Extended b, unsigned& flags);
Extended Mul(Extended a, Extended b, unsigned& flags);
Extended Div(Extended a, Extended b, unsigned& flags);
Extended Sqrt(Extended a, unsigned& flags);
// To an integral value, ties to even (the x87 FRNDINT in round-to-nearest).
Extended RoundToInt(Extended a, unsigned& flags);

// The integer that an integral value below 2^64 stands for, read from any encoding (also an
// unnormal one); the sign is ignored. For the number text's digit string.
std::uint64_t IntegerOf(Extended integral);

// Exact: only the sign bit changes.
constexpr Extended Negate(Extended a) {
  return Extended::FromBits(static_cast<std::uint16_t>(a.SignExponent() ^ 0x8000u), a.Significand());
}

enum class Ordering { kLess, kEqual, kGreater, kUnordered };
Ordering Compare(Extended a, Extended b);

}  // namespace gon
