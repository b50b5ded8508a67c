#pragma once
// Shared pieces of the extended arithmetic tests: readable bit patterns and operand generators
// (the case budget, Cases, is in sanitizers.hpp).
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "extended.hpp"
#include "sanitizers.hpp"

namespace gon::test {

inline std::string Hex(Extended v) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X %016llX", v.SignExponent(),
                static_cast<unsigned long long>(v.Significand()));
  return text;
}

inline std::string FlagText(unsigned flags) {
  std::string s;
  if (flags & kFlagInvalid) s += "I";
  if (flags & kFlagDivideByZero) s += "Z";
  if (flags & kFlagOverflow) s += "O";
  if (flags & kFlagUnderflow) s += "U";
  if (flags & kFlagInexact) s += "P";
  return s.empty() ? "-" : s;
}

inline constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

inline Extended Bits(unsigned signExponent, std::uint64_t significand) {
  return Extended::FromBits(static_cast<std::uint16_t>(signExponent), significand);
}

// Random finite operands. Significands are either uniform or "patterned" (long runs of equal
// bits), because runs are what produce exact ties and carries through the whole significand.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t Word() { return rng_(); }
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int oneIn) { return Between(0, oneIn - 1) == 0; }

  std::uint64_t Fraction() {
    switch (Between(0, 3)) {
      case 0: {  // a run of ones or zeros above a random tail
        const int cut = Between(0, 63);
        const std::uint64_t tail = cut == 0 ? 0 : Word() >> (64 - cut);
        return Chance(2) ? tail : (~std::uint64_t{0} << cut) | tail;
      }
      case 1: {  // sparse: a few set bits
        std::uint64_t f = 0;
        for (int i = Between(0, 3); i > 0; --i) f |= std::uint64_t{1} << Between(0, 62);
        return Chance(2) ? f : ~f;
      }
      default:
        return Word();
    }
  }

  // A canonical finite value with the given exponent field (0 gives a denormal or zero).
  Extended WithField(int field) {
    const unsigned sign = Chance(2) ? 0x8000u : 0u;
    if (field <= 0) return Bits(sign, (Fraction() & ~kTop) >> Between(0, 63));
    if (field > 0x7FFE) field = 0x7FFE;
    return Bits(sign | static_cast<unsigned>(field), kTop | Fraction());
  }

  // An exponent field for a result worth testing: near the denormal boundary, near the largest
  // finite value, or anywhere.
  int InterestingResultField() {
    switch (Between(0, 3)) {
      case 0: return Between(-70, 3);
      case 1: return Between(0x7FFE - 2, 0x7FFE + 1);
      default: return Between(1, 0x7FFE);
    }
  }

  // An operand with the given field when that is encodable, else anything.
  Extended Steered(int field) { return field >= 1 && field <= 0x7FFE ? WithField(field) : Any(); }

  // Across the whole range, with denormals and zeros now and then.
  Extended Any() {
    if (Chance(64)) return Bits(Chance(2) ? 0x8000u : 0u, 0);
    if (Chance(12)) return WithField(0);
    return WithField(Between(1, 0x7FFE));
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace gon::test
