#pragma once
// The period tree of the 65537-gon: node number K = 2^l - 1 + j names period (l, j),
// level l = 0..15, index j = 0..2^l - 1.
#include <bit>
#include <cstdint>

namespace gon {

inline constexpr std::int32_t kPrime = 65537;
inline constexpr std::int32_t kPrimitiveRoot = 3;
inline constexpr int kDeepestLevel = 15;

// For node >= 0: the largest l with 2^l <= node + 1.
constexpr int LevelOf(std::int32_t node) {
  return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(node) + 1u)) - 1;
}
constexpr std::int32_t NodeNumber(int level, std::int32_t index) { return (std::int32_t{1} << level) - 1 + index; }
constexpr std::int32_t IndexOf(std::int32_t node) { return node - ((std::int32_t{1} << LevelOf(node)) - 1); }
constexpr std::int32_t FirstChild(std::int32_t node) { return node + (std::int32_t{1} << LevelOf(node)); }
constexpr std::int32_t SecondChild(std::int32_t node) { return node + (std::int32_t{2} << LevelOf(node)); }
// For node >= 1.
constexpr std::int32_t Parent(std::int32_t node) {
  const int l = LevelOf(node);
  return IndexOf(node) < (std::int32_t{1} << (l - 1)) ? node - (std::int32_t{1} << (l - 1))
                                                      : node - (std::int32_t{1} << l);
}
constexpr std::int32_t Sibling(std::int32_t node) {
  const std::int32_t p = Parent(node);
  return FirstChild(p) == node ? SecondChild(p) : FirstChild(p);
}

}  // namespace gon
