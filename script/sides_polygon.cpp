#include "sides_polygon.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "calculation_script.hpp"
#include "constructible.hpp"
#include "mpfr_number.hpp"
#include "mpfr_text.hpp"
#include "period_tree.hpp"
#include "polygon.hpp"
#include "product_expression.hpp"

namespace gon {
namespace {

// A number with a bound of its distance from the exact value it stands for, in units of
// 2^-bits (as in the chain evaluator): |v - exact| <= e x 2^-bits.
struct Approx {
  explicit Approx(mpfr_prec_t bits) : v(bits) {}
  MpfrNumber v;
  double e = 0;
};

// A bound in doubles, widened for their own rounding.
constexpr double kWiden = 1 + 0x1p-40;

// 2^EXP(z) >= |z|, and half an ulp of z, in units of 2^-precision (0 for zero).
double Magnitude(mpfr_srcptr z) {
  return mpfr_zero_p(z) ? 0 : std::ldexp(1.0, static_cast<int>(std::clamp<mpfr_exp_t>(mpfr_get_exp(z), -1022, 1000)));
}
double HalfUlp(mpfr_srcptr z) {
  return mpfr_zero_p(z) ? 0 : std::ldexp(1.0, static_cast<int>(std::clamp<mpfr_exp_t>(mpfr_get_exp(z) - 1, -1022, 1000)));
}
double Times(double m, double e) { return m == 0 || e == 0 ? 0.0 : m * e; }

// out := a x b + sign x c x d, each product and the sum rounded once.
void Fma2(Approx& out, const Approx& a, const Approx& b, const Approx& c, const Approx& d, int sign, MpfrNumber& t,
          MpfrNumber& u, int bits) {
  const bool r1 = mpfr_mul(t.get(), a.v.get(), b.v.get(), MPFR_RNDN) != 0;
  const bool r2 = mpfr_mul(u.get(), c.v.get(), d.v.get(), MPFR_RNDN) != 0;
  const bool r3 = (sign > 0 ? mpfr_add : mpfr_sub)(out.v.get(), t.get(), u.get(), MPFR_RNDN) != 0;
  const auto product = [bits](const Approx& x, const Approx& y) {
    return Times(Magnitude(x.v.get()), y.e) + Times(Magnitude(y.v.get()), x.e) + std::ldexp(Times(x.e, y.e), -bits);
  };
  out.e = (product(a, b) + product(c, d) + (r1 ? HalfUlp(t.get()) : 0) + (r2 ? HalfUlp(u.get()) : 0) +
           (r3 ? HalfUlp(out.v.get()) : 0)) *
          kWiden;
}

// sqrt(d) for d with bound `de`, into out; an infinite bound when d does not exceed its bound.
void Root(Approx& out, mpfr_srcptr d, double de, int bits) {
  const bool rounded = mpfr_sqrt(out.v.get(), d, MPFR_RNDN) != 0;
  if (de == 0) {
    out.e = rounded ? HalfUlp(out.v.get()) : 0;
    return;
  }
  const double dv = mpfr_get_d(d, MPFR_RNDZ);
  const double scaled = std::ldexp(de, -bits);
  if (!(dv > scaled)) {
    out.e = std::numeric_limits<double>::infinity();
    return;
  }
  // |sqrt(d~) - sqrt(d)| <= |d~ - d| / sqrt(d~).
  out.e = (de / std::sqrt(dv) + (rounded ? HalfUlp(out.v.get()) : 0)) * kWiden * (1 + 0x1p-30);
}

// A point of the unit circle: cos and sin of an angle.
struct Point {
  explicit Point(mpfr_prec_t bits) : c(bits), s(bits) {}
  Approx c, s;
};

// Everything the vertices are joined from, at one working precision.
class Parts {
 public:
  Parts(const SidesFactors& factors, mpfr_prec_t bits) : bits_(bits), t_(bits), u_(bits), scratch_{Point(bits), Point(bits)} {
    for (const std::int32_t p : factors.primes) primes_.push_back(PrimeCircle(p));
    BuildTwoPower(factors.twoExponent);
  }

  // Vertex k of the N-gon: its split angle joined, into the returned point (valid until the
  // next call). Parts that are (1, 0) are not joined.
  const Point& Vertex(const AngleSplit& split, int twoExponent) {
    // v over 2^a of the unreduced N; the residues of the primes the reduction left out are 0.
    const std::uint64_t v = split.twoExponent == 0 ? 0 : split.twoResidue << (twoExponent - split.twoExponent);
    const std::size_t low = static_cast<std::size_t>(v & loMask_), high = static_cast<std::size_t>(v >> loBits_);
    const Point* current = nullptr;  // nullptr: (1, 0) so far
    std::size_t next = 0;            // the scratch point written next, never the current one
    const auto join = [&](const Point& q) {
      if (current == nullptr) {
        current = &q;
        return;
      }
      Join(*current, q, scratch_[next]);
      current = &scratch_[next];
      next ^= 1;
    };
    if (low != 0) join(lo_[low]);
    if (high != 0) join(hi_[high]);
    for (const PrimeAngle& part : split.primes) {
      std::size_t i = 0;
      while (primeOf_[i] != part.prime) ++i;
      join(primes_[i][static_cast<std::size_t>(part.residue)]);
    }
    return current == nullptr ? lo_[0] : *current;
  }

  int Bits() const { return static_cast<int>(bits_); }

 private:
  // (a.c + i a.s)(b.c + i b.s).
  void Join(const Point& a, const Point& b, Point& out) {
    Fma2(out.c, a.c, b.c, a.s, b.s, -1, t_, u_, Bits());
    Fma2(out.s, a.s, b.c, a.c, b.s, +1, t_, u_, Bits());
  }

  // cos and sin of u/p of a turn for u = 0..p-1: x half the deepest period holding u, y from x,
  // with the trees' measured losses as their bounds (polygon.hpp).
  std::vector<Point> PrimeCircle(std::int32_t p) {
    primeOf_.push_back(p);
    const ProductTables& tables = ProductTables::For(p);
    const PeriodTree tree(tables, bits_);
    if (!tree.NegativeDiscriminants().empty()) throw std::range_error("polygon: a negative discriminant");
    const PolygonLoss loss = PolygonLossBound(p);
    std::vector<Point> circle;
    circle.reserve(static_cast<std::size_t>(p));
    circle.emplace_back(bits_);
    mpfr_set_ui(circle[0].c.v.get(), 1, MPFR_RNDN);
    mpfr_set_zero(circle[0].s.v.get(), 1);
    MpfrNumber one(bits_), two(bits_), d(bits_);
    for (std::int32_t u = 1; u < p; ++u) {
      circle.emplace_back(bits_);
      Point& q = circle.back();
      mpfr_div_2ui(q.c.v.get(), tree.Value(TargetNode(p, u)), 1, MPFR_RNDN);
      mpfr_ui_sub(one.get(), 1, q.c.v.get(), MPFR_RNDN);
      mpfr_add_ui(two.get(), q.c.v.get(), 1, MPFR_RNDN);
      mpfr_mul(d.get(), one.get(), two.get(), MPFR_RNDN);
      mpfr_sqrt(q.s.v.get(), d.get(), MPFR_RNDN);
      if (2 * u > p) mpfr_neg(q.s.v.get(), q.s.v.get(), MPFR_RNDN);
      // 2^(EXP(b) - bits + loss) in units of 2^-bits; the 3-gon's -1/2 is exact but for y.
      q.c.e = p == 3 ? 0 : std::ldexp(Magnitude(q.c.v.get()), loss.x);
      q.s.e = std::ldexp(Magnitude(q.s.v.get()), loss.y);
    }
    return circle;
  }

  // cos and sin of v/2^a for every v, as hi[v >> L] joined with lo[v mod 2^L]: the angles
  // 2 pi / 2^j by half angles from cos(pi) = -1, then each table by turning one step at a time.
  void BuildTwoPower(int a) {
    loBits_ = a < 12 ? a : 12;
    loMask_ = (std::uint64_t{1} << loBits_) - 1;
    std::vector<Point> unit;  // unit[j]: 2 pi / 2^j, j = 0..a
    unit.emplace_back(bits_);
    mpfr_set_ui(unit[0].c.v.get(), 1, MPFR_RNDN);
    mpfr_set_zero(unit[0].s.v.get(), 1);
    MpfrNumber h(bits_), one(bits_), two(bits_), d(bits_);
    for (int j = 1; j <= a; ++j) {
      unit.emplace_back(bits_);
      Point& q = unit.back();
      if (j == 1) {
        mpfr_set_si(q.c.v.get(), -1, MPFR_RNDN);
      } else {
        // cos(t/2) = sqrt((1 + cos t)/2), the angle below a half turn.
        const Approx& c = unit[static_cast<std::size_t>(j - 1)].c;
        const bool r1 = mpfr_add_ui(h.get(), c.v.get(), 1, MPFR_RNDN) != 0;
        const bool r2 = mpfr_div_2ui(h.get(), h.get(), 1, MPFR_RNDN) != 0;
        Root(q.c, h.get(), (c.e + (r1 ? 2 * HalfUlp(h.get()) : 0)) / 2 + (r2 ? HalfUlp(h.get()) : 0), Bits());
      }
      // sin = sqrt((1 - c)(1 + c)), positive below a half turn.
      const bool r1 = mpfr_ui_sub(one.get(), 1, q.c.v.get(), MPFR_RNDN) != 0;
      const bool r2 = mpfr_add_ui(two.get(), q.c.v.get(), 1, MPFR_RNDN) != 0;
      const bool r3 = mpfr_mul(d.get(), one.get(), two.get(), MPFR_RNDN) != 0;
      const double e1 = q.c.e + (r1 ? HalfUlp(one.get()) : 0), e2 = q.c.e + (r2 ? HalfUlp(two.get()) : 0);
      Root(q.s, d.get(),
           (Times(Magnitude(one.get()), e2) + Times(Magnitude(two.get()), e1) + std::ldexp(Times(e1, e2), -Bits()) +
            (r3 ? HalfUlp(d.get()) : 0)) *
               kWiden,
           Bits());
    }
    const auto turn = [&](const Point& step, std::size_t count, std::vector<Point>& table) {
      table.emplace_back(unit[0]);
      for (std::size_t i = 1; i < count; ++i) {
        table.emplace_back(bits_);
        Join(table[i - 1], step, table[i]);
      }
    };
    turn(unit[static_cast<std::size_t>(a)], std::size_t{1} << loBits_, lo_);
    turn(unit[static_cast<std::size_t>(a - loBits_)], std::size_t{1} << (a - loBits_), hi_);
  }

  mpfr_prec_t bits_;
  MpfrNumber t_, u_;
  Point scratch_[2];
  std::vector<std::int32_t> primeOf_;
  std::vector<std::vector<Point>> primes_;
  int loBits_ = 0;
  std::uint64_t loMask_ = 0;
  std::vector<Point> lo_, hi_;
};

// The nearest double of the exact value within the bound of a number, if the bound decides it:
// MPFR's test whether rounding toward zero to 54 bits is decided, which decides rounding to
// nearest at 53; should it not, whether both ends of the interval round to the same double
// (which settles the exact +-1/2 and +-1 that lie on a boundary for rounding toward zero).
std::optional<double> Nearest(const Approx& a, int bits) {
  if (mpfr_zero_p(a.v.get()) || !std::isfinite(a.e)) return std::nullopt;
  if (a.e == 0) return mpfr_get_d(a.v.get(), MPFR_RNDN);
  // |error| <= e 2^-bits <= 2^(EXP(v) - err).
  const long err = bits + static_cast<long>(mpfr_get_exp(a.v.get())) - std::ilogb(a.e) - 1;
  if (err >= 56 && mpfr_can_round(a.v.get(), err, MPFR_RNDN, MPFR_RNDZ, 54) != 0) {
    return mpfr_get_d(a.v.get(), MPFR_RNDN);
  }
  const mpfr_prec_t wide = mpfr_get_prec(a.v.get()) + 64;
  MpfrNumber e(64), lo(wide), hi(wide);
  mpfr_set_d(e.get(), a.e, MPFR_RNDU);
  mpfr_mul_2si(e.get(), e.get(), -bits, MPFR_RNDU);
  mpfr_sub(lo.get(), a.v.get(), e.get(), MPFR_RNDD);
  mpfr_add(hi.get(), a.v.get(), e.get(), MPFR_RNDU);
  const double l = mpfr_get_d(lo.get(), MPFR_RNDN), h = mpfr_get_d(hi.get(), MPFR_RNDN);
  if (l != h || l == 0) return std::nullopt;
  return l;
}

// Every vertex in order, each coordinate from `value(approximation, bits)` (nothing: the bound
// leaves it open, and trees at twice the precision are tried), `zero` for the exact zeros,
// handed to `visit(k, x, y)` until it returns false.
template <typename Value, typename Find, typename Visit>
void VisitVertices(std::uint64_t sides, const SidesFactors& factors, mpfr_prec_t bits, const Value& zero, Find value,
                   const Visit& visit) {
  std::vector<std::unique_ptr<Parts>> levels;  // at 1, 2, 4, ... times the first precision
  levels.push_back(std::make_unique<Parts>(factors, bits));
  for (std::uint64_t k = 0; k < sides; ++k) {
    const AngleSplit split = SplitAngle(sides, k);
    // Exact zeros (a quarter turn's cosine, a half turn's sine) have no relative precision to
    // prove: they are known.
    std::optional<Value> x = split.n == 4 ? std::optional(zero) : std::nullopt;
    std::optional<Value> y = split.n <= 2 ? std::optional(zero) : std::nullopt;
    for (std::size_t level = 0; !(x && y); ++level) {
      if (level == levels.size()) {
        if (level == 4) throw std::logic_error("polygon: vertex " + std::to_string(k) + " undecided at 8 times the precision");
        levels.push_back(std::make_unique<Parts>(factors, 2 * static_cast<mpfr_prec_t>(levels.back()->Bits())));
      }
      Parts& parts = *levels[level];
      const Point& p = parts.Vertex(split, factors.twoExponent);
      if (!x) x = value(p.c, parts.Bits());
      if (!y) y = value(p.s, parts.Bits());
    }
    if (!visit(k, *x, *y)) return;
  }
}

SidesFactors CheckedFactors(std::uint64_t sides) {
  const std::optional<SidesFactors> factors = ConstructibleFactors(sides);
  if (!factors || sides > kMaxPolygonSides || (factors->twoExponent == 0 && factors->primes.size() == 1)) {
    throw std::invalid_argument("polygon: " + std::to_string(sides) +
                                " is no constructible N up to 2^24 that is no Fermat prime");
  }
  return *factors;
}

std::int32_t LargestPrime(const SidesFactors& factors) {
  std::int32_t largest = 3;
  for (const std::int32_t p : factors.primes) largest = std::max(largest, p);
  return largest;
}

}  // namespace

void SidesPolygonVertices(std::uint64_t sides, const std::function<bool(std::uint64_t, double, double)>& vertex) {
  const SidesFactors factors = CheckedFactors(sides);
  // The trees' own precision for the largest prime, a limb more for the joins (the tables of
  // 4096 turns add 13 bits at most, the joins of a vertex a few).
  const mpfr_prec_t bits = PolygonPrecision(LargestPrime(factors)) + 64;
  VisitVertices(sides, factors, bits, 0.0, Nearest, vertex);
}

void SidesPolygonVertexTexts(std::uint64_t sides, int digits,
                             const std::function<bool(std::uint64_t, const std::string&, const std::string&)>& vertex) {
  const SidesFactors factors = CheckedFactors(sides);
  // The digits' bits at the prime's own precision for them, a limb more for the joins.
  const mpfr_prec_t bits = PolygonDigitsPrecision(LargestPrime(factors), digits) + 64;
  MpfrNumber error(64);
  VisitVertices(sides, factors, bits, std::string("0"), [&](const Approx& a, int at) -> std::optional<std::string> {
    if (!std::isfinite(a.e)) return std::nullopt;
    mpfr_set_d(error.get(), a.e, MPFR_RNDU);
    mpfr_mul_2si(error.get(), error.get(), -at, MPFR_RNDU);
    return ProvenText(a.v.get(), error.get(), digits, '.');
  }, vertex);
}

}  // namespace gon
