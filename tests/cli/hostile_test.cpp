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

#include <algorithm>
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
#include "line_scanner.hpp"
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
// "\n" (a "\r" before it dropped), the evaluator run over the lines; a line it reads that is
// longer than any script line can be is refused.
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
  class Source : public gon::VectorLineSource {
   public:
    using VectorLineSource::VectorLineSource;
    std::string Line(int position) override {
      std::string line = VectorLineSource::Line(position);
      if (line.size() > gon::line_scanner::kMaxLineLength) {
        gon::line_scanner::ThrowLineTooLong(position, line.size(), std::string_view(line).substr(0, 32));
      }
      return line;
    }
  } source(std::move(lines));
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

constexpr std::size_t kLongest = gon::line_scanner::kMaxLineLength;

// A product line padded with blanks before one more term, "+ 0*a0", to `length` characters.
std::string WithBlanks(const std::string& productLine, std::size_t length) {
  return productLine + std::string(length - productLine.size() - 6, ' ') + "+ 0*a0";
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
        // Lines of the longest length a script line may have are read as any other; one
        // character more and they are refused, unread.
        {"blanks between two terms up to the longest line", ScriptWith(5, WithBlanks(Script()[5], kLongest)), 0},
        {"blanks between two terms beyond the longest line", ScriptWith(5, WithBlanks(Script()[5], kLongest + 1)), 1},
        {"the longest line of letters", ScriptWith(5, "prod" + std::string(kLongest - 4, 'x')), 1},
        {"the longest digit run", ScriptWith(6, "a" + std::string(kLongest - 8, '1') + " 4*prod"), 1},
        {"a digit run beyond the longest line", ScriptWith(6, "a" + std::string(kLongest, '1') + " 4*prod"), 1},
        // The first five lines are not read, whatever their length.
        {"a header line beyond the longest line", ScriptWith(1, std::string(kLongest + 1, 'x')), 0},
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
  EXPECT_EQ(Evaluated(ScriptWith(6, "a" + std::string(kLongest, '1') + " 4*prod")).lastErr,
            "Line 6: 1048584 characters, more than the 1048576 that a script line may have (it begins "
            "'a1111111111111111111111111111111')");
  EXPECT_TRUE(Evaluated(ScriptWith(5, std::string(kLongest + 1, '\t')))
                  .lastErr.starts_with("Line 5: 1048577 characters, more than the 1048576 that a script line may "
                                       "have (it begins '\\x09\\x09"));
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
  const std::vector<std::vector<std::string>> commands = {{"script"}, {"run"},       {"chain"},    {"polygon"},
                                                          {"format"}, {"--help"},    {"--version"}};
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
      // The reason is the system's, never a vague "write error".
      const std::string reason = std::string_view(where) == "closed" ? "Bad file descriptor"
                                 : std::string_view(where) == "full" ? "No space left on device"
                                                                      : "Broken pipe";
      EXPECT_EQ(LastLine(o.err), "gon65537-cli: cannot write to standard output: " + reason);
    }
  }
  // With standard error closed as well there is nowhere to complain: still a failing status.
  const Outcome o = Start(Invocation({"script"}).Out(Stream::Closed()).Err(Stream::Closed()));
  EXPECT_FALSE(o.Signalled()) << Describe(o);
  EXPECT_FALSE(o.Exited(0));
}

// A stream of `head`, then `prefix`, `fill` bytes of `c`, `suffix` and `tail`, written into a
// pipe in 64 KiB blocks as the reader takes it (nothing of that size is ever held); the
// writer stops when the reader goes away. Closes the write end when done.
void Feed(int fd, const std::string& head, const std::string& prefix, std::size_t fill, char c,
          const std::string& suffix, const std::string& tail) {
  const auto put = [fd](const char* data, std::size_t n) {
    while (n > 0) {
      const ssize_t k = ::write(fd, data, n);
      if (k <= 0) return false;
      data += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  };
  const std::string block(1 << 16, c);
  bool open = put(head.data(), head.size()) && put(prefix.data(), prefix.size());
  for (std::size_t left = fill; open && left > 0; left -= std::min(left, block.size())) {
    open = put(block.data(), std::min(left, block.size()));
  }
  if (open) open = put(suffix.data(), suffix.size()) && put(tail.data(), tail.size());
  ::close(fd);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A line of 1 GiB, streamed: where the evaluators read it, it is refused once read through,
// with its position and length and a short excerpt; where they skip it, the script after it
// is evaluated as usual. Either way in a 64 MiB address space (the companion's libraries
// included), and in at most twice the time this process takes to read the same stream.
TEST(CliHostile, OneGigabyteLineStreamsThroughInBoundedMemoryAndTime) {
  ::signal(SIGPIPE, SIG_IGN);
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  const std::string five = "h\nh\nh\nh\nh\n";
  const std::string script = Joined(Script());
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string head, prefix;
    char fill;
    std::string suffix, tail;
    int status;  // 1: the line is refused
  } cases[] = {
      {"run: letters the scanner would skip", {"run", "-"}, five, "x", 'x', "\n", script, 1},
      {"chain: a digit run", {"chain", "--prime", "17", "-"}, five, "a", '1', " 4*prod\n", "", 1},
      {"chain --digits: a digit run", {"chain", "--prime", "17", "--digits", "20", "-"}, five, "a", '1', " 4*prod\n",
       "", 1},
      {"run: a header line", {"run", "-"}, "", "(", '*', "\n", script.substr(script.find('\n') + 1), 0},
      {"chain: a header line", {"chain", "-"}, "", "(", '*', "\n", script.substr(script.find('\n') + 1), 0},
  };

  // The yardstick: the same stream read here in 64 KiB blocks, measured right after each run of
  // the companion, so that both see the same load on a busy machine.
  const auto readingAlone = [&] {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const auto start = std::chrono::steady_clock::now();
    std::thread writer(Feed, fds[1], five, "x", kGiB, 'x', "\n", script);
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fds[0], buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
    writer.join();
    ::close(fds[0]);
    EXPECT_GT(total, kGiB);
    return Seconds(std::chrono::steady_clock::now() - start);
  };

  const std::string expectedRun = Evaluated(script).out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The better of three runs, each beside its own yardstick: the machine may be busy.
    double took = 1e9, reading = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
      // The companion must not inherit the write end: its input would never end.
      int fds[2];
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      Invocation run(c.args);
      run.In(Stream::Fd(fds[0]));
#if !GON_TEST_SANITIZED
      run.AddressSpace(std::size_t{64} << 20);
#endif
      const auto start = std::chrono::steady_clock::now();
      std::thread writer(Feed, fds[1], c.head, c.prefix, kGiB, c.fill, c.suffix, c.tail);
      const Outcome o = Start(run);
      ::close(fds[0]);  // a writer still blocked now fails
      writer.join();
      const double runTook = Seconds(std::chrono::steady_clock::now() - start);
      const double runReading = readingAlone();
      if (runTook - 2 * runReading < took - 2 * reading) {
        took = runTook;
        reading = runReading;
      }
      EXPECT_TRUE(o.Exited(c.status)) << Describe(o);
      if (c.status == 0) {
        EXPECT_TRUE(o.out == (c.args[0] == "run" ? expectedRun : Chained(script).out)) << "output differs";
        EXPECT_EQ(o.err, "");
      } else {
        const std::size_t length = c.prefix.size() + kGiB + c.suffix.size() - 1;
        EXPECT_EQ(o.err, "Line 5: " + std::to_string(length) +
                             " characters, more than the 1048576 that a script line may have (it begins '" +
                             (c.prefix + std::string(32, c.fill)).substr(0, 32) + "')\n");
      }
    }
    std::printf("%s: %.2f s, reading the stream alone %.2f s\n", c.name, took, reading);
#if !GON_TEST_SANITIZED
    EXPECT_LT(took, 2 * reading + 0.2) << "reading the stream alone took " << reading << " s";
#endif
  }
}

// Out of memory, wherever it happens (in GMP and MPFR too): the message "Out of memory" as the
// last line and status 1, never an abort. Each command runs in an address space a little larger
// than the companion needs to start, far less than the command needs (at 65536 bits where it
// takes a precision).
TEST(CliHostile, OutOfMemoryIsAFailureNotAnAbort) {
#if GON_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#else
  // The least address space, in steps of 64 KiB, in which `--version` runs.
  std::size_t low = 1 << 20, high = std::size_t{256} << 20;
  ASSERT_TRUE(Start(Invocation({"--version"}).AddressSpace(high)).Exited(0));
  while (high - low > (64 << 10)) {
    const std::size_t mid = (low + high) / 2;
    (Start(Invocation({"--version"}).AddressSpace(mid)).Exited(0) ? high : low) = mid;
  }
  const std::size_t startUp = high;
  constexpr std::size_t kMiB = 1 << 20;
  const struct {
    std::vector<std::string> args;
    std::size_t more;  // above the start-up
  } cases[] = {
      {{"script", "--vertex", "1"}, kMiB},
      {{"script", "--syntax", "gp"}, kMiB},
      {{"run"}, kMiB},
      {{"chain", "--precision", "65536"}, 4 * kMiB},
      {{"chain", "--digits", "10000"}, 4 * kMiB},
      {{"polygon"}, 2 * kMiB},
      {{"polygon", "--digits", "1000"}, 4 * kMiB},
      {{"check", "--precision", "65536"}, 4 * kMiB},
      {{"check", "--precision", "65536", "--json"}, 4 * kMiB},
      {{"picture", "polygon", "--precision", "65536"}, 4 * kMiB},
      {{"picture", "tree", "--precision", "65536"}, kMiB},
      {{"picture", "error", "--precision", "65536"}, 4 * kMiB},
      {{"report", "--precision", "65536"}, 4 * kMiB},
      {{"construct"}, 4 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Outcome o = Start(Invocation(c.args).AddressSpace(startUp + c.more));
    EXPECT_FALSE(o.Signalled()) << Describe(o);
    EXPECT_TRUE(o.Exited(1)) << Describe(o);
    EXPECT_EQ(LastLine(o.err), "Out of memory");
  }
  // The program's own script is compiled in: printed whole in the same room, nothing built.
  const Outcome own = Start(Invocation({"script"}).AddressSpace(startUp + kMiB));
  EXPECT_TRUE(own.Exited(0)) << Describe(own);
  EXPECT_TRUE(own.out == Joined(Script())) << own.out.size() << " bytes";
#endif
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
