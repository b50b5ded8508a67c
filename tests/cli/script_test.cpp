// `gon65537-cli script`, run as a real process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "calculation_script.hpp"

namespace {

struct Outcome {
  std::string output;
  int status = -1;
};

// Runs a shell command line and collects what it writes to the pipe.
Outcome RunShell(const std::string& command) {
  Outcome o;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return o;
  std::array<char, 65536> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) o.output.append(buffer.data(), n);
  o.status = pclose(pipe);
  return o;
}

const std::string kCli = GON_CLI_PATH;

TEST(CliScript, PrintsTheBuiltScriptByteForByte) {
  const Outcome o = RunShell("'" + kCli + "' script");
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_EQ(WEXITSTATUS(o.status), 0);
  std::string expected;
  for (const std::string& line : gon::BuildCalculationScript()) expected += line + "\n";
  EXPECT_EQ(o.output.size(), expected.size());
  EXPECT_TRUE(o.output == expected) << "output differs from BuildCalculationScript";
  std::size_t lines = 0;
  for (const char c : o.output) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 6093u);
}

// A standard output that cannot take the script: a message on standard error, a failing
// exit status, and no crash.
TEST(CliScript, WriteErrorsAreReported) {
  const std::string cases[] = {
      "'" + kCli + "' script 2>&1 >&-",         // closed
      "'" + kCli + "' script 2>&1 >/dev/full",  // no space left
  };
  for (const std::string& command : cases) {
    SCOPED_TRACE(command);
    const Outcome o = RunShell(command);
    ASSERT_TRUE(WIFEXITED(o.status)) << "killed by a signal";
    EXPECT_NE(WEXITSTATUS(o.status), 0);
    EXPECT_NE(o.output.find("cannot write"), std::string::npos) << o.output;
  }
}

// The printed script is a script the run command takes: fed back through standard input it
// evaluates to vertex 8192's x-coordinate, as the built-in one does.
TEST(CliScript, PrintedScriptRunsToTheCoordinate) {
  const Outcome o = RunShell("'" + kCli + "' script | '" + kCli + "' run --decimal-mark . -");
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_EQ(WEXITSTATUS(o.status), 0);
  EXPECT_TRUE(o.output.ends_with("\nx-Koordinate P8192 = 0.707115255192549\n")) << o.output.substr(o.output.size() > 100 ? o.output.size() - 100 : 0);
}

TEST(CliScript, RejectsArguments) {
  const Outcome o = RunShell("'" + kCli + "' script extra 2>&1");
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_EQ(WEXITSTATUS(o.status), 2);
}

}  // namespace
