// `gon65537-cli format`, run as a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_process.hpp"

// The process environment, copied by Spawn into the child's environment.
extern char** environ;

namespace {

using namespace gon::test;

// Reads until end of file or the first failing read, returning whatever arrived before either. A
// read error is not reported: the caller only sees a shorter string.
std::string ReadAll(int fd) {
  std::string s;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    s.append(buffer, static_cast<std::size_t>(n));
  }
  return s;
}

// A private file in the temporary folder, removed on scope exit.
class TempFile {
 public:
  // mkostemp fills in the six X's, creates the file readable and writable by its owner only, and
  // sets O_CLOEXEC, so a child gets the descriptor only where Spawn dup2's it onto 0, 1 or 2.
  explicit TempFile(const std::string& content = "") {
    char name[] = "/tmp/gon_format_test_XXXXXX";
    fd_ = mkostemp(name, O_CLOEXEC);
    path_ = name;
    if (!content.empty() && write(fd_, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      ADD_FAILURE() << "cannot write " << path_;
    }
    // Rewinds because the write left the offset at the end. A child given this descriptor as
    // standard input shares that offset and must start at the first byte.
    lseek(fd_, 0, SEEK_SET);
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  // Copying is refused so that no two objects close and unlink the same file.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Starts the companion with the given descriptors as standard input, output and error, and returns
// the child's pid without waiting. The caller must reap it with waitpid. An `out` below zero
// leaves the child with standard output closed.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int in, int out, int err) {
  std::vector<std::string> all = {kCli};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into `all` and `envStrings`, which stay alive until execve in the child has
  // copied them.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // rfind with position 0 is a prefix test. LC_*, LANG and LOCPATH are dropped so that only the
    // entries in `env` decide the child's locale.
    if (entry.rfind("LC_", 0) != 0 && entry.rfind("LANG=", 0) != 0 && entry.rfind("LOCPATH=", 0) != 0) {
      envStrings.push_back(entry);
    }
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // dup2 clears close-on-exec on the new descriptor, so pipe ends opened with O_CLOEXEC survive
    // execve only as 0, 1 and 2.
    dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
    } else {
      close(1);
    }
    dup2(err, 2);
    execve(kCli.c_str(), argv.data(), envp.data());
    // Status 127 marks a failed execve. _exit skips the atexit handlers and stdio buffers the
    // child inherited from the test process.
    _exit(127);
  }
  return pid;
}

// Runs the companion with `input` on standard input; `env` replaces the locale settings
// (LC_ALL=C when empty).
Outcome RunCli(const std::vector<std::string>& args, const std::string& input, const std::vector<std::string>& env = {}) {
  // The input goes through a file in a private folder, not a pipe. The descriptor is closed here
  // only once Start has returned.
  const TempDir dir;
  WriteFile(dir.File("in"), input);
  const int in = open(dir.File("in").c_str(), O_RDONLY | O_CLOEXEC);
  Invocation run(args);
  run.In(Stream::Fd(in));
  if (!env.empty()) run.Locale(env);
  Outcome o = Start(run);
  close(in);
  return o;
}

Outcome Format(const std::string& input, const std::vector<std::string>& options = {},
               const std::vector<std::string>& env = {}) {
  std::vector<std::string> args = {"format"};
  args.insert(args.end(), options.begin(), options.end());
  return RunCli(args, input, env);
}

TEST(CliFormat, EveryAcceptedSpellingOfAValue) {
  struct Case {
    const char* input;
    const char* text;
  };
  // Each spelling: either case, an optional lowercase 0x, at most one blank after the first four
  // digits, blanks or tabs around the value, and a trailing carriage return.
  const Case cases[] = {
      {"C0018181D1AD6EB77708", "-4.04709705232175"},
      {"c0018181d1ad6eb77708", "-4.04709705232175"},
      {"0xC0018181D1AD6EB77708", "-4.04709705232175"},
      {"0xc001 8181d1ad6eb77708", "-4.04709705232175"},
      {"C001 8181D1AD6EB77708", "-4.04709705232175"},
      {" \t 3FFF8000000000000000\t ", "1"},
      {"3FFF8000000000000000\r", "1"},
      {"\t0x4005 C800000000000000 \r", "100"},
      {"00000000000000000001", "0"},
      {"3D568000000000000000", "0.99671949510976E-205"},
      {"7FFEFFFFFFFFFFFFFFFF", "1.18973149535723E4932"},
      {"FFFF8000000000000000", "-INF"},
      {"7FFFC000000000000000", "NAN"},
  };
  // All cases run in one process. The outputs must come back in input order, one line each.
  std::string input;
  std::string expected;
  for (const Case& c : cases) {
    input += std::string(c.input) + "\n";
    expected += std::string(c.text) + "\n";
  }
  const Outcome o = Format(input, {"--decimal-mark", "."});
  EXPECT_TRUE(o.Exited(0)) << o.err;
  EXPECT_EQ(o.out, expected);
  EXPECT_EQ(o.err, "");
}

TEST(CliFormat, LastLineNeedsNoTerminatorAndEmptyInputGivesNothing) {
  // The second value has no line terminator, yet its text still ends with one.
  Outcome o = Format("4000C000000000000000\n3FFDAAAAAAAAAAAAAAAB", {"--decimal-mark", "."});
  EXPECT_TRUE(o.Exited(0)) << o.err;
  EXPECT_EQ(o.out, "3\n0.333333333333333\n");
  o = Format("");
  EXPECT_TRUE(o.Exited(0)) << o.err;
  EXPECT_EQ(o.out, "");
}

TEST(CliFormat, BitsPrefixTheNormalisedDigitsAndATab) {
  // With --bits each output line begins with the 20 digits in upper case, prefix and blank
  // removed, exactly as expected below.
  const Outcome o = Format("0xc001 8181d1ad6eb77708\n7fff0000000000000000\n", {"--bits", "--decimal-mark", ","});
  EXPECT_TRUE(o.Exited(0)) << o.err;
  EXPECT_EQ(o.out, "C0018181D1AD6EB77708\t-4,04709705232175\n7FFF0000000000000000\tINF\n");
}

TEST(CliFormat, DecimalMarkFromTheOptionOrTheLocale) {
  const std::string input = "C0018181D1AD6EB77708\n";
  EXPECT_EQ(Format(input, {"--decimal-mark", ";"}).out, "-4;04709705232175\n");
  EXPECT_EQ(Format(input, {"--decimal-mark=,"}).out, "-4,04709705232175\n");
  EXPECT_EQ(Format(input, {}, {"LC_ALL=C"}).out, "-4.04709705232175\n");

  // A real locale whose decimal symbol is ",", built here so that no root is needed; in a
  // folder of this run's own, as other test runs on the machine build and remove theirs.
  const TempDir localeDir;
  const std::string dir = localeDir.Path();
  // localedef writes the locale into the private folder. Its output is discarded, and if it fails
  // the ASSERT stops the test before the locale cases.
  const std::string make = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "localedef failed";
  // LOCPATH makes the C library look for locales in that folder.
  const std::string locpath = "LOCPATH=" + dir;
  EXPECT_EQ(Format(input, {}, {locpath, "LC_ALL=de_DE.UTF-8"}).out, "-4,04709705232175\n");
  EXPECT_EQ(Format(input, {}, {locpath, "LANG=de_DE.UTF-8"}).out, "-4,04709705232175\n");
  // The option takes precedence over the locale's comma.
  EXPECT_EQ(Format(input, {"--decimal-mark", "."}, {locpath, "LC_ALL=de_DE.UTF-8"}).out, "-4.04709705232175\n");
}

// The lines before a malformed one are printed; the message names the line.
TEST(CliFormat, MalformedLineStopsWithItsNumber) {
  const std::string good = "3FFF8000000000000000\n";
  struct Case {
    std::string bad;
    const char* why;
  };
  const Case cases[] = {
      {"", "empty line"},
      {"\r", "empty line"},
      {" \t ", "no value"},
      {"G0018181D1AD6EB77708", "unexpected 'G'"},
      {"C0018181D1AD6EB7770", "only 19 hexadecimal digits"},
      {"C0018181D1AD6EB777080", "more than 20"},
      {"C001  8181D1AD6EB77708", "unexpected blank"},
      {"C001\t8181D1AD6EB77708", "unexpected tab"},
      {"C0018 181D1AD6EB77708", "unexpected blank"},
      {"0XC0018181D1AD6EB77708", "unexpected 'X'"},
      {"C0018181D1AD6EB77708\r\r", "byte 0x0D"},
      {"-3FFF8000000000000000", "unexpected '-'"},
      {std::string(3'000'000, 'A'), "longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The bad line is third. The good fourth line must not be printed, showing that processing
    // stops at the failure.
    const Outcome o = Format(good + good + c.bad + "\n" + good);
    EXPECT_TRUE(o.Exited(2));
    EXPECT_EQ(o.out, "1\n1\n");
    EXPECT_NE(o.err.find("line 3: "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.why), std::string::npos) << o.err;
  }
  // An overlong last line without a terminator is refused as well.
  const Outcome o = Format(good + std::string(5'000'000, ' '));
  EXPECT_TRUE(o.Exited(2));
  EXPECT_EQ(o.out, "1\n");
  EXPECT_NE(o.err.find("line 2: "), std::string::npos) << o.err;
}

// Blanks around a value are ignored however many there are; only the value is kept.
TEST(CliFormat, ValuesPaddedWithMegabytesOfBlanks) {
  const std::string pad(3'000'000, ' ');
  const std::string tabs(2'000'000, '\t');
  const Outcome o = Format(pad + "3FFF8000000000000000" + tabs + "\n" + tabs + "0xc001 8181d1ad6eb77708" + pad);
  EXPECT_TRUE(o.Exited(0)) << o.err;
  EXPECT_EQ(o.out, "1\n-4.04709705232175\n");
  // Squeezing the blanks must not make two blanks inside a value look like one.
  EXPECT_TRUE(Format("C001" + pad + "8181D1AD6EB77708\n").Exited(2));
}

TEST(CliFormat, UsageErrorsHelpAndVersion) {
  // Extra argument, unknown option, missing mark, a digit, two characters, "E", "-" and a
  // misspelled subcommand. Each must give status 2, nothing on standard output and a usage text.
  const std::vector<std::vector<std::string>> bad = {
      {"format", "extra"},           {"format", "--bogus"},      {"format", "--decimal-mark"},
      {"format", "--decimal-mark", "5"}, {"format", "--decimal-mark", "ab"}, {"format", "--decimal-mark", "E"},
      {"format", "--decimal-mark", "-"}, {"formatt"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.back());
    const Outcome o = RunCli(args, "3FFF8000000000000000\n");
    EXPECT_TRUE(o.Exited(2));
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("usage:"), std::string::npos) << o.err;
  }
  Outcome o = RunCli({"--help"}, "");
  EXPECT_TRUE(o.Exited(0));
  EXPECT_NE(o.out.find("gon65537-cli format [--bits]"), std::string::npos) << o.out;
  o = RunCli({"--version"}, "");
  EXPECT_TRUE(o.Exited(0));
  EXPECT_EQ(o.out.rfind("gon65537-cli ", 0), 0u) << o.out;
}

// Each text appears while the input is still open: nothing waits for the end of input.
TEST(CliFormat, StreamsLineByLine) {
  int in[2];
  int out[2];
  // O_CLOEXEC keeps the child from inheriting the input's write end, which would stop its input
  // from ever ending.
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  TempFile err;
  const pid_t pid = Spawn({"format", "--decimal-mark", "."}, {}, in[0], out[1], err.fd());
  // The parent drops the child's ends, so closing in[1] later gives the child end of file.
  close(in[0]);
  close(out[1]);
  for (const char* line : {"4000C000000000000000\n", "C0018181D1AD6EB77708\n"}) {
    ASSERT_EQ(write(in[1], line, std::strlen(line)), static_cast<ssize_t>(std::strlen(line)));
    // Waits up to 10 seconds for output while the input stays open; output held back until end of
    // input fails here.
    pollfd p{out[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10'000), 1) << "no output while the input is open";
    char buffer[64];
    // One read of at most 64 bytes is expected to bring the whole text of the line just written.
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
              std::string(line) == "4000C000000000000000\n" ? "3\n" : "-4.04709705232175\n");
  }
  // Closing the write end ends the child's input, so it exits and waitpid can reap it.
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// An output that cannot take the texts: a message, a failing status, no death by signal.
TEST(CliFormat, WriteErrorsAreReported) {
  const std::string input = "3FFF8000000000000000\n";
  {  // closed standard output
    TempFile in(input);
    TempFile err;
    const pid_t pid = Spawn({"format"}, {}, in.fd(), -1, err.fd());
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by a signal";
    EXPECT_NE(WEXITSTATUS(status), 0);
    // The child's writes left the shared offset at the end of the error file, so it is rewound
    // before reading.
    lseek(err.fd(), 0, SEEK_SET);
    EXPECT_NE(ReadAll(err.fd()).find("cannot write"), std::string::npos);
  }
  {  // a pipe whose reader has gone: EPIPE, or SIGPIPE when not ignored
    std::string many;
    // 20,000 copies of the 21-byte line give 420,000 bytes of input.
    for (int i = 0; i < 20'000; ++i) many += input;
    TempFile in(many);
    TempFile err;
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    // The read end is closed before the child starts, so every write the child makes meets a pipe
    // without a reader.
    close(out[0]);
    const pid_t pid = Spawn({"format"}, {}, in.fd(), out[1], err.fd());
    close(out[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_NE(WEXITSTATUS(status), 0);
    lseek(err.fd(), 0, SEEK_SET);
    EXPECT_NE(ReadAll(err.fd()).find("cannot write"), std::string::npos);
  }
  {  // a full device
    TempFile in(input);
    TempFile err;
    // Every write to /dev/full fails with ENOSPC. Only the failing status is checked here, not the
    // message.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const pid_t pid = Spawn({"format"}, {}, in.fd(), full, err.fd());
    close(full);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  }
}

}  // namespace
