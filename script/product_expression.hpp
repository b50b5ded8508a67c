#pragma once
// Products of the two children of a period as integer combinations of periods, in the
// tree-difference form, and the power and logarithm tables of the primitive root behind them,
// for any Fermat prime (the free functions below serve the program's prime 65537).
#include <cstdint>
#include <vector>

#include "period_tree.hpp"

namespace gon {

struct Term {
  std::int32_t node;
  std::int32_t coefficient;  // nonzero
  friend bool operator==(const Term&, const Term&) = default;
};

// Of the program's prime 65537: levels whose nodes have children that are periods of the tree
// (sources of a product), and the largest node number of levels 0 to 14.
inline constexpr int kSourceLevels = kDeepestLevel;
inline constexpr std::int32_t kLastSourceNode = NodeNumber(kDeepestLevel, 0) - 1;

// Everything the product expressions of one Fermat prime P are made of, built from P alone.
// With L = DeepestLevel(P) and g = PrimitiveRoot(P): sources are the nodes of levels 0..L-1
// (0..LastSourceNode()); the tree has NodeCount() nodes. P = 3 has L = 0: a tree of node 0
// alone, no sources and no base expressions.
//
// The constructor checks the number-theoretic facts the construction rests on (the powers of
// g cycle exactly at P - 1, 1 + z never vanishes, siblings are counted equally often) and
// throws std::logic_error if one of them fails; that would be a fault in this code, not bad
// input. A prime that is not a Fermat prime throws std::invalid_argument.
class ProductTables {
 public:
  ProductTables();  // P = 65537
  explicit ProductTables(std::int32_t prime);

  std::int32_t Prime() const { return prime_; }
  int DeepestLevel() const { return deepest_; }
  // 2^L - 2, the last node with children (-1 for P = 3).
  std::int32_t LastSourceNode() const { return NodeNumber(deepest_, 0) - 1; }
  // 2^(L+1) - 1: nodes 0..NodeCount() - 1.
  std::int32_t NodeCount() const { return NodeNumber(deepest_ + 1, 0); }

  // g^e mod P for e = 0..P-2, and its inverse for x = 1..P-1 (entry 0 is -1).
  const std::vector<std::int32_t>& Powers() const { return powers_; }
  const std::vector<std::int32_t>& Logs() const { return logs_; }
  // c(l) for a level 0..L-1, counted afresh (only the base expressions are kept); the product of
  // the children of (l, 0) is sum_i c(l)_i x period (l, i). std::out_of_range for other levels.
  std::vector<std::int32_t> Coefficients(int level) const;
  // B(l): that product in tree-difference form, ascending node number; std::out_of_range as above.
  const std::vector<Term>& Base(int level) const;
  // Appends the product expression of `source` (0..LastSourceNode()): B(l) rotated by the
  // source's index, in B(l)'s order. No allocation when `out` has room; std::out_of_range for
  // a node outside the sources.
  void AppendProductExpression(std::int32_t source, std::vector<Term>& out) const;

  // The tables of `prime`, built once on first use (thread-safe) and kept for the process.
  // std::invalid_argument for a prime that is not a Fermat prime.
  static const ProductTables& For(std::int32_t prime);
  // For(65537), behind the free functions below.
  static const ProductTables& Shared();

 private:
  // The counts cnt(0 .. 2^(l+1) - 1) of level l; checks that siblings are counted equally.
  void CountLevel(int level, std::vector<std::uint16_t>& cnt) const;
  void CheckLevel(int level) const;

  std::int32_t prime_;
  int deepest_;
  std::vector<std::int32_t> powers_;
  std::vector<std::int32_t> logs_;
  std::vector<std::vector<Term>> base_;  // levels 0..L-1
};

// 3^e mod 65537 for e = 0..65535, and its inverse for x = 1..65536 (entry 0 unused).
const std::vector<std::int32_t>& PowerTable();
const std::vector<std::int32_t>& LogTable();

// c(l): 2^l counts; the product of the children of (l, 0) is sum_i c(l)_i x period (l, i).
std::vector<std::int32_t> ProductCoefficients(int level);
// B(l): the product of the children of (l, 0) in tree-difference form, ascending node number.
const std::vector<Term>& BaseExpression(int level);
// The product of the children of `source` (levels 0 to 14): B(l) rotated by the index, terms
// in B(l)'s order. Throws std::out_of_range for a node outside 0..32766.
std::vector<Term> ProductExpression(std::int32_t source);

}  // namespace gon
