#pragma once
// Exact references for judging a construction chain: cos(2 pi k / p) correctly rounded, and
// the Gaussian periods of the tree of a Fermat prime within a proven absolute error.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "mpfr_number.hpp"

namespace gon {

// cos(2 pi k / p) correctly rounded to `bits` (to nearest), for p >= 3 and any k.
MpfrNumber ExactCosine(std::int64_t k, std::int64_t p, mpfr_prec_t bits);

// The periods of the tree of the Fermat prime p = 2^n + 1 (deepest level n - 1), each within
// 2^-bits of its true value. A period is a sum of leaves 2 cos(2 pi x / p); the leaves of one
// node of level n - 1 - log2(n) are the x = x0 2^t (t = 0 .. n - 1, up to sign, as 2 has order
// 2n mod p), so from one cosine of x0, taken from two short tables of roots of unity built by
// rotating one root (x0 = B hi + lo, two products), the others follow by doubling the angle,
// cos 2a = 2 cos^2 a - 1: one squaring per leaf. Those nodes are spread over the machine's cores;
// every other period is the sum of its two children. The working precision adds guard bits
// taken from an error bound of these steps (GuardBits).
//
// The former method, every leaf from the two tables (Method::kRotationTables), stays for
// comparison: both give every period within 2^-bits of its value.
class ExactPeriods {
 public:
  // While one is alive on a thread, the periods computed on that thread call its hook now and
  // then with the fraction done, 0 to 1 (for a progress display of long work).
  class ProgressHook {
   public:
    explicit ProgressHook(std::function<void(double)> hook);
    ~ProgressHook();
    ProgressHook(const ProgressHook&) = delete;
    ProgressHook& operator=(const ProgressHook&) = delete;

   private:
    std::function<void(double)> previous_;
  };

  // `powers`: g^e mod p for e = 0 .. p - 2 (g the primitive root that numbers the tree).
  // `nodes`: the nodes whose values are kept. Throws std::invalid_argument for a p that is
  // not a Fermat prime, a table of the wrong size, or a node outside the tree.
  enum class Method { kDoubling, kRotationTables };
  ExactPeriods(std::int32_t p, std::span<const std::int32_t> powers, std::span<const std::int32_t> nodes,
               mpfr_prec_t bits, Method method = Method::kDoubling);

  // Throws std::out_of_range for a node that was not requested.
  mpfr_srcptr Value(std::int32_t node) const;
  mpfr_prec_t WorkingPrecision() const { return working_; }

  // Bits lost to rounding in the steps above, from their error bound: the working precision
  // is bits + GuardBits(p, method).
  static mpfr_prec_t GuardBits(std::int32_t p, Method method = Method::kDoubling);

 private:
  std::int32_t prime_;
  int deepest_;
  mpfr_prec_t working_;
  std::vector<std::int32_t> slot_;  // per node: index into values_, or -1
  MpfrStore values_;
};

}  // namespace gon
