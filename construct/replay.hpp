#pragma once
// The replayer: proves a construction protocol (the text that ProtocolText writes) by doing it
// again with MPFR, from the text alone. It shares no code with the builder on purpose: a fault
// in the builder's geometry or in its writer cannot hide behind the same fault here.
//
// What it checks, line by line:
//  - the grammar: "#" comments and blank lines; `O = Point(0, 0)` and `E = Point(1, 0)` as the
//    first two steps and no other Point; `n = Line(A, B)`, `n = Circle(A, B)`,
//    `n = Circle(A, B, C)`, `n = Intersect(X, Y)` (two lines), `n = Intersect(X, Y, Q)` (the
//    common point nearer to the point Q), `n = Intersect(X, Y, 1|2)` (by orientation: on a
//    line, 1 is met first going from its first point toward its second; for two circles, 1 is
//    left of the direction from the first centre to the second), and `Segment(A, B)` (drawing
//    only, no name);
//  - every name defined once, used only after its definition and as the kind it is (a point
//    where a point is needed, a line or circle to intersect);
//  - the geometry: a line's two points and a radius's two points apart, every intersection
//    there, two lines not parallel, the two common points of a line or circle with a circle
//    well apart (no tangency), a choosing point Q clearly nearer to one of them;
//  - the end: V is vertex K, (cos 2 pi K / N, sin 2 pi K / N) with MPFR's own cosine and sine,
//    and the last definition; for all vertices each of V0 ... V{N-1} is its vertex (the last
//    definition one of them); within 2^-tolerance;
//  - the summary lines at the top ("# carlyle circles: N", "# circles:", "# lines:",
//    "# points:", "# simplicity:"), each one present against what the replay counted.
//
// "Apart" is measured against the precision: a distance (or a difference of distances) counts
// as zero when it is below scale x 2^(-bits/4), the scale being the largest coordinate or
// radius the step reads, at least 1. Rounding moves a value by about scale x 2^-bits per step,
// and at a tangency the two computed points split by the square root of that, about
// scale x 2^(-bits/2); a threshold at the fourth root stays far above that noise even after
// the error has grown by 2^(bits/4), and far below any real distance of a polygon's
// construction (2^-64 at 256 bits). Two lines count as parallel when the sine of their angle
// is below 2^(-bits/4). Two objects that miss each other by less than the threshold touch as
// well. Coordinates and radii of 2^40 and more are refused: no construction from the unit
// segment needs them, and they would eat the precision the thresholds count on.
//
// Carlyle circles are told by name: the builder names the circle of parent node T "carlyleT",
// or "carlyleP_T" where the trees of several primes P share a construction.
//
// Hostile text is refused, not followed: lines longer than kReplayMaxLineLength, names longer
// than kReplayMaxNameLength, more than kReplayMaxLines lines. Time and memory are linear in the
// number of lines.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gon::construct {

inline constexpr int kReplayMinBits = 64;
inline constexpr int kReplayMaxBits = 16384;
// Any polygon up to 2^32 - 1 sides (K of such an N and 2 pi K / N are exact in MPFR); every
// vertex, each named and checked, of at most 2^20.
inline constexpr std::int64_t kReplayMaxSides = 4294967295;
inline constexpr std::int64_t kReplayMaxAllSides = std::int64_t{1} << 20;
// The longest comment the builder writes (a quadratic's constant over the 65537-gon's periods,
// named with their prime where an N-gon shares the construction) has some 1400 characters.
inline constexpr std::size_t kReplayMaxLineLength = 4096;
inline constexpr std::size_t kReplayMaxNameLength = 64;
// An all-vertices protocol of 65537 has about 200 000 lines.
inline constexpr std::int64_t kReplayMaxLines = std::int64_t{1} << 20;

struct ReplayOptions {
  int bits = 256;                // MPFR precision: kReplayMinBits..kReplayMaxBits
  std::int64_t sides = 0;        // the polygon: 3..kReplayMaxSides (any N-gon)
  std::int64_t vertex = 0;       // 1..sides-1; 0: all vertices V0 ... V{sides-1} (sides up to
                                 // kReplayMaxAllSides)
  int toleranceExponent = 100;   // the last point(s) within 2^-toleranceExponent: 1..bits-8
};

// What the protocol is invalid for: the message begins with "line N: ".
class ReplayError : public std::runtime_error {
 public:
  ReplayError(std::int64_t line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
  std::int64_t Line() const { return line_; }

 private:
  std::int64_t line_;
};

struct ReplayCounts {
  std::int64_t carlyleCircles = 0;  // circles named carlyle<digits>
  std::int64_t circles = 0;         // every Circle step, the Carlyle circles included
  std::int64_t lines = 0;           // Line steps (not Segment)
  std::int64_t points = 0;          // Intersect steps
  std::int64_t simplicity = 0;      // Line 3, Circle(A, B) 3, Circle(A, B, C) 4, Intersect 0
  friend bool operator==(const ReplayCounts&, const ReplayCounts&) = default;
};

// The summary lines as read; a missing one is empty (and checked against nothing).
struct ReplaySummary {
  std::optional<std::int64_t> carlyleCircles, circles, lines, points, simplicity;
};

// The smallest of one kind of margin over the protocol, and its line (0: none was met).
struct ReplayMargin {
  double value = 0;
  std::int64_t line = 0;
};

struct ReplayResult {
  ReplayCounts counts;
  ReplaySummary summary;
  std::int64_t steps = 0;      // lines that are steps (not comments or blank), Segments included
  std::int64_t segments = 0;
  ReplayMargin separation;     // distance between the two common points of an intersection
  ReplayMargin choice;         // difference of the distances from a choosing point Q to them
  ReplayMargin angle;          // sine of the angle of two lines that meet
  double finalError = 0;       // largest distance of a checked vertex from its exact place
  std::int64_t finalLine = 0;  // the line of that vertex
  double seconds = 0;          // the replay's wall time
};

// Replays `protocolText`. std::invalid_argument for options outside their ranges (before
// anything is read); ReplayError for a protocol that is not a valid construction of the
// vertex; std::bad_alloc when memory runs out. Nothing else.
ReplayResult Replay(std::string_view protocolText, const ReplayOptions& options);

}  // namespace gon::construct
