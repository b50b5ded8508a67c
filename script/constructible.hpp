#pragma once
// Which regular polygons ruler and compass can draw (Gauss and Wantzel): N sides with N a power
// of two times distinct Fermat primes. And the angle of vertex K of such an N-gon split into the
// angles that the prime chains and the half-angle steps provide.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gon {

// The largest N whose chains the program builds: 3 x 5 x 17 x 257 x 65537 = 2^32 - 1, the
// largest odd constructible N known.
inline constexpr std::uint64_t kMaxChainSides = 4294967295u;

// N = 2^twoExponent x the product of `primes` (distinct Fermat primes, ascending).
struct SidesFactors {
  int twoExponent = 0;
  std::vector<std::int32_t> primes;
  friend bool operator==(const SidesFactors&, const SidesFactors&) = default;
};

// The factors of a constructible N >= 3; nothing for any other N.
std::optional<SidesFactors> ConstructibleFactors(std::uint64_t n);
inline bool IsConstructible(std::uint64_t n) { return ConstructibleFactors(n).has_value(); }

// Why N is no constructible polygon, in words for a usage error: "7 is not a Fermat prime",
// "9 = 3^2: a Fermat prime may appear once", "2 is below 3: a polygon has at least 3 sides".
// Nothing for a constructible N. N up to kMaxChainSides (larger ones are refused by size).
std::optional<std::string> WhyNotConstructible(std::uint64_t n);

// The nearest constructible N >= 3 below n (nothing when there is none) and above n (there
// always is one: a power of two). Any n below 2^63.
std::optional<std::uint64_t> ConstructibleBelow(std::uint64_t n);
std::uint64_t ConstructibleAbove(std::uint64_t n);

// The angle K/N of a full turn in lowest terms k/n, split by partial fractions:
// k/n = sum u_i / p_i + v / 2^a (mod 1), each u_i in 1..p_i - 1, v in 0..2^a - 1 (odd for
// a >= 1). n = 1 (K a multiple of N) leaves nothing: the angle 0.
struct PrimeAngle {
  std::int32_t prime;
  std::int32_t residue;
  friend bool operator==(const PrimeAngle&, const PrimeAngle&) = default;
};
struct AngleSplit {
  std::uint64_t k = 0;
  std::uint64_t n = 1;
  int twoExponent = 0;
  std::uint64_t twoResidue = 0;
  std::vector<PrimeAngle> primes;  // ascending primes
};

// For a constructible N (std::invalid_argument otherwise) and any K.
AngleSplit SplitAngle(std::uint64_t n, std::uint64_t k);

}  // namespace gon
