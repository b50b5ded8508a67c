// Hostile inputs and surroundings for the companion, run as a real process: odd bytes,
// huge lines, endless files, unreadable files, outputs that refuse data, a bogus locale.
// Each must end in a clean status and message, never a signal, a hang or unbounded memory.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "calculation_script.hpp"
#include "chain_reference.hpp"
#include "cli_process.hpp"
#include "decimal_mark.hpp"
#include "sanitizers.hpp"
#include "evaluator.hpp"
#include "line_vectors.hpp"
#include "failures.hpp"
#include "number_text.hpp"

namespace {

using namespace gon::test;

const std::vector<std::string>& Script() {
  static const std::vector<std::string> script = gon::BuildCalculationScript();
  return script;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// What `run` must print for a script file, worked out in this process: the file split at
// "\n" (a "\r" before it dropped), the evaluator run over the lines.
struct Expected {
  std::string out;
  std::string lastErr;  // empty when the evaluation succeeds
};

Expected Evaluated(std::string_view bytes) {
  std::vector<std::string> lines;
  // Lines after position 6087 are never read.
  while (!bytes.empty() && lines.size() <= 6087) {
    const std::size_t nl = bytes.find('\n');
    std::string_view line = bytes.substr(0, nl);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    bytes.remove_prefix(nl + 1);
  }
  gon::VectorLineSource source(std::move(lines));
  class Sink : public gon::LineSink {
   public:
    void Clear() override { text.clear(); }
    void Append(const std::string& line, gon::Extended) override { text += line + "\n"; }
    std::string text;
  } sink;
  Expected e;
  gon::SetDecimalMark('.');
  try {
    gon::Evaluate(source, sink);
  } catch (const gon::Exception& failure) {
    e.lastErr = gon::DisplayedMessage(failure.Message());
  }
  e.out = sink.text;
  return e;
}

// A script of the real lines with line `position` replaced.
std::string ScriptWith(std::size_t position, const std::string& line) {
  std::vector<std::string> lines = Script();
  lines[position] = line;
  return Joined(lines);
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Odd script files, and the status `run` ends with on each.
struct OddFile {
  const char* name;
  std::string content;
  int runStatus;
};

const std::vector<OddFile>& OddFiles() {
  static const std::vector<OddFile> files = [] {
    const std::string root6 = Script()[6];
    return std::vector<OddFile>{
        {"empty file", "", 1},
        {"binary bytes", RandomBytes(1 << 20, 1), 1},
        {"binary bytes in short lines", [] {
           std::string s = RandomBytes(1 << 16, 2);
           for (std::size_t i = 0; i < s.size(); i += 7) s[i] = '\n';
           return s;
         }(), 0},  // no line begins with "prod" or holds "4*prod": nothing to do
        {"only NUL bytes", std::string(1 << 20, '\0'), 1},
        // A NUL inside a line is a character like any other: the root line still holds
        // "4*prod" after it, and the results do not change.
        {"NUL inside a root line", ScriptWith(6, root6.substr(0, 10) + '\0' + root6.substr(10)), 0},
        {"NUL between terms", ScriptWith(5, Script()[5] + '\0' + " - 1*a0"), 1},
        {"4 MB of blanks between two terms", ScriptWith(5, Script()[5] + std::string(4 << 20, ' ') + "+ 0*a0"), 0},
        {"4 MB line of letters", ScriptWith(5, "prod" + std::string(4 << 20, 'x')), 1},
        {"4 MB digit run", ScriptWith(6, "a" + std::string(4 << 20, '1') + " 4*prod"), 1},
        {"10 million empty lines", std::string(10'000'000, '\n'), 0},
    };
  }();
  return files;
}

// `run FILE` on odd contents: the same lines and the same failure as the evaluator run in
// this process gives, and a clean status.
TEST(CliHostile, RunOnOddFileContents) {
  const TempDir dir;
  for (const auto& c : OddFiles()) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("script");
    WriteFile(file, c.content);
    const Expected expected = Evaluated(c.content);
    const Outcome o = Start(Invocation({"run", file}));
    EXPECT_TRUE(o.Exited(c.runStatus)) << Describe(o);
    EXPECT_TRUE(o.out == expected.out) << "output differs from the evaluator's lines";
    EXPECT_TRUE(LastLine(o.err) == expected.lastErr) << LastLine(o.err).substr(0, 200);
  }
}

// `chain FILE` on the same contents, read to the end: the core's chain evaluator in this
// process gives the lines and the failure; the status is 1 exactly when it fails.
TEST(CliHostile, ChainOnOddFileContents) {
  const TempDir dir;
  for (const auto& c : OddFiles()) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("script");
    WriteFile(file, c.content);
    const ChainExpected expected = Chained(c.content);
    const Outcome o = Start(Invocation({"chain", file}));
    // A file that gives no line at all holds no chain: a failure too.
    const bool noChain = expected.lastErr.empty() && expected.out.empty();
    EXPECT_TRUE(o.Exited(expected.lastErr.empty() && !noChain ? 0 : 1)) << Describe(o);
    EXPECT_TRUE(o.out == expected.out) << "output differs from the chain evaluator's lines";
    const std::string lastErr = LastLine(o.err);
    EXPECT_TRUE(noChain ? lastErr.starts_with("gon65537-cli: '" + file + "' holds no chain: ") : lastErr == expected.lastErr)
        << lastErr.substr(0, 200);
  }
}

// What some of the odd scripts above come to, pinned down.
TEST(CliHostile, OddScriptsGiveWhatTheyShould) {
  const std::string root6 = Script()[6];
  EXPECT_TRUE(Evaluated(ScriptWith(6, root6.substr(0, 10) + '\0' + root6.substr(10))).out ==
              Evaluated(Joined(Script())).out);
  EXPECT_EQ(Evaluated("").lastErr, "List index out of bounds (5)");
  EXPECT_EQ(Evaluated(ScriptWith(5, Script()[5] + '\0' + " - 1*a0")).lastErr,
            "Line 5: unexpected character 0x00 between terms.");
  EXPECT_EQ(Evaluated(std::string(10'000'000, '\n')).out, "x-Koordinate P8192 = 0\n");
}

// A script followed by millions of lines: `run` reads up to position 6087 and stops, so a
// writer of the rest gets only a little further than the script before the pipe breaks.
TEST(CliHostile, RunReadsNoMoreThanItNeedsOfAnEndlessInput) {
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string head;
  for (std::size_t i = 0; i <= 6087; ++i) head += Script()[i] + "\n";
  std::size_t written = 0;
  constexpr std::size_t kTailLines = 20'000'000;
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < head.size()) {
      const ssize_t n = ::write(fds[1], head.data() + done, head.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
    const std::string tail(1 << 16, '\n');
    for (std::size_t lines = 0; lines < kTailLines; lines += tail.size()) {
      const ssize_t n = ::write(fds[1], tail.data(), tail.size());
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  const Outcome o = Start(Invocation({"run", "-"}).In(Stream::Fd(fds[0])));
  ::close(fds[0]);  // the writer, if still blocked, now fails with EPIPE
  writer.join();
  EXPECT_TRUE(o.Exited(0)) << Describe(o);
  EXPECT_TRUE(o.out == Evaluated(head).out) << "output differs";
  EXPECT_LT(written, std::size_t{4} << 20) << "of " << kTailLines << " lines after the script";
}

// Peak memory does not grow with the input where nothing needs keeping: a file of 20
// million lines after the script for `run`, a 16 MB line and a million values for `format`.
TEST(CliHostile, MemoryStaysBounded) {
  const TempDir dir;
  std::string head;
  for (std::size_t i = 0; i <= 6087; ++i) head += Script()[i] + "\n";
  WriteFile(dir.File("script"), head);
  {
    std::ofstream endless(dir.File("endless"), std::ios::binary);
    endless << head;
    const std::string block(1 << 20, '\n');
    for (int i = 0; i < 20; ++i) endless << block;
  }
  const std::string value = "C0018181D1AD6EB77708\n";
  {
    std::ofstream many(dir.File("values"), std::ios::binary);
    for (int i = 0; i < 1'000'000; ++i) many << value;
  }
  WriteFile(dir.File("one value"), value);
  WriteFile(dir.File("long line"), value + std::string(16 << 20, 'A') + "\n");

  // Each peak includes this process's pages at the fork, so nothing large is held here
  // between the runs; the outputs of the large runs are only measured.
  const auto format = [&](const char* file) {
    const int in = ::open(dir.File(file).c_str(), O_RDONLY);
    Outcome o = Start(Invocation({"format"}).In(Stream::Fd(in)).OutSizeOnly());
    ::close(in);
    return o;
  };
  const Outcome one = format("one value");
  const Outcome longLine = format("long line");
  const Outcome many = format("values");
  const Outcome base = Start(Invocation({"run", dir.File("script")}).OutSizeOnly());
  const Outcome endless = Start(Invocation({"run", dir.File("endless")}).OutSizeOnly());

  EXPECT_TRUE(endless.Exited(0)) << Describe(endless);
  EXPECT_EQ(endless.outSize, static_cast<long>(Evaluated(head).out.size()));
  EXPECT_TRUE(many.Exited(0)) << Describe(many);
  EXPECT_EQ(many.outSize, 1'000'000 * static_cast<long>(std::string("-4.04709705232175\n").size()));
  EXPECT_TRUE(longLine.Exited(2)) << Describe(longLine);
  EXPECT_EQ(longLine.outSize, static_cast<long>(std::string("-4.04709705232175\n").size()));
  EXPECT_NE(longLine.err.find("line 2: line longer than"), std::string::npos) << longLine.err;

  // The sanitizer's bookkeeping makes the peaks noisy; its own checks stand in there.
#if !GON_TEST_SANITIZED
  EXPECT_LT(endless.maxRssKb - base.maxRssKb, 4 * 1024);
  EXPECT_LT(many.maxRssKb - one.maxRssKb, 4 * 1024);
  EXPECT_LT(longLine.maxRssKb - one.maxRssKb, 4 * 1024);
#endif
}

TEST(CliHostile, FormatOnOddInput) {
  const TempDir dir;
  const struct {
    const char* name;
    std::string input;
    const char* out;
    const char* err;
  } cases[] = {
      {"empty input", "", "", ""},
      {"binary bytes", RandomBytes(1 << 20, 3), "", "line 1: "},
      {"NUL after a value", std::string("3FFF8000000000000000\n3FFF8000000000000000") + '\0' + "\n", "1\n",
       "line 2: unexpected byte 0x00"},
      {"only NUL bytes", std::string(1 << 16, '\0'), "", "line 1: line longer than"},
      {"a lone NUL", std::string(1, '\0'), "", "line 1: unexpected byte 0x00"},
      {"high bytes", "3FFF\xA0" "8000000000000000\n", "", "line 1: unexpected byte 0xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("in"), c.input);
    const int in = ::open(dir.File("in").c_str(), O_RDONLY);
    const Outcome o = Start(Invocation({"format"}).In(Stream::Fd(in)));
    ::close(in);
    EXPECT_TRUE(o.Exited(std::string_view(c.err).empty() ? 0 : 2)) << Describe(o);
    EXPECT_EQ(o.out, c.out);
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  }
}

// Inputs that cannot be read: a message naming the input and why, status 2, no output.
TEST(CliHostile, UnreadableInputs) {
  const TempDir dir;
  const std::string locked = dir.File("locked");
  WriteFile(locked, Joined(Script()));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  WriteFile(dir.File("plain"), "x");
  const int dirFd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  const struct {
    const char* name;
    Invocation run;
    std::string says;
  } cases[] = {
      {"a directory as FILE", Invocation({"run", dir.Path()}), "Is a directory"},
      {"a directory on standard input", Invocation({"run", "-"}).In(Stream::Fd(dirFd)), "Is a directory"},
      {"a directory on standard input of format", Invocation({"format"}).In(Stream::Fd(dirFd)), "Is a directory"},
      {"a closed standard input", Invocation({"run", "-"}).In(Stream::Closed()), "Bad file descriptor"},
      {"a closed standard input of format", Invocation({"format"}).In(Stream::Closed()), "Bad file descriptor"},
      {"a file below a file", Invocation({"run", dir.File("plain") + "/x"}), "Not a directory"},
      {"a name too long", Invocation({"run", std::string(5000, 'n')}), "File name too long"},
      {"a file that fails on reading", Invocation({"run", "/proc/self/mem"}), "Input/output error"},
      // As root, permission bits do not stop reading: the child drops to "nobody" first.
      {"a file without read permission", Invocation({"run", locked}).Unprivileged(), "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Start(c.run);
    if (o.Exited(126)) {
      ADD_FAILURE() << "could not drop privileges";
      continue;
    }
    EXPECT_TRUE(o.Exited(2)) << Describe(o);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    if (c.run.args[0] == "run" && c.run.args[1] != "-") {
      EXPECT_NE(o.err.find(c.run.args[1].substr(0, 100)), std::string::npos) << "the message names the file";
    }
  }
  ::close(dirFd);
}

// Outputs that refuse data: a closed descriptor, a full device, a pipe without a reader.
// Each command reports the write error and fails; none dies by a signal.
TEST(CliHostile, OutputsThatRefuseData) {
  const TempDir dir;
  std::string values;
  for (int i = 0; i < 50'000; ++i) values += "3FFF8000000000000000\n";
  WriteFile(dir.File("values"), values);
  const std::vector<std::vector<std::string>> commands = {{"script"}, {"run"}, {"chain"}, {"polygon"}, {"format"}};
  for (const auto& args : commands) {
    for (const char* where : {"closed", "full", "broken pipe"}) {
      SCOPED_TRACE(args[0] + " to " + where);
      int fds[2] = {-1, -1};
      Stream out;
      if (std::string_view(where) == "closed") {
        out = Stream::Closed();
      } else if (std::string_view(where) == "full") {
        fds[1] = ::open("/dev/full", O_WRONLY);
        out = Stream::Fd(fds[1]);
      } else {
        ASSERT_EQ(::pipe(fds), 0);
        ::close(fds[0]);
        out = Stream::Fd(fds[1]);
      }
      const int in = ::open(dir.File("values").c_str(), O_RDONLY);
      const Outcome o = Start(Invocation(args).In(Stream::Fd(in)).Out(out));
      ::close(in);
      if (fds[1] >= 0) ::close(fds[1]);
      ASSERT_FALSE(o.Signalled()) << Describe(o);
      EXPECT_TRUE(o.Exited(1)) << Describe(o);
      EXPECT_NE(o.err.find("cannot write"), std::string::npos) << o.err;
    }
  }
  // With standard error closed as well there is nowhere to complain: still a failing status.
  const Outcome o = Start(Invocation({"script"}).Out(Stream::Closed()).Err(Stream::Closed()));
  EXPECT_FALSE(o.Signalled()) << Describe(o);
  EXPECT_FALSE(o.Exited(0));
}

// A locale that does not exist: the mark falls back to ".", and all else works as usual.
TEST(CliHostile, BogusLocale) {
  const TempDir dir;
  WriteFile(dir.File("value"), "C0018181D1AD6EB77708\n");
  const Outcome reference = Start(Invocation({"run"}));
  ASSERT_TRUE(reference.Exited(0)) << Describe(reference);
  for (const char* setting : {"LC_ALL=xx_YY.bogus", "LC_NUMERIC=xx_YY.bogus", "LANG=\xff\xfe"}) {
    SCOPED_TRACE(setting);
    const Outcome run = Start(Invocation({"run"}).Locale(setting));
    EXPECT_TRUE(run.Exited(0)) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == reference.out) << "results differ from those under the C locale";
    const int in = ::open(dir.File("value").c_str(), O_RDONLY);
    const Outcome format = Start(Invocation({"format"}).In(Stream::Fd(in)).Locale(setting));
    ::close(in);
    EXPECT_TRUE(format.Exited(0)) << Describe(format);
    EXPECT_EQ(format.out, "-4.04709705232175\n");
  }
}

}  // namespace
