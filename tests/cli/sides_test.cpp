// --sides N: the chains of any constructible N-gon from `script` and `chain`, and the usage
// errors that say why an N is refused and which constructible N lie nearest.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "chain_evaluator.hpp"
#include "cli_process.hpp"
#include "commands.hpp"
#include "mpfr_number.hpp"
#include "sides_polygon.hpp"
#include "sides_script.hpp"

namespace gon::test {
namespace {

// Runs the program as a child process through Start, with the arguments moved into the Invocation.
Outcome Cli(std::vector<std::string> args) { return Start(Invocation(std::move(args))); }

// Refused values of N must give exit status 2, nothing on standard output, and a message that
// names the cause. For example, 7 is not a Fermat prime, and 9 = 3² repeats one. 4294967296 is
// 2^32, one more than the largest N accepted.
TEST(CliSides, RefusesWhatNoRulerAndCompassCanDraw) {
  const struct {
    const char* n;
    const char* message;
  } cases[] = {
      {"7", "invalid value '7' for --sides: 7 is not a Fermat prime; the nearest constructible N are 6 below and 8 above"},
      {"9", "invalid value '9' for --sides: 9 = 3\u00b2: a Fermat prime may appear once; the nearest constructible N are 8 "
            "below and 10 above"},
      {"0", "0 is below 3: a polygon has at least 3 sides; the nearest constructible N above is 3"},
      {"1", "1 is below 3: a polygon has at least 3 sides; the nearest constructible N above is 3"},
      {"4294967296", "more than 4294967295, the most sides whose chains the program builds; the nearest "
                     "constructible N below is 4294967295"},
      {"15x", "invalid value '15x' for --sides: N is a constructible number of sides from 3 to 4294967295"},
      {"-15", "invalid value '-15' for --sides"},
      {"", "option --sides needs a value"},
  };
  // Every command that takes --sides runs every case. The messages are matched as substrings of
  // standard error, so for "0", "1", "-15" and the empty value only the tail of the message is
  // checked.
  for (const char* command : {"script", "chain", "polygon", "check", "report", "construct"}) {
    for (const auto& c : cases) {
      const Outcome o = Cli({command, "--sides", c.n});
      EXPECT_TRUE(o.Exited(2)) << command << " " << c.n << ": " << Describe(o);
      EXPECT_NE(o.err.find(c.message), std::string::npos) << command << " " << c.n << ": " << o.err;
      EXPECT_EQ(o.out, "");
    }
  }
  // --prime and --sides together are a usage error, even though 15 alone would be accepted.
  const Outcome both = Cli({"chain", "--prime", "5", "--sides", "15"});
  EXPECT_TRUE(both.Exited(2));
  EXPECT_NE(both.err.find("--prime and --sides do not go together"), std::string::npos) << both.err;
  // A vertex must lie from 1 to N − 1, so 15 is refused for N = 15.
  const Outcome vertex = Cli({"script", "--sides", "15", "--vertex", "15"});
  EXPECT_TRUE(vertex.Exited(2));
  EXPECT_NE(vertex.err.find("an integer from 1 to 14 for N = 15"), std::string::npos) << vertex.err;
}

// BuildSidesScript(255, 100) is the reference text, with one newline after each line. For the
// Fermat prime 257, the --sides and --prime forms must print identical scripts.
TEST(CliSides, ScriptIsTheChainOfTheNGonAndOfThePrimeForAFermatPrime) {
  std::string expected;
  for (const std::string& line : BuildSidesScript(255, 100)) expected += line + "\n";
  const Outcome composite = Cli({"script", "--sides", "255", "--vertex", "100"});
  ASSERT_TRUE(composite.Exited(0)) << Describe(composite);
  EXPECT_EQ(composite.out, expected);
  const Outcome bySides = Cli({"script", "--sides", "257", "--vertex", "3"});
  const Outcome byPrime = Cli({"script", "--prime", "257", "--vertex", "3"});
  ASSERT_TRUE(bySides.Exited(0));
  EXPECT_EQ(bySides.out, byPrime.out);
  // With --sides alone: vertex 1.
  EXPECT_NE(Cli({"script", "--sides", "96"}).out.find("shouldbe = N[Cos[1*2*Pi/96]]"), std::string::npos);
}

// The exact cosine's text with `digits` correctly rounded digits.
std::string ExactCosine(unsigned long k, unsigned long n, int digits) {
  // Computes 2πk/n at 400 bits and takes its cosine. ProvenText gets that value with a zero second
  // argument. If it returns no text, "?" is used, and that can match no line of the program.
  MpfrNumber c(400), zero(64);
  mpfr_const_pi(c.get(), MPFR_RNDN);
  mpfr_mul_ui(c.get(), c.get(), 2 * k, MPFR_RNDN);
  mpfr_div_ui(c.get(), c.get(), n, MPFR_RNDN);
  mpfr_cos(c.get(), c.get(), MPFR_RNDN);
  mpfr_set_zero(zero.get(), 1);
  return ProvenText(c.get(), zero.get(), digits, '.').value_or("?");
}

// Vertex 4 of the 15-gon gives x = cos(8π/15) ≈ −0.104528463267653. The step line a 65812 =
// −0.209056926535307 holds twice that value.
TEST(CliSides, ChainGivesXOfTheNGon) {
  // 80 bits: the line of every step, and x as the 80-bit arithmetic shows it (15 digits).
  const Outcome fast = Cli({"chain", "--sides", "15", "--vertex", "4"});
  ASSERT_TRUE(fast.Exited(0)) << Describe(fast);
  EXPECT_EQ(LastLine(fast.out), "x-Koordinate P4 = -0.104528463267653");
  EXPECT_NE(fast.out.find("a 65812 = -0.209056926535307\n"), std::string::npos) << fast.out;
  // Proven digits, through a chain of 65537 and one of the largest N.
  const struct {
    const char* n;
    const char* k;
    unsigned long sides, vertex;
  } cases[] = {{"131074", "1", 131074, 1},
               {"4294967295", "2147483647", 4294967295u, 2147483647u},
               {"4294967295", "4294967294", 4294967295u, 4294967294u}};
  // 131074 = 2·65537, so its chain runs through the 65537-gon. The other two cases use the largest
  // N, 4294967295. With --digits 40, the last line must equal the correctly rounded cosine that
  // ExactCosine computes here.
  for (const auto& c : cases) {
    const Outcome o = Cli({"chain", "--sides", c.n, "--vertex", c.k, "--digits", "40"});
    ASSERT_TRUE(o.Exited(0)) << Describe(o);
    EXPECT_EQ(LastLine(o.out), std::string("x-Koordinate P") + c.k + " = " + ExactCosine(c.vertex, c.sides, 40));
  }
  // The script as a file: the same table of nodes with --sides.
  const TempDir dir;
  std::string script;
  for (const std::string& line : BuildSidesScript(15, 4)) script += line + "\n";
  WriteFile(dir.File("15.txt"), script);
  // No --vertex is given: the file, built for vertex 4, decides the vertex. Its output must
  // therefore match the built-in run above byte for byte.
  const Outcome file = Cli({"chain", "--sides", "15", dir.File("15.txt")});
  EXPECT_EQ(file.out, fast.out) << Describe(file);
  // Proven digits read the file twice or more: its step lines are kept for that.
  const Outcome fileDigits = Cli({"chain", "--sides", "15", "--digits", "30", dir.File("15.txt")});
  const Outcome builtInDigits = Cli({"chain", "--sides", "15", "--vertex", "4", "--digits", "30"});
  ASSERT_TRUE(fileDigits.Exited(0)) << Describe(fileDigits);
  EXPECT_EQ(fileDigits.out, builtInDigits.out);
  // A sine of a number beyond 1 has no real value at any precision, and the message says so.
  WriteFile(dir.File("beyond.txt"), "\n\n\na0 = -1.000000000000000\n\na65805 = a0*a0\na65806 = a65805 + a65805\n"
                                    "a65807 = Sqrt[(1 - a65806)*(1 + a65806)]\nx1 = a65807/2\n");
  const Outcome beyond = Cli({"chain", "--sides", "15", dir.File("beyond.txt")});
  EXPECT_TRUE(beyond.Exited(1)) << Describe(beyond);
  EXPECT_EQ(LastLine(beyond.err), "the discriminant of a65807 is negative at 80 bits and negative exactly, beyond every "
                                  "rounding error: that step has no real root at any precision");
}

// PolygonSidesCommand runs in this process, with 0 digits for the default. Its stream output is
// the reference that the child's output must equal.
TEST(CliSides, PolygonWritesTheNGonUpTo2To24) {
  std::ostringstream expected, err;
  ASSERT_EQ(cli::PolygonSidesCommand(255, 0, expected, err), cli::kExitOk);
  const Outcome o = Cli({"polygon", "--sides", "255"});
  ASSERT_TRUE(o.Exited(0)) << Describe(o);
  EXPECT_EQ(o.out, expected.str());
  // 33554432 = 2^25 is constructible but above the 2^24 = 16777216 vertices that polygon writes,
  // so it is refused with status 2.
  const Outcome large = Cli({"polygon", "--sides", "33554432"});
  EXPECT_TRUE(large.Exited(2));
  EXPECT_NE(large.err.find("'polygon' writes at most 16777216 vertices"), std::string::npos) << large.err;
  std::ostringstream texts;
  ASSERT_EQ(cli::PolygonSidesCommand(96, 25, texts, err), cli::kExitOk);
  const Outcome digits = Cli({"polygon", "--sides", "96", "--digits", "25"});
  ASSERT_TRUE(digits.Exited(0)) << Describe(digits);
  EXPECT_EQ(digits.out, texts.str());
  // A closed standard output must end in exit status 1.
  const Outcome full = Start(Invocation({"polygon", "--sides", "96"}).Out(Stream::Closed()));
  EXPECT_TRUE(full.Exited(1)) << Describe(full);
}

// check, the pictures and the report of an N-gon: the exact cosine and x as `chain` gives it, every
// step judged; x = 0 (vertex N/4) judged against the radius.
TEST(CliSides, CheckJudgesTheNGonsChain) {
  // The cases are 15 at the default precision, 12 with a second evaluation at 128 bits, and the
  // largest N with vertex N − 1.
  const struct {
    const char* n;
    const char* k;
    const char* bits;
  } cases[] = {{"15", "4", nullptr}, {"12", "3", "128"}, {"4294967295", "4294967294", nullptr}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"check", "--sides", c.n, "--vertex", c.k, "--json"};
    if (c.bits != nullptr) args.insert(args.end(), {"--precision", c.bits});
    const Outcome o = Cli(args);
    ASSERT_TRUE(o.Exited(0)) << c.n << ": " << Describe(o);
    const nlohmann::json report = nlohmann::json::parse(o.out);
    // A report made with --sides carries the side count and no "prime" key.
    EXPECT_EQ(report["sides"], std::stoull(c.n));
    EXPECT_FALSE(report.contains("prime"));
    // The exact cosine to 40 digits against MPFR's cosine here.
    MpfrNumber cosine(300);
    mpfr_const_pi(cosine.get(), MPFR_RNDN);
    mpfr_mul_ui(cosine.get(), cosine.get(), 2 * std::stoul(c.k), MPFR_RNDN);
    mpfr_div_d(cosine.get(), cosine.get(), std::stod(c.n), MPFR_RNDN);
    mpfr_cos(cosine.get(), cosine.get(), MPFR_RNDN);
    MpfrNumber shown(300);
    // The report's "exact" text is parsed back and compared with the reference. A difference under
    // 1e-39 means about 40 digits agree.
    mpfr_set_str(shown.get(), report["exact"].get<std::string>().c_str(), 10, MPFR_RNDN);
    mpfr_sub(shown.get(), shown.get(), cosine.get(), MPFR_RNDN);
    EXPECT_LT(std::abs(mpfr_get_d(shown.get(), MPFR_RNDN)), 1e-39) << report["exact"];
    // The first evaluation must report no failure and at least 15 correct digits.
    const nlohmann::json& extended = report["evaluations"][0];
    EXPECT_EQ(extended["failure"], nullptr);
    EXPECT_GE(extended["correct_digits"].get<int>(), 15) << o.out;
    const Outcome chain = Cli({"chain", "--sides", c.n, "--vertex", c.k});
    ASSERT_TRUE(chain.Exited(0)) << Describe(chain);
    // The chain's output has one more line than the report's step count.
    EXPECT_EQ(report["steps"].get<std::size_t>() + 1, static_cast<std::size_t>(std::count(chain.out.begin(), chain.out.end(), '\n')));
    if (c.bits != nullptr) {
      // The 128-bit evaluation, second in the list, must reach at least 37 correct digits.
      EXPECT_GE(report["evaluations"][1]["correct_digits"].get<int>(), 37) << o.out;
    }
  }
  // For vertex 3 of the 12-gon, cos(2π·3/12) = cos(π/2) = 0. The text report prints that value and
  // a relative error of exactly 0.00e+00.
  const Outcome text = Cli({"check", "--sides", "12", "--vertex", "3"});
  ASSERT_TRUE(text.Exited(0)) << Describe(text);
  EXPECT_EQ(text.out.rfind("Vertex 3 of the regular 12-gon: target node ", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("cos(2*pi*3/12) = 0\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("(every value of the chain within 2^-128)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  relative error    0.00e+00\n"), std::string::npos) << text.out;
}

TEST(CliSides, PicturesAndReportDrawTheNGon) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"picture", "polygon", "--sides", "15", "--vertex", "4"}, "The regular 15-gon and vertex 4"},
      {{"picture", "error", "--sides", "51", "--vertex", "7"}, "the chain of vertex 7 of the 51-gon"},
      // 4/15 = 1/3 + 14/15 - 1 = 2/3 + 3/5 (mod 1): the trees of 3 and 5.
      {{"picture", "tree", "--sides", "15", "--vertex", "4"}, "Period tree of the 5-gon: the chain of vertex 3"},
      {{"picture", "tree", "--sides", "17", "--vertex", "4"}, "Period tree of the 17-gon: the chain of vertex 4"},
      {{"report", "--sides", "255", "--vertex", "100", "--precision", "128"}, "cos(2\xCF\x80\xC2\xB7" "100/255)"},
  };
  // Each picture and the report must exit 0, and their output must contain the phrase that names
  // the polygon, the vertex or the tree.
  for (const auto& c : cases) {
    const Outcome o = Cli(c.args);
    ASSERT_TRUE(o.Exited(0)) << c.args[1] << ": " << Describe(o);
    EXPECT_NE(o.out.find(c.says), std::string::npos) << c.args[1] << " " << c.args[2];
  }
  // For a prime N, --sides and --prime must give identical output: 17 in the tree picture and 5 in
  // polygon.
  const Outcome byPrime = Cli({"picture", "tree", "--prime", "17", "--vertex", "4"});
  EXPECT_EQ(Cli({"picture", "tree", "--sides", "17", "--vertex", "4"}).out, byPrime.out);
  EXPECT_EQ(Cli({"polygon", "--sides", "5"}).out, Cli({"polygon", "--prime", "5"}).out);
}

}  // namespace
}  // namespace gon::test
