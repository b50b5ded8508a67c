#include "startup_trace.hpp"

#include <QEvent>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace gon {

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
  if (button_ != nullptr && receiver == button_ && event->type() == QEvent::MouseButtonRelease) {
    click_.start();
    clickPending_ = true;
  }
}

void StartupTrace::After(const QObject* receiver, const QEvent* event) {
  if (event->type() != QEvent::Paint) return;
  if (firstPaint_ != nullptr && receiver == firstPaint_) {
    firstPaint_ = nullptr;
    // Wall-clock time, so a script can subtract the moment it launched the program. The
    // processor time comes from std::clock, which counts the process's processor time on
    // POSIX systems (the Windows C library counts wall time since start instead).
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const double cpuMs = static_cast<double>(std::clock()) * 1e3 / static_cast<double>(CLOCKS_PER_SEC);
    std::fprintf(stderr, "%s painted at %lld.%09lld after %.1f ms of processor time\n",
                 firstPaintLabel_.toLocal8Bit().constData(), ns / 1000000000, ns % 1000000000, cpuMs);
  }
  if (clickPending_ && receiver == results_) {
    clickPending_ = false;
    const double ms = static_cast<double>(click_.nsecsElapsed()) / 1e6;
    std::fprintf(stderr, "%s: click to %d painted result lines in %.1f ms\n", clickName_.toLocal8Bit().constData(),
                 count_ ? count_() : 0, ms);
  }
}

}  // namespace gon
