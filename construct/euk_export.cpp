/*
 * Turns a Construction into a eukleides program: a header with the counts, helper procedures, one
 * statement per step in step order, then grouped draw statements, labels, and a print of every
 * vertex. A Writer holds the construction, one name per step (indexed like the steps and kept
 * clear of Reserved words), and the text it appends to. Program runs the stages in a fixed order
 * and moves the text out, so each Writer yields one program. Where a line or two circles meet
 * twice, the helpers pick the point by the orientation rule of Choice, so the script reproduces
 * the builder's choice.
 */
#include "euk_export.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "export_support.hpp"

namespace gon::construct {
namespace {

// eukleides' own words (its manual's index) and the helpers this program defines: a step of
// that name gets a "'" appended (eukleides allows it after the first letter).
const std::set<std::string, std::less<>>& Reserved() {
  // Built once on first use; std::less<> lets lookups take a string_view without building a
  // std::string.
  static const std::set<std::string, std::less<>> words = {
      "abs", "abscissa", "acos", "altitude", "and", "angle", "append", "area", "arg", "arrow", "arrows", "asin",
      "atan", "back", "barycenter", "bisector", "black", "blue", "box", "card", "cat", "ceil", "center",
      "centroid", "circle", "clamp", "clear", "close", "collinear", "conic", "cos", "cross", "cyan", "darkgray",
      "dashed", "deg", "disc", "display", "distance", "dot", "dotted", "double", "draw", "eccentricity",
      "element", "ellipse", "else", "elseif", "empty", "end", "entire", "eps", "equilateral", "error", "exp",
      "false", "floor", "foci", "font", "for", "forth", "frame", "full", "gray", "green", "half", "height",
      "hexagon", "homothecy", "horizontal", "hyperbola", "if", "in", "incircle", "intersection",
      "isobarycenter", "isosceles", "label", "length", "lightgray", "line", "ln", "local", "locus", "magenta",
      "major", "max", "median", "midpoint", "min", "minor", "mobile", "mod", "none", "not", "number", "on",
      "or", "ordinate", "orthocenter", "output", "parabola", "parallel", "parallelogram", "pentagon",
      "perimeter", "perpendicular", "pi", "plus", "point", "polygon", "print", "projection", "pstricks", "put",
      "rad", "radius", "read", "rectangle", "red", "reflection", "release", "return", "right", "rotation",
      "round", "scale", "set", "sign", "simple", "sin", "sqrt", "square", "step", "stop", "string", "sub",
      "symmetric", "tan", "to", "translation", "triangle", "triple", "true", "vector", "vertical", "while",
      "white", "write", "yellow",
      // this program's helpers
      "twopoints", "pick", "linecircle", "twocircles", "sixes", "printpoint"};
  return words;
}

// The helpers: a common point chosen by orientation (see Choice), and the printing of a point to
// double precision.
constexpr std::string_view kHelpers = R"(% The two common points of two objects. When there are not two, the program ends: the
% index beyond the set stops eukleides with status 1 (`stop` would end it with 0).
set twopoints(set S)
  local P
  if card(S) != 2
    error "two objects do not meet in two points"
    P = S[2]
  end
  return S
end

% Of the two points S, the one called k (1 or 2) when S[0] is called z.
point pick(set S, number z, number k)
  return S[k == z ? 0 | 1]
end

% A common point of line l (through A toward B) and circle c: k = 1 the one met first going
% from A toward B, k = 2 the other.
point linecircle(line l, circle c, point A, point B, number k)
  local S
  S = twopoints(intersection(l, c))
  return pick(S, vector(A, B) * vector(S[0], S[1]) > 0 ? 1 | 2, k)
end

% A common point of circles c (centre A) and d (centre B): k = 1 the one on the left of the
% direction from A to B, k = 2 the other.
point twocircles(circle c, circle d, point A, point B, number k)
  local S, u, w
  S = twopoints(intersection(c, d))
  u = vector(A, B)
  w = vector(S[1], S[0])
  return pick(S, abscissa(u) * ordinate(w) - ordinate(u) * abscissa(w) > 0 ? 1 | 2, k)
end

% eukleides prints numbers with six significant digits; a coordinate is printed as three whole
% numbers a b c of at most six digits each, x = (a + (b + c / 10^6) / 10^6) / 10^6.
string sixes(number x)
  local a, b, r
  r = x * 1000000
  a = round(r)
  r = (r - a) * 1000000
  b = round(r)
  return cat(a, " ", b, " ", round((r - b) * 1000000))
end

printpoint(string n, point P)
  print n, " x ", sixes(abscissa(P)), " y ", sixes(ordinate(P))
end
)";

// A number as eukleides reads it: plain decimals (it has no exponent notation), "." always.
std::string Num(double v, int decimals) {
  // to_chars would write inf or nan, which are not plain decimals.
  if (!std::isfinite(v)) throw std::invalid_argument("eukleides export: a coordinate is not finite");
  char buffer[64];
  // Fixed notation, never exponent form: 0.5 with 17 decimals gives "0.50000000000000000" before
  // the zeros are trimmed.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  // 64 characters can overflow: a value near 1e47 needs about 48 integer digits, a dot and 17
  // decimals, so to_chars reports value_too_large.
  if (ec != std::errc()) throw std::invalid_argument("eukleides export: a coordinate is too large");
  std::string s(buffer, end);
  // Trims only when there is a dot; with 0 decimals "100" has none, and stripping would wrongly
  // leave "1". With 3 decimals, 2.0 gives "2.000", then "2.", then "2".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative value such as -1e-20 rounds to all zeros and trims to "-0"; it is written as
  // plain "0".
  if (s == "-0") s = "0";
  // -0.25 becomes "(-0.25)".
  if (s.starts_with('-')) s = "(" + s + ")";  // a negative number in an argument list
  return s;
}

class Writer {
 public:
  // SafeNames runs once here; every later statement uses names_[i] for step i.
  explicit Writer(const Construction& c) : c_(c), names_(SafeNames(c, Reserved(), "")) {}

  // The helpers must come before the statements that call linecircle and twocircles. Drawing and
  // Printing refer to names the statements have already defined.
  std::string Program() {
    Header();
    out_ += kHelpers;
    out_ += '\n';
    for (std::size_t i = 0; i < c_.steps.size(); ++i) Statement(i);
    Drawing();
    Printing();
    return std::move(out_);
  }

 private:
  const Step& At(std::int32_t i) const {
    // An unused argument slot holds -1, so using one as a reference throws here rather than
    // reading outside the vector.
    if (i < 0 || static_cast<std::size_t>(i) >= c_.steps.size()) throw std::out_of_range("eukleides export: a step refers to no step");
    return c_.steps[static_cast<std::size_t>(i)];
  }
  const std::string& Name(std::int32_t i) const {
    // Called only for its range check; the name itself comes from names_.
    At(i);
    return names_[static_cast<std::size_t>(i)];
  }

  void Header() {
    const std::string p = std::to_string(c_.sides);
    // kAllVertices is 0, so it cannot clash with a real vertex number, which lies in 1..N-1.
    if (c_.vertex == kAllVertices) {
      out_ += "% The regular " + p + "-gon, every vertex V0 ... V" + std::to_string(c_.sides - 1);
    } else {
      out_ += "% Vertex " + std::to_string(c_.vertex) + " of the regular " + p + "-gon, V = (cos(2 pi " +
              std::to_string(c_.vertex) + " / " + p + "), sin(2 pi " + std::to_string(c_.vertex) + " / " + p + "))";
    }
    out_ += ",\n% by ruler and compass from O = (0, 0) and E = (1, 0) alone: one Carlyle circle for each\n"
            "% quadratic of the chain of Gaussian periods (the circle on the diameter from J = (0, 1) to\n"
            "% (s, p) meets the x-axis at the roots of x^2 - s x + p).\n";
    out_ += "% Carlyle circles: " + std::to_string(c_.counts.carlyleCircles) +
            ", circles: " + std::to_string(c_.counts.circles) + ", lines: " + std::to_string(c_.counts.lines) +
            ", points: " + std::to_string(c_.counts.points) +
            ", simplicity: " + std::to_string(c_.counts.simplicity) + ".\n";
    out_ += "% `eukleides FILE.euk` draws it into FILE.eps and prints the vertex's coordinates.\n\n";
  }

  void Statement(std::size_t index) {
    const Step& s = c_.steps[index];
    if (!s.comment.empty()) {
      out_ += '\n';
      // Each "\n"-separated piece becomes its own "%" line. For "a\nb": end is 1, writing "% a",
      // then start is 2 and find gives npos, clamped to 3, writing "% b". A trailing "\n" leaves
      // start equal to the size, so no empty comment line follows.
      for (std::size_t start = 0; start < s.comment.size();) {  // one "%" line for each line of it
        const std::size_t end = std::min(s.comment.find('\n', start), s.comment.size());
        out_ += "% ";
        out_.append(s.comment, start, end - start);
        out_ += '\n';
        start = end + 1;
      }
    }
    const std::string& name = names_[index];
    switch (s.kind) {
      case StepKind::kPoint:
        // Only O and E are kPoint steps; 17 decimals trim to exactly "0" and "1".
        out_ += name + " = point(" + Num(s.x, 17) + ", " + Num(s.y, 17) + ")\n";
        break;
      case StepKind::kLine:
        out_ += name + " = line(" + Name(s.args[0]) + ", " + Name(s.args[1]) + ")\n";
        break;
      case StepKind::kCircle:
        // Circle(A, B) has centre A, so its radius is the distance from A to B.
        out_ += name + " = circle(" + Name(s.args[0]) + ", distance(" + Name(s.args[0]) + ", " + Name(s.args[1]) + "))\n";
        break;
      case StepKind::kCircleRadius:
        // The carried radius is the distance between the second and third arguments, placed on the
        // centre in the first.
        out_ += name + " = circle(" + Name(s.args[0]) + ", distance(" + Name(s.args[1]) + ", " + Name(s.args[2]) + "))\n";
        break;
      case StepKind::kIntersect:
        Intersection(s, name);
        break;
      case StepKind::kSegment:
        // Sides are emitted only as draw items in Drawing.
        break;  // drawing only
    }
  }

  void Intersection(const Step& s, const std::string& name) {
    const Step& a = At(s.args[0]);
    const Step& b = At(s.args[1]);
    // Two lines meet in one point, so eukleides' own intersection is enough and no choice is
    // needed.
    if (a.kind == StepKind::kLine && b.kind == StepKind::kLine) {
      out_ += name + " = intersection(" + Name(s.args[0]) + ", " + Name(s.args[1]) + ")\n";
      return;
    }
    // Every line–circle or circle–circle intersection has two candidates and must say which one.
    if (s.choice == Choice::kNone) throw std::invalid_argument("eukleides export: " + s.name + " does not say which point");
    const char k = s.choice == Choice::kFirst ? '1' : '2';
    if (a.kind == StepKind::kLine || b.kind == StepKind::kLine) {
      // The line may be either argument. Its own two args are the points it was drawn through, and
      // they fix the direction linecircle measures "first" along.
      const std::int32_t line = a.kind == StepKind::kLine ? s.args[0] : s.args[1];
      const std::int32_t circle = a.kind == StepKind::kLine ? s.args[1] : s.args[0];
      const Step& l = At(line);
      out_ += name + " = linecircle(" + Name(line) + ", " + Name(circle) + ", " + Name(l.args[0]) + ", " +
              Name(l.args[1]) + ", " + k + ")\n";
      return;
    }
    // For both Circle and CircleRadius, args[0] is the centre, so these are the two centres whose
    // direction decides left and right.
    out_ += name + " = twocircles(" + Name(s.args[0]) + ", " + Name(s.args[1]) + ", " + Name(a.args[0]) + ", " +
            Name(b.args[0]) + ", " + k + ")\n";
  }

  // One multiple draw statement for a class of objects, in the given colour and width.
  void DrawGroup(std::string_view what, std::string_view aspect, const std::vector<std::string>& items) {
    // A class with no members gets no draw block at all.
    if (items.empty()) return;
    out_ += "% ";
    out_ += what;
    out_ += "\ndraw ";
    out_ += aspect;
    out_ += '\n';
    for (const std::string& item : items) out_ += "  " + item + "\n";
    out_ += "end\n";
  }

  void Drawing() {
    // Scale makes the larger side of the view 16 units: a view 4 wide and 2 high gives scale 4, so
    // 4 × 4 = 16.
    const ViewBox view = MainView(c_);
    // About 16 cm across, whatever the polygon.
    const double scale = 16 / std::max(view.Width(), view.Height());
    out_ += "\n% The drawing: about 16 cm across, around what the construction is about\n";
    out_ += "box " + Num(view.left, 3) + ", " + Num(view.bottom, 3) + ", " + Num(view.right, 3) + ", " +
            Num(view.top, 3) + ", " + Num(scale, 3) + "\n";

    std::vector<std::string> helpers, axes, carlyle, unit, periods, angles, vertices, sides, points;
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      const Step& s = c_.steps[i];
      const std::string& n = names_[i];
      switch (s.kind) {
        case StepKind::kPoint:
          // O and E share the vertices' style and their labels.
          vertices.push_back(n);  // O and E, drawn with the vertices
          break;
        case StepKind::kLine:
          (s.role == Role::kAxis ? axes : helpers).push_back(n);
          break;
        case StepKind::kCircle:
        case StepKind::kCircleRadius:
          (s.role == Role::kCarlyle ? carlyle : s.role == Role::kUnit ? unit : helpers).push_back(n);
          break;
        case StepKind::kIntersect:
          (s.role == Role::kPeriod   ? periods
           : s.role == Role::kAngle  ? angles
           : s.role == Role::kVertex ? vertices
                                     : points)
              .push_back(n);
          break;
        case StepKind::kSegment:
          // A side is written as its two endpoint names joined by a dot.
          sides.push_back(Name(s.args[0]) + "." + Name(s.args[1]));
          break;
      }
    }
    // Groups are written from the faint helpers up to the vertices, so the emphasised objects are
    // written last.
    DrawGroup("helper circles and lines: centres found, distances carried", "lightgray", helpers);
    DrawGroup("the axes", "gray", axes);
    DrawGroup("the points on the way", "gray", points);
    DrawGroup("the unit circle", "blue, 1.5", unit);
    DrawGroup("the Carlyle circles: each meets the x-axis at the two roots of its quadratic", "red, 2", carlyle);
    DrawGroup("the periods on the x-axis", "green, 1.5", periods);
    DrawGroup("on the unit circle, the angles that add up to the vertex's", "green, 1.5", angles);
    DrawGroup("the sides of the polygon", "black, 2", sides);
    DrawGroup("the given points and the vertices", "black, 2", vertices);
    out_ += "label\n";
    // Period points on the x-axis are labelled below them; angle points and vertices to the upper
    // right.
    for (const std::string& n : periods) out_ += "  " + n + " -90 deg\n";
    for (const std::string& n : angles) out_ += "  " + n + " 45 deg\n";
    for (const std::string& n : vertices) out_ += "  " + n + " 45 deg\n";
    out_ += "end\n";
  }

  void Printing() {
    out_ += "\n% The vertex, to double precision\n";
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      const Step& s = c_.steps[i];
      // With kAllVertices, every Vk is printed; otherwise only the single vertex V is.
      if (s.role == Role::kVertex && IsPointStep(s)) out_ += "printpoint \"" + names_[i] + "\", " + names_[i] + "\n";
    }
  }

  const Construction& c_;
  std::vector<std::string> names_;
  std::string out_;
};

}  // namespace

// Each call builds a fresh Writer, because Program moves its text out.
std::string EukleidesProgram(const Construction& construction) { return Writer(construction).Program(); }

}  // namespace gon::construct
