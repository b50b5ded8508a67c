#pragma once
// The companion's three pictures (SVG) and its report page (HTML). They draw what the core
// computed and write only the texts they are given: every number on a picture comes from the
// same core as the commands `chain` and `check`; the pictures compute only geometry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gon::picture {

// A computed x with its digits told apart by the exact cosine (the core judges them): the right
// ones are the cosine cut or rounded to their last place; the others are never written as the
// cosine's.
struct XDigits {
  std::string right;     // the sign, leading zeros, mark and the digits that are right
  std::string wrong;     // the digits after them
  std::string exponent;  // "E-5" and the like, else empty
  bool cut = false;      // more digits of x follow that are not written
  int writtenDigits = 0; // significant digits in right and wrong
  int rightDigits = 0;   // of all its digits
  int shownDigits = 0;
  int outside = 0;       // +1 above 1, -1 below -1: no cosine at all
};
// What the digits are worth, e.g. "10 of its 15 digits correct".
std::string DigitsVerdict(const XDigits& x);
// "above 1: not a cosine" (or below -1) for a value outside [-1, 1], else empty.
std::string OutsideVerdict(const XDigits& x);

// The regular N-gon in the unit circle and its vertex K.
struct PolygonInput {
  std::uint64_t sides = 0;
  std::uint64_t vertex = 0;
  double x = 0;                     // where vertex K is drawn: the chain's x, or the exact value
  std::string exactText;            // cos(2 pi K / N), correctly rounded to as many digits as x shows
  std::optional<XDigits> computed;  // the chain's x; none when the chain failed
  std::string xSource;              // its arithmetic, or why there is no x
};
std::string PolygonPicture(const PolygonInput& in, bool standalone = true);

// The period tree and the chain of vertex K: one mark per step.
struct TreeStep {
  std::int32_t node = 0;
  bool larger = false;   // "+" root (the larger child), else "-"
};
struct TreeInput {
  std::int32_t prime = 0;
  std::int32_t vertex = 0;
  std::int32_t target = 0;
  std::vector<TreeStep> steps;  // in script order; node 0 has no step
};
std::string TreePicture(const TreeInput& in, bool standalone = true);
// The trees of an N-gon's chain: one per Fermat prime of its angle, one below the other (for a
// Fermat prime N its own tree alone, as above).
struct TreesInput {
  std::uint64_t sides = 0;
  std::uint64_t vertex = 0;
  std::vector<TreeInput> trees;  // each with the prime's residue u of the angle as its vertex
  std::string twoPart;           // "v/2^a" of the angle, or empty
  std::size_t joiningSteps = 0;
};
std::string TreePicture(const TreesInput& in, bool standalone = true);

// The level of the steps of an N-gon's chain that join its primes' angles.
inline constexpr int kJoiningLevel = -1;

// The absolute error of every step of one evaluation of the chain. The picture draws it in
// units of 2^-bits of its arithmetic, so that every precision shows its structure on one scale,
// with a scale of the absolute error beside it for each precision.
struct ErrorPoint {
  std::int32_t node = 0;
  int level = 0;          // in its prime's tree; kJoiningLevel for a step that joins angles
  double log10Error = 0;  // log10 |value - exact period|; -infinity for an exact value
};
struct ErrorSeries {
  std::string name;                 // e.g. "80-bit extended arithmetic"
  int bits = 64;                    // the arithmetic's precision: 64 for the extended one
  std::vector<ErrorPoint> points;   // the steps computed, in script order
  std::optional<std::int32_t> failedNode;  // the evaluation failed at this node's step
  std::string failedAt;             // "node N (level L)" as `check` writes it
  std::string failure;              // and this was its message
  std::optional<double> xLog10Error;  // log10 |x - cos(2 pi K / N)| when it ran through
  std::string xErrorText;           // that error as `check` writes it
  std::string worstText;            // the worst step as `check` writes it
};
struct ErrorInput {
  std::uint64_t sides = 0;
  std::uint64_t vertex = 0;
  std::int32_t target = 0;
  std::vector<std::int32_t> nodes;  // the chain's targets in script order
  std::vector<int> levels;          // and the level of each, as ErrorPoint::level
  std::vector<ErrorSeries> series;  // one or two evaluations
};
std::string ErrorPicture(const ErrorInput& in, bool standalone = true);

}  // namespace gon::picture
