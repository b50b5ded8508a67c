#include "progress.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace gon::cli {
namespace {

// The line is wiped before Ctrl+C ends the process: the signal handler may only look at this.
volatile std::sig_atomic_t lineShown = 0;
constexpr char kWipe[] = "\r\x1b[K";  // to the line's start, and clear to its end

extern "C" void WipeAndStop(int sig) {
#ifndef _WIN32
  if (lineShown != 0) {
    [[maybe_unused]] const auto written = ::write(2, kWipe, sizeof kWipe - 1);
  }
#endif
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void WriteError(const std::string& text) {
#ifndef _WIN32
  for (std::size_t done = 0; done < text.size();) {
    const auto n = ::write(2, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
#else
  (void)text;
#endif
}

// The terminal's width in columns, or 80.
std::size_t Columns() {
#ifndef _WIN32
  winsize size{};
  if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 10) return size.ws_col;
#endif
  return 80;
}

std::string Seconds(double s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, s < 10 ? "%.1f s" : "%.0f s", s);
  return buffer;
}

constexpr auto kQuiet = std::chrono::milliseconds(500);  // work done before this shows nothing
constexpr auto kRedraw = std::chrono::milliseconds(125);

}  // namespace

bool Progress::ErrorIsTerminal() {
#ifdef _WIN32
  return false;
#else
  return ::isatty(2) == 1;
#endif
}

Progress::Progress(bool show) : show_(show) {
  if (!show_) return;
  // Only where Ctrl+C would end the process anyway; another handler is left as it is.
  const auto previous = std::signal(SIGINT, WipeAndStop);
  if (previous != SIG_DFL) std::signal(SIGINT, previous);
  ticker_ = std::thread([this] { Tick(); });
}

Progress::~Progress() { Done(); }

void Progress::Plan(std::vector<Stage> stages) {
  const std::lock_guard lock(mutex_);
  stages_ = std::move(stages);
}

void Progress::Begin(std::size_t i) {
  if (!show_) return;
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  if (i > stage_ && stage_ < stages_.size()) {
    finishedSeconds_ += std::chrono::duration<double>(now - stageStart_).count();
    finishedExpected_ += stages_[stage_].seconds;
  }
  stage_ = i;
  stageStart_ = now;
  fraction_ = -1;
}

void Progress::Fraction(double f) {
  if (show_) fraction_ = f;
}

void Progress::Done() {
  if (!show_) return;
  {
    const std::lock_guard lock(mutex_);
    if (stop_) return;
    stop_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  if (drawn_) WriteError(kWipe);
  lineShown = 0;
  const auto current = std::signal(SIGINT, SIG_DFL);
  if (current != WipeAndStop) std::signal(SIGINT, current);  // someone else's: left as found
}

void Progress::Tick() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kRedraw, [this] { return stop_; })) {
    if (Clock::now() - start_ < kQuiet) continue;
    std::string line = Line();
    if (line.size() >= Columns()) line.resize(Columns() - 1);  // a wrapped line could not be redrawn
    drawn_ = true;
    lineShown = 1;
    WriteError("\r" + line + "\x1b[K");
  }
}

// "gon65537-cli: exact periods at 65664 bits, 43%, 2.1 s, about 2.8 s left". The time left: of
// this stage from its fraction done when it tells one, else from the model; of the stages after
// it from the model, scaled by how the finished stages kept to it.
std::string Progress::Line() const {
  const Clock::time_point now = Clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (stages_.empty() || stage_ >= stages_.size()) return "gon65537-cli: working, " + Seconds(elapsed);
  const double scale = finishedExpected_ > 0.05 ? finishedSeconds_ / finishedExpected_ : 1;
  const double inStage = std::chrono::duration<double>(now - stageStart_).count();
  const double f = fraction_;
  double left = f > 0.02 ? inStage * (1 - f) / f : std::max(stages_[stage_].seconds * scale - inStage, 0.0);
  for (std::size_t j = stage_ + 1; j < stages_.size(); ++j) left += stages_[j].seconds * scale;
  const int percent = std::min(99, static_cast<int>(100 * elapsed / (elapsed + left)));
  return "gon65537-cli: " + stages_[stage_].what + ", " + std::to_string(percent) + "%, " + Seconds(elapsed) +
         ", about " + Seconds(left) + " left";
}

}  // namespace gon::cli
