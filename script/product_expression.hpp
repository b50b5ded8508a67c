#pragma once
// Products of the two children of a period as integer combinations of periods, in the
// tree-difference form, and the power and logarithm tables of 3 modulo 65537 behind them.
#include <array>
#include <cstdint>
#include <vector>

namespace gon {

struct Term {
  std::int32_t node;
  std::int32_t coefficient;  // nonzero
  friend bool operator==(const Term&, const Term&) = default;
};

// Levels whose nodes have children that are periods of the tree (sources of a product).
inline constexpr int kSourceLevels = 15;
// Largest node number of levels 0 to 14.
inline constexpr std::int32_t kLastSourceNode = 32766;

// Everything the product expressions are made of, built from the constants alone. The
// constructor checks the number-theoretic facts the construction rests on and throws
// std::logic_error if one of them fails; that would be a fault in this code, not bad input.
class ProductTables {
 public:
  ProductTables();

  const std::vector<std::int32_t>& Powers() const { return powers_; }
  const std::vector<std::int32_t>& Logs() const { return logs_; }
  // c(l), counted afresh (only the base expressions are kept).
  std::vector<std::int32_t> Coefficients(int level) const;
  const std::vector<Term>& Base(int level) const;
  // Appends the product expression of `source` to `out` (no allocation when `out` has room).
  void AppendProductExpression(std::int32_t source, std::vector<Term>& out) const;

  // The one instance behind the free functions below, built on first use.
  static const ProductTables& Shared();

 private:
  // The counts cnt(0 .. 2^(l+1) - 1) of level l; checks that siblings are counted equally.
  void CountLevel(int level, std::vector<std::uint16_t>& cnt) const;

  std::vector<std::int32_t> powers_;
  std::vector<std::int32_t> logs_;
  std::array<std::vector<Term>, kSourceLevels> base_;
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
