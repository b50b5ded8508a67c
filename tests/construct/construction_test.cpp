// The construction's structure for every vertex of 17 and 257 and a sample of 65537: one Carlyle
// circle per distinct parent of the chain (4, 24 and 1141, the figures the construction is
// known by), every step built only from earlier objects of the right kind, unique names, the
// two given points alone as Points, the vertex last, and the protocol's summary as counted.
// Whether the steps meet where they should is the replayer's to prove.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "construction.hpp"
#include "product_expression.hpp"
#include "protocol.hpp"

namespace {

using gon::construct::BuildConstruction;
using gon::construct::Choice;
using gon::construct::Construction;
using gon::construct::kAllVertices;
using gon::construct::Step;
using gon::construct::StepKind;

std::int32_t DistinctParents(std::int32_t prime, std::int32_t vertex) {
  const gon::ConstructionChain chain = gon::BuildConstructionChain(gon::ProductTables::For(prime), vertex);
  std::set<std::int32_t> parents;
  for (const gon::ChainBlock& b : chain.blocks) parents.insert(b.source);
  return static_cast<std::int32_t>(parents.size());
}

bool IsName(const std::string& name) {
  if (name.empty() || std::isalpha(static_cast<unsigned char>(name[0])) == 0) return false;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

bool IsCurve(StepKind k) { return k == StepKind::kLine || k == StepKind::kCircle || k == StepKind::kCircleRadius; }
bool IsPoint(StepKind k) { return k == StepKind::kPoint || k == StepKind::kIntersect; }

// Everything a replay relies on before it computes anything. Returns the first fault, or "".
std::string Fault(const Construction& c) {
  std::set<std::string> names;
  int given = 0;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    const std::string at = "step " + std::to_string(i) + " (" + s.name + "): ";
    if (s.kind == StepKind::kSegment) {
      if (!s.name.empty()) return at + "a side has a name";
    } else {
      if (!IsName(s.name)) return at + "not a name";
      if (!names.insert(s.name).second) return at + "defined twice";
    }
    if (s.kind == StepKind::kPoint) {
      ++given;
      if (i > 1 || s.name != (i == 0 ? "O" : "E")) return at + "a Point other than O and E";
      continue;
    }
    const int arity = s.kind == StepKind::kCircleRadius ? 3 : 2;
    for (int k = 0; k < 3; ++k) {
      const std::int32_t a = s.args[static_cast<std::size_t>(k)];
      if (k >= arity) {
        if (a != -1) return at + "an argument too many";
        continue;
      }
      if (a < 0 || static_cast<std::size_t>(a) >= i) return at + "uses a step not made before it";
      const StepKind kind = c.steps[static_cast<std::size_t>(a)].kind;
      if (s.kind == StepKind::kIntersect ? !IsCurve(kind) : !IsPoint(kind)) return at + "an argument of the wrong kind";
    }
    if (s.kind == StepKind::kIntersect) {
      const bool twoLines = c.steps[static_cast<std::size_t>(s.args[0])].kind == StepKind::kLine &&
                            c.steps[static_cast<std::size_t>(s.args[1])].kind == StepKind::kLine;
      if (twoLines != (s.choice == Choice::kNone)) return at + "a choice where there is none, or none where two meet";
    }
  }
  if (given != 2) return "the given points are not O and E";
  return {};
}

// The last named step is the vertex; with all vertices, V0 ... V{P-1} are there, then the sides.
std::string VertexFault(const Construction& c) {
  if (c.vertex != kAllVertices) {
    const Step& last = c.steps.back();
    return last.name == "V" && last.node == c.vertex ? "" : "the last step is " + last.name + ", not V";
  }
  std::set<std::string> names;
  std::size_t sides = 0;
  for (const Step& s : c.steps) {
    names.insert(s.name);
    sides += s.kind == StepKind::kSegment ? 1 : 0;
  }
  for (std::int32_t k = 0; k < c.prime; ++k) {
    std::string name = "V";  // built up: gcc 12 warns wrongly about "V" + std::to_string(k)
    name += std::to_string(k);
    if (names.count(name) == 0) return "no " + name;
  }
  return sides == static_cast<std::size_t>(c.prime) ? "" : "not one side per vertex";
}

void ExpectSound(std::int32_t prime, std::int32_t vertex, std::int32_t carlyle) {
  SCOPED_TRACE("P = " + std::to_string(prime) + ", vertex " + std::to_string(vertex));
  const Construction c = BuildConstruction(prime, vertex);
  EXPECT_EQ(c.counts.carlyleCircles, carlyle);
  EXPECT_EQ(c.counts.carlyleCircles, DistinctParents(prime, vertex == kAllVertices ? 1 : vertex));
  EXPECT_EQ(c.counts, gon::construct::CountSteps(c.steps));
  EXPECT_EQ(Fault(c), "");
  EXPECT_EQ(VertexFault(c), "");
}

TEST(Construction, EveryVertexOf17And257HasOneCarlyleCirclePerParent) {
  for (std::int32_t k = 1; k < 17; ++k) ExpectSound(17, k, 4);
  for (std::int32_t k = 1; k < 257; ++k) ExpectSound(257, k, 24);
}

TEST(Construction, SampleOf65537HasOneCarlyleCirclePerParent) {
  // The first and last vertices, the program's own, one whose 80-bit chain fails, and a spread.
  for (const std::int32_t k : {1, 2, 1785, 8192, 32768, 32769, 65536}) ExpectSound(65537, k, 1141);
  for (std::int32_t k = 331; k < 65537; k += 6553) ExpectSound(65537, k, 1141);
}

TEST(Construction, SmallPrimesAndAllVertices) {
  ExpectSound(3, 1, 0);  // the target is node 0 itself: no quadratic at all
  ExpectSound(3, 2, 0);
  ExpectSound(5, 3, 1);
  ExpectSound(17, kAllVertices, 4);
  ExpectSound(257, kAllVertices, 24);
}

TEST(Construction, BadArgumentsAreRefused) {
  EXPECT_THROW(BuildConstruction(7, 1), std::invalid_argument);
  EXPECT_THROW(BuildConstruction(17, 17), std::out_of_range);
  EXPECT_THROW(BuildConstruction(17, -1), std::out_of_range);
}

TEST(Protocol, BeginsWithTheSummaryAndHasOneLinePerStep) {
  const Construction c = BuildConstruction(17, 5);
  const std::string text = gon::construct::ProtocolText(c);
  const std::string summary = gon::construct::SummaryText(c.counts);
  ASSERT_EQ(text.substr(0, summary.size()), summary);
  EXPECT_EQ(summary, "# carlyle circles: 4\n# circles: " + std::to_string(c.counts.circles) +
                         "\n# lines: " + std::to_string(c.counts.lines) + "\n# points: " +
                         std::to_string(c.counts.points) + "\n# simplicity: " +
                         std::to_string(c.counts.simplicity) + "\n");
  std::size_t steps = 0;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; start = nl + 1, nl = text.find('\n', start)) {
    const std::string line = text.substr(start, nl - start);
    if (line.starts_with("#")) continue;
    const Step& s = c.steps[steps++];
    EXPECT_TRUE(line.starts_with(s.name + " = ")) << line;
    EXPECT_EQ(line.back(), ')') << line;
  }
  EXPECT_EQ(steps, c.steps.size());
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
