#include "export_support.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace gon::construct {
namespace {

// The whole story fits one picture while its larger side is at most this many unit radii: the
// unit circle then still takes an eighth of the picture (the 17-gon's needs 6.3).
constexpr double kMaxWholeSide = 9;
// Around the unit circle: what lies within this distance of the centre in both coordinates.
constexpr double kNear = 2.6;
constexpr double kMargin = 0.06;  // of the larger side, on every side
// When the whole does not fit: the first three Carlyle circles, the quadratics of the first two
// levels of the period tree, are its story; the view of the periods shows this much of the
// plane below and above the axis, in widths of it.
constexpr int kFirstStages = 3;
constexpr double kBelow = 0.36;
constexpr double kAbove = 0.22;

class Bounds {
 public:
  void Add(double x, double y) {
    box_.left = std::min(box_.left, x);
    box_.right = std::max(box_.right, x);
    box_.bottom = std::min(box_.bottom, y);
    box_.top = std::max(box_.top, y);
  }
  void AddCircle(double x, double y, double r) {
    Add(x - r, y - r);
    Add(x + r, y + r);
  }
  ViewBox WithMargin() const {
    ViewBox b = box_;
    const double m = kMargin * std::max(b.Width(), b.Height());
    b.left -= m;
    b.right += m;
    b.bottom -= m;
    b.top += m;
    return b;
  }

 private:
  ViewBox box_{-1, -1, 1, 1};  // the unit circle is always in view
};

bool Finite(const Step& s) { return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.r); }

}  // namespace

bool IsPointStep(const Step& s) { return s.kind == StepKind::kPoint || s.kind == StepKind::kIntersect; }
bool IsCircleStep(const Step& s) { return s.kind == StepKind::kCircle || s.kind == StepKind::kCircleRadius; }

ViewBox WholeView(const Construction& c) {
  Bounds b;
  double reach = 1;  // how far the story goes from O
  for (const Step& s : c.steps) {
    if (!Finite(s)) continue;
    if (s.role == Role::kCarlyle && IsCircleStep(s)) {
      b.AddCircle(s.x, s.y, s.r);
      reach = std::max({reach, std::abs(s.x) + s.r, std::abs(s.y) + s.r});
    } else if (IsPointStep(s) && (s.role == Role::kVertex || s.role == Role::kGiven || s.role == Role::kPeriod)) {
      b.Add(s.x, s.y);
    }
  }
  // The constants laid off on the axes belong to the story when they are not far beyond it.
  for (const Step& s : c.steps) {
    if (Finite(s) && IsPointStep(s) && s.role == Role::kCarry && std::abs(s.x) <= reach && std::abs(s.y) <= reach) {
      b.Add(s.x, s.y);
    }
  }
  return b.WithMargin();
}

ViewBox PeriodView(const Construction& c) {
  Bounds b;
  for (const Step& s : c.steps) {
    if (Finite(s) && IsPointStep(s) && s.role == Role::kPeriod) b.Add(s.x, 0);
  }
  ViewBox v = b.WithMargin();
  // More below the axis than above: the centres of the first Carlyle circles lie far below.
  v.bottom = std::min(v.bottom, -kBelow * v.Width());
  v.top = std::max(v.top, kAbove * v.Width());
  return v;
}

ViewBox UnitView(const Construction& c) {
  Bounds b;
  const auto near = [](double x, double y) { return std::abs(x) <= kNear && std::abs(y) <= kNear; };
  for (const Step& s : c.steps) {
    if (!Finite(s)) continue;
    if (s.role == Role::kCarlyle && IsCircleStep(s)) {
      if (near(s.x - s.r, s.y - s.r) && near(s.x + s.r, s.y + s.r)) b.AddCircle(s.x, s.y, s.r);
    } else if (IsPointStep(s) && (s.role == Role::kPeriod || s.role == Role::kVertex || s.role == Role::kGiven) &&
               near(s.x, s.y)) {
      b.Add(s.x, s.y);
    }
  }
  return b.WithMargin();
}

bool WholeViewFits(const Construction& c) {
  const ViewBox whole = WholeView(c);
  return std::max(whole.Width(), whole.Height()) <= kMaxWholeSide;
}

int MainViewCarlyleCircles(const Construction& c) {
  return WholeViewFits(c) ? std::numeric_limits<int>::max() : kFirstStages;
}

ViewBox MainView(const Construction& c) { return WholeViewFits(c) ? WholeView(c) : PeriodView(c); }

std::vector<std::string> SafeNames(const Construction& c, const std::set<std::string, std::less<>>& reserved,
                                   std::string_view segmentPrefix) {
  std::set<std::string, std::less<>> taken;
  for (const Step& s : c.steps) taken.insert(s.name);
  std::vector<std::string> names;
  names.reserve(c.steps.size());
  int segments = 0;
  for (const Step& s : c.steps) {
    std::string name = s.name;
    if (s.kind == StepKind::kSegment && name.empty()) {
      if (segmentPrefix.empty()) {
        names.emplace_back();
        continue;
      }
      name = std::string(segmentPrefix) + std::to_string(++segments);
      while (taken.contains(name) || reserved.contains(name)) name += '\'';
      taken.insert(name);
    } else if (reserved.contains(name)) {
      name += '\'';
      while (taken.contains(name) || reserved.contains(name)) name += '\'';
      taken.insert(name);
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace gon::construct
