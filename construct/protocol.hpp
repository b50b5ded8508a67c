#pragma once
// The construction as text, one Euclidean step a line, for people and for programs that replay
// it:
//   # carlyle circles: 4        the summary, one count a line, in this order
//   # circles: 31
//   # lines: 12
//   # points: 40
//   # simplicity: 211
//   # vertex 3 of the regular 17-gon          further comments say what follows
//   O = Point(0, 0)
//   E = Point(1, 0)
//   xaxis = Line(O, E)
//   unit = Circle(O, E)
//   c1 = Circle(A, B, C)                       centre A, radius |BC|
//   a0 = Intersect(xaxis, unit, 1)             1 or 2: see Choice
//   M1 = Intersect(l1, l2)                     two lines
//   ...
//   V = Intersect(l9, unit, 2)                 the vertex (with all vertices: V0 ... V{N-1})
//   Segment(V0, V1)                            sides, drawing only (all vertices)
#include <string>

#include "construction.hpp"

namespace gon::construct {

// The five summary lines, each ending in "\n".
std::string SummaryText(const Counts& counts);

// The whole protocol: the summary, a comment naming the vertex and the N-gon, then one line per
// step with a comment before each stage (the roots of which quadratic a Carlyle circle gives,
// which angle a halving or an addition makes).
std::string ProtocolText(const Construction& construction);

}  // namespace gon::construct
