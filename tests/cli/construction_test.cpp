// The chains of any vertex of any Fermat prime through the companion: `script --prime
// --vertex`, `chain --prime --vertex` and `polygon --prime`, run as real processes and held
// against exact cosines and sines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_reference.hpp"
#include "cli_process.hpp"
#include "exact_periods.hpp"

namespace {

using namespace gon::test;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

double Exact(std::int64_t k, std::int64_t p) { return mpfr_get_d(gon::ExactCosine(k, p, 64).get(), MPFR_RNDN); }

struct Vertex {
  std::int32_t prime;
  std::int32_t vertex;
};
constexpr Vertex kVertices[] = {{3, 1}, {5, 2}, {17, 3}, {257, 100}, {65537, 1}, {65537, 65536}};

// The script text as the contract says: header, a0, the blocks, the trailer naming K and T.
// Fed back to `chain`, with MPFR, it gives the x-coordinate cos(2 pi K / P).
TEST(CliConstruction, ScriptOfAnyVertex) {
  for (const Vertex& v : kVertices) {
    const std::string p = std::to_string(v.prime);
    const std::string k = std::to_string(v.vertex);
    SCOPED_TRACE(p + "-gon, vertex " + k);
    const Outcome o = Start(Invocation({"script", "--prime", p, "--vertex", k}));
    ASSERT_TRUE(o.Exited(0)) << Describe(o);
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ((lines.size() - 9) % 3, 0u);
    EXPECT_EQ(lines[0], "(* Sequence of calculations for regular " + p + "-gon.*)");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "a0 = -1.000000000000000");
    const std::string t = std::to_string(gon::TargetNode(v.prime, v.vertex));
    const std::vector<std::string> trailer(lines.end() - 5, lines.end());
    EXPECT_EQ(trailer, (std::vector<std::string>{"", "x" + k + " = a" + t + "/2",
                                                 "Print[\"Constructed x of vertex " + k + ": \",x" + k + "]",
                                                 "shouldbe = N[Cos[" + k + "*2*Pi/" + p + "]]",
                                                 "Print[\"Calculated x of vertex " + k + ":  \",shouldbe]"}));
    EXPECT_TRUE(o.out == Joined(gon::BuildCalculationScript(v.prime, v.vertex))) << "differs from the core's script";

    const TempDir dir;
    WriteFile(dir.File("script"), o.out);
    const Outcome chain = Start(Invocation({"chain", "--prime", p, "--precision", "200", dir.File("script")}));
    ASSERT_TRUE(chain.Exited(0)) << Describe(chain);
    const std::string last = LastLine(chain.out);
    const std::string prefix = "x-Koordinate P" + k + " = ";
    ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
    EXPECT_NEAR(std::strtod(last.c_str() + prefix.size(), nullptr), Exact(v.vertex, v.prime), 1e-15);
  }
}

// The defaults: the program's script without options, vertex 1 with --prime alone, the
// 65537-gon with --vertex alone.
TEST(CliConstruction, DefaultsOfPrimeAndVertex) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> script;
  } cases[] = {
      {{"script", "--prime", "65537", "--vertex", "8192"}, gon::BuildCalculationScript()},
      {{"script", "--prime", "257"}, gon::BuildCalculationScript(257, 1)},
      {{"script", "--vertex", "3"}, gon::BuildCalculationScript(65537, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Start(Invocation(c.args));
    EXPECT_TRUE(o.Exited(0)) << Describe(o);
    EXPECT_TRUE(o.out == Joined(c.script)) << o.out.substr(0, 200);
  }
}

// `chain --prime --vertex`: the same lines as the chain evaluator over the core's script; with
// MPFR, x is cos(2 pi K / P) to the double's last bits. (The 80-bit chain loses up to about
// 1.4e-6 at vertex 1 of the 65537-gon.)
TEST(CliConstruction, ChainOfAnyVertex) {
  for (const Vertex& v : kVertices) {
    const std::string p = std::to_string(v.prime);
    const std::string k = std::to_string(v.vertex);
    SCOPED_TRACE(p + "-gon, vertex " + k);
    const std::string script = Joined(gon::BuildCalculationScript(v.prime, v.vertex));
    for (const int precision : {0, 200}) {
      std::vector<std::string> args = {"chain", "--prime", p, "--vertex", k};
      if (precision != 0) args.insert(args.end(), {"--precision", std::to_string(precision)});
      const Outcome o = Start(Invocation(args));
      ASSERT_TRUE(o.Exited(0)) << Describe(o);
      EXPECT_TRUE(o.out == Chained(script, precision, false, v.prime).out) << o.out.substr(0, 200);
      const std::string last = LastLine(o.out);
      const std::string prefix = "x-Koordinate P" + k + " = ";
      ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
      const double x = std::strtod(last.c_str() + prefix.size(), nullptr);
      EXPECT_NEAR(x, Exact(v.vertex, v.prime), precision == 0 ? 2e-6 : 1e-15);
    }
  }
}

// Vertex 1785 of the 65537-gon: a discriminant of its chain rounds below zero in the 80-bit
// arithmetic. The lines before it, the message last, status 1; with MPFR it goes through.
TEST(CliConstruction, VertexThatFailsIn80Bits) {
  const std::string script = Joined(gon::BuildCalculationScript(65537, 1785));
  const ChainExpected expected = Chained(script);
  ASSERT_EQ(expected.lastErr, "Invalid floating point operation.");
  const Outcome o = Start(Invocation({"chain", "--vertex", "1785"}));
  EXPECT_TRUE(o.Exited(1)) << Describe(o);
  EXPECT_TRUE(o.out == expected.out) << "differs from the lines before the failure";
  EXPECT_GT(o.out.size(), 0u);
  EXPECT_EQ(LastLine(o.err), "the discriminant of a33006 is negative at 80 bits: the chain needs more precision, e.g. "
                             "--precision 96");

  const Outcome mpfr = Start(Invocation({"chain", "--vertex", "1785", "--precision", "128"}));
  EXPECT_TRUE(mpfr.Exited(0)) << Describe(mpfr);
  const std::string last = LastLine(mpfr.out);
  ASSERT_EQ(last.rfind("x-Koordinate P1785 = ", 0), 0u) << last;
  EXPECT_NEAR(std::strtod(last.c_str() + 21, nullptr), Exact(1785, 65537), 1e-15);
}

// `polygon`: the header, then every vertex k as "k\tx\ty" with x and y the nearest doubles of
// cos and sin (sin(2 pi k/P) = cos(2 pi (4k - P)/(4P))), written so that they read back.
TEST(CliConstruction, PolygonGivesEveryVertex) {
  for (const std::int32_t prime : {3, 17, 257, 65537}) {
    SCOPED_TRACE(prime);
    const Outcome o = Start(Invocation({"polygon", "--prime", std::to_string(prime)}));
    ASSERT_TRUE(o.Exited(0)) << Describe(o);
    EXPECT_EQ(o.err, "");
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(prime) + 1);
    EXPECT_EQ(lines[0], "k\tx\ty");
    // Every vertex of the small polygons, a spread of the 65537-gon's.
    const std::int32_t step = prime > 257 ? 997 : 1;
    for (std::int32_t k = 0; k < prime; k += step) {
      const std::string& line = lines[static_cast<std::size_t>(k) + 1];
      char* end = nullptr;
      EXPECT_EQ(std::strtol(line.c_str(), &end, 10), k) << line;
      const double x = std::strtod(end + 1, &end);
      const double y = std::strtod(end + 1, &end);
      EXPECT_EQ(*end, '\0') << line;
      EXPECT_EQ(x, Exact(k, prime)) << line;
      if (k == 0) {
        EXPECT_EQ(line, "0\t1\t0");
      } else {
        EXPECT_EQ(y, Exact(4 * std::int64_t{k} - prime, 4 * std::int64_t{prime})) << line;
      }
    }
  }
  EXPECT_EQ(Start(Invocation({"polygon"})).outSize, Start(Invocation({"polygon", "--prime", "65537"})).outSize);
}

}  // namespace
