#pragma once
// The ruler-and-compass construction of a vertex of a regular N-gon (N a power of two times
// distinct Fermat primes), step by step from the two given points O = (0, 0) and E = (1, 0).
// For a Fermat prime P: one Carlyle circle for every parent period of the vertex's chain, which
// gives both of its children on the x-axis. Every constant of a quadratic (the product of the
// children, a signed sum of integer multiples of periods) is laid off on the x-axis by carrying
// distances with the compass, doubling and adding. For any other N the angle K/N is split into
// its primes' angles u/p and a power of two's v/2^a: each prime's vertex u as above (all in one
// construction, sharing what they can), v/2^a by halving a half turn, and the angles added on the
// unit circle by carrying chords. Pure computation: no text, no input or output.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gon::construct {

enum class StepKind {
  kPoint,         // one of the two given points: O = (0, 0), E = (1, 0)
  kLine,          // Line(A, B): through two distinct points, directed from A to B
  kCircle,        // Circle(A, B): centre A, through B
  kCircleRadius,  // Circle(A, B, C): centre A, radius |BC| (the compass carries a distance)
  kIntersect,     // Intersect(X, Y[, choice]): a common point of two lines or circles
  kSegment,       // Segment(A, B): a side of the polygon, drawing only
};

// What a step is for, for the summary and for drawing it.
enum class Role {
  kGiven,     // O and E
  kAxis,      // the x- and y-axis and the points that raise the y-axis
  kUnit,      // the unit circle
  kCarry,     // a compass carry or doubling on an axis, and the points it gives
  kBisector,  // the perpendicular bisectors that find a centre, with their helper circles and points
  kCarlyle,   // a Carlyle circle, and its centre
  kPeriod,    // the point (period, 0) of a node of the tree
  kAngle,     // a point on the unit circle whose angle goes into the vertex: a prime's vertex, a
              // half angle, a sum of angles (an N-gon's that is no Fermat prime)
  kVertex,    // a vertex of the polygon
  kSide,      // a side of the polygon
};

// Which of the two common points of a line or circle with a circle an Intersect takes.
//  - line and circle: 1 is the one met first going along the line from its first point toward
//    its second, 2 the other;
//  - two circles: 1 is the one on the left of the direction from the first centre to the
//    second, 2 the other.
// Two lines meet in one point: kNone.
enum class Choice : std::uint8_t { kNone = 0, kFirst = 1, kSecond = 2 };

struct Step {
  StepKind kind = StepKind::kPoint;
  Role role = Role::kGiven;
  std::string name;
  // Earlier steps by index into Construction::steps: Line, Circle, Segment use 2,
  // CircleRadius 3, Intersect 2; unused entries are -1.
  std::array<std::int32_t, 3> args{-1, -1, -1};
  Choice choice = Choice::kNone;
  // Where the builder put it (long double geometry, for pictures and for choosing): a point's
  // coordinates; a circle's centre and radius (x, y, r); a line's two points are its args.
  double x = 0, y = 0, r = 0;
  // For a period point: its node; for a Carlyle circle and its centre: the parent node whose
  // children it gives (nodes of the tree of the prime whose stage made it); for a vertex: its
  // number k. -1 otherwise.
  std::int64_t node = -1;
  // What the stage that begins with this step does, for a reader ("the children of a3 ..."), a
  // line or more ("\n" between them); empty for most steps.
  std::string comment;
};

struct Counts {
  std::int32_t carlyleCircles = 0;
  std::int32_t circles = 0;  // all circles, the Carlyle circles and the unit circle included
  std::int32_t lines = 0;    // Line steps (Segments are drawing only and not counted)
  std::int32_t points = 0;   // constructed points: every Intersect
  // Lemoine's simplicity, the number of elementary operations: a line 3 (the ruler through two
  // points, drawn), a circle through a point 3 (a leg on each point, drawn), a circle with a
  // carried radius 4 (legs on the two points of the distance, then on the centre, drawn).
  std::int64_t simplicity = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

inline constexpr std::int64_t kAllVertices = 0;

// The most sides whose every vertex is constructed: the protocol of all vertices has three lines
// a vertex (the carried chord, the vertex, the side), and the replayer reads at most 2^20 lines;
// 2^18 leaves room for the chains of vertex 1 (65537's take some 110 000 lines).
inline constexpr std::int64_t kMaxAllSides = std::int64_t{1} << 18;

struct Construction {
  std::int64_t sides = 0;   // N
  std::int64_t vertex = 0;  // 1..N-1, or kAllVertices: V0 ... V{N-1} by carrying the chord
  std::vector<Step> steps;  // in order; names unique; every arg refers to an earlier step
  Counts counts;
};

// The construction of `vertex` (1..N-1, or kAllVertices) of the regular `sides`-gon: from the
// chains of its primes' vertices (those of vertex 1 for all vertices), one Carlyle circle per
// distinct parent of their blocks. Its last step is the point V, vertex K =
// (cos 2 pi K / N, sin 2 pi K / N); for all vertices the points V0 ... V{N-1}, followed by the
// sides Segment(Vk, Vk+1). std::invalid_argument for an N that is not constructible or above
// kMaxChainSides, std::out_of_range for a vertex outside 1..N-1 and for all vertices of more
// than kMaxAllSides.
Construction BuildConstruction(std::int64_t sides, std::int64_t vertex);

// The counts of a list of steps, as BuildConstruction fills them in.
Counts CountSteps(const std::vector<Step>& steps);

}  // namespace gon::construct
