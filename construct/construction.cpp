#include "construction.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <tuple>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "calculation_script.hpp"
#include "constructible.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace gon::construct {
namespace {

using Real = long double;

struct Vec {
  Real x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Real k, Vec a) { return {k * a.x, k * a.y}; }
Real Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
Real Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Two candidates closer than this (relative to the size of the figure around them) would make
// the choice between them a matter of rounding in a double-precision geometry program; the
// construction is laid out so that this never happens, so meeting it is a fault here.
constexpr Real kSmallestGap = 1e-7L;

// The steps as they are made, with the builder's own long double geometry beside them: where
// every point is, so that each intersection is chosen by where it must lie and checked to lie
// there. The names say what an object is for: a<node> a period on the x-axis, carlyle<node>
// and M<node> the Carlyle circle of a parent and its centre, p<node> and q<node> the constant
// of its quadratic on the x- and y-axis; c, l and P with a number are helpers.
// prefix + n; spelled out because gcc 12 warns wrongly about "literal" + std::to_string(n).
std::string Named(std::string_view prefix, std::int64_t n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

Step MakeStep(StepKind kind, Role role, std::string name) {
  Step s;
  s.kind = kind;
  s.role = role;
  s.name = std::move(name);
  return s;
}

class Builder {
 public:
  std::vector<Step> steps;

  std::int32_t GivenPoint(const char* name, Real x, Real y) {
    Step s = MakeStep(StepKind::kPoint, Role::kGiven, name);
    s.x = static_cast<double>(x);
    s.y = static_cast<double>(y);
    return Push(std::move(s), {x, y}, 0, 'P');
  }

  std::int32_t Line(std::int32_t a, std::int32_t b, Role role, std::string name = {}) {
    Step s = MakeStep(StepKind::kLine, role, std::move(name));
    s.args = {a, b, -1};
    return Push(std::move(s), {}, 0, 'l');
  }

  // Centre a through b.
  std::int32_t Circle(std::int32_t a, std::int32_t b, Role role, std::string name = {}) {
    Step s = MakeStep(StepKind::kCircle, role, std::move(name));
    s.args = {a, b, -1};
    return PushCircle(std::move(s), Where(a), Length(Where(b) - Where(a)));
  }

  // Centre a, radius |bc|.
  std::int32_t CircleRadius(std::int32_t a, std::int32_t b, std::int32_t c, Role role) {
    Step s = MakeStep(StepKind::kCircleRadius, role, {});
    s.args = {a, b, c};
    return PushCircle(std::move(s), Where(a), Length(Where(c) - Where(b)));
  }

  // The common point of two objects that lies where `want` says (for two lines, the one
  // point), computed from where the objects' points must lie. std::logic_error when the two
  // candidates are not well apart or neither lies at `want`: the layout would be wrong.
  std::int32_t IntersectNear(std::int32_t p, std::int32_t q, Vec want, Role role, std::string name = {}) {
    const Candidates c = Meet(p, q);
    Choice choice = Choice::kNone;
    Vec at = c.first;
    if (c.two) {
      const bool first = Length(c.first - want) <= Length(c.second - want);
      choice = first ? Choice::kFirst : Choice::kSecond;
      at = first ? c.first : c.second;
    }
    if (Length(at - want) > 1e-9L * (1 + Length(want))) {
      throw std::logic_error("construction: " + steps[static_cast<std::size_t>(p)].name + " and " +
                             steps[static_cast<std::size_t>(q)].name + " do not meet where the layout needs");
    }
    // Kept where it must lie, so that no rounding builds up along the construction.
    return PushIntersection(p, q, choice, want, role, std::move(name));
  }

  // The common point of two objects with the given choice, wherever it lies.
  std::int32_t IntersectChoice(std::int32_t p, std::int32_t q, Choice choice, Role role) {
    const Candidates c = Meet(p, q);
    return PushIntersection(p, q, choice, choice == Choice::kSecond ? c.second : c.first, role, {});
  }

  Vec Where(std::int32_t point) const { return where_[static_cast<std::size_t>(point)]; }

  // The stage that begins with the next new step; a second one before it becomes a line of its
  // own (a prime's part of an N-gon, then its first stage).
  void Comment(const std::string& text) {
    if (!pendingComment_.empty()) pendingComment_ += '\n';
    pendingComment_ += text;
  }

 private:
  struct Candidates {
    Vec first, second;
    bool two;
  };

  std::string Next(char prefix) {
    const int n = ++counter_[prefix == 'l' ? 0 : prefix == 'c' ? 1 : 2];
    std::string name(1, prefix);
    name += std::to_string(n);
    return name;
  }

  // A step that repeats an earlier object (the same definition, a circle with the same centre
  // and radius, a point where one already is) gives that object instead: each is drawn once and
  // counted once. A new one without a name gets `prefix` and the next number.
  std::int32_t Push(Step s, Vec at, Real r, char prefix) {
    const Definition definition{s.kind, s.args, s.choice};
    // A vertex is always a step of its own, named as the protocol promises, even where a helper
    // point lies already (the 3-gon's vertices are where its bisector's circles cross).
    const bool fresh = s.kind == StepKind::kPoint || s.role == Role::kVertex;
    if (const auto same = byDefinition_.find(definition); !fresh && same != byDefinition_.end()) return same->second;
    const bool circle = s.kind == StepKind::kCircle || s.kind == StepKind::kCircleRadius;
    const bool point = s.kind == StepKind::kIntersect;
    const Place place{Key(at.x), Key(circle ? r : at.y), circle ? s.args[0] : -1};
    if ((circle || point) && !fresh) {
      // The neighbouring cells too: a repeat that rounds onto the other side of a cell's edge
      // is found all the same, so that every platform's rounding finds the same repeats.
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
          const auto same = byPlace_.find({std::get<0>(place) + dx, std::get<1>(place) + dy, std::get<2>(place)});
          if (same == byPlace_.end()) continue;
          const auto i = static_cast<std::size_t>(same->second);
          const Real off = circle ? std::fabs(radius_[i] - r) : Length(where_[i] - at);
          if (off <= 1e-12L * (1 + Length(at) + r)) return same->second;
        }
      }
    }
    if (s.name.empty()) s.name = Next(prefix);
    if (!pendingComment_.empty()) s.comment = std::exchange(pendingComment_, {});
    steps.push_back(std::move(s));
    where_.push_back(at);
    radius_.push_back(r);
    const auto index = static_cast<std::int32_t>(steps.size() - 1);
    if (!fresh) byDefinition_.emplace(definition, index);
    if ((circle || point) && !fresh) byPlace_.emplace(place, index);
    return index;
  }

  std::int32_t PushCircle(Step s, Vec centre, Real r) {
    s.x = static_cast<double>(centre.x);
    s.y = static_cast<double>(centre.y);
    s.r = static_cast<double>(r);
    return Push(std::move(s), centre, r, 'c');
  }

  // A coordinate on a grid of 2^-32, for finding a repeat (checked exactly after).
  static std::int64_t Key(Real v) { return std::llround(v * 4294967296.0L); }

  std::int32_t PushIntersection(std::int32_t p, std::int32_t q, Choice choice, Vec at, Role role, std::string name) {
    Step s = MakeStep(StepKind::kIntersect, role, std::move(name));
    s.args = {p, q, -1};
    s.choice = choice;
    s.x = static_cast<double>(at.x);
    s.y = static_cast<double>(at.y);
    return Push(std::move(s), at, 0, 'P');
  }

  bool IsLine(std::int32_t i) const { return steps[static_cast<std::size_t>(i)].kind == StepKind::kLine; }

  // Both common points in the order of the protocol's choices: along a line from its first
  // point to its second; for two circles, the one left of the line of centres first.
  Candidates Meet(std::int32_t p, std::int32_t q) const {
    if (IsLine(p) && IsLine(q)) return MeetLines(p, q);
    if (IsLine(q)) std::swap(p, q);  // a line first, as the choice is counted along it
    Candidates c = IsLine(p) ? MeetLineCircle(p, q) : MeetCircles(p, q);
    const Real gap = Length(c.second - c.first);
    const Real scale = 1 + Length(c.first) + radius_[static_cast<std::size_t>(q)];
    if (!(gap > kSmallestGap * scale)) {
      throw std::logic_error("construction: " + steps[static_cast<std::size_t>(p)].name + " and " +
                             steps[static_cast<std::size_t>(q)].name + " meet in two points too close to tell apart");
    }
    return c;
  }

  Candidates MeetLines(std::int32_t p, std::int32_t q) const {
    const Vec a = Where(Arg(p, 0)), d = Where(Arg(p, 1)) - a;
    const Vec b = Where(Arg(q, 0)), e = Where(Arg(q, 1)) - b;
    const Real cross = d.x * e.y - d.y * e.x;
    if (std::fabs(cross) < kSmallestGap * Length(d) * Length(e)) {
      throw std::logic_error("construction: parallel lines " + steps[static_cast<std::size_t>(p)].name);
    }
    const Vec w = b - a;
    const Real t = (w.x * e.y - w.y * e.x) / cross;
    const Vec at = a + t * d;
    return {at, at, false};
  }

  Candidates MeetLineCircle(std::int32_t line, std::int32_t circle) const {
    const Vec a = Where(Arg(line, 0)), d = Where(Arg(line, 1)) - a;
    const Vec c = Where(circle);
    const Real r = radius_[static_cast<std::size_t>(circle)];
    // |a + t d - c|^2 = r^2, solved for t in the form that does not cancel.
    const Vec f = a - c;
    const Real A = Dot(d, d), B = Dot(d, f), C = Dot(f, f) - r * r;
    const Real disc = B * B - A * C;
    if (!(disc > 0)) {
      throw std::logic_error("construction: " + steps[static_cast<std::size_t>(line)].name + " misses " +
                             steps[static_cast<std::size_t>(circle)].name);
    }
    const Real root = std::sqrt(disc);
    const Real t1 = (-B - root) / A, t2 = (-B + root) / A;
    return {a + t1 * d, a + t2 * d, true};
  }

  Candidates MeetCircles(std::int32_t p, std::int32_t q) const {
    const Vec c1 = Where(p), c2 = Where(q);
    const Real r1 = radius_[static_cast<std::size_t>(p)], r2 = radius_[static_cast<std::size_t>(q)];
    const Vec between = c2 - c1;
    const Real d = Length(between);
    const Real along = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const Real h2 = r1 * r1 - along * along;
    if (!(d > 0) || !(h2 > 0)) throw std::logic_error("construction: two circles do not meet");
    const Vec u = (1 / d) * between;
    const Vec left{-u.y, u.x};
    const Vec base = c1 + along * u;
    const Real h = std::sqrt(h2);
    return {base + h * left, base - h * left, true};
  }

  std::int32_t Arg(std::int32_t step, int k) const {
    return steps[static_cast<std::size_t>(step)].args[static_cast<std::size_t>(k)];
  }

  using Definition = std::tuple<StepKind, std::array<std::int32_t, 3>, Choice>;
  using Place = std::tuple<std::int64_t, std::int64_t, std::int32_t>;  // x, y or radius, centre
  std::map<Definition, std::int32_t> byDefinition_;
  std::map<Place, std::int32_t> byPlace_;
  std::vector<Vec> where_;  // a point's place; a circle's centre
  std::vector<Real> radius_;
  int counter_[3] = {0, 0, 0};
  std::string pendingComment_;
};


// A fraction of a full turn, num/den in lowest terms with 0 <= num < den.
struct Turn {
  std::uint64_t num = 0, den = 1;

  std::string Text() const { return std::to_string(num) + "/" + std::to_string(den); }
  Vec Point() const {
    const Real angle = 2 * std::numbers::pi_v<Real> * static_cast<Real>(num) / static_cast<Real>(den);
    return {std::cos(angle), std::sin(angle)};
  }
  // The sum or difference of two turns of coprime denominators (in lowest terms as they are);
  // both denominators divide an N below 2^32, so the products fit.
  Turn Plus(Turn t) const {
    const std::uint64_t den2 = den * t.den;
    return {(num * t.den + t.num * den) % den2, den2};
  }
  Turn Minus(Turn t) const {
    const std::uint64_t den2 = den * t.den;
    return {(num * t.den + den2 - t.num * den) % den2, den2};
  }
};

// What every part of a construction shares: the steps made so far, and the objects that every
// stage uses.
struct Common {
  Builder b;
  std::int32_t o = -1, e = -1, xaxis = -1, unit = -1, a0 = -1, yaxis = -1, j = -1;

  // O, E, the x-axis, the unit circle and a0 = (-1, 0); the y-axis and J = (0, 1) when a Carlyle
  // circle will need them.
  void Start(bool withYAxis) {
    b.Comment("the given points, the x-axis and the unit circle");
    o = b.GivenPoint("O", 0, 0);
    e = b.GivenPoint("E", 1, 0);
    xaxis = b.Line(o, e, Role::kAxis, "xaxis");
    unit = b.Circle(o, e, Role::kUnit, "unit");
    a0 = b.IntersectNear(xaxis, unit, {-1, 0}, Role::kPeriod, "a0");
    b.steps.back().node = 0;
    if (withYAxis) {
      // The y-axis: the perpendicular bisector of a0 = (-1, 0) and E, directed upward; on it
      // J = (0, 1), the first end of every Carlyle circle's diameter.
      b.Comment("the y-axis and J = (0, 1)");
      const std::int32_t c1 = b.Circle(e, a0, Role::kAxis);
      const std::int32_t c2 = b.Circle(a0, e, Role::kAxis);
      const std::int32_t low = b.IntersectNear(c1, c2, {0, -std::sqrt(Real{3})}, Role::kAxis);
      const std::int32_t high = b.IntersectNear(c1, c2, {0, std::sqrt(Real{3})}, Role::kAxis);
      yaxis = b.Line(low, high, Role::kAxis, "yaxis");
      j = b.IntersectNear(yaxis, unit, {0, 1}, Role::kAxis, "J");
    }
  }

  // The perpendicular bisector of two points: the two circles about each through the other,
  // the line through their common points (left of the direction from `from` to `to` first).
  std::int32_t Perpendicular(std::int32_t from, std::int32_t to, Role role, std::string name = {}) {
    const std::int32_t c1 = b.Circle(from, to, role);
    const std::int32_t c2 = b.Circle(to, from, role);
    const std::int32_t p1 = b.IntersectChoice(c1, c2, Choice::kFirst, role);
    const std::int32_t p2 = b.IntersectChoice(c1, c2, Choice::kSecond, role);
    return b.Line(p1, p2, role, std::move(name));
  }

  // The half angle `to` of the point p at `from` on the unit circle (2 to = from, one of the two
  // antipodal half angles): the perpendicular bisector of E and p meets the unit circle there.
  // For p nearer to E than 1 (within 1/6 of a turn) its two circles would be small and meet at a
  // narrow angle; the line through O and E + p, twice the midpoint of E and p, is the same line,
  // and E + p is where the two circles of radius 1 about E and p meet besides O, always more
  // than sqrt(3) apart. (At a0 those two circles touch at O: there the bisector is the way.)
  std::int32_t Halve(std::int32_t p, Turn from, Turn to, Role role, std::string name) {
    const std::string pn = b.steps[static_cast<std::size_t>(p)].name;
    const bool far = 6 * from.num > from.den && 6 * from.num < 5 * from.den;  // |E p| > 1, never = 1
    std::int32_t line = -1;
    if (far) {
      b.Comment(to.Text() + " of a turn by halving " + from.Text() + ": where the perpendicular bisector of E and " +
                pn + " meets the unit circle");
      const bool atA0 = p == a0;  // that bisector is the y-axis
      line = Perpendicular(e, p, atA0 ? Role::kAxis : Role::kBisector, atA0 ? "yaxis" : "");
    } else {
      b.Comment(to.Text() + " of a turn by halving " + from.Text() + ": where the line through O and E + " + pn +
                " (the circles of radius 1 about E and " + pn + " meet there and at O) meets the unit circle");
      const std::int32_t aroundE = b.Circle(e, o, Role::kBisector);
      const std::int32_t aroundP = b.Circle(p, o, Role::kBisector);
      const std::int32_t sum = b.IntersectNear(aroundE, aroundP, b.Where(e) + b.Where(p), Role::kBisector);
      line = b.Line(o, sum, Role::kBisector);
    }
    return b.IntersectNear(line, unit, to.Point(), role, std::move(name));
  }

  // The point at angle x + y from the point at x and the point at y: a circle about the first
  // with the radius |E second| carried meets the unit circle at x + y and x - y. It crosses the
  // unit circle at an angle whose cosine is half its radius, so a radius near 2 (y near 1/2)
  // would meet it nearly touching, and the point would be ill-conditioned. Then the sum is
  // (x + 1/2) + (y - 1/2): the circle about the point opposite the first with the radius
  // |a0 second|, the chord of y - 1/2. Either way the radius is at most sqrt(2) (y within 1/4
  // of a turn of 0, which N odd in y's denominator decides exactly).
  std::int32_t Add(std::int32_t first, Turn x, std::int32_t second, Turn y, Role role, std::string name) {
    const std::string fn = b.steps[static_cast<std::size_t>(first)].name;
    const std::string sn = b.steps[static_cast<std::size_t>(second)].name;
    const Turn sum = x.Plus(y);
    const bool direct = 4 * y.num < y.den || 4 * y.num > 3 * y.den;
    std::string what = "the angles added: " + x.Text() + " + " + y.Text() + " = " + sum.Text() + " of a turn";
    std::int32_t centre = first, from = e;
    if (direct) {
      what += ", where the circle about " + fn + " with the radius |E " + sn + "| meets the unit circle";
    } else {
      what += " as (" + x.Text() + " + 1/2) + (" + y.Text() + " - 1/2), where the circle about the point opposite " +
              fn + " (on the line through it and O) with the radius |a0 " + sn + "| meets the unit circle";
    }
    b.Comment(what + " (its other point is " + x.Minus(y).Text() + ")");
    if (!direct) {
      const Vec at = b.Where(first);
      centre = first == a0 ? e : b.IntersectNear(b.Line(o, first, Role::kCarry), unit, {-at.x, -at.y}, Role::kCarry);
      from = a0;
    }
    const std::int32_t carried = b.CircleRadius(centre, from, second, Role::kCarry);
    return b.IntersectNear(unit, carried, sum.Point(), role, std::move(name));
  }
};

// The periods in long double, each summed afresh from the cosines of its residues: right to
// about 1e-15 wherever it sits in the tree, where values carried down the chain would lose
// digits at every pair of close siblings. Made on first use; the chain needs few of them.
class LongPeriods {
 public:
  explicit LongPeriods(const ProductTables& tables)
      : cos_(tables.Powers().size()), value_(static_cast<std::size_t>(tables.NodeCount())),
        known_(value_.size(), false) {
    const Real turn = 2 * std::numbers::pi_v<Real> / static_cast<Real>(tables.Prime());
    for (std::size_t e = 0; e < cos_.size(); ++e) cos_[e] = std::cos(turn * static_cast<Real>(tables.Powers()[e]));
  }

  // Period (l, j): the sum of zeta^x over x = g^(j + 2^l m), m = 0 .. (P - 1) / 2^l - 1.
  Real operator()(std::int32_t node) {
    const auto i = static_cast<std::size_t>(node);
    if (!known_[i]) {
      const auto stride = std::size_t{1} << LevelOf(node);
      Real sum = 0;
      for (auto e = static_cast<std::size_t>(IndexOf(node)); e < cos_.size(); e += stride) sum += cos_[e];
      value_[i] = sum;
      known_[i] = true;
    }
    return value_[i];
  }

 private:
  std::vector<Real> cos_;  // cos(2 pi g^e / P)
  std::vector<Real> value_;
  std::vector<bool> known_;
};

// The stages of one Fermat prime P over the chain of its vertex u: one Carlyle circle per
// distinct parent, then the point of vertex u on the unit circle. Its names carry `qualifier`
// ("17_": a17_3, carlyle17_0) where several primes share the construction; a0 is every prime's
// node 0.
class PrimeStages {
 public:
  PrimeStages(Common& common, std::int32_t prime, std::int32_t vertex, std::string qualifier)
      : c_(common),
        b_(common.b),
        tables_(ProductTables::For(prime)),
        chain_(BuildConstructionChain(tables_, vertex)),
        values_(tables_),
        period_(static_cast<std::size_t>(tables_.NodeCount()), -1),
        needed_(period_.size(), false),
        qualifier_(std::move(qualifier)) {
    for (const ChainBlock& b : chain_.blocks) needed_[static_cast<std::size_t>(b.target)] = true;
  }

  bool NeedsYAxis() const { return !chain_.blocks.empty(); }

  // Everything up to the period a_T of the vertex on the x-axis; returns its step.
  std::int32_t Periods() {
    period_[0] = c_.a0;
    std::vector<Term> terms;
    for (const ChainBlock& block : chain_.blocks) {
      if (period_[static_cast<std::size_t>(block.target)] >= 0) continue;  // its sibling's circle gave it
      terms.clear();
      tables_.AppendProductExpression(block.source, terms);
      CarlyleStage(block.source, terms);
    }
    return period_[static_cast<std::size_t>(chain_.target)];
  }

  // The vertex from its period a_T = 2 cos(2 pi u / P): on the unit circle above or below
  // x = a_T / 2. `comment` says what it is for.
  std::int32_t Vertex(std::int32_t target, const std::string& comment, Role role, std::string name, std::int64_t node) {
    const std::size_t firstStep = b_.steps.size();
    b_.Comment(comment + " the midpoint of O and " + A(chain_.target));
    const Real half = Value(chain_.target) / 2;
    const std::int32_t vertical = Bisector(c_.o, target, half * 2, c_.xaxis, true);
    const Real angle = 2 * std::numbers::pi_v<Real> * static_cast<Real>(chain_.vertex) / static_cast<Real>(chain_.prime);
    const std::int32_t v = b_.IntersectNear(vertical, c_.unit, {std::cos(angle), std::sin(angle)}, role, name);
    Step& made = b_.steps[static_cast<std::size_t>(v)];
    if (node >= 0) {
      made.node = node;  // a vertex: always a step of its own
    } else if (static_cast<std::size_t>(v) >= firstStep) {
      // A helper of this stage lies there already (the 3-gon's vertices are where its bisector's
      // circles cross): it is the point, and named as such.
      made.name = std::move(name);
      made.role = role;
    }
    return v;
  }

 private:
  Real Value(std::int32_t node) { return values_(node); }

  // prefix, the qualifier and the node: "a17_3"; a0 is shared.
  std::string Name(std::string_view prefix, std::int32_t node) const {
    std::string s(prefix);
    if (!(prefix == "a" && node == 0)) s += qualifier_;
    s += std::to_string(node);
    return s;
  }
  std::string A(std::int32_t node) const { return Name("a", node); }

  std::string Signed(std::int32_t coefficient, std::int32_t node, bool first) const {
    std::string s = coefficient < 0 ? (first ? "-" : " - ") : (first ? "" : " + ");
    const std::int32_t magnitude = coefficient < 0 ? -coefficient : coefficient;
    if (magnitude != 1) s += std::to_string(magnitude) + "*";
    return s + A(node);
  }

  // One quadratic x^2 - a_S x + prod = 0: the constant laid off on the x-axis and raised onto
  // the y-axis, the centre M = (a_S / 2, (1 + prod) / 2) where two perpendicular bisectors
  // cross, the Carlyle circle through J, and the needed children where it meets the x-axis.
  void CarlyleStage(std::int32_t source, const std::vector<Term>& terms) {
    const std::int32_t first = FirstChild(source), second = SecondChild(source);
    const std::string s = A(source), p = Name("p", source);
    std::string what = "the children of " + s + " (";
    for (const std::int32_t child : {first, second}) {
      if (Needed(child)) what += (what.back() == '(' ? "" : ", ") + A(child);
    }
    what += "): the roots of x^2 - " + s + "*x + " + p + " = 0 with " + p + " = ";
    Real prod = 0;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      what += Signed(terms[i].coefficient, terms[i].node, i == 0);
      prod += static_cast<Real>(terms[i].coefficient) * Value(terms[i].node);
    }
    b_.Comment(what);

    const std::int32_t onX = LayOff(terms, prod, p);
    const std::int32_t onY = b_.IntersectNear(c_.yaxis, b_.Circle(c_.o, onX, Role::kCarry), {0, prod}, Role::kCarry,
                                              Name("q", source));
    const Real sum = Value(source);
    const std::int32_t vertical = Bisector(c_.o, period_[static_cast<std::size_t>(source)], sum, c_.xaxis, true);
    const std::int32_t horizontal = Bisector(c_.j, onY, prod - 1, c_.yaxis, false);
    const std::int32_t centre = b_.IntersectNear(vertical, horizontal, {sum / 2, (1 + prod) / 2}, Role::kCarlyle,
                                                 Name("M", source));
    b_.steps.back().node = source;
    const std::int32_t carlyle = b_.Circle(centre, c_.j, Role::kCarlyle, Name("carlyle", source));
    b_.steps.back().node = source;
    for (const std::int32_t child : {first, second}) {
      if (!Needed(child)) continue;
      period_[static_cast<std::size_t>(child)] =
          b_.IntersectNear(c_.xaxis, carlyle, {Value(child), 0}, Role::kPeriod, A(child));
      b_.steps.back().node = child;
    }
  }

  bool Needed(std::int32_t node) const { return needed_[static_cast<std::size_t>(node)]; }

  // The perpendicular bisector of `from` and `to`, two points on `axis` whose distance along it
  // is `span` (to minus from). Points closer than 3/4 are first moved apart by 1 each way (the
  // midpoint stays), so that the helper circles never meet at a narrow angle. On the x-axis
  // `from` is O and the shift uses a0 = -1; on the y-axis `from` is J.
  std::int32_t Bisector(std::int32_t from, std::int32_t to, Real span, std::int32_t axis, bool onX) {
    // 3/4, not 1: a span is an algebraic integer, so never exactly 3/4, where it can be exactly 1
    // (a0 = -1) and a threshold there would be decided by each platform's rounding.
    if (std::fabs(span) < 0.75L) {
      const Real sign = span < 0 ? -1 : 1;
      // Away from `from` by 1 along the axis: `to` moves by sign, `from` by -sign.
      const Vec t = b_.Where(to);
      const Vec step = onX ? Vec{sign, 0} : Vec{0, sign};
      const std::int32_t movedTo = b_.IntersectNear(axis, b_.CircleRadius(to, c_.o, c_.e, Role::kBisector), t + step,
                                                    Role::kBisector);
      // O, a0 and E lie on the axes already: J - 1 is O.
      const std::int32_t movedFrom =
          onX ? (sign > 0 ? c_.a0 : c_.e)
          : sign > 0 ? c_.o
                     : b_.IntersectNear(axis, b_.CircleRadius(from, c_.o, c_.e, Role::kBisector), b_.Where(from) - step,
                                        Role::kBisector);
      from = movedFrom;
      to = movedTo;
    }
    return c_.Perpendicular(from, to, Role::kBisector);
  }

  // The point (sum of coefficient x period, 0): each term's multiple by doubling and adding
  // (Horner on the coefficient's bits), carried onto the running sum with the compass. The
  // point made last is named `name`; a constant that is a single period is that period's point.
  std::int32_t LayOff(const std::vector<Term>& terms, Real expected, const std::string& name) {
    const std::size_t firstStep = b_.steps.size();
    std::int32_t sum = -1;
    Real at = 0;
    for (const Term& term : terms) {
      const auto magnitude = static_cast<std::uint32_t>(term.coefficient < 0 ? -term.coefficient : term.coefficient);
      const Real a = Value(term.node);
      const std::int32_t base = period_[static_cast<std::size_t>(term.node)];
      std::int32_t multiple = base;
      Real m = a;
      for (int bit = static_cast<int>(std::bit_width(magnitude)) - 2; bit >= 0; --bit) {
        m *= 2;
        multiple = b_.IntersectNear(c_.xaxis, b_.Circle(multiple, c_.o, Role::kCarry), {m, 0}, Role::kCarry);
        if ((magnitude >> bit) & 1u) {
          m += a;
          multiple =
              b_.IntersectNear(c_.xaxis, b_.CircleRadius(multiple, c_.o, base, Role::kCarry), {m, 0}, Role::kCarry);
        }
      }
      const Real signedM = term.coefficient > 0 ? m : -m;
      if (sum < 0 && term.coefficient > 0) {
        sum = multiple;
      } else if (sum < 0) {  // the multiple mirrored in O
        sum = b_.IntersectNear(c_.xaxis, b_.Circle(c_.o, multiple, Role::kCarry), {signedM, 0}, Role::kCarry);
      } else {
        sum = b_.IntersectNear(c_.xaxis, b_.CircleRadius(sum, c_.o, multiple, Role::kCarry), {at + signedM, 0},
                               Role::kCarry);
      }
      at += signedM;
    }
    if (std::fabs(at - expected) > 1e-9L * (1 + std::fabs(expected))) {
      throw std::logic_error("construction: the laid-off constant " + name + " is not the product");
    }
    if (static_cast<std::size_t>(sum) >= firstStep) b_.steps[static_cast<std::size_t>(sum)].name = name;
    return sum;
  }

  Common& c_;
  Builder& b_;
  const ProductTables& tables_;
  ConstructionChain chain_;
  LongPeriods values_;
  std::vector<std::int32_t> period_;  // step of each node's point, -1 before it is made
  std::vector<bool> needed_;          // nodes the chain computes
  std::string qualifier_;
};

// The construction of one vertex of the N-gon, and of all of them from vertex 1.
class Layout {
 public:
  explicit Layout(std::int64_t sides) : sides_(sides) {}

  // Vertex k as the point `name` (its last step). K/N in lowest terms is split into
  // u_i/p_i + v/2^a (mod 1): v/2^a by halving a0, then each prime's vertex u_i added to it.
  std::int32_t Vertex(std::int64_t k, std::string name) {
    const AngleSplit split = SplitAngle(static_cast<std::uint64_t>(sides_), static_cast<std::uint64_t>(k));
    const bool composite = split.primes.size() != 1 || split.twoExponent != 0 ||
                           static_cast<std::int64_t>(split.primes.front().prime) != sides_;
    std::vector<std::unique_ptr<PrimeStages>> parts;
    bool yaxis = false;
    for (const PrimeAngle& part : split.primes) {
      // Names carry the prime where two primes' trees would give the same.
      const std::string qualifier = split.primes.size() > 1 ? std::to_string(part.prime) + "_" : "";
      parts.push_back(std::make_unique<PrimeStages>(c_, part.prime, part.residue, qualifier));
      yaxis = yaxis || parts.back()->NeedsYAxis();
    }
    c_.Start(yaxis);

    // The last step is the vertex: an addition when there is one, else the one part there is.
    const std::size_t additions = split.primes.empty() ? 0 : split.primes.size() - 1 + (split.twoExponent > 0 ? 1 : 0);
    std::int32_t sum = -1;
    Turn at;
    if (split.twoExponent > 0) {
      // v/2^a from 1/2 by a - 1 halvings: the point at (v mod 2^j) / 2^j is half the one at
      // (v mod 2^(j-1)) / 2^(j-1).
      sum = c_.a0;
      at = {1, 2};
      for (int j = 2; j <= split.twoExponent; ++j) {
        const std::uint64_t den = std::uint64_t{1} << j;
        const Turn half{split.twoResidue % den, den};
        const bool last = additions == 0 && j == split.twoExponent;
        sum = c_.Halve(sum, at, half, last ? Role::kVertex : Role::kAngle,
                       last ? name : Named("H", static_cast<std::int64_t>(den)));
        at = half;
      }
      if (split.primes.empty() && split.twoExponent == 1) {
        // K/N = 1/2: the vertex is a0, as a step of its own.
        c_.b.Comment("1/2 of a turn: a0");
        sum = c_.b.IntersectNear(c_.xaxis, c_.unit, {-1, 0}, Role::kVertex, name);
      }
    }
    std::size_t added = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const PrimeAngle& part = split.primes[i];
      const std::string p = std::to_string(part.prime), u = std::to_string(part.residue);
      const bool last = additions == 0;
      if (composite) c_.b.Comment(u + "/" + p + " of a turn: vertex " + u + " of the " + p + "-gon");
      const std::int32_t target = parts[i]->Periods();
      const std::string point = last ? name : "A" + p;
      const std::string comment = composite ? "its vertex on the unit circle, above or below" : "vertex " + u + " above";
      const std::int32_t vertex =
          parts[i]->Vertex(target, comment, last ? Role::kVertex : Role::kAngle, point, last ? k : -1);
      const Turn turn{static_cast<std::uint64_t>(part.residue), static_cast<std::uint64_t>(part.prime)};
      if (sum < 0) {
        sum = vertex;
        at = turn;
        continue;
      }
      const bool lastAddition = ++added == additions;
      sum = c_.Add(sum, at, vertex, turn, lastAddition ? Role::kVertex : Role::kAngle,
                   lastAddition ? name : Named("S", static_cast<std::int32_t>(added)));
      at = at.Plus(turn);
    }
    if (at.num != split.k || at.den != split.n) {
      throw std::logic_error("construction: the angles add up to " + at.Text() + " of a turn, not " +
                             std::to_string(split.k) + "/" + std::to_string(split.n));
    }
    c_.b.steps[static_cast<std::size_t>(sum)].node = k;
    return sum;
  }

  // Every vertex from V1 by carrying the chord |V0 V1| around the unit circle.
  void AllVertices(std::int32_t v1) {
    const auto n = static_cast<std::int32_t>(sides_);
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    v[1] = v1;
    c_.b.Comment("the other vertices: the chord V0 V1 carried around the unit circle");
    v[0] = c_.b.IntersectNear(c_.xaxis, c_.unit, {1, 0}, Role::kVertex, "V0");
    c_.b.steps.back().node = 0;
    for (std::int32_t k = 2; k < n; ++k) {
      const std::int32_t carry =
          c_.b.Circle(v[static_cast<std::size_t>(k - 1)], v[static_cast<std::size_t>(k - 2)], Role::kCarry);
      const Real angle = 2 * std::numbers::pi_v<Real> * static_cast<Real>(k) / static_cast<Real>(n);
      v[static_cast<std::size_t>(k)] =
          c_.b.IntersectNear(c_.unit, carry, {std::cos(angle), std::sin(angle)}, Role::kVertex, Named("V", k));
      c_.b.steps.back().node = k;
    }
    c_.b.Comment("the sides");
    for (std::int32_t k = 0; k < n; ++k) {
      Step s = MakeStep(StepKind::kSegment, Role::kSide, {});
      s.args = {v[static_cast<std::size_t>(k)], v[static_cast<std::size_t>((k + 1) % n)], -1};
      c_.b.steps.push_back(std::move(s));
    }
  }

  std::vector<Step> Steps() && { return std::move(c_.b.steps); }

 private:
  std::int64_t sides_;
  Common c_;
};

}  // namespace

Counts CountSteps(const std::vector<Step>& steps) {
  Counts c;
  for (const Step& s : steps) {
    switch (s.kind) {
      case StepKind::kLine:
        ++c.lines;
        c.simplicity += 3;
        break;
      case StepKind::kCircle:
        ++c.circles;
        c.simplicity += 3;
        break;
      case StepKind::kCircleRadius:
        ++c.circles;
        c.simplicity += 4;
        break;
      case StepKind::kIntersect:
        ++c.points;
        break;
      case StepKind::kPoint:
      case StepKind::kSegment:
        break;
    }
    if (s.role == Role::kCarlyle && s.kind == StepKind::kCircle) ++c.carlyleCircles;
  }
  return c;
}

Construction BuildConstruction(std::int64_t sides, std::int64_t vertex) {
  if (sides < 3 || sides > static_cast<std::int64_t>(kMaxChainSides) ||
      !IsConstructible(static_cast<std::uint64_t>(sides))) {
    throw std::invalid_argument("construction: the " + std::to_string(sides) + "-gon is not constructible");
  }
  if (vertex < 0 || vertex >= sides) {
    throw std::out_of_range("construction: vertex " + std::to_string(vertex) + " outside 1.." + std::to_string(sides - 1));
  }
  const bool all = vertex == kAllVertices;
  if (all && sides > kMaxAllSides) {
    throw std::out_of_range("construction: every vertex is constructed for at most " + std::to_string(kMaxAllSides) +
                            " sides");
  }
  Layout layout(sides);
  const std::int32_t v = layout.Vertex(all ? 1 : vertex, all ? "V1" : "V");
  if (all) layout.AllVertices(v);
  Construction c;
  c.sides = sides;
  c.vertex = vertex;
  c.steps = std::move(layout).Steps();
  c.counts = CountSteps(c.steps);
  return c;
}

}  // namespace gon::construct
