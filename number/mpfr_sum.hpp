#pragma once
// Sums of terms c x v of MPFR numbers of one precision, each step rounded to nearest, ties to
// even, exactly as mpfr_mul_si and then mpfr_add or mpfr_sub round it: the same bits, every
// time. The numbers lie on a grid of limbs wide enough to hold each of them exactly (bit 0 of
// the grid is 2^-(64 + the precision's limbs' bits)), so an addition is one pass over the limbs
// the two numbers take, without MPFR's alignment shifts. A number the grid cannot hold, below
// 2^-65 or from 2^64 on, and a sum from 2^127 on, are refused: MPFR takes over from there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <gmp.h>
#include <mpfr.h>

#include "mpfr_number.hpp"

namespace gon {

class FixedSum {
 public:
  // A number on the grid, kept in the sum's store: made once, read by many sums.
  struct Value {
    mp_limb_t* limbs = nullptr;     // its width's limbs in the store (which never move them)
    int sign = 0;                   // -1, +1, or 0 for zero
    std::size_t low = 0, top = 0;   // its nonzero limbs lie in [low, top] (of the width)
    bool onGrid = true;             // false: out of the grid's range, for MPFR alone
  };

  explicit FixedSum(mpfr_prec_t bits);

  // A new number in the store, zero until Set.
  Value New();
  // `value` becomes v, a number of the sum's precision (or zero); off the grid when it lies
  // outside its range.
  void Set(Value& value, mpfr_srcptr v);

  // The sum becomes +0.
  void Reset();
  // sum := RN(sum + c x value), or RN(sum - c x value), c x value rounded first as mpfr_mul_si
  // rounds it. False, the sum as it was, when a number or the result lies off the grid.
  bool Add(std::int32_t c, const Value& value, bool subtract);
  // The sum, exactly, into `out` of the sum's precision.
  void Get(mpfr_ptr out) const;

 private:
  // Rounds the magnitude a[low .. top] to the precision, to nearest, ties to even; low and top
  // follow it.
  void Round(mp_limb_t* a, std::size_t& low, std::size_t& top) const;
  // The index of the highest bit of a[top] (not zero) on the grid.
  static std::size_t TopBit(const mp_limb_t* a, std::size_t top);

  mpfr_prec_t bits_;
  std::size_t origin_;     // the bit of 2^0
  std::size_t limitBit_;   // the bit of 2^127: no number reaches it
  std::size_t width_;      // limbs of each number on the grid
  LimbBlocks store_;       // the numbers' limbs: none moves
  std::vector<mp_limb_t> sum_, term_;
  int sumSign_ = 0;
  std::size_t sumLow_ = 0, sumTop_ = 0;
  std::size_t termLow_ = 0, termTop_ = 0;  // what term_ held last, cleared before its next use
};

// x := 2x - 1 in place, rounded to nearest, ties to even, at x's precision: the bits of
// mpfr_mul_2ui and then mpfr_sub_ui, in one pass over the limbs where x lies in (0, 1] (the
// step of doubling an angle, cos 2a = 2 cos^2 a - 1); MPFR's own steps elsewhere.
void TwiceLessOne(mpfr_ptr x);

}  // namespace gon
