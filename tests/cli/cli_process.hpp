#pragma once
// Runs the companion as a real process for the end-to-end tests: arguments, where each standard
// stream comes from or goes to, the locale, and a bounded wait (a hang is a finding too).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace gon::test {

inline const std::string kCli = GON_CLI_PATH;

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/gon_cli_test_XXXXXX";
    path_ = ::mkdtemp(name);
    ::chmod(path_.c_str(), 0755);  // an unprivileged child must reach the files in it
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Where a standard stream of the child goes.
struct Stream {
  enum Kind { kCapture, kClosed, kFd } kind = kCapture;
  int fd = -1;
  static Stream Closed() { return {kClosed, -1}; }
  static Stream Fd(int f) { return {kFd, f}; }
};

// One start of the companion: its arguments and surroundings, set by chained calls.
struct Invocation {
  explicit Invocation(std::vector<std::string> a) : args(std::move(a)) {}
  Invocation& In(Stream s) {
    in = s;
    return *this;
  }
  Invocation& Out(Stream s) {
    out = s;
    return *this;
  }
  Invocation& Err(Stream s) {
    err = s;
    return *this;
  }
  Invocation& Locale(std::string setting) {
    locale = {std::move(setting)};
    return *this;
  }
  // Several locale settings at once (LOCPATH among them), in place of LC_ALL=C.
  Invocation& Locale(std::vector<std::string> settings) {
    locale = std::move(settings);
    return *this;
  }
  Invocation& Unprivileged() {
    unprivileged = true;
    return *this;
  }
  Invocation& OutSizeOnly() {
    keepOut = false;
    return *this;
  }
  // At most `bytes` of address space for the child (ulimit -v), libraries and stack included.
  Invocation& AddressSpace(std::size_t bytes) {
    addressSpace = bytes;
    return *this;
  }

  std::vector<std::string> args;
  Stream in = Stream::Fd(-1);  // -1: /dev/null
  Stream out;
  Stream err;
  std::vector<std::string> locale = {"LC_ALL=C"};  // replaces LC_*, LANG and LOCPATH of the environment
  bool unprivileged = false;                       // run as "nobody" when started as root
  bool keepOut = true;                             // false: only the size of the output is kept
  std::size_t addressSpace = 0;                    // 0: no limit of its own
};

struct Outcome {
  std::string out;
  long outSize = 0;
  std::string err;
  int status = -1;
  long maxRssKb = 0;  // includes the parent's pages at the fork: compare runs, not values
  bool Exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool Signalled() const { return WIFSIGNALED(status); }
};

inline std::string Describe(const Outcome& o) {
  std::ostringstream s;
  if (WIFEXITED(o.status)) s << "exit " << WEXITSTATUS(o.status);
  if (WIFSIGNALED(o.status)) s << "signal " << WTERMSIG(o.status);
  s << "; stderr: " << o.err.substr(0, 500);
  return s.str();
}

// Starts the companion and waits for it (at most a minute: hangs are findings too).
inline Outcome Start(const Invocation& run) {
  static const TempDir dir;
  const std::string outPath = dir.File("out");
  const std::string errPath = dir.File("err");
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v = *e;
    if (!v.starts_with("LC_") && !v.starts_with("LANG=") && !v.starts_with("LANGUAGE=") && !v.starts_with("LOCPATH=")) {
      env.emplace_back(v);
    }
  }
  env.insert(env.end(), run.locale.begin(), run.locale.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = run.args;
  std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int outFd = run.out.kind == Stream::kCapture ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
  const int errFd = run.err.kind == Stream::kCapture ? ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
  const int nullFd = ::open("/dev/null", O_RDONLY);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const auto place = [](const Stream& s, int captured, int target) {
      if (s.kind == Stream::kClosed) {
        ::close(target);
      } else {
        ::dup2(s.kind == Stream::kCapture ? captured : s.fd, target);
      }
    };
    place(run.in.fd < 0 && run.in.kind == Stream::kFd ? Stream::Fd(nullFd) : run.in, -1, 0);
    place(run.out, outFd, 1);
    place(run.err, errFd, 2);
    if (run.addressSpace != 0) {
      const rlimit limit{run.addressSpace, run.addressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    if (run.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    }
    ::execve(kCli.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  for (const int fd : {outFd, errFd, nullFd}) {
    if (fd >= 0) ::close(fd);
  }
  Outcome o;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (::wait4(pid, &o.status, WNOHANG, &usage) == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &o.status, 0, &usage);
      ADD_FAILURE() << "the companion hung";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  o.maxRssKb = usage.ru_maxrss;
  if (run.out.kind == Stream::kCapture) {
    struct stat st {};
    if (::stat(outPath.c_str(), &st) == 0) o.outSize = st.st_size;
    if (run.keepOut) o.out = ReadFile(outPath);
  }
  if (run.err.kind == Stream::kCapture) o.err = ReadFile(errPath);
  return o;
}

inline std::string LastLine(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::size_t nl = text.rfind('\n');
  return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

}  // namespace gon::test
