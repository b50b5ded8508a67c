#pragma once
// The period tree of a Fermat prime P = 2^(L+1) + 1: node number K = 2^l - 1 + j names
// period (l, j), level l = 0..L, index j = 0..2^l - 1. The node functions below do not
// depend on the prime; the prime only decides how deep the tree goes. The Fermat primes, the
// program's own and the words that refuse any other number live here and nowhere else.
#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gon {

// The five known Fermat primes, ascending: the only ones whose tables fit in 32 bits. The
// largest is the program's own polygon.
inline constexpr std::array<std::int32_t, 5> kFermatPrimes = {3, 5, 17, 257, 65537};
inline constexpr std::int32_t kPrime = kFermatPrimes.back();
inline constexpr std::int32_t kPrimitiveRoot = 3;

constexpr bool IsFermatPrime(std::int32_t p) {
  for (const std::int32_t q : kFermatPrimes) {
    if (q == p) return true;
  }
  return false;
}
// The same for a polygon's N of any size.
constexpr bool IsFermatPrime(std::uint64_t n) {
  return n <= static_cast<std::uint64_t>(kPrime) && IsFermatPrime(static_cast<std::int32_t>(n));
}

// The refusal of numbers that are no Fermat prime, worded here alone: "7 is not a Fermat prime",
// "7, 11 and 13 are not Fermat primes" (`numbers` so listed, `count` of them).
inline std::string NotFermatPrime(std::string_view numbers, std::size_t count) {
  return std::string(numbers) + (count == 1 ? " is not a Fermat prime" : " are not Fermat primes");
}
// For one number where a Fermat prime was required, with the choice there is:
// "7 is not a Fermat prime (3, 5, 17, 257 or 65537)".
inline std::string NotFermatPrime(std::int64_t n) {
  std::string text = NotFermatPrime(std::to_string(n), 1) + " (";
  for (std::size_t i = 0; i < kFermatPrimes.size(); ++i) {
    if (i > 0) text += i + 1 == kFermatPrimes.size() ? " or " : ", ";
    text += std::to_string(kFermatPrimes[i]);
  }
  return text + ")";
}

// For node >= 0: the largest l with 2^l <= node + 1.
constexpr int LevelOf(std::int32_t node) {
  return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(node) + 1u)) - 1;
}
constexpr std::int32_t NodeNumber(int level, std::int32_t index) { return (std::int32_t{1} << level) - 1 + index; }
constexpr std::int32_t IndexOf(std::int32_t node) { return node - ((std::int32_t{1} << LevelOf(node)) - 1); }
constexpr std::int32_t FirstChild(std::int32_t node) { return node + (std::int32_t{1} << LevelOf(node)); }
constexpr std::int32_t SecondChild(std::int32_t node) { return node + (std::int32_t{2} << LevelOf(node)); }
// Node 0 is the root: it has neither parent nor sibling, and for a node below 1 both throw
// std::out_of_range (the formula would shift by -1).
constexpr std::int32_t Parent(std::int32_t node) {
  if (node < 1) throw std::out_of_range("node " + std::to_string(node) + " has no parent in the period tree");
  const int l = LevelOf(node);
  return IndexOf(node) < (std::int32_t{1} << (l - 1)) ? node - (std::int32_t{1} << (l - 1))
                                                      : node - (std::int32_t{1} << l);
}
constexpr std::int32_t Sibling(std::int32_t node) {
  const std::int32_t p = Parent(node);
  return FirstChild(p) == node ? SecondChild(p) : FirstChild(p);
}

// L = log2(P - 1) - 1: the level whose periods are 2 cos(2 pi x / P), two roots of unity each
// (0, 1, 3, 7, 15). Throws std::invalid_argument for a number that is not a Fermat prime.
constexpr int DeepestLevel(std::int32_t prime) {
  if (!IsFermatPrime(prime)) throw std::invalid_argument(NotFermatPrime(prime));
  return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(prime - 1))) - 2;
}
// The last node of the tree: 2^(L+1) - 2, the last period of level L. Throws like DeepestLevel.
constexpr std::int32_t LastNode(std::int32_t prime) { return NodeNumber(DeepestLevel(prime) + 1, 0) - 1; }

// The primitive root that numbers the periods: 3 for every Fermat prime but 3, where it is
// 2 (3 is 0 modulo 3). Throws std::invalid_argument like DeepestLevel.
constexpr std::int32_t PrimitiveRoot(std::int32_t prime) {
  if (!IsFermatPrime(prime)) throw std::invalid_argument(NotFermatPrime(prime));
  return prime == 3 ? 2 : 3;
}

// The program's own tree.
inline constexpr int kDeepestLevel = DeepestLevel(kPrime);
static_assert(kDeepestLevel == 15 && LastNode(kPrime) == 65534);

}  // namespace gon
