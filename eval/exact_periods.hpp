#pragma once
// Exact references for judging a construction chain: cos(2 pi k / p) correctly rounded, and
// the Gaussian periods of the tree of a Fermat prime within a proven absolute error.
#include <cstdint>
#include <span>
#include <vector>

#include "mpfr_number.hpp"

namespace gon {

// cos(2 pi k / p) correctly rounded to `bits` (to nearest), for p >= 3 and any k.
MpfrNumber ExactCosine(std::int64_t k, std::int64_t p, mpfr_prec_t bits);

// The periods of the tree of the Fermat prime p = 2^n + 1 (deepest level n - 1), each within
// 2^-bits of its true value. The deepest level, 2 cos(2 pi x / p), comes from two short
// tables of roots of unity built by rotating one root (x = B hi + lo, one product per leaf);
// every other period is the sum of its two children, added depth first, so at most one value
// per level is held besides the requested ones. The working precision adds guard bits taken
// from an error bound of these steps (GuardBits).
class ExactPeriods {
 public:
  // `powers`: g^e mod p for e = 0 .. p - 2 (g the primitive root that numbers the tree).
  // `nodes`: the nodes whose values are kept. Throws std::invalid_argument for a p that is
  // not a Fermat prime, a table of the wrong size, or a node outside the tree.
  ExactPeriods(std::int32_t p, std::span<const std::int32_t> powers, std::span<const std::int32_t> nodes,
               mpfr_prec_t bits);

  // Throws std::out_of_range for a node that was not requested.
  mpfr_srcptr Value(std::int32_t node) const;
  mpfr_prec_t WorkingPrecision() const { return working_; }

  // Bits lost to rounding in the steps above, from their error bound: the working precision
  // is bits + GuardBits(p).
  static mpfr_prec_t GuardBits(std::int32_t p);

 private:
  std::int32_t prime_;
  int deepest_;
  mpfr_prec_t working_;
  std::vector<std::int32_t> slot_;  // per node: index into values_, or -1
  std::vector<MpfrNumber> values_;
};

}  // namespace gon
