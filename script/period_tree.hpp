#pragma once
// The period tree of a Fermat prime P = 2^(L+1) + 1: node number K = 2^l - 1 + j names
// period (l, j), level l = 0..L, index j = 0..2^l - 1. The node functions below do not
// depend on the prime; the prime only decides how deep the tree goes.
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace gon {

// The program's own polygon.
inline constexpr std::int32_t kPrime = 65537;
inline constexpr std::int32_t kPrimitiveRoot = 3;
inline constexpr int kDeepestLevel = 15;

// True for the five known Fermat primes 3, 5, 17, 257 and 65537, the only ones whose
// tables fit in 32 bits.
constexpr bool IsFermatPrime(std::int32_t p) { return p == 3 || p == 5 || p == 17 || p == 257 || p == 65537; }

// L = log2(P - 1) - 1: the level whose periods are 2 cos(2 pi x / P), two roots of unity each
// (0, 1, 3, 7, 15). Throws std::invalid_argument for a number that is not a Fermat prime.
constexpr int DeepestLevel(std::int32_t prime) {
  if (!IsFermatPrime(prime)) {
    throw std::invalid_argument(std::to_string(prime) + " is not a Fermat prime (3, 5, 17, 257 or 65537)");
  }
  return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(prime - 1))) - 2;
}

// The primitive root that numbers the periods: 3 for every Fermat prime but 3, where it is
// 2 (3 is 0 modulo 3). Throws std::invalid_argument like DeepestLevel.
constexpr std::int32_t PrimitiveRoot(std::int32_t prime) {
  if (!IsFermatPrime(prime)) {
    throw std::invalid_argument(std::to_string(prime) + " is not a Fermat prime (3, 5, 17, 257 or 65537)");
  }
  return prime == 3 ? 2 : 3;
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

}  // namespace gon
