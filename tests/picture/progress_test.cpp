// Progress of long work: on a terminal (a tmux pane) `report --precision 65536` shows what it is
// doing and how far it is on standard error, and wipes the line when it is done; into a pipe
// nothing; Ctrl+C stops it at once, and the file it was to write is not there, whole or in part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "cli_process.hpp"

namespace {

using namespace gon::test;

const std::string kTmux = GON_TMUX_PATH;

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    ::pclose(p);
  }
  return out;
}

// A tmux server of its own, one pane running the companion (directly, so that Ctrl+C reaches it
// and the pane tells how it ended).
class Pane {
 public:
  // With `statusFile`, a shell stays in the pane and writes the companion's exit status there:
  // tmux does not always learn the status of a pane's process on a busy machine.
  explicit Pane(const std::string& arguments, const std::string& statusFile = {})
      : tmux_("TERM=xterm '" + kTmux + "' -L gon_progress_" + std::to_string(::getpid()) + " ") {
    const std::string run = "'" + kCli + "' " + arguments;
    Shell(tmux_ + "new-session -d -s p -x 120 -y 10 \"sleep 0.3; " +
          (statusFile.empty() ? "exec " + run : run + "; echo $? > '" + statusFile + "'") +
          "\" \\; set-option -t p remain-on-exit on");
  }
  ~Pane() { Shell(tmux_ + "kill-server"); }
  std::string Screen() const { return Shell(tmux_ + "capture-pane -p -t p"); }
  bool Dead() const { return Shell(tmux_ + "display-message -p -t p '#{pane_dead}'") == "1\n"; }
  // The exit status, empty for a pane that a signal ended.
  std::string Status() const { return Shell(tmux_ + "display-message -p -t p '#{pane_dead_status}'"); }
  void CtrlC() const { Shell(tmux_ + "send-keys -t p C-c"); }

 private:
  std::string tmux_;
};

bool ShowsProgress(const std::string& screen) {
  return screen.find("gon65537-cli: exact periods at 65600 bits, ") != std::string::npos &&
         screen.find("%, ") != std::string::npos && screen.find(" left") != std::string::npos;
}

using Clock = std::chrono::steady_clock;

TEST(Progress, ShownOnATerminalAndWipedWhenDone) {
  ASSERT_FALSE(kTmux.empty()) << "tools/setup.sh installs tmux";
  const TempDir dir;
  const Pane pane("report --precision 65536 --output '" + dir.File("r.html") + "'", dir.File("status"));
  bool seen = false;
  for (const auto until = Clock::now() + std::chrono::seconds(60); !pane.Dead() && Clock::now() < until;) {
    seen = seen || ShowsProgress(pane.Screen());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(seen) << "no progress line seen";
  ASSERT_TRUE(pane.Dead());
  EXPECT_EQ(ReadFile(dir.File("status")), "0\n");
  EXPECT_EQ(pane.Screen().find("gon65537-cli"), std::string::npos) << pane.Screen();
  EXPECT_GT(std::filesystem::file_size(dir.File("r.html")), 100'000u);
}

TEST(Progress, NothingWhenStandardErrorIsNoTerminal) {
  const Outcome o = Start(Invocation({"check", "--precision", "65536"}).OutSizeOnly());
  EXPECT_TRUE(o.Exited(0)) << Describe(o);
  EXPECT_EQ(o.err, "");
}

TEST(Progress, CtrlCStopsAtOnceAndLeavesNoFile) {
  ASSERT_FALSE(kTmux.empty()) << "tools/setup.sh installs tmux";
  const TempDir dir;
  const Pane pane("report --precision 65536 --output '" + dir.File("r.html") + "'");
  // Once the work is under way (its progress shows), Ctrl+C.
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!ShowsProgress(pane.Screen()) && !pane.Dead() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(pane.Dead()) << "the work ended before Ctrl+C";
  pane.CtrlC();
  const auto sent = Clock::now();
  while (!pane.Dead() && Clock::now() < sent + std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(pane.Dead());
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(2)) << "Ctrl+C did not stop it at once";
  EXPECT_EQ(pane.Status(), "\n") << "it ended on its own, not by Ctrl+C";
  EXPECT_EQ(pane.Screen().find("gon65537-cli"), std::string::npos) << "the line was not wiped:\n" << pane.Screen();
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) ADD_FAILURE() << "left behind: " << entry.path();
}

}  // namespace
