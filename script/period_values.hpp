#pragma once
// Every period of the tree of one Fermat prime in double precision: enough to tell which of
// two siblings is the larger, which decides every sign of the construction.
#include <cstdint>
#include <vector>

namespace gon {

class ProductTables;

class DoublePeriods {
 public:
  // Siblings closer than this are not told apart with certainty by the values below (their
  // error is below 1e-11); no Fermat prime comes near it (the closest pair of 65537 differs by
  // 2.35e-6).
  static constexpr double kSmallestGap = 1e-9;

  // Builds the values of levels 0..L-1 (the deepest level is worked out on demand) and checks
  // that the root sums to -1; std::logic_error if not. The tables must outlive this object.
  explicit DoublePeriods(const ProductTables& tables);

  // Period value of any node 0..NodeCount()-1 of the tree.
  double operator()(std::int32_t node) const;
  // Whether `node` (>= 1) is the larger of its parent's two children. std::logic_error when
  // the two are closer than kSmallestGap: a fault in this code, since no Fermat prime has them.
  bool Larger(std::int32_t node) const;

 private:
  double Leaf(std::int32_t residue) const;

  const ProductTables& tables_;
  std::vector<double> cosLo_, sinLo_, cosHi_, sinHi_;
  std::vector<double> sources_;  // levels 0..L-1
};

}  // namespace gon
