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
#include "constructible.hpp"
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
  for (std::int64_t k = 0; k < c.sides; ++k) {
    std::string name = "V";  // built up: gcc 12 warns wrongly about "V" + std::to_string(k)
    name += std::to_string(k);
    if (names.count(name) == 0) return "no " + name;
  }
  return sides == static_cast<std::size_t>(c.sides) ? "" : "not one side per vertex";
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

// An N-gon that is no Fermat prime: each prime of the split angle brings its chain's Carlyle
// circles, named apart where two primes' trees share the construction.
TEST(Construction, CompositeNHasEachPrimesCarlyleCircles) {
  const struct {
    std::int64_t sides, vertex;
  } cases[] = {{15, 4},  {15, 5},    {12, 5},         {51, 7},         {255, 1},
               {96, 1},  {30, 15},   {60, kAllVertices}, {65535, 1},   {4294967295, 1},
               {4294967295, 4294967294}, {2147483648, 1234567}};
  for (const auto& c : cases) {
    SCOPED_TRACE("N = " + std::to_string(c.sides) + ", vertex " + std::to_string(c.vertex));
    const Construction construction = BuildConstruction(c.sides, c.vertex);
    std::int32_t parents = 0;
    const gon::AngleSplit split = gon::SplitAngle(static_cast<std::uint64_t>(c.sides),
                                                  static_cast<std::uint64_t>(c.vertex == kAllVertices ? 1 : c.vertex));
    for (const gon::PrimeAngle& part : split.primes) parents += DistinctParents(part.prime, part.residue);
    EXPECT_EQ(construction.counts.carlyleCircles, parents);
    EXPECT_EQ(construction.counts, gon::construct::CountSteps(construction.steps));
    EXPECT_EQ(Fault(construction), "");
    EXPECT_EQ(VertexFault(construction), "");
  }
}

// The stages say which angle each part gives: 4/15 = 2/3 + 3/5 and 5/12 = 2/3 + 3/4 (mod 1).
TEST(Protocol, CompositeStagesNameTheirAngles) {
  const std::string fifteen = gon::construct::ProtocolText(BuildConstruction(15, 4));
  for (const char* line : {"\n# vertex 4 of the regular 15-gon: V = (cos(2*pi*4/15), sin(2*pi*4/15))\n",
                           "\n# 2/3 of a turn: vertex 2 of the 3-gon\n# its vertex on the unit circle",
                           "\n# 3/5 of a turn: vertex 3 of the 5-gon\n# the children of a0 (a5_2)",
                           "\n# the angles added: 2/3 + 3/5 = 4/15 of a turn", "\ncarlyle5_0 = Circle(M5_0, J)\n"}) {
    EXPECT_NE(fifteen.find(line), std::string::npos) << line;
  }
  const std::string twelve = gon::construct::ProtocolText(BuildConstruction(12, 5));
  EXPECT_NE(twelve.find("\n# 3/4 of a turn by halving 1/2: where the perpendicular bisector of E and a0"),
            std::string::npos);
  EXPECT_NE(twelve.find("\n# the angles added: 3/4 + 2/3 = 5/12 of a turn"), std::string::npos);
}

TEST(Construction, BadArgumentsAreRefused) {
  EXPECT_THROW(BuildConstruction(7, 1), std::invalid_argument);
  EXPECT_THROW(BuildConstruction(9, 1), std::invalid_argument);
  EXPECT_THROW(BuildConstruction(8589934590, 1), std::invalid_argument);  // 2 x (2^32 - 1)
  EXPECT_THROW(BuildConstruction(17, 17), std::out_of_range);
  EXPECT_THROW(BuildConstruction(17, -1), std::out_of_range);
  EXPECT_THROW(BuildConstruction(15, 15), std::out_of_range);
  // Every vertex up to 2^18 sides; 4 x 65537 is beyond.
  EXPECT_EQ(VertexFault(BuildConstruction(gon::construct::kMaxAllSides, kAllVertices)), "");
  EXPECT_THROW(BuildConstruction(262148, kAllVertices), std::out_of_range);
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
