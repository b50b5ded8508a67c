#pragma once
// Progress of long work on standard error while it runs, when standard error is a terminal:
// one line, redrawn in place a few times a second, that says what is being done, how far the
// whole work is and the time left, and is wiped when the work ends or Ctrl+C stops it. Nothing
// when standard error is no terminal, and nothing for work done within half a second.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gon::cli {

class Progress {
 public:
  // Whether standard error is a terminal (where a progress line belongs).
  static bool ErrorIsTerminal();

  // `show` false: every call below does nothing.
  explicit Progress(bool show);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  bool Shown() const { return show_; }

  // The stages the work passes, each with the seconds it is expected to take: a model, which
  // the line corrects by the time the work really takes.
  struct Stage {
    std::string what;
    double seconds;
  };
  void Plan(std::vector<Stage> stages);
  // Stage i begins; how far it is, 0 to 1, when it can tell (from any thread).
  void Begin(std::size_t i);
  void Fraction(double f);
  // The work is done: the line goes away.
  void Done();

 private:
  using Clock = std::chrono::steady_clock;
  void Tick();
  std::string Line() const;

  bool show_;
  Clock::time_point start_ = Clock::now();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool drawn_ = false;
  std::vector<Stage> stages_;
  std::size_t stage_ = 0;
  Clock::time_point stageStart_ = Clock::now();
  double finishedSeconds_ = 0;   // the stages before this one: their time
  double finishedExpected_ = 0;  // and the time they were expected to take
  std::atomic<double> fraction_{-1};
  std::thread ticker_;
};

}  // namespace gon::cli
