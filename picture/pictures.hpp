#pragma once
// The companion's three pictures (SVG) and its report page (HTML). They draw what the core
// computed and write only the texts they are given: every number on a picture comes from the
// same core as the commands `chain` and `check`; the pictures compute only geometry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gon::picture {

// The regular P-gon in the unit circle and its vertex K.
struct PolygonInput {
  std::int32_t prime = 0;
  std::int32_t vertex = 0;
  double x = 0;          // the chain's x of vertex K: where the projection meets the axis
  std::string xText;     // its text, as the chain shows it
  std::string xSource;   // where it comes from, e.g. "80-bit chain"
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

// The absolute error of every step of one evaluation of the chain.
struct ErrorPoint {
  std::int32_t node = 0;
  int level = 0;
  double log10Error = 0;  // log10 |value - exact period|; -infinity for an exact value
};
struct ErrorSeries {
  std::string name;                 // e.g. "80-bit extended arithmetic"
  std::vector<ErrorPoint> points;   // the steps computed, in script order
  std::optional<std::int32_t> failedNode;  // the evaluation failed at this node's step
  std::string failure;              // and this was its message
  std::optional<double> xLog10Error;  // log10 |x - cos(2 pi K / P)| when it ran through
  std::string xErrorText;           // that error as `check` writes it
  std::string worstText;            // the worst step as `check` writes it
};
struct ErrorInput {
  std::int32_t prime = 0;
  std::int32_t vertex = 0;
  std::int32_t target = 0;
  std::vector<std::int32_t> nodes;  // the chain's targets in script order
  std::vector<ErrorSeries> series;  // one or two evaluations
};
std::string ErrorPicture(const ErrorInput& in, bool standalone = true);

}  // namespace gon::picture
