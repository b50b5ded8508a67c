#include "construction.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "calculation_script.hpp"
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
std::string Named(std::string_view prefix, std::int32_t n) {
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

  void Comment(std::string text) { pendingComment_ = std::move(text); }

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

std::string Signed(std::int32_t coefficient, std::int32_t node, bool first) {
  std::string s = coefficient < 0 ? (first ? "-" : " - ") : (first ? "" : " + ");
  const std::int32_t magnitude = coefficient < 0 ? -coefficient : coefficient;
  if (magnitude != 1) s += std::to_string(magnitude) + "*";
  return s + Named("a", node);
}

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

// The construction proper, over the chain of one vertex.
class Layout {
 public:
  Layout(std::int32_t prime, std::int32_t vertex)
      : tables_(ProductTables::For(prime)),
        chain_(BuildConstructionChain(tables_, vertex)),
        values_(tables_),
        period_(static_cast<std::size_t>(tables_.NodeCount()), -1),
        needed_(period_.size(), false) {
    for (const ChainBlock& b : chain_.blocks) needed_[static_cast<std::size_t>(b.target)] = true;
  }

  // Everything up to vertex K's period a_T on the x-axis; returns its step.
  std::int32_t Periods() {
    b_.Comment("the given points, the x-axis and the unit circle");
    o_ = b_.GivenPoint("O", 0, 0);
    e_ = b_.GivenPoint("E", 1, 0);
    xaxis_ = b_.Line(o_, e_, Role::kAxis, "xaxis");
    unit_ = b_.Circle(o_, e_, Role::kUnit, "unit");
    period_[0] = b_.IntersectNear(xaxis_, unit_, {-1, 0}, Role::kPeriod, "a0");
    b_.steps.back().node = 0;

    if (!chain_.blocks.empty()) {
      // The y-axis: the perpendicular bisector of a0 = (-1, 0) and E, directed upward; on it
      // J = (0, 1), the first end of every Carlyle circle's diameter.
      b_.Comment("the y-axis and J = (0, 1)");
      const std::int32_t c1 = b_.Circle(e_, period_[0], Role::kAxis);
      const std::int32_t c2 = b_.Circle(period_[0], e_, Role::kAxis);
      const std::int32_t low = b_.IntersectNear(c1, c2, {0, -std::sqrt(Real{3})}, Role::kAxis);
      const std::int32_t high = b_.IntersectNear(c1, c2, {0, std::sqrt(Real{3})}, Role::kAxis);
      yaxis_ = b_.Line(low, high, Role::kAxis, "yaxis");
      j_ = b_.IntersectNear(yaxis_, unit_, {0, 1}, Role::kAxis, "J");
    }

    std::vector<Term> terms;
    for (const ChainBlock& block : chain_.blocks) {
      if (period_[static_cast<std::size_t>(block.target)] >= 0) continue;  // its sibling's circle gave it
      terms.clear();
      tables_.AppendProductExpression(block.source, terms);
      CarlyleStage(block.source, terms);
    }
    return period_[static_cast<std::size_t>(chain_.target)];
  }

  // The vertex from its period a_T = 2 cos(2 pi K / P): on the unit circle above or below
  // x = a_T / 2.
  std::int32_t Vertex(std::int32_t target, std::int32_t k, std::string name) {
    b_.Comment("vertex " + std::to_string(k) + " above the midpoint of O and a" + std::to_string(chain_.target));
    const Real half = Value(chain_.target) / 2;
    const std::int32_t vertical = Bisector(o_, target, half * 2, xaxis_, true);
    const Real angle = 2 * std::numbers::pi_v<Real> * static_cast<Real>(k) / static_cast<Real>(chain_.prime);
    const std::int32_t v = b_.IntersectNear(vertical, unit_, {std::cos(angle), std::sin(angle)}, Role::kVertex,
                                            std::move(name));
    b_.steps.back().node = k;
    return v;
  }

  // Every vertex from V1 by carrying the chord |V0 V1| around the unit circle.
  void AllVertices(std::int32_t v1) {
    const std::int32_t prime = chain_.prime;
    std::vector<std::int32_t> v(static_cast<std::size_t>(prime));
    v[1] = v1;
    b_.Comment("the other vertices: the chord V0 V1 carried around the unit circle");
    v[0] = b_.IntersectNear(xaxis_, unit_, {1, 0}, Role::kVertex, "V0");
    b_.steps.back().node = 0;
    for (std::int32_t k = 2; k < prime; ++k) {
      const std::int32_t carry = b_.Circle(v[static_cast<std::size_t>(k - 1)], v[static_cast<std::size_t>(k - 2)],
                                           Role::kCarry);
      const Real angle = 2 * std::numbers::pi_v<Real> * static_cast<Real>(k) / static_cast<Real>(prime);
      v[static_cast<std::size_t>(k)] = b_.IntersectNear(unit_, carry, {std::cos(angle), std::sin(angle)},
                                                        Role::kVertex, Named("V", k));
      b_.steps.back().node = k;
    }
    b_.Comment("the sides");
    for (std::int32_t k = 0; k < prime; ++k) {
      Step s = MakeStep(StepKind::kSegment, Role::kSide, {});
      s.args = {v[static_cast<std::size_t>(k)], v[static_cast<std::size_t>((k + 1) % prime)], -1};
      b_.steps.push_back(std::move(s));
    }
  }

  std::vector<Step> Steps() && { return std::move(b_.steps); }

 private:
  Real Value(std::int32_t node) { return values_(node); }

  // One quadratic x^2 - a_S x + prod = 0: the constant laid off on the x-axis and raised onto
  // the y-axis, the centre M = (a_S / 2, (1 + prod) / 2) where two perpendicular bisectors
  // cross, the Carlyle circle through J, and the needed children where it meets the x-axis.
  void CarlyleStage(std::int32_t source, const std::vector<Term>& terms) {
    const std::int32_t first = FirstChild(source), second = SecondChild(source);
    const std::string s = std::to_string(source);
    std::string what = "the children of a" + s + " (";
    for (const std::int32_t child : {first, second}) {
      if (Needed(child)) what += (what.back() == '(' ? "a" : ", a") + std::to_string(child);
    }
    what += "): the roots of x^2 - a" + s + "*x + p" + s + " = 0 with p" + s + " = ";
    Real prod = 0;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      what += Signed(terms[i].coefficient, terms[i].node, i == 0);
      prod += static_cast<Real>(terms[i].coefficient) * Value(terms[i].node);
    }
    b_.Comment(std::move(what));

    const std::int32_t onX = LayOff(terms, prod, Named("p", source));
    const std::int32_t onY = b_.IntersectNear(yaxis_, b_.Circle(o_, onX, Role::kCarry), {0, prod}, Role::kCarry,
                                              Named("q", source));
    const Real sum = Value(source);
    const std::int32_t vertical = Bisector(o_, period_[static_cast<std::size_t>(source)], sum, xaxis_, true);
    const std::int32_t horizontal = Bisector(j_, onY, prod - 1, yaxis_, false);
    const std::int32_t centre = b_.IntersectNear(vertical, horizontal, {sum / 2, (1 + prod) / 2}, Role::kCarlyle,
                                                 Named("M", source));
    b_.steps.back().node = source;
    const std::int32_t carlyle = b_.Circle(centre, j_, Role::kCarlyle, Named("carlyle", source));
    b_.steps.back().node = source;
    for (const std::int32_t child : {first, second}) {
      if (!Needed(child)) continue;
      period_[static_cast<std::size_t>(child)] =
          b_.IntersectNear(xaxis_, carlyle, {Value(child), 0}, Role::kPeriod, Named("a", child));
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
      const std::int32_t movedTo = b_.IntersectNear(axis, b_.CircleRadius(to, o_, e_, Role::kBisector), t + step,
                                                    Role::kBisector);
      // O, a0 and E lie on the axes already: J - 1 is O.
      const std::int32_t movedFrom =
          onX ? (sign > 0 ? period_[0] : e_)
          : sign > 0 ? o_
                     : b_.IntersectNear(axis, b_.CircleRadius(from, o_, e_, Role::kBisector), b_.Where(from) - step,
                                        Role::kBisector);
      from = movedFrom;
      to = movedTo;
    }
    const std::int32_t c1 = b_.Circle(from, to, Role::kBisector);
    const std::int32_t c2 = b_.Circle(to, from, Role::kBisector);
    const std::int32_t p1 = b_.IntersectChoice(c1, c2, Choice::kFirst, Role::kBisector);
    const std::int32_t p2 = b_.IntersectChoice(c1, c2, Choice::kSecond, Role::kBisector);
    return b_.Line(p1, p2, Role::kBisector);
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
        multiple = b_.IntersectNear(xaxis_, b_.Circle(multiple, o_, Role::kCarry), {m, 0}, Role::kCarry);
        if ((magnitude >> bit) & 1u) {
          m += a;
          multiple = b_.IntersectNear(xaxis_, b_.CircleRadius(multiple, o_, base, Role::kCarry), {m, 0}, Role::kCarry);
        }
      }
      const Real signedM = term.coefficient > 0 ? m : -m;
      if (sum < 0 && term.coefficient > 0) {
        sum = multiple;
      } else if (sum < 0) {  // the multiple mirrored in O
        sum = b_.IntersectNear(xaxis_, b_.Circle(o_, multiple, Role::kCarry), {signedM, 0}, Role::kCarry);
      } else {
        sum = b_.IntersectNear(xaxis_, b_.CircleRadius(sum, o_, multiple, Role::kCarry), {at + signedM, 0},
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

  const ProductTables& tables_;
  ConstructionChain chain_;
  LongPeriods values_;
  std::vector<std::int32_t> period_;  // step of each node's point, -1 before it is made
  std::vector<bool> needed_;          // nodes the chain computes
  Builder b_;
  std::int32_t o_ = -1, e_ = -1, xaxis_ = -1, unit_ = -1, yaxis_ = -1, j_ = -1;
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

Construction BuildConstruction(std::int32_t prime, std::int32_t vertex) {
  const bool all = vertex == kAllVertices;
  Layout layout(prime, all ? 1 : vertex);
  const std::int32_t target = layout.Periods();
  const std::int32_t v = layout.Vertex(target, all ? 1 : vertex, all ? "V1" : "V");
  if (all) layout.AllVertices(v);
  Construction c;
  c.prime = prime;
  c.vertex = vertex;
  c.steps = std::move(layout).Steps();
  c.counts = CountSteps(c.steps);
  return c;
}

}  // namespace gon::construct
