#pragma once
// A small hand-made construction for the exports, independent of the builder: every way an
// Intersect picks one of two points (two circles either way round, a line and a circle either
// way round, a line running from right to left), two lines, and names that eukleides
// ("circle", "line") and GeoGebra ("x") would read as their own words. Each point to check has
// the vertex role, so that the exports print or show it; its coordinates are what the
// orientation rule gives.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "construction.hpp"

namespace gon::test {

struct ExpectedPoint {
  std::string name;
  double x, y;
};

inline construct::Step FixtureStep(construct::StepKind kind, construct::Role role, std::string name,
                                   std::array<std::int32_t, 3> args, construct::Choice choice, double x, double y,
                                   double r) {
  construct::Step s;
  s.kind = kind;
  s.role = role;
  s.name = std::move(name);
  s.args = args;
  s.choice = choice;
  s.x = x;
  s.y = y;
  s.r = r;
  return s;
}

inline construct::Construction OrientationFixture() {
  using construct::Choice;
  using construct::Role;
  using construct::StepKind;
  const double h = std::sqrt(3.0) / 2;
  const auto step = FixtureStep;
  construct::Construction c;
  c.sides = 3;
  c.vertex = 1;
  c.steps = {
      step(StepKind::kPoint, Role::kGiven, "O", {-1, -1, -1}, Choice::kNone, 0, 0, 0),                  // 0
      step(StepKind::kPoint, Role::kGiven, "E", {-1, -1, -1}, Choice::kNone, 1, 0, 0),                  // 1
      step(StepKind::kCircle, Role::kUnit, "circle", {0, 1, -1}, Choice::kNone, 0, 0, 1),               // 2
      step(StepKind::kCircle, Role::kBisector, "x", {1, 0, -1}, Choice::kNone, 1, 0, 1),                // 3
      step(StepKind::kLine, Role::kAxis, "line", {1, 0, -1}, Choice::kNone, 0, 0, 0),                   // 4: E to O
      step(StepKind::kIntersect, Role::kVertex, "T1", {2, 3, -1}, Choice::kFirst, 0.5, h, 0),           // left of O->E
      step(StepKind::kIntersect, Role::kVertex, "T2", {2, 3, -1}, Choice::kSecond, 0.5, -h, 0),
      step(StepKind::kIntersect, Role::kVertex, "T3", {3, 2, -1}, Choice::kFirst, 0.5, -h, 0),          // left of E->O
      step(StepKind::kIntersect, Role::kVertex, "T4", {4, 2, -1}, Choice::kFirst, 1, 0, 0),             // from E toward O
      step(StepKind::kIntersect, Role::kVertex, "T5", {2, 4, -1}, Choice::kSecond, -1, 0, 0),
      step(StepKind::kIntersect, Role::kVertex, "T6", {4, 3, -1}, Choice::kFirst, 2, 0, 0),             // behind E first
      step(StepKind::kLine, Role::kBisector, "l1", {5, 6, -1}, Choice::kNone, 0, 0, 0),                 // x = 1/2
      step(StepKind::kIntersect, Role::kVertex, "T7", {11, 4, -1}, Choice::kNone, 0.5, 0, 0),           // two lines
  };
  return c;
}

inline std::vector<ExpectedPoint> OrientationFixturePoints() {
  const double h = std::sqrt(3.0) / 2;
  return {{"T1", 0.5, h}, {"T2", 0.5, -h}, {"T3", 0.5, -h}, {"T4", 1, 0},
          {"T5", -1, 0},  {"T6", 2, 0},    {"T7", 0.5, 0}};
}

}  // namespace gon::test
