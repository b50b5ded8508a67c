#include "exact_periods.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "mpfr_sum.hpp"
#include "period_tree.hpp"

namespace gon {
namespace {

// n with p = 2^n + 1 for a Fermat prime, else 0.
int FermatExponent(std::int32_t p) { return IsFermatPrime(p) ? DeepestLevel(p) + 1 : 0; }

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
  // By exact doubles (m and p stay below 2^33): long has 32 bits on Windows and i686.
  mpfr_mul_d(t.get(), t.get(), 2 * static_cast<double>(m), MPFR_RNDN);
  mpfr_div_d(t.get(), t.get(), static_cast<double>(p), MPFR_RNDN);
  mpfr_sin_cos(s, c, t.get(), MPFR_RNDN);
}

// (c, s) = (c, s) x (rc, rs), each part rounded once.
void Rotate(MpfrNumber& c, MpfrNumber& s, const MpfrNumber& rc, const MpfrNumber& rs, MpfrNumber& scratch) {
  mpfr_fmms(scratch.get(), c.get(), rc.get(), s.get(), rs.get(), MPFR_RNDN);
  mpfr_fmma(s.get(), c.get(), rs.get(), s.get(), rc.get(), MPFR_RNDN);
  mpfr_swap(c.get(), scratch.get());
}

// Powers 0 .. count - 1 of the root (rc, rs), by rotation.
void RotationTable(MpfrStore& cos, MpfrStore& sin, const MpfrNumber& rc, const MpfrNumber& rs, std::int32_t count,
                   mpfr_prec_t w) {
  MpfrNumber c(w), s(w), scratch(w);
  mpfr_set_ui(c.get(), 1, MPFR_RNDN);
  mpfr_set_ui(s.get(), 0, MPFR_RNDN);
  for (std::int32_t k = 0; k < count; ++k) {
    mpfr_set(cos.Add(), c.get(), MPFR_RNDN);
    mpfr_set(sin.Add(), s.get(), MPFR_RNDN);
    Rotate(c, s, rc, rs, scratch);
  }
}

// The two short tables: the powers w^lo (lo < B) of w = exp(2 pi i / p) and W^hi (hi < H) of
// W = w^B, each a sine and cosine, then rotations.
struct RootTables {
  RootTables(std::int32_t p, int n, mpfr_prec_t w)
      : split(SplitFor(n)),
        lowCos(w, static_cast<std::size_t>(split.base)),
        lowSin(w, static_cast<std::size_t>(split.base)),
        highCos(w, static_cast<std::size_t>(split.highs)),
        highSin(w, static_cast<std::size_t>(split.highs)) {
    MpfrNumber c(w), s(w);
    RootOfUnity(c.get(), s.get(), 1, p);
    RotationTable(lowCos, lowSin, c, s, split.base, w);
    RootOfUnity(c.get(), s.get(), split.base, p);
    RotationTable(highCos, highSin, c, s, split.highs, w);
  }
  Split split;
  MpfrStore lowCos, lowSin, highCos, highSin;
};

thread_local std::function<void(double)> progressHook;

void Report(double fraction) {
  if (progressHook) progressHook(fraction);
}

// The former method: every leaf 2 Re(W^hi w^lo) from the two tables, every period the sum of
// its children, depth first.
class DepthFirstSum {
 public:
  DepthFirstSum(std::int32_t p, int n, std::span<const std::int32_t> powers, mpfr_prec_t w,
                const std::vector<std::int32_t>& slot, MpfrStore& values)
      : p_(p), deepest_(n - 1), roots_(p, n, w), powers_(powers), slot_(slot), values_(values) {
    for (int l = 0; l <= deepest_; ++l) acc_.emplace_back(w);
  }

  void Run() { Sum(0, 0); }

 private:
  // acc_[level] = period (level, index); kept when requested.
  void Sum(int level, std::int32_t index) {
    mpfr_ptr out = acc_[static_cast<std::size_t>(level)].get();
    if (level == deepest_) {
      if ((index & 1023) == 0) Report(static_cast<double>(index) / static_cast<double>(std::int32_t{1} << deepest_));
      std::int32_t x = powers_[static_cast<std::size_t>(index)];
      if (x > p_ - x) x = p_ - x;  // cos is even: x <= (p - 1) / 2 from here on
      const auto hi = static_cast<std::size_t>(x / roots_.split.base);
      const auto lo = static_cast<std::size_t>(x % roots_.split.base);
      mpfr_fmms(out, roots_.highCos[hi], roots_.lowCos[lo], roots_.highSin[hi], roots_.lowSin[lo], MPFR_RNDN);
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
    if (s >= 0) mpfr_set(values_[static_cast<std::size_t>(s)], out, MPFR_RNDN);
  }

  std::int32_t p_;
  int deepest_;
  RootTables roots_;
  std::span<const std::int32_t> powers_;
  const std::vector<std::int32_t>& slot_;
  MpfrStore& values_;
  std::vector<MpfrNumber> acc_;
};

// The method by doubling. The nodes of the orbit level O = n - 1 - log2(n) are the orbits of
// the leaves under x -> 2x: node (O, i) holds the leaves j = i + 2^O m, m = 0 .. n - 1, whose
// residues g^j are g^i h^m with h = g^(2^O) of order 2n, so h^m = +-2^t(m). Each orbit: its first
// cosine from the tables, the others by doubling, then the sums of its own subtree; the orbits
// are shared out among threads. Then the levels above O, each node the sum of its children.
class DoublingSums {
 public:
  DoublingSums(std::int32_t p, int n, std::span<const std::int32_t> powers, mpfr_prec_t w,
               const std::vector<std::int32_t>& slot, MpfrStore& values)
      : p_(p), n_(n), deepest_(n - 1), orbit_(n - 1 - std::countr_zero(static_cast<unsigned>(n))), w_(w),
        roots_(p, n, w), powers_(powers), slot_(slot), values_(values), sums_(w, std::size_t{1} << orbit_) {
    // t(m): h^m = +-2^t(m) mod p.
    const std::int64_t h = powers[static_cast<std::size_t>(std::int32_t{1} << orbit_)];
    std::int64_t hm = 1;
    for (int m = 0; m < n; ++m) {
      std::int64_t two = 1;
      int t = 0;
      while (two != hm && two != p - hm) {
        if (++t > n) throw std::logic_error("ExactPeriods: h^m is no power of 2");
        two = two * 2 % p;
      }
      doublings_.push_back(t);
      hm = hm * h % p;
    }
  }

  void Run() {
    const std::int32_t orbits = std::int32_t{1} << orbit_;
    for (std::int32_t i = 0; i < orbits; ++i) sums_.Add();
    // Threads pay off only for long work: 65537 at a few hundred bits and more.
    const std::int64_t work = static_cast<std::int64_t>(p_ / 2) * w_;
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const unsigned threads = work >= 20'000'000 ? std::min<unsigned>(cores, static_cast<unsigned>(orbits)) : 1;
    std::atomic<std::int32_t> next{0}, done{0};
    std::vector<std::exception_ptr> failures(threads);
    const auto work_on = [&](unsigned k) {
      try {
        Worker worker(*this);
        for (std::int32_t i = next++; i < orbits; i = next++) {
          worker.Orbit(i);
          ++done;
          if (k == 0) Report(static_cast<double>(done) / orbits);
        }
      } catch (...) {
        failures[k] = std::current_exception();
        next = orbits;  // the others stop too
      }
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < threads; ++k) helpers.emplace_back(work_on, k);
    work_on(0);
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& f : failures) {
      if (f) std::rethrow_exception(f);
    }
    // The levels above the orbits, in place: node (l, i) = (l + 1, i) + (l + 1, i + 2^l).
    for (std::int32_t i = 0; i < orbits; ++i) Keep(orbit_, i, sums_[static_cast<std::size_t>(i)]);
    for (int l = orbit_ - 1; l >= 0; --l) {
      const std::int32_t width = std::int32_t{1} << l;
      for (std::int32_t i = 0; i < width; ++i) {
        mpfr_ptr into = sums_[static_cast<std::size_t>(i)];
        mpfr_add(into, into, sums_[static_cast<std::size_t>(i + width)], MPFR_RNDN);
        Keep(l, i, into);
      }
    }
    Report(1);
  }

 private:
  // A requested node's value, written into its own slot (distinct for every node: threads do
  // not meet here).
  void Keep(int level, std::int32_t index, mpfr_srcptr v) const {
    const std::int32_t s = slot_[static_cast<std::size_t>((std::int32_t{1} << level) - 1 + index)];
    if (s >= 0) mpfr_set(values_[static_cast<std::size_t>(s)], v, MPFR_RNDN);
  }

  // One thread's numbers.
  class Worker {
   public:
    explicit Worker(const DoublingSums& owner)
        : o_(owner),
          a_(owner.w_),
          b_(owner.w_),
          sum_(owner.w_),
          cosines_(owner.w_, static_cast<std::size_t>(o_.n_)),
          acc_(owner.w_) {
      for (int t = 0; t < o_.n_; ++t) cosines_.Add();
      for (int l = o_.orbit_ + 1; l <= o_.deepest_; ++l) acc_.Add();
    }

    void Orbit(std::int32_t i) {
      std::int32_t x = o_.powers_[static_cast<std::size_t>(i)];
      if (x > o_.p_ - x) x = o_.p_ - x;  // cos is even
      const RootTables& r = o_.roots_;
      const auto hi = static_cast<std::size_t>(x / r.split.base);
      const auto lo = static_cast<std::size_t>(x % r.split.base);
      // cos(a + b) = cos a cos b - sin a sin b: two products, three roundings.
      mpfr_mul(a_.get(), r.highCos[hi], r.lowCos[lo], MPFR_RNDN);
      mpfr_mul(b_.get(), r.highSin[hi], r.lowSin[lo], MPFR_RNDN);
      mpfr_sub(cosines_[0], a_.get(), b_.get(), MPFR_RNDN);
      for (int t = 1; t < o_.n_; ++t) {
        mpfr_ptr c = cosines_[static_cast<std::size_t>(t)];
        mpfr_sqr(c, cosines_[static_cast<std::size_t>(t) - 1], MPFR_RNDN);
        TwiceLessOne(c);
      }
      // Summed here and copied once: the other threads write the neighbouring sums.
      Sum(o_.orbit_, i, i, sum_.get());
      mpfr_set(o_.sums_[static_cast<std::size_t>(i)], sum_.get(), MPFR_RNDN);
    }

   private:
    // out = period (level, index) of the subtree of orbit `root`. A left child goes into its
    // parent's `out`, a right one into acc_[its level - O - 1], free while it is computed: what
    // waits there belongs to nodes of lower levels.
    void Sum(int level, std::int32_t index, std::int32_t root, mpfr_ptr out) {
      if (level == o_.deepest_) {
        mpfr_set(out, Leaf(index, root, left_), MPFR_RNDN);  // an orbit of one leaf (p = 3)
      } else if (level + 1 == o_.deepest_) {
        // Two leaves, added where they lie.
        const std::int32_t width = std::int32_t{1} << level;
        const mpfr_srcptr a = Leaf(index, root, left_);
        const mpfr_srcptr b = Leaf(index + width, root, right_);
        o_.Keep(level + 1, index, a);
        o_.Keep(level + 1, index + width, b);
        mpfr_add(out, a, b, MPFR_RNDN);
      } else {
        const std::int32_t width = std::int32_t{1} << level;
        mpfr_ptr right = acc_[static_cast<std::size_t>(level - o_.orbit_)];
        Sum(level + 1, index, root, out);
        Sum(level + 1, index + width, root, right);
        mpfr_add(out, out, right, MPFR_RNDN);
      }
      if (level > o_.orbit_) o_.Keep(level, index, out);
    }

    // Leaf `index` of orbit `root`, 2 cos(2 pi x0 2^t / p): its cosine's own significand, read
    // only, under an exponent one higher (exact, never copied).
    mpfr_srcptr Leaf(std::int32_t index, std::int32_t root, mpfr_ptr view) const {
      const int m = (index - root) >> o_.orbit_;
      const mpfr_srcptr c = cosines_[static_cast<std::size_t>(o_.doublings_[static_cast<std::size_t>(m)])];
      mpfr_custom_init_set(view, mpfr_custom_get_kind(c), mpfr_regular_p(c) ? mpfr_get_exp(c) + 1 : 0,
                           mpfr_get_prec(c), const_cast<void*>(mpfr_custom_get_significand(c)));
      return view;
    }

    const DoublingSums& o_;
    MpfrNumber a_, b_, sum_;
    mpfr_t left_, right_;  // two leaves in place
    MpfrStore cosines_;  // cos(2 pi x0 2^t / p), t = 0 .. n - 1
    MpfrStore acc_;      // acc_[l - O - 1]: a right child of level l
  };

  std::int32_t p_;
  int n_;
  int deepest_;
  int orbit_;
  mpfr_prec_t w_;
  RootTables roots_;
  std::span<const std::int32_t> powers_;
  const std::vector<std::int32_t>& slot_;
  MpfrStore& values_;
  std::vector<int> doublings_;  // t(m)
  mutable MpfrStore sums_;  // the periods of the orbit level, then those above
};

}  // namespace

ExactPeriods::ProgressHook::ProgressHook(std::function<void(double)> hook) : previous_(std::move(progressHook)) {
  progressHook = std::move(hook);
}

ExactPeriods::ProgressHook::~ProgressHook() { progressHook = std::move(previous_); }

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

mpfr_prec_t ExactPeriods::GuardBits(std::int32_t p, Method method) {
  const int n = FermatExponent(p);
  if (n == 0) throw std::invalid_argument("ExactPeriods: " + NotFermatPrime(p));
  const Split split = SplitFor(n);
  if (method == Method::kDoubling) {
    // With u = 2^-w: a table entry k is off by < 9ku (as below); the first cosine of an orbit,
    // cos a cos b - sin a sin b with three roundings, by e0 < (9 (B + H) + 2) u. Doubling,
    // c' = 2c^2 - 1 with two roundings of values of at most 1: e' <= 4|c| e + 2e^2 + 1.5u, so
    // after t < n doublings e < 4.01^t (e0 + u) < 2^(2.01 n) (e0 + u). A leaf is twice that; a
    // period over 2^(L-l) leaves adds their errors and one rounding per addition, < 2L u per
    // leaf as below: < 2^L (2^(2.01 n + 1) (e0 + u) + 2L u) for every node.
    const int deepest = n - 1;
    const std::uint64_t e0 = 9 * static_cast<std::uint64_t>(split.base + split.highs) + 3;
    const int doubling = static_cast<int>(std::ceil(2.01 * n)) + 1;
    const std::uint64_t leaf = (e0 << doubling) + 2 * static_cast<std::uint64_t>(deepest);
    return deepest + static_cast<mpfr_prec_t>(std::bit_width(leaf)) + 2;
  }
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
                           mpfr_prec_t bits, Method method)
    : prime_(p), deepest_(FermatExponent(p) - 1), working_(bits + GuardBits(p, method)), values_(working_, nodes.size()) {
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
      values_.Add();
    }
  }
  if (method == Method::kRotationTables) {
    DepthFirstSum(p, deepest_ + 1, powers, working_, slot_, values_).Run();
  } else {
    DoublingSums(p, deepest_ + 1, powers, working_, slot_, values_).Run();
  }
}

mpfr_srcptr ExactPeriods::Value(std::int32_t node) const {
  if (node < 0 || static_cast<std::size_t>(node) >= slot_.size() || slot_[static_cast<std::size_t>(node)] < 0) {
    throw std::out_of_range("ExactPeriods: node " + std::to_string(node) + " was not computed");
  }
  return values_[static_cast<std::size_t>(slot_[static_cast<std::size_t>(node)])];
}

}  // namespace gon
