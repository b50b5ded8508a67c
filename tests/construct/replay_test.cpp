// The replayer on small hand-written protocols: valid ones whose every count, margin and
// final point is known by hand, and a table of invalid ones, each of which must be refused
// with the line and the fault named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "replay.hpp"

namespace {

using gon::construct::Replay;
using gon::construct::ReplayError;
using gon::construct::ReplayOptions;
using gon::construct::ReplayResult;

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view l : lines) {
    text += l;
    text += '\n';
  }
  return text;
}

// Vertex 1 of the triangle: the circle about a0 = (-1, 0) through O meets the unit circle at
// (-1/2, +-sqrt(3)/2); 1 is left of the direction from a0 to O, the upper one.
const std::string kTriangle = Lines({
    "# carlyle circles: 0",
    "# circles: 2",
    "# lines: 1",
    "# points: 2",
    "# simplicity: 9",
    "O = Point(0, 0)",
    "E = Point(1, 0)",
    "xaxis = Line(O, E)",
    "unit = Circle(O, E)",
    "a0 = Intersect(xaxis, unit, 1)",
    "c = Circle(a0, O)",
    "V = Intersect(c, unit, 1)",
});

// Every vertex of the square, with each kind of step: a carried radius, two lines that meet,
// choices by a point, and a circle named as a Carlyle circle.
const std::string kSquare = Lines({
    "O = Point(0, 0)",
    "E = Point(1, 0)",
    "xaxis = Line(O, E)",
    "unit = Circle(O, E)",
    "a0 = Intersect(xaxis, unit, 1)",  // line 5: (-1, 0)
    "c1 = Circle(a0, E)",
    "carlyle1 = Circle(E, a0)",
    "P = Intersect(c1, carlyle1, 1)",  // (0, sqrt 3)
    "Q = Intersect(c1, carlyle1, 2)",  // (0, -sqrt 3)
    "yaxis = Line(P, Q)",
    "M = Intersect(xaxis, yaxis)",     // line 11
    "V1 = Intersect(yaxis, unit, P)",  // line 12
    "V2 = Intersect(xaxis, unit, a0)",
    "c3 = Circle(V1, E, a0)",          // centre (0, 1), radius 2
    "c4 = Circle(V2, V1)",             // centre (-1, 0), radius sqrt 2
    "V3 = Intersect(c3, c4, 1)",       // left of (-1, -1): (0, -1), not (-2, 1)
    "V0 = Intersect(xaxis, unit, 2)",
    "Segment(V0, V1)",
    "Segment(V1, V2)",
    "Segment(V2, V3)",
    "Segment(V3, V0)",
});

TEST(Replay, TriangleVertexCountsMarginsAndSummary) {
  const ReplayResult r = Replay(kTriangle, {.sides = 3, .vertex = 1});
  EXPECT_EQ(r.counts, (gon::construct::ReplayCounts{
                          .carlyleCircles = 0, .circles = 2, .lines = 1, .points = 2, .simplicity = 9}));
  EXPECT_EQ(r.summary.circles, 2);
  EXPECT_EQ(r.summary.simplicity, 9);
  EXPECT_EQ(r.steps, 7);
  EXPECT_NEAR(r.separation.value, std::sqrt(3.0), 1e-15);  // the chord of c and the unit circle
  EXPECT_EQ(r.separation.line, 12);
  EXPECT_EQ(r.choice.line, 0);  // no choice by a point
  EXPECT_EQ(r.angle.line, 0);   // no two lines
  EXPECT_LT(r.finalError, std::ldexp(1.0, -240));
  EXPECT_EQ(r.finalLine, 12);
}

TEST(Replay, SquareEveryVertexWithEachKindOfStep) {
  const ReplayResult r = Replay(kSquare, {.sides = 4, .vertex = 0});
  EXPECT_EQ(r.counts, (gon::construct::ReplayCounts{
                          .carlyleCircles = 1, .circles = 5, .lines = 2, .points = 8, .simplicity = 22}));
  EXPECT_FALSE(r.summary.circles.has_value());
  EXPECT_EQ(r.steps, 21);
  EXPECT_EQ(r.segments, 4);
  EXPECT_DOUBLE_EQ(r.separation.value, 2.0);
  EXPECT_EQ(r.separation.line, 5);
  EXPECT_NEAR(r.choice.value, 2.0, 1e-15);  // P is sqrt 3 - 1 from (0, 1) and sqrt 3 + 1 from (0, -1)
  EXPECT_EQ(r.choice.line, 12);
  EXPECT_DOUBLE_EQ(r.angle.value, 1.0);
  EXPECT_EQ(r.angle.line, 11);
  EXPECT_LT(r.finalError, std::ldexp(1.0, -240));
}

TEST(Replay, LayoutFreedoms) {
  // Blank lines, blanks around every token, tabs, CRLF line ends and a missing last newline.
  std::string text;
  for (const char c : kTriangle) {
    if (c == '\n') {
      text += "  \r\n\r\n";
    } else if (c == '(' || c == ',' || c == '=') {
      text += " \t";
      text += c;
      text += ' ';
    } else {
      text += c;
    }
  }
  text.erase(text.size() - 4);
  const ReplayResult r = Replay(text, {.sides = 3, .vertex = 1});
  EXPECT_EQ(r.counts.points, 2);
  EXPECT_EQ(r.separation.line, 23);  // every line doubled by a blank one
}

TEST(Replay, OptionsOutsideTheirRanges) {
  for (const ReplayOptions& o : {ReplayOptions{.bits = 32, .sides = 3, .vertex = 1}, ReplayOptions{.sides = 2},
                                 ReplayOptions{.sides = 17, .vertex = 17}, ReplayOptions{.sides = 17, .vertex = -1},
                                 ReplayOptions{.sides = 3, .vertex = 1, .toleranceExponent = 0}}) {
    EXPECT_THROW(Replay(kTriangle, o), std::invalid_argument);
  }
}

struct BadCase {
  const char* what;
  std::string text;
  std::int64_t line;
  const char* message;  // a part of what follows "line N: "
  std::int32_t prime = 3;
  std::int32_t vertex = 1;
};

// The first lines of the triangle, without its summary.
std::string Head(std::initializer_list<std::string_view> more) {
  std::string text = Lines({"O = Point(0, 0)", "E = Point(1, 0)", "xaxis = Line(O, E)", "unit = Circle(O, E)"});
  return text + Lines(more);
}

// (2, 0) and the circle about it through E: three units from a0, beyond the reach of c.
const std::initializer_list<std::string_view> kFar = {
    "a0 = Intersect(xaxis, unit, 1)", "c = Circle(a0, O)", "d = Circle(E, O)", "b = Intersect(xaxis, d, 2)",
    "e = Circle(b, E)"};

std::string WithFar(std::string_view last) {
  std::string text = Head(kFar);
  return text + std::string(last) + "\n";
}

std::string Doubling(int times) {
  // p_k = (2^k, 0): the circle about p_k through O meets the x-axis again at 2^(k+1).
  std::string text = Head({"p0 = Intersect(xaxis, unit, 2)"});
  for (int k = 0; k < times; ++k) {
    char step[96];  // formatted: gcc 12 warns wrongly about "c" + std::to_string(k)
    std::snprintf(step, sizeof step, "c%d = Circle(p%d, O)\np%d = Intersect(xaxis, c%d, 2)\n", k, k, k + 1, k);
    text += step;
  }
  return text;
}

TEST(Replay, InvalidProtocolsNameTheLineAndTheFault) {
  const BadCase cases[] = {
      {"forward reference",
       Head({"c = Circle(a0, O)", "a0 = Intersect(xaxis, unit, 1)", "V = Intersect(c, unit, 1)"}), 5,
       "'a0' is used before it is defined (on line 6)"},
      {"undefined name", Head({"a0 = Intersect(xaxis, unit, 1)", "c = Circle(b0, O)"}), 6, "'b0' is not defined"},
      {"redefinition", Head({"a0 = Intersect(xaxis, unit, 1)", "unit = Circle(a0, O)"}), 6,
       "'unit' is defined again (first on line 4)"},
      {"circles touch", Head({"a0 = Intersect(xaxis, unit, 1)", "c = Circle(E, a0)", "V = Intersect(c, unit, 1)"}), 7,
       "'c' and 'unit' touch: their two common points are"},
      {"circles do not meet", WithFar("V = Intersect(c, e, 1)"), 10, "'c' and 'e' do not meet"},
      {"line misses circle",
       WithFar("J = Intersect(c, unit, 1)\nK = Intersect(c, unit, 2)\nchord = Line(J, K)\nV = Intersect(chord, e, 1)"),
       13, "'chord' and 'e' do not meet"},
      {"line touches circle",
       Head({"a0 = Intersect(xaxis, unit, 1)", "c = Circle(a0, O)", "J = Intersect(c, unit, 1)",
             "K = Intersect(c, unit, 2)", "chord = Line(J, K)", "M = Intersect(chord, xaxis)", "h = Circle(a0, M)",
             "V = Intersect(h, chord, 2)"}),
       12, "'h' and 'chord' touch"},
      {"parallel lines",
       Head({"a0 = Intersect(xaxis, unit, 1)", "l = Line(a0, E)", "V = Intersect(xaxis, l)"}), 7,
       "'xaxis' and 'l' are parallel"},
      {"same circle twice", Head({"V = Intersect(unit, unit, 1)"}), 5, "have the same centre"},
      {"wrong final point", Head({"a0 = Intersect(xaxis, unit, 1)", "c = Circle(a0, O)", "V = Intersect(c, unit, 2)"}),
       7, "from vertex 1 of the 3-gon, not within 2^-100"},
      {"square as a pentagon", kSquare, 12, "is 0.313 from vertex 1 of the 5-gon", 5, 0},
      {"choosing point as near to both", Head({"V = Intersect(xaxis, unit, O)"}), 5,
       "the choosing point is as near to one common point of 'xaxis' and 'unit' as to the other"},
      {"a third given point", Head({"J = Point(0, 1)"}), 5, "a Point other than the given"},
      {"O not first", Lines({"E = Point(1, 0)", "O = Point(0, 0)"}), 1, "the first step must be O = Point(0, 0)"},
      {"E elsewhere", Lines({"O = Point(0, 0)", "E = Point(2, 0)"}), 2, "the second step must be E = Point(1, 0)"},
      {"line through one point", Head({"l = Line(O, O)"}), 5, "its two points are the same (0 apart"},
      {"circle for a point", Head({"c = Circle(O, unit)"}), 5, "'unit' is a circle where a point is needed"},
      {"zero radius", Head({"c = Circle(O, O)"}), 5, "the two points of its radius are the same"},
      {"carried zero radius", Head({"c = Circle(O, E, E)"}), 5, "the two points of its radius are the same"},
      {"point to intersect", Head({"V = Intersect(O, unit, 1)"}), 5, "'O' is a point where a line or circle is needed"},
      {"circle without a choice", Head({"V = Intersect(xaxis, unit)"}), 5, "say which (1, 2 or a point)"},
      {"two lines with a choice", Head({"V = Intersect(xaxis, xaxis, 1)"}), 5, "two lines meet in one point"},
      {"choice 3", Head({"V = Intersect(xaxis, unit, 3)"}), 5, "the choice '3' is neither 1, 2 nor a point"},
      {"unknown step", Head({"V = Ellipse(O, E)"}), 5, "unknown step 'Ellipse'"},
      {"too few arguments", Head({"c = Circle(O)"}), 5, "Circle takes 2 arguments, found 1"},
      {"too many arguments", Head({"c = Circle(O, E, O, E)"}), 5, "Circle takes at most 3 arguments"},
      {"text after the step", Head({"l = Line(O, E) # the axis"}), 5, "unexpected text after ')'"},
      {"not a name", Head({"1l = Line(O, E)"}), 5, "'1l' is not a name"},
      {"garbage", Head({"%%%"}), 5, "expected a name or Segment, found '%%%'"},
      {"control character", Head({std::string_view("l = Line(O,\0E)", 14)}), 5, "expected a name, found '\\x00E)'"},
      {"summary count wrong", Lines({"# circles: 3"}) + kTriangle.substr(kTriangle.find("# lines")), 1,
       "the summary says 3 circles, the replay counts 2"},
      {"summary count garbage", "# lines: many\n" + Head({}), 1, "the summary count 'lines' is not a number"},
      {"summary count twice", "# points: 1\n# points: 1\n" + Head({}), 2, "'points' is given twice"},
      {"no V", Head({"W = Intersect(xaxis, unit, 1)"}), 5, "the protocol ends without the vertex V"},
      {"V a line", Head({"V = Line(E, O)"}), 5, "the vertex V is a line"},
      {"V not last", kTriangle.substr(kTriangle.find("O =")) + "d = Circle(O, a0)\n", 8,
       "the last definition is 'd', not the vertex V"},
      {"empty", "", 1, "the protocol ends before O and E"},
      {"beyond 2^40", Doubling(45), 85, "a coordinate or radius of 2^40 or more"},
      {"line too long", Head({std::string(4097, ' ')}), 5, "longer than 4096 characters"},
      {"name too long", Head({std::string(65, 'n') + " = Line(O, E)"}), 5, "longer than 64 characters"},
      {"too many lines", std::string((std::size_t{1} << 20) + 1, '\n'), (std::int64_t{1} << 20) + 1,
       "more than 1048576 lines"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Replay(c.text, {.sides = c.prime, .vertex = c.vertex});
      ADD_FAILURE() << "replayed";
    } catch (const ReplayError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      const std::string prefix = "line " + std::to_string(c.line) + ": ";
      EXPECT_TRUE(std::string(e.what()).starts_with(prefix)) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
