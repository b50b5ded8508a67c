// The construction's exports run by the real programs: eukleides (Debian's 1.5.4) plays the
// program and prints the vertex, compared with cos/sin; xmllint reads the picture, whose
// circles are counted and whose vertex must lie where cos/sin put it. GeoGebra's test is
// ggb_test.sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "construction.hpp"
#include "construction_picture.hpp"
#include "euk_export.hpp"
#include "export_fixture.hpp"

namespace gon::test {
namespace {

using construct::BuildConstruction;
using construct::Construction;
using construct::kAllVertices;

struct Point {
  double x, y;
};

Point Vertex(std::int32_t k, std::int32_t prime) {
  const double a = 2 * std::numbers::pi * k / prime;
  return {std::cos(a), std::sin(a)};
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/gon_export_test_XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct Run {
  int status = -1;
  std::string output;  // standard output and error
};

Run Shell(const std::string& command) {
  Run run;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

// eukleides on the program, in a folder of its own; the drawing it writes beside it.
struct EukleidesRun {
  Run run;
  std::string eps;
};
EukleidesRun RunEukleides(const std::string& program) {
  const std::string eukleides = GON_EUKLEIDES_PATH;
  if (eukleides.empty()) return {{-1, "eukleides is not installed (tools/setup.sh installs it)"}, {}};
  TempDir dir;
  std::ofstream(dir.Path() + "/construction.euk", std::ios::binary) << program;
  EukleidesRun r;
  r.run = Shell("cd '" + dir.Path() + "' && '" + eukleides + "' construction.euk");
  std::ifstream eps(dir.Path() + "/construction.eps", std::ios::binary);
  r.eps.assign(std::istreambuf_iterator<char>(eps), std::istreambuf_iterator<char>());
  return r;
}

// The points the program printed: "NAME x a b c y a b c", each coordinate
// (a + (b + c / 10^6) / 10^6) / 10^6.
std::map<std::string, Point> PrintedPoints(const std::string& output) {
  // Read word by word (std::regex trips gcc's maybe-uninitialized warning in the sanitizer build).
  std::map<std::string, Point> points;
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    std::istringstream words(text);
    std::string name, x, y;
    double v[6];
    if (!(words >> name >> x >> v[0] >> v[1] >> v[2] >> y >> v[3] >> v[4] >> v[5]) || x != "x" || y != "y") continue;
    const auto coordinate = [&](int first) { return (v[first] + (v[first + 1] + v[first + 2] / 1e6) / 1e6) / 1e6; };
    points[name] = {coordinate(0), coordinate(3)};
  }
  return points;
}

TEST(EukleidesExport, PlaysTheConstructionToTheVertex) {
  // The tolerance follows double arithmetic through the construction: the 257-gon's periods
  // reach 12 and its first Carlyle circle a radius of 32, and near vertex 1 the unit circle is
  // met at a shallow angle (5e-11 seen); carrying the chord round the polygon adds up (1.3e-8
  // seen). A wrong point of two is off by far more.
  struct Case {
    std::int32_t prime, vertex;  // prime: the N of the N-gon
    double tolerance;
  } cases[] = {
      {17, 1, 1e-12}, {17, 3, 1e-12}, {17, 16, 1e-12}, {17, kAllVertices, 1e-12},
      {257, 1, 1e-9}, {257, 2, 1e-9}, {257, 128, 1e-9}, {257, 256, 1e-9}, {257, kAllVertices, 1e-7},
      // Composite: the primes' vertices added, a power of two's part halved.
      {15, 4, 1e-12}, {96, 1, 1e-12}, {51, 7, 1e-12}, {60, kAllVertices, 1e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.prime) + "-gon, vertex " + (c.vertex == kAllVertices ? "all" : std::to_string(c.vertex)));
    const EukleidesRun r = RunEukleides(construct::EukleidesProgram(BuildConstruction(c.prime, c.vertex)));
    ASSERT_EQ(r.run.status, 0) << r.run.output;
    const std::map<std::string, Point> printed = PrintedPoints(r.run.output);
    std::vector<std::pair<std::string, std::int32_t>> expected;
    if (c.vertex == kAllVertices) {
      for (std::int32_t k = 0; k < c.prime; ++k) expected.emplace_back("V" + std::to_string(k), k);
    } else {
      expected.emplace_back("V", c.vertex);
    }
    EXPECT_EQ(printed.size(), expected.size()) << r.run.output;
    for (const auto& [name, k] : expected) {
      const auto it = printed.find(name);
      ASSERT_NE(it, printed.end()) << name << " not printed:\n" << r.run.output;
      EXPECT_NEAR(it->second.x, Vertex(k, c.prime).x, c.tolerance) << name;
      EXPECT_NEAR(it->second.y, Vertex(k, c.prime).y, c.tolerance) << name;
    }
    // And it drew the construction.
    EXPECT_TRUE(r.eps.starts_with("%!PS-Adobe")) << r.eps.substr(0, 40);
    EXPECT_NE(r.eps.find("%%BoundingBox"), std::string::npos);
    EXPECT_GT(r.eps.size(), 2000U);
  }
}

TEST(EukleidesExport, PicksEachPointByTheOrientationRule) {
  const EukleidesRun r = RunEukleides(construct::EukleidesProgram(OrientationFixture()));
  ASSERT_EQ(r.run.status, 0) << r.run.output;
  const std::map<std::string, Point> printed = PrintedPoints(r.run.output);
  for (const ExpectedPoint& p : OrientationFixturePoints()) {
    const auto it = printed.find(p.name);
    ASSERT_NE(it, printed.end()) << p.name << " not printed:\n" << r.run.output;
    EXPECT_NEAR(it->second.x, p.x, 1e-14) << p.name;
    EXPECT_NEAR(it->second.y, p.y, 1e-14) << p.name;
  }
}

TEST(EukleidesExport, StopsWhereTwoCirclesDoNotMeet) {
  // A circle of radius 1 about (3, 0) misses the unit circle.
  Construction c = OrientationFixture();
  c.steps.resize(5);  // O, E, the unit circle, the circle about E through O, the line from E to O
  using construct::Choice;
  using construct::Role;
  using construct::StepKind;
  c.steps.push_back(FixtureStep(StepKind::kIntersect, Role::kCarry, "F", {4, 3, -1}, Choice::kFirst, 2, 0, 0));  // (2, 0)
  c.steps.push_back(FixtureStep(StepKind::kCircle, Role::kCarry, "c2", {5, 1, -1}, Choice::kNone, 2, 0, 1));
  c.steps.push_back(FixtureStep(StepKind::kIntersect, Role::kCarry, "G", {4, 6, -1}, Choice::kFirst, 3, 0, 0));  // (3, 0)
  c.steps.push_back(FixtureStep(StepKind::kCircleRadius, Role::kCarry, "far", {7, 0, 1}, Choice::kNone, 3, 0, 1));
  c.steps.push_back(FixtureStep(StepKind::kIntersect, Role::kVertex, "V", {2, 8, -1}, Choice::kFirst, 0, 0, 0));  // none
  const EukleidesRun r = RunEukleides(construct::EukleidesProgram(c));
  EXPECT_EQ(r.run.status, 1) << r.run.output;
  EXPECT_NE(r.run.output.find("two objects do not meet in two points"), std::string::npos) << r.run.output;
  EXPECT_TRUE(PrintedPoints(r.run.output).empty()) << r.run.output;
}

// xmllint's answer to an XPath expression on the document, or its complaint.
std::string XPath(const std::string& file, const std::string& expression) {
  const std::string xmllint = GON_XMLLINT_PATH;
  if (xmllint.empty()) return "xmllint is not installed (tools/setup.sh installs it)";
  return Shell("'" + xmllint + "' --nonet --xpath \"" + expression + "\" '" + file + "'").output;
}

// The SVG's elements without their namespace, inside the main view (its first clipped group).
std::string MainView(const std::string& path) {
  return "(//*[local-name()='g'][@clip-path])[1]" + path;
}
std::string GroupTitled(const std::string& condition) {
  return "//*[local-name()='g'][*[local-name()='title'][" + condition + "]]";
}

TEST(ConstructionPicture, DrawsTheCirclesAndTheVertexWhereCosSinPutIt) {
  struct Case {
    std::int32_t prime, vertex;  // prime: the N of the N-gon
    bool everyCircle;  // the whole construction is in view (else the x-axis around the periods)
  } cases[] = {{17, 1, true}, {17, kAllVertices, true}, {257, 1, false}, {15, 4, true}, {12, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.prime) + "-gon, vertex " + (c.vertex == kAllVertices ? "all" : std::to_string(c.vertex)));
    const Construction construction = BuildConstruction(c.prime, c.vertex);
    TempDir dir;
    const std::string file = dir.Path() + "/construction.svg";
    std::ofstream(file, std::ios::binary) << picture::ConstructionPicture(construction);
    ASSERT_EQ(Shell("'" + std::string(GON_XMLLINT_PATH) + "' --noout --nonet '" + file + "'").output, "");

    // Every Carlyle circle crosses the x-axis in view; with the whole in view every circle shows.
    const auto count = [&](const std::string& condition) {
      return std::atoi(XPath(file, "count(" + MainView(GroupTitled(condition)) + "/*[local-name()='circle'])").c_str());
    };
    EXPECT_EQ(count("starts-with(., 'Carlyle circle C')"), construction.counts.carlyleCircles);
    const int circles = count("starts-with(., 'Carlyle circle C') or starts-with(., 'circle ') or starts-with(., 'unit circle')");
    if (c.everyCircle) {
      EXPECT_EQ(circles, construction.counts.circles);
    } else {
      EXPECT_GT(circles, construction.counts.carlyleCircles);
      EXPECT_LE(circles, construction.counts.circles);
    }

    // O and E set the scale; each vertex lies at O + |OE| (cos, -sin), y pointing down.
    const auto centre = [&](const std::string& condition) -> Point {
      const std::string at = MainView(GroupTitled(condition)) + "/*[local-name()='circle']";
      return {std::atof(XPath(file, "string(" + at + "/@cx)").c_str()), std::atof(XPath(file, "string(" + at + "/@cy)").c_str())};
    };
    const Point o = centre(". = 'O'"), e = centre(". = 'E'");
    const double unit = e.x - o.x;
    ASSERT_GT(unit, 5);
    EXPECT_NEAR(e.y, o.y, 0.1);
    std::vector<std::int32_t> vertices;
    for (std::int32_t k = 0; k < c.prime; ++k) {
      if (c.vertex == kAllVertices || k == c.vertex) vertices.push_back(k);
    }
    for (const std::int32_t k : vertices) {
      const std::string name = c.vertex == kAllVertices ? "V" + std::to_string(k) : "V";
      const Point v = centre("starts-with(., '" + name + " (step ')");
      // Coordinates are written to 0.1 px.
      EXPECT_NEAR(v.x, o.x + unit * Vertex(k, c.prime).x, 0.15) << name;
      EXPECT_NEAR(v.y, o.y - unit * Vertex(k, c.prime).y, 0.15) << name;
    }
  }
}

}  // namespace
}  // namespace gon::test
