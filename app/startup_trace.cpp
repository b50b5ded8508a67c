#include "startup_trace.hpp"

#include <QEvent>
#include <QObject>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

namespace gon {
namespace {

// "23.2" whatever the locale: Qt sets the process's numeric locale from the environment, where
// "%.1f" would write "23,2", which the scripts reading these lines take for 23.
std::string Milliseconds(double ms) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 1).ptr);
}

}  // namespace

StartupTrace::StartupTrace() : enabled_(std::getenv("GON_TRACE_STARTUP") != nullptr) {}

void StartupTrace::WatchFirstPaint(const QObject* painted, const QString& label) {
  firstPaint_ = painted;
  firstPaintLabel_ = label;
}

void StartupTrace::WatchClick(const QObject* button, const QObject* results, const QString& name,
                              std::function<int()> count) {
  button_ = button;
  results_ = results;
  clickName_ = name;
  count_ = std::move(count);
}

void StartupTrace::Before(const QObject* receiver, const QEvent* event) {
  ++depth_;
  // A press by the mouse, or by the button's shortcut (Alt+B).
  if (button_ != nullptr && receiver == button_ &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Shortcut)) {
    click_.start();
    clickPending_ = true;
  }
}

void StartupTrace::After(const QObject* receiver, const QEvent* event) {
  if (depth_ > 0) --depth_;
  if (event->type() == QEvent::Paint && firstPaint_ != nullptr && receiver == firstPaint_) {
    firstPaint_ = nullptr;
    frameOpen_ = true;
  }
  if (frameOpen_ && depth_ == 0) {
    frameOpen_ = false;
    PrintFirstFrame();
  }
  if (event->type() != QEvent::Paint) return;
  if (clickPending_ && receiver == results_) {
    clickPending_ = false;
    const double ms = static_cast<double>(click_.nsecsElapsed()) / 1e6;
    std::fprintf(stderr, "%s: click to %d painted result lines in %s ms\n", clickName_.toLocal8Bit().constData(),
                 count_ ? count_() : 0, Milliseconds(ms).c_str());
  }
}

void StartupTrace::PrintFirstFrame() {
  // Wall-clock time, so a script can subtract the moment it launched the program. The
  // processor time comes from std::clock, which counts the process's processor time on
  // POSIX systems (the Windows C library counts wall time since start instead).
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  const double cpuMs = static_cast<double>(std::clock()) * 1e3 / static_cast<double>(CLOCKS_PER_SEC);
  std::fprintf(stderr, "%s painted at %lld.%09lld after %s ms of processor time\n",
               firstPaintLabel_.toLocal8Bit().constData(), ns / 1000000000, ns % 1000000000,
               Milliseconds(cpuMs).c_str());
}

}  // namespace gon
