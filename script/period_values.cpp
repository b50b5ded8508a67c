#include "period_values.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "period_tree.hpp"
#include "product_expression.hpp"

namespace gon {
namespace {

// A residue x = 256 hi + lo takes its cosine by the angle-sum rule: for 65537, 513 cosines and
// sines instead of 32768 cosines, a few units of 1e-16 off.
constexpr std::size_t kLow = 256;

}  // namespace

DoublePeriods::DoublePeriods(const ProductTables& tables) : tables_(tables) {
  const std::int32_t prime = tables.Prime();
  const double step = 2.0 * std::numbers::pi / prime;
  cosLo_.resize(kLow);
  sinLo_.resize(kLow);
  for (std::size_t i = 0; i < kLow; ++i) {
    cosLo_[i] = 2.0 * std::cos(step * static_cast<double>(i));
    sinLo_[i] = 2.0 * std::sin(step * static_cast<double>(i));
  }
  const std::size_t high = static_cast<std::size_t>(prime) / kLow + 1;
  cosHi_.resize(high);
  sinHi_.resize(high);
  for (std::size_t i = 0; i < high; ++i) {
    cosHi_[i] = std::cos(step * static_cast<double>(i * kLow));
    sinHi_[i] = std::sin(step * static_cast<double>(i * kLow));
  }

  // Levels 0..L-1, every node the sum of its two children; the deepest level is left to Leaf
  // on demand, which halves the memory touched.
  const int deepest = tables.DeepestLevel();
  sources_.resize(static_cast<std::size_t>(tables.LastSourceNode() + 1));
  if (deepest > 0) {
    const std::vector<std::int32_t>& powers = tables.Powers();
    const std::int32_t first = NodeNumber(deepest - 1, 0);
    const std::int32_t half = std::int32_t{1} << (deepest - 1);
    for (std::int32_t j = 0; j < half; ++j) {
      sources_[static_cast<std::size_t>(first + j)] =
          Leaf(powers[static_cast<std::size_t>(j)]) + Leaf(powers[static_cast<std::size_t>(j + half)]);
    }
    for (std::int32_t node = first - 1; node >= 0; --node) {
      sources_[static_cast<std::size_t>(node)] = sources_[static_cast<std::size_t>(FirstChild(node))] +
                                                 sources_[static_cast<std::size_t>(SecondChild(node))];
    }
  }
  // The root of the tree sums every root of unity but 1: -1, or the values are wrong.
  if (std::abs((*this)(0) + 1.0) > 1e-9) {
    throw std::logic_error("period values of the " + std::to_string(prime) + "-gon do not sum to -1");
  }
}

double DoublePeriods::Leaf(std::int32_t residue) const {
  const auto hi = static_cast<std::size_t>(residue) / kLow;
  const auto lo = static_cast<std::size_t>(residue) % kLow;
  return cosHi_[hi] * cosLo_[lo] - sinHi_[hi] * sinLo_[lo];
}

double DoublePeriods::operator()(std::int32_t node) const {
  if (node <= tables_.LastSourceNode()) return sources_[static_cast<std::size_t>(node)];
  return Leaf(tables_.Powers()[static_cast<std::size_t>(IndexOf(node))]);
}

bool DoublePeriods::Larger(std::int32_t node) const {
  const double own = (*this)(node);
  const double sibling = (*this)(Sibling(node));
  if (!(std::abs(own - sibling) > kSmallestGap)) {
    throw std::logic_error("period values: nodes " + std::to_string(node) + " and " +
                           std::to_string(Sibling(node)) + " of the " + std::to_string(tables_.Prime()) +
                           "-gon are too close to tell apart");
  }
  return own > sibling;
}

}  // namespace gon
