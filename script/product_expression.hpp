#pragma once
// Products of the two children of a period as integer combinations of periods, in the
// tree-difference form, and the power and logarithm tables of 3 modulo 65537 behind them.
#include <cstdint>
#include <vector>

namespace gon {

struct Term {
  std::int32_t node;
  std::int32_t coefficient;  // nonzero
  friend bool operator==(const Term&, const Term&) = default;
};

// 3^e mod 65537 for e = 0..65535, and its inverse for x = 1..65536 (entry 0 unused).
const std::vector<std::int32_t>& PowerTable();
const std::vector<std::int32_t>& LogTable();

// c(l): 2^l counts; the product of the children of (l, 0) is sum_i c(l)_i x period (l, i).
std::vector<std::int32_t> ProductCoefficients(int level);
// B(l): the product of the children of (l, 0) in tree-difference form, ascending node number.
const std::vector<Term>& BaseExpression(int level);
// The product of the children of `source` (levels 0 to 14): B(l) rotated by the index, terms
// in B(l)'s order.
std::vector<Term> ProductExpression(std::int32_t source);

}  // namespace gon
