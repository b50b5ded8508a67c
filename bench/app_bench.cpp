// Speed of the window program's two visible steps, on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise:
//  - start-up: building the script, creating the window with it, showing and painting it
//    (baseline: building the script alone);
//  - a click: evaluating into ListBox2 and painting it (baseline: the evaluator into a vector).
// And start-up as the user meets it: the program launched as a process, from just before the
// launch to its completed first frame, against the bare Qt window (tests/e2e's yardstick)
// launched the same way, turn about, on the offscreen platform and on xcb (with DISPLAY set).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "application.hpp"
#include "calculation_script.hpp"
#include "evaluator.hpp"
#include "form1.hpp"
#include "line_vectors.hpp"

namespace {

void BM_BuildScript(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gon::BuildCalculationScript());
}
BENCHMARK(BM_BuildScript)->Unit(benchmark::kMillisecond);

void BM_ScriptToShownWindow(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<gon::TForm1> form(gon::CreateForm1());
    gon::Application->ShowMainWindow(*form);
    if (!QTest::qWaitForWindowExposed(form.get())) state.SkipWithError("window not exposed");
    form->repaint();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ScriptToShownWindow)->Unit(benchmark::kMillisecond);

void BM_EvaluateIntoVector(benchmark::State& state) {
  const auto script = gon::BuildCalculationScript();
  gon::VectorLineSource source(script);
  gon::VectorLineSink sink;
  for (auto _ : state) {
    gon::Evaluate(source, sink);
    benchmark::DoNotOptimize(sink.lines.data());
  }
  if (sink.lines.size() != 2029) state.SkipWithError("wrong line count");
}
BENCHMARK(BM_EvaluateIntoVector)->Unit(benchmark::kMillisecond);

void BM_ClickToPaintedResults(benchmark::State& state) {
  std::unique_ptr<gon::TForm1> form(gon::CreateForm1());
  gon::Application->ShowMainWindow(*form);
  if (!QTest::qWaitForWindowExposed(form.get())) state.SkipWithError("window not exposed");
  for (auto _ : state) {
    form->Button1->click();
    form->ListBox2->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  if (form->ListBox2->Items().Count() != 2029) state.SkipWithError("wrong line count");
}
BENCHMARK(BM_ClickToPaintedResults)->Unit(benchmark::kMillisecond);

#if defined(GON_PROGRAM_PATH) && defined(GON_BARE_WINDOW_PATH)

extern "C" char** environ;

struct FirstFrame {
  double wallMs = -1;  // from just before the launch; negative: no frame reported
  double cpuMs = -1;   // the process's processor time up to it
};

// Launches `program` with the start-up trace on, on `platform`, reads its first-frame line
// ("... painted at <s>.<ns> after <ms> ms of processor time") and ends it again.
FirstFrame LaunchToFirstFrame(const char* program, const std::string& platform) {
  std::vector<std::string> settings{"GON_TRACE_STARTUP=1", "QT_QPA_PLATFORM=" + platform};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "GON_TRACE_STARTUP=", 18) != 0) {
      settings.emplace_back(*e);
    }
  }
  std::vector<char*> env;
  for (std::string& setting : settings) env.push_back(setting.data());
  env.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const auto launched = std::chrono::system_clock::now();
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  FirstFrame frame;
  std::string text;
  while (spawned == 0) {
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    const std::size_t at = text.find(" painted at ");
    if (at == std::string::npos || text.find('\n', at) == std::string::npos) continue;
    long long seconds = 0, nanoseconds = 0;
    double cpu = 0;
    if (std::sscanf(text.c_str() + at, " painted at %lld.%lld after %lf ms", &seconds, &nanoseconds, &cpu) == 3) {
      const auto painted = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(seconds) +
                                                                          std::chrono::nanoseconds(nanoseconds)));
      frame.wallMs = std::chrono::duration<double, std::milli>(painted - launched).count();
      frame.cpuMs = cpu;
    }
    break;
  }
  close(pipeFds[0]);
  if (spawned == 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return frame;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration launches each program once, in an order turned by one every time, so that
// load on the machine falls on all alike: this build, the bare Qt window and, when
// GON_BENCH_EARLIER names one, an earlier build of gon65537. The time is this build's; the
// counters hold the medians and their ratios to the bare window's, for the wall-clock time and
// the processor time up to the frame.
void BM_LaunchToFirstFrame(benchmark::State& state, const char* platform) {
  if (std::strcmp(platform, "xcb") == 0 && qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run under an X server");
    return;
  }
  struct Contender {
    std::string name, path;
    std::vector<double> wall, cpu;
  };
  std::vector<Contender> contenders{{"gon", GON_PROGRAM_PATH, {}, {}}, {"bare", GON_BARE_WINDOW_PATH, {}, {}}};
  if (const char* earlier = std::getenv("GON_BENCH_EARLIER"); earlier != nullptr && *earlier != '\0') {
    contenders.push_back({"earlier", earlier, {}, {}});
  }
  std::size_t turn = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      Contender& next = contenders[(turn + i) % contenders.size()];
      const FirstFrame frame = LaunchToFirstFrame(next.path.c_str(), platform);
      if (frame.wallMs < 0) {
        state.SkipWithError((next.path + " reported no first frame").c_str());
        return;
      }
      next.wall.push_back(frame.wallMs);
      next.cpu.push_back(frame.cpuMs);
    }
    ++turn;
    state.SetIterationTime(contenders[0].wall.back() / 1e3);
  }
  const double bareWall = Median(contenders[1].wall), bareCpu = Median(contenders[1].cpu);
  for (const Contender& c : contenders) {
    state.counters[c.name + "_ms"] = Median(c.wall);
    state.counters[c.name + "_cpu_ms"] = Median(c.cpu);
    if (&c == &contenders[1]) continue;
    state.counters[c.name + "_ratio"] = Median(c.wall) / bareWall;
    state.counters[c.name + "_cpu_ratio"] = Median(c.cpu) / bareCpu;
  }
}
BENCHMARK_CAPTURE(BM_LaunchToFirstFrame, offscreen, "offscreen")
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LaunchToFirstFrame, xcb, "xcb")
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gon::TToolkit toolkit(argc, argv);
  gon::TApplication application;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
