#pragma once
// A benchmark's child process: argv with standard input from a file and standard output to
// /dev/null, waited for with wait4, so that its CPU time and page faults can be told apart from
// the benchmark's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace gon::bench {

struct ChildUsage {
  double cpuSeconds = 0;  // user and system
  long minorFaults = 0;
};

// True when the child exits with 0; its usage goes to `usage` when given.
inline bool RunChild(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                     ChildUsage* usage = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage r{};
  if (wait4(pid, &status, 0, &r) != pid) return false;
  if (usage != nullptr) {
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    *usage = {seconds(r.ru_utime) + seconds(r.ru_stime), r.ru_minflt};
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace gon::bench
