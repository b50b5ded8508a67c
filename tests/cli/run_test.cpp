// `gon65537-cli run`, run as a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calculation_script.hpp"
#include "cli_process.hpp"
#include "decimal_mark.hpp"
#include "sanitizers.hpp"
#include "evaluator.hpp"
#include "line_vectors.hpp"
#include "number_text.hpp"

namespace {

using namespace gon::test;

// Runs the companion with `args` under the C locale. Standard input comes from `stdinFd`
// (-1: /dev/null); standard output goes to `stdoutFd` when given, else it is captured.
Outcome RunCli(const std::vector<std::string>& args, int stdinFd = -1, int stdoutFd = -1) {
  Invocation run(args);
  run.In(Stream::Fd(stdinFd));
  if (stdoutFd >= 0) run.Out(Stream::Fd(stdoutFd));
  return Start(run);
}

int ExitCode(const Outcome& o) { return WIFEXITED(o.status) ? WEXITSTATUS(o.status) : -1; }

std::string Hex(gon::Extended v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%04X%016llX", v.SignExponent(),
                static_cast<unsigned long long>(v.Significand()));
  return buffer;
}

// The evaluator's own result list for the built script, with and without the bits.
struct Expected {
  std::string plain;
  std::string bits;
};

const Expected& BuiltResults() {
  static const Expected expected = [] {
    gon::VectorLineSource source(gon::BuildCalculationScript());
    class Sink : public gon::LineSink {
     public:
      void Clear() override { e = {}; }
      void Append(const std::string& line, gon::Extended shown) override {
        e.plain += line + "\n";
        e.bits += line + "\t" + Hex(shown) + "\n";
      }
      Expected e;
    } sink;
    gon::SetDecimalMark('.');
    gon::Evaluate(source, sink);
    return sink.e;
  }();
  return expected;
}

std::string ScriptText(const std::string& terminator, bool finalTerminator = true) {
  const std::vector<std::string> script = gon::BuildCalculationScript();
  std::string text;
  for (std::size_t i = 0; i < script.size(); ++i) {
    text += script[i];
    if (finalTerminator || i + 1 < script.size()) text += terminator;
  }
  return text;
}

TEST(CliRun, BuiltInScript) {
  const Outcome o = RunCli({"run"});
  EXPECT_EQ(ExitCode(o), 0);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(o.out == BuiltResults().plain) << "output differs from the evaluator's lines";
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2029);
}

TEST(CliRun, Bits) {
  const Outcome o = RunCli({"run", "--bits"});
  EXPECT_EQ(ExitCode(o), 0);
  EXPECT_TRUE(o.out == BuiltResults().bits) << "output differs from the evaluator's lines and bits";
  EXPECT_EQ(LastLine(o.out), "x-Koordinate P8192 = 0.707115255192549\t3FFEB505815F8E004D2A");
}

TEST(CliRun, ScriptFromFileAndStandardInput) {
  const TempDir dir;
  WriteFile(dir.File("lf"), ScriptText("\n"));
  WriteFile(dir.File("crlf"), ScriptText("\r\n"));
  WriteFile(dir.File("unterminated"), ScriptText("\n", false));
  for (const char* name : {"lf", "crlf", "unterminated"}) {
    SCOPED_TRACE(name);
    const Outcome o = RunCli({"run", dir.File(name)});
    EXPECT_EQ(ExitCode(o), 0);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.out == BuiltResults().plain) << "output differs";
  }
  const int in = ::open(dir.File("crlf").c_str(), O_RDONLY);
  const Outcome o = RunCli({"run", "-"}, in);
  ::close(in);
  EXPECT_EQ(ExitCode(o), 0);
  EXPECT_TRUE(o.out == BuiltResults().plain) << "output differs";
}

// Lines after position 6087 are never read: with only those lines written and the pipe
// left open, the evaluation still ends.
TEST(CliRun, ReadsNoFurtherThanItNeeds) {
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::vector<std::string> script = gon::BuildCalculationScript();
  std::string head;
  for (std::size_t i = 0; i <= 6087; ++i) head += script[i] + "\n";
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < head.size()) {
      const ssize_t n = ::write(fds[1], head.data() + done, head.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  });
  const Outcome o = RunCli({"run", "-"}, fds[0]);
  ::close(fds[0]);  // a writer still blocked gets EPIPE (SIGPIPE is ignored here)
  writer.join();
  ::close(fds[1]);
  EXPECT_EQ(ExitCode(o), 0);
  EXPECT_TRUE(o.out == BuiltResults().plain) << "output differs";
}

// A 64 MB line before the evaluated range is skipped, not held: the peak memory stays
// within 16 MB of the same script with an ordinary line there. (The peak of a forked child
// includes its parent's pages, so only the difference tells.)
TEST(CliRun, HugeSkippedLineIsNotKept) {
  const TempDir dir;
  {
    const std::vector<std::string> script = gon::BuildCalculationScript();
    std::ofstream normal(dir.File("normal"), std::ios::binary);
    std::ofstream huge(dir.File("huge"), std::ios::binary);
    const std::string chunk(1 << 20, 'x');
    for (std::size_t i = 0; i < script.size(); ++i) {
      normal << script[i] << '\n';
      if (i == 1) {
        huge << "(* ";
        for (int k = 0; k < 64; ++k) huge << chunk;
        huge << " *)\n";
      } else {
        huge << script[i] << '\n';
      }
    }
  }
  const Outcome normal = RunCli({"run", dir.File("normal")});
  const Outcome huge = RunCli({"run", dir.File("huge")});
  EXPECT_EQ(ExitCode(huge), 0);
  EXPECT_TRUE(huge.out == BuiltResults().plain) << "output differs";
#if !GON_TEST_SANITIZED
  EXPECT_LT(huge.maxRssKb - normal.maxRssKb, 16 * 1024);
#endif
}

TEST(CliRun, EvaluationFailures) {
  const TempDir dir;
  const struct {
    const char* script;
    const char* out;
    const char* lastErr;
  } cases[] = {
      // Too short: positions 0 to 6 only, the last line without a terminator.
      {"\n\n\n\n\nprod =  + 16384*a0\na1 = (a0 + Sqrt[a0^2 - 4*prod])/2", "a 1 = 127.500976558775\n",
       "List index out of bounds (7)"},
      {"\n\n\n\n\nprod =  + 16384*a0\na1 = (a0 + Sqrt[a0^2 - 4*prod])/2\nprod =  - 1*a0\na2 = (a9 + Sqrt[a9^2 - 4*prod])/2\n",
       "a 1 = 127.500976558775\n", "Invalid floating point operation."},
      {"\n\n\n\n\nprod =  + 99999999999*a0\n", "", "'99999999999' is not a valid integer value."},
      {"\n\n\n\n\nprod =  + 1*a0 ! + 1*a0\n", "", "Line 5: unexpected character '!' between terms."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string file = dir.File("s" + std::to_string(n++));
    WriteFile(file, c.script);
    const Outcome o = RunCli({"run", file});
    EXPECT_EQ(ExitCode(o), 1);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(LastLine(o.err), c.lastErr);
  }
}

TEST(CliRun, UnreadableFiles) {
  const TempDir dir;
  const std::string missing = dir.File("missing");
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {missing, "No such file or directory"},
      {dir.Path(), "Is a directory"},
      {"/proc/self/mem", "Input/output error"},  // opens, but reading from its start fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome o = RunCli({"run", c.file});
    EXPECT_EQ(ExitCode(o), 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(c.file), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
  }
}

TEST(CliRun, WriteErrorsAreReported) {
  const int full = ::open("/dev/full", O_WRONLY);
  Outcome o = RunCli({"run"}, -1, full);
  ::close(full);
  EXPECT_EQ(ExitCode(o), 1);
  EXPECT_NE(o.err.find("cannot write"), std::string::npos) << o.err;

  // A reader that has gone away: no death by SIGPIPE.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  o = RunCli({"run"}, -1, fds[1]);
  ::close(fds[1]);
  ASSERT_TRUE(WIFEXITED(o.status)) << "killed by signal " << WTERMSIG(o.status);
  EXPECT_EQ(ExitCode(o), 1);
  EXPECT_NE(o.err.find("cannot write"), std::string::npos) << o.err;
}

}  // namespace
