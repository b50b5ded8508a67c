#pragma once
// MPFR numbers for the arithmetic at any precision and for exact references: one owning
// handle, and exact conversions between MPFR and the 80-bit extended value.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <gmp.h>
#include <mpfr.h>

#include "extended.hpp"

namespace gon {

// An MPFR number that clears itself. Copies keep the precision. A moved-from number is a NaN:
// after a move assignment it keeps the storage it was given; after a move construction it
// holds none (a move allocates nothing, so it cannot fail), which reading it and assigning or
// destroying it respect, but writing through get() does not.
class MpfrNumber {
 public:
  explicit MpfrNumber(mpfr_prec_t bits) { mpfr_init2(x_, bits); }
  ~MpfrNumber() {
    if (OwnsStorage()) mpfr_clear(x_);
  }
  MpfrNumber(const MpfrNumber& other) {
    mpfr_init2(x_, mpfr_get_prec(other.x_));
    mpfr_set(x_, other.x_, MPFR_RNDN);
  }
  MpfrNumber& operator=(const MpfrNumber& other) {
    if (this != &other) {
      if (OwnsStorage()) {
        mpfr_set_prec(x_, mpfr_get_prec(other.x_));
      } else {
        mpfr_init2(x_, mpfr_get_prec(other.x_));
      }
      mpfr_set(x_, other.x_, MPFR_RNDN);
    }
    return *this;
  }
  MpfrNumber(MpfrNumber&& other) noexcept {
    // A NaN without storage: MPFR never looks at a NaN's significand.
    mpfr_custom_init_set(x_, MPFR_NAN_KIND, 0, MPFR_PREC_MIN, nullptr);
    mpfr_swap(x_, other.x_);
  }
  MpfrNumber& operator=(MpfrNumber&& other) noexcept {
    if (this != &other) {
      mpfr_swap(x_, other.x_);
      mpfr_set_nan(other.x_);
    }
    return *this;
  }

  mpfr_ptr get() { return x_; }
  mpfr_srcptr get() const { return x_; }

 private:
  bool OwnsStorage() const { return mpfr_custom_get_significand(x_) != nullptr; }

  mpfr_t x_;
};

// Limbs for many numbers of one width, in blocks that double up to 64 KiB: below malloc's
// threshold for a mapping of its own, so that what one owner gives back the next one takes
// without touching new pages. None moves, and a block's unused tail is never touched.
class LimbBlocks {
 public:
  // `first`: numbers of the first block (at least one).
  explicit LimbBlocks(std::size_t width, std::size_t first = 16);
  // `width` limbs, unwritten.
  mp_limb_t* Take();

 private:
  std::size_t width_;
  std::size_t most_;      // numbers of a block at most
  std::size_t next_;      // numbers of the next block
  std::size_t held_ = 0;  // numbers of the last block
  std::size_t used_ = 0;  // of them in use
  std::vector<std::unique_ptr<mp_limb_t[]>> blocks_;
};

// Many numbers of one precision, as for a table or a chain's values: their limbs in
// LimbBlocks instead of an allocation each (malloc's time, and fewer pages first touched), so
// a number keeps its address until the store goes. Never mpfr_swap a number of the store with
// one of other storage: the swap exchanges their limbs. New numbers are NaNs, as mpfr_init2
// leaves them.
class MpfrStore {
 public:
  // `expected`: how many numbers will come, for the first block; none yet.
  explicit MpfrStore(mpfr_prec_t bits, std::size_t expected = 0);
  // A copy would share the limbs; a move keeps every number where it is.
  MpfrStore(const MpfrStore&) = delete;
  MpfrStore& operator=(const MpfrStore&) = delete;
  MpfrStore(MpfrStore&&) noexcept = default;
  MpfrStore& operator=(MpfrStore&&) noexcept = default;

  mpfr_ptr Add();
  std::size_t size() const { return heads_.size(); }
  mpfr_ptr operator[](std::size_t i) { return &heads_[i]; }
  mpfr_srcptr operator[](std::size_t i) const { return &heads_[i]; }
  mpfr_ptr back() { return &heads_.back(); }

 private:
  mpfr_prec_t bits_;
  LimbBlocks limbs_;
  std::deque<__mpfr_struct> heads_;  // a deque: growing moves none
};

// From now on an allocation that GMP or MPFR cannot get throws std::bad_alloc, instead of their
// default of printing "GNU MP: Cannot allocate memory" and aborting the process. (x86-64 and the
// other targets keep unwind tables in the libraries, so the exception passes through their
// frames; what they held is left behind, so the caller only reports and ends.)
void ThrowBadAllocFromGmp();

// MPFR's exponent range set to that of the extended format while the object lives (then put
// back): largest (2 - 2^-63) 2^16383 = 0.1...1 x 2^16384, smallest denormal
// 2^-16445 = 0.1 x 2^-16444. With mpfr_subnormalize after each operation, MPFR at 64 bits then
// rounds as the extended arithmetic does, gradual underflow included.
class ExtendedExponentRange {
 public:
  ExtendedExponentRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
  }
  ~ExtendedExponentRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  ExtendedExponentRange(const ExtendedExponentRange&) = delete;
  ExtendedExponentRange& operator=(const ExtendedExponentRange&) = delete;

 private:
  mpfr_exp_t emin_, emax_;
};

// Sets x to the value of v, read as the extended arithmetic reads operands (an exponent field
// of 0 counts as 1, the integer bit is taken as stored). Exact when x has at least 64 bits
// and MPFR's exponent range is the default one; infinities and NaNs map to theirs.
void SetExtended(mpfr_ptr x, Extended v);

// x rounded once to the extended format, to nearest with ties to even, over its full exponent
// range with gradual underflow; beyond the largest finite value it is an infinity. A NaN gives
// the default NaN 0xFFFF C000000000000000. The result is always a canonical encoding.
Extended ToExtended(mpfr_srcptr x);

// log10 v for v > 0, correctly rounded to a double: what mpfr_log10 at 53 bits to nearest
// gives, as a double. By integer arithmetic of our own for v of at most 64 bits (a double's
// worth of error, an error's log for a picture), with MPFR behind it.
double Log10(mpfr_srcptr v);
// The same by that integer arithmetic alone: nothing for v of more than 64 bits, for
// |log10 v| < 1, and where log10 v lies within 2^-63 of a rounding boundary of the double.
std::optional<double> FastLog10(mpfr_srcptr v);

}  // namespace gon
