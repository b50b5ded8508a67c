// `gon65537-cli script`, run as a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "calculation_script.hpp"
#include "cli_process.hpp"

namespace {

using gon::test::Describe;
using gon::test::Invocation;
using gon::test::Outcome;
using gon::test::Start;
using gon::test::Stream;

std::string BuiltScript() {
  std::string text;
  for (const std::string& line : gon::BuildCalculationScript()) text += line + "\n";
  return text;
}

TEST(CliScript, PrintsTheBuiltScriptByteForByte) {
  const Outcome o = Start(Invocation({"script"}));
  ASSERT_TRUE(o.Exited(0)) << Describe(o);
  const std::string expected = BuiltScript();
  EXPECT_EQ(o.out.size(), expected.size());
  EXPECT_TRUE(o.out == expected) << "output differs from BuildCalculationScript";
  std::size_t lines = 0;
  for (const char c : o.out) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 6093u);
  EXPECT_EQ(o.err, "");
}

// A standard output that cannot take the script: a message on standard error, a failing
// exit status, and no crash.
TEST(CliScript, WriteErrorsAreReported) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const struct {
    const char* name;
    Stream out;
  } cases[] = {{"closed", Stream::Closed()}, {"no space left", Stream::Fd(full)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Start(Invocation({"script"}).Out(c.out));
    EXPECT_FALSE(o.Signalled()) << Describe(o);
    EXPECT_TRUE(o.Exited(1)) << Describe(o);
    EXPECT_NE(o.err.find("cannot write"), std::string::npos) << o.err;
  }
  ::close(full);
}

// The printed script is a script the run command takes: fed back through standard input it
// evaluates to vertex 8192's x-coordinate, as the built-in one does.
TEST(CliScript, PrintedScriptRunsToTheCoordinate) {
  const Outcome printed = Start(Invocation({"script"}));
  ASSERT_TRUE(printed.Exited(0)) << Describe(printed);
  const gon::test::TempDir dir;
  const std::string path = dir.File("script.txt");
  gon::test::WriteFile(path, printed.out);
  const int in = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  const Outcome o = Start(Invocation({"run", "--decimal-mark", ".", "-"}).In(Stream::Fd(in)));
  ::close(in);
  ASSERT_TRUE(o.Exited(0)) << Describe(o);
  EXPECT_TRUE(o.out.ends_with("\nx-Koordinate P8192 = 0.707115255192549\n"))
      << o.out.substr(o.out.size() > 100 ? o.out.size() - 100 : 0);
}

TEST(CliScript, RejectsArguments) {
  const Outcome o = Start(Invocation({"script", "extra"}));
  EXPECT_TRUE(o.Exited(2)) << Describe(o);
}

}  // namespace
