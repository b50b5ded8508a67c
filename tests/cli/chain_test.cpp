// `gon65537-cli chain`, run as a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_reference.hpp"
#include "cli_process.hpp"
#include "exact_periods.hpp"
#include "mpfr_number.hpp"

namespace {

using namespace gon::test;

const std::vector<std::string>& Script() {
  static const std::vector<std::string> script = gon::BuildCalculationScript();
  return script;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& terminator = "\n") {
  std::string text;
  for (const std::string& l : lines) text += l + terminator;
  return text;
}

// For the program's own chain, `chain` prints what `run` prints, with and without the bits.
TEST(CliChain, ProgramChainEqualsRun) {
  for (const bool bits : {false, true}) {
    SCOPED_TRACE(bits ? "--bits" : "plain");
    std::vector<std::string> chainArgs = {"chain"};
    std::vector<std::string> runArgs = {"run"};
    if (bits) {
      chainArgs.push_back("--bits");
      runArgs.push_back("--bits");
    }
    const Outcome chain = Start(Invocation(chainArgs));
    const Outcome run = Start(Invocation(runArgs));
    EXPECT_TRUE(chain.Exited(0)) << Describe(chain);
    EXPECT_EQ(chain.err, "");
    ASSERT_TRUE(run.Exited(0)) << Describe(run);
    EXPECT_EQ(std::count(chain.out.begin(), chain.out.end(), '\n'), 2029);
    EXPECT_TRUE(chain.out == run.out) << "chain and run differ";
  }
}

// The same chain from a file ("\r\n" lines) and from standard input gives the same lines.
TEST(CliChain, ChainFromFileAndStandardInput) {
  const TempDir dir;
  WriteFile(dir.File("script"), Joined(Script(), "\r\n"));
  const Outcome builtIn = Start(Invocation({"chain", "--bits"}));
  const Outcome file = Start(Invocation({"chain", "--bits", dir.File("script")}));
  const int in = ::open(dir.File("script").c_str(), O_RDONLY);
  const Outcome standardInput = Start(Invocation({"chain", "--bits", "-"}).In(Stream::Fd(in)));
  ::close(in);
  for (const Outcome* o : {&file, &standardInput}) {
    EXPECT_TRUE(o->Exited(0)) << Describe(*o);
    EXPECT_TRUE(o->out == builtIn.out) << "output differs from the built-in chain";
  }
}

// With MPFR: the lines of the core at that precision, and an x that agrees with the exact
// cosine far beyond the 80-bit result (the chain loses about 10 of its 77 digits at 256 bits).
TEST(CliChain, PrecisionGivesTheMpfrChain) {
  const Outcome o = Start(Invocation({"chain", "--precision", "256", "--decimal-mark", ","}));
  EXPECT_TRUE(o.Exited(0)) << Describe(o);
  EXPECT_TRUE(o.out == Chained(Joined(Script()), 256, false, 65537, ',').out) << o.out.substr(0, 300);
  const std::string last = LastLine(o.out);
  const std::string prefix = "x-Koordinate P8192 = ";
  ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
  std::string x = last.substr(prefix.size());
  EXPECT_EQ(x.size(), 2u + 77u) << x;  // "0," and floor(256 log10 2) = 77 digits
  std::replace(x.begin(), x.end(), ',', '.');
  gon::MpfrNumber value(300);
  gon::MpfrNumber error(300);
  ASSERT_EQ(mpfr_set_str(value.get(), x.c_str(), 10, MPFR_RNDN), 0) << x;
  const gon::MpfrNumber exact = gon::ExactCosine(8192, 65537, 300);
  mpfr_sub(error.get(), value.get(), exact.get(), MPFR_RNDN);
  EXPECT_LT(std::abs(mpfr_get_d(error.get(), MPFR_RNDN)), 1e-60);
}

// Failures: the lines before, the message last on standard error, status 1; a node number
// beyond the tree is refused as it is read, however large; files that cannot be read: 2. A
// negative discriminant is named by its node, and this one is negative exactly.
TEST(CliChain, Failures) {
  const TempDir dir;
  const std::vector<std::string> head(Script().begin(), Script().begin() + 9);  // two roots
  const auto with = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), more);
    return lines;
  };
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* lastErr;  // the core's message
    const char* says;     // the companion's, when it says more
  } cases[] = {
      {"negative discriminant", with({"prod =  + 1000*a1", "a3 = (a1 + Sqrt[a1^2 - 4*prod])/2"}),
       "Invalid floating point operation.",
       "the discriminant of a3 is negative at 80 bits and negative exactly, beyond every rounding error: that step "
       "has no real root at any precision"},
      {"node beyond the tree", with({"prod =  + 1*a65535"}), nullptr, nullptr},
      {"node of 2^31 - 1", with({"a2147483647 = (a0 + Sqrt[a0^2 - 4*prod])/2"}), nullptr, nullptr},
      {"number beyond 32 bits", with({"prod =  + 99999999999*a0"}), "'99999999999' is not a valid integer value.",
       nullptr},
      // x would be half of a +0 that nothing computed: no coordinate at all.
      {"trailer of a node no line computes", with({"x3 = a7/2"}),
       "Line 9: x3 = a7/2 takes a7, which no line before it computes.", nullptr},
      {"trailer before the line of its node", with({"x1 = a2/2", "a2 = (a0 - Sqrt[a0^2 - 4*prod])/2"}),
       "Line 9: x1 = a2/2 takes a2, which no line before it computes.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChainExpected expected = Chained(Joined(c.lines));
    ASSERT_FALSE(expected.lastErr.empty());
    if (c.lastErr != nullptr) {
      EXPECT_EQ(expected.lastErr, c.lastErr);
    }
    WriteFile(dir.File("script"), Joined(c.lines));
    const Outcome o = Start(Invocation({"chain", dir.File("script")}));
    EXPECT_TRUE(o.Exited(1)) << Describe(o);
    EXPECT_EQ(o.out, expected.out);
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1);  // a 1 before the failure
    EXPECT_EQ(LastLine(o.err), c.says != nullptr ? c.says : expected.lastErr);
  }
  for (const std::string& file : {dir.File("missing"), dir.Path()}) {
    const Outcome o = Start(Invocation({"chain", file}));
    EXPECT_TRUE(o.Exited(2)) << Describe(o);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("gon65537-cli: cannot read '" + file + "': ", 0), 0u) << o.err;
  }
}

// A negative discriminant of a chain that only needs more bits: the node, the arithmetic, and a
// precision at which the same chain runs through; from a file as from the built-in chain.
TEST(CliChain, NegativeDiscriminantNamesTheNodeAndAPrecisionThatWorks) {
  const TempDir dir;
  const std::string file = dir.File("1785");
  WriteFile(file, Joined(gon::BuildCalculationScript(65537, 1785)));
  const struct {
    std::vector<std::string> chain;  // which chain
    std::string precision;           // empty: the 80-bit arithmetic
    std::string says;
  } cases[] = {
      {{"--vertex", "1785"}, "", "the discriminant of a33006 is negative at 80 bits"},
      {{file}, "", "the discriminant of a33006 is negative at 80 bits"},
      {{"--vertex", "27796"}, "", "the discriminant of a60360 is negative at 80 bits"},
      {{"--vertex", "27796"}, "64", "the discriminant of a60360 is negative at 64 bits"},
  };
  const auto chain = [](const std::vector<std::string>& which, const std::string& precision) {
    std::vector<std::string> args = {"chain"};
    args.insert(args.end(), which.begin(), which.end());
    if (!precision.empty()) args.insert(args.end(), {"--precision", precision});
    return Start(Invocation(args));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const Outcome o = chain(c.chain, c.precision);
    EXPECT_TRUE(o.Exited(1)) << Describe(o);
    EXPECT_GT(std::count(o.out.begin(), o.out.end(), '\n'), 1000);  // the lines before it
    const std::string message = LastLine(o.err);
    const std::string hint = ": the chain needs more precision, e.g. --precision ";
    ASSERT_EQ(message.rfind(c.says + hint, 0), 0u) << message;
    const Outcome works = chain(c.chain, message.substr(c.says.size() + hint.size()));
    EXPECT_TRUE(works.Exited(0)) << Describe(works);
    EXPECT_EQ(LastLine(works.out).rfind("x-Koordinate P", 0), 0u);
  }
}

// A file or input without a root line or a coordinate line holds no chain: status 1 and a
// message, in every arithmetic. (`run` on such a file stays as it is: its own failure.)
TEST(CliChain, AnInputWithoutAChainIsAFailure) {
  const TempDir dir;
  // Prose with the script's words in it, but not one of its lines.
  const std::string readme = dir.File("README.md");
  WriteFile(readme,
            "# Notes\n\nEach product line prod = ... feeds a root line, aT = (aS + Sqrt[aS^2 - 4*prod])/2,\n"
            "and the last line x8192 = a63487/2 gives the coordinate.\n\n    gon65537-cli chain FILE\n");
  WriteFile(dir.File("gp"), Start(Invocation({"script", "--prime", "257", "--syntax", "gp"})).out);
  const std::string rest = " holds no chain: none of its lines from the sixth on is a root line "
                           "\"aT = (aS + Sqrt[aS^2 - 4*prod])/2\" or a line \"xK = aT/2\"\n";
  for (const std::vector<std::string>& arithmetic : {std::vector<std::string>{}, {"--precision", "100"},
                                                     {"--digits", "20"}}) {
    for (const std::string& file : {readme, std::string("/dev/null"), dir.File("gp"), std::string("-")}) {
      std::vector<std::string> args = {"chain", "--prime", "257"};
      args.insert(args.end(), arithmetic.begin(), arithmetic.end());
      args.push_back(file);
      SCOPED_TRACE(file + (arithmetic.empty() ? "" : " " + arithmetic[0]));
      const Outcome o = Start(Invocation(args));
      EXPECT_TRUE(o.Exited(1)) << Describe(o);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err, "gon65537-cli: " + (file == "-" ? std::string("standard input") : "'" + file + "'") + rest);
    }
  }
  const Outcome run = Start(Invocation({"run", readme}));
  EXPECT_TRUE(run.Exited(1)) << Describe(run);
  EXPECT_EQ(LastLine(run.err).rfind("List index out of bounds (", 0), 0u) << run.err;
}

}  // namespace
