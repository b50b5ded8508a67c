#include "exact_periods.hpp"

#include <bit>
#include <stdexcept>
#include <string>

namespace gon {
namespace {

// n with p = 2^n + 1 for the five Fermat primes, else 0.
int FermatExponent(std::int32_t p) {
  for (const int n : {1, 2, 4, 8, 16}) {
    if (p == (std::int32_t{1} << n) + 1) return n;
  }
  return 0;
}

// Split of a residue x <= 2^(n-1) as x = B hi + lo with B = 2^ceil((n-1)/2).
struct Split {
  std::int32_t base;     // B
  std::int32_t highs;    // H, entries hi = 0 .. H - 1
};
Split SplitFor(int n) {
  const int half = n / 2;  // ceil((n - 1) / 2)
  const std::int32_t base = std::int32_t{1} << half;
  return {base, (std::int32_t{1} << (n - 1)) / base + 1};
}

// cos and sin of 2 pi m / p at the precision of c and s.
void RootOfUnity(mpfr_ptr c, mpfr_ptr s, std::int64_t m, std::int64_t p) {
  MpfrNumber t(mpfr_get_prec(c));
  mpfr_const_pi(t.get(), MPFR_RNDN);
  mpfr_mul_si(t.get(), t.get(), 2 * static_cast<long>(m), MPFR_RNDN);
  mpfr_div_si(t.get(), t.get(), static_cast<long>(p), MPFR_RNDN);
  mpfr_sin_cos(s, c, t.get(), MPFR_RNDN);
}

// (c, s) = (c, s) x (rc, rs), each part rounded once.
void Rotate(MpfrNumber& c, MpfrNumber& s, const MpfrNumber& rc, const MpfrNumber& rs, MpfrNumber& scratch) {
  mpfr_fmms(scratch.get(), c.get(), rc.get(), s.get(), rs.get(), MPFR_RNDN);
  mpfr_fmma(s.get(), c.get(), rs.get(), s.get(), rc.get(), MPFR_RNDN);
  mpfr_swap(c.get(), scratch.get());
}

// Powers 0 .. count - 1 of the root (rc, rs), by rotation.
void RotationTable(std::vector<MpfrNumber>& cos, std::vector<MpfrNumber>& sin, const MpfrNumber& rc,
                   const MpfrNumber& rs, std::int32_t count, mpfr_prec_t w) {
  MpfrNumber c(w), s(w), scratch(w);
  mpfr_set_ui(c.get(), 1, MPFR_RNDN);
  mpfr_set_ui(s.get(), 0, MPFR_RNDN);
  cos.reserve(static_cast<std::size_t>(count));
  sin.reserve(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    cos.push_back(c);
    sin.push_back(s);
    Rotate(c, s, rc, rs, scratch);
  }
}

class DepthFirstSum {
 public:
  DepthFirstSum(std::int32_t p, int n, std::span<const std::int32_t> powers, mpfr_prec_t w,
                const std::vector<std::int32_t>& slot, std::vector<MpfrNumber>& values)
      : p_(p), deepest_(n - 1), split_(SplitFor(n)), powers_(powers), slot_(slot), values_(values) {
    // The roots 2 pi / p and 2 pi B / p each come from one sine and cosine; their powers by
    // rotation.
    MpfrNumber c(w), s(w);
    RootOfUnity(c.get(), s.get(), 1, p);
    RotationTable(lowCos_, lowSin_, c, s, split_.base, w);
    RootOfUnity(c.get(), s.get(), split_.base, p);
    RotationTable(highCos_, highSin_, c, s, split_.highs, w);
    for (int l = 0; l <= deepest_; ++l) acc_.emplace_back(w);
  }

  void Run() { Sum(0, 0); }

 private:
  // acc_[level] = period (level, index); kept when requested.
  void Sum(int level, std::int32_t index) {
    mpfr_ptr out = acc_[static_cast<std::size_t>(level)].get();
    if (level == deepest_) {
      std::int32_t x = powers_[static_cast<std::size_t>(index)];
      if (x > p_ - x) x = p_ - x;  // cos is even: x <= (p - 1) / 2 from here on
      const auto hi = static_cast<std::size_t>(x / split_.base);
      const auto lo = static_cast<std::size_t>(x % split_.base);
      mpfr_fmms(out, highCos_[hi].get(), lowCos_[lo].get(), highSin_[hi].get(), lowSin_[lo].get(), MPFR_RNDN);
      mpfr_mul_2ui(out, out, 1, MPFR_RNDN);
    } else {
      const std::int32_t width = std::int32_t{1} << level;
      mpfr_ptr child = acc_[static_cast<std::size_t>(level) + 1].get();
      Sum(level + 1, index);
      mpfr_swap(out, child);
      Sum(level + 1, index + width);
      mpfr_add(out, out, child, MPFR_RNDN);
    }
    const std::int32_t s = slot_[static_cast<std::size_t>((std::int32_t{1} << level) - 1 + index)];
    if (s >= 0) mpfr_set(values_[static_cast<std::size_t>(s)].get(), out, MPFR_RNDN);
  }

  std::int32_t p_;
  int deepest_;
  Split split_;
  std::span<const std::int32_t> powers_;
  const std::vector<std::int32_t>& slot_;
  std::vector<MpfrNumber>& values_;
  std::vector<MpfrNumber> lowCos_, lowSin_, highCos_, highSin_;
  std::vector<MpfrNumber> acc_;
};

}  // namespace

MpfrNumber ExactCosine(std::int64_t k, std::int64_t p, mpfr_prec_t bits) {
  if (p < 3) throw std::invalid_argument("ExactCosine: p must be at least 3");
  MpfrNumber result(bits);
  // An exact zero (4k = p or 3p modulo 4p) has no relative error for the loop below to bound:
  // it would never settle. The other rational cosines, 1, -1 and +-1/2, round one way.
  const std::int64_t r = k % p < 0 ? k % p + p : k % p;
  if (p % 4 == 0 && (r == p / 4 || r == 3 * (p / 4))) {
    mpfr_set_zero(result.get(), 1);
    return result;
  }
  // Ziv's loop: an approximation with a bounded error, more bits until it rounds one way.
  for (mpfr_prec_t w = bits + 32;; w += w / 2) {
    MpfrNumber c(w), s(w);
    RootOfUnity(c.get(), s.get(), k % p, p);
    // pi is off by half an ulp, the product and the quotient round once each: the angle (at
    // most 2 pi) is off by less than 19 x 2^-w, the cosine, rounded once more, by less than
    // 2^(5 - w).
    if (mpfr_can_round(c.get(), w - 5 + mpfr_get_exp(c.get()), MPFR_RNDN, MPFR_RNDN, bits)) {
      mpfr_set(result.get(), c.get(), MPFR_RNDN);
      return result;
    }
    if (w > bits + 100000) throw std::logic_error("ExactCosine: the rounding does not settle");
  }
}

mpfr_prec_t ExactPeriods::GuardBits(std::int32_t p) {
  const int n = FermatExponent(p);
  if (n == 0) throw std::invalid_argument("ExactPeriods: " + std::to_string(p) + " is not a Fermat prime");
  const Split split = SplitFor(n);
  // With u = 2^-w: a root from mpfr_sin_cos is off by < 8u, each rotation adds < u more, so a
  // table entry k is off by < 9ku; a leaf 2 Re(W^hi w^lo) by < lambda = 2 (9 (B + H) + 1) u.
  // A period over 2^(L-l) leaves adds its leaves' errors and one rounding per addition of
  // values below 2^(L-k+1) at level k: < 2^L (lambda + 2L u) for every node.
  const int deepest = n - 1;
  const std::uint64_t lambda = 2 * (9 * static_cast<std::uint64_t>(split.base + split.highs) + 1);
  const std::uint64_t bound = (std::uint64_t{1} << deepest) * (lambda + 2 * static_cast<std::uint64_t>(deepest));
  return static_cast<mpfr_prec_t>(std::bit_width(bound)) + 2;
}

ExactPeriods::ExactPeriods(std::int32_t p, std::span<const std::int32_t> powers, std::span<const std::int32_t> nodes,
                           mpfr_prec_t bits)
    : prime_(p), deepest_(FermatExponent(p) - 1), working_(bits + GuardBits(p)) {
  if (powers.size() != static_cast<std::size_t>(p - 1)) {
    throw std::invalid_argument("ExactPeriods: the power table needs " + std::to_string(p - 1) + " entries");
  }
  const std::int32_t nodeCount = (std::int32_t{2} << deepest_) - 1;
  slot_.assign(static_cast<std::size_t>(nodeCount), -1);
  for (const std::int32_t node : nodes) {
    if (node < 0 || node >= nodeCount) {
      throw std::invalid_argument("ExactPeriods: node " + std::to_string(node) + " is not in the tree of " +
                                  std::to_string(p));
    }
    auto& s = slot_[static_cast<std::size_t>(node)];
    if (s < 0) {
      s = static_cast<std::int32_t>(values_.size());
      values_.emplace_back(working_);
    }
  }
  DepthFirstSum(p, deepest_ + 1, powers, working_, slot_, values_).Run();
}

mpfr_srcptr ExactPeriods::Value(std::int32_t node) const {
  if (node < 0 || static_cast<std::size_t>(node) >= slot_.size() || slot_[static_cast<std::size_t>(node)] < 0) {
    throw std::out_of_range("ExactPeriods: node " + std::to_string(node) + " was not computed");
  }
  return values_[static_cast<std::size_t>(slot_[static_cast<std::size_t>(node)])].get();
}

}  // namespace gon
