#pragma once
// Timing of start-up and of a click, printed to standard error when GON_TRACE_STARTUP is set:
// the wall-clock moment of a watched widget's first paint (with the processor time used so far),
// and the time from a click's mouse release to the next paint of a watched result view. The
// end-to-end scripts read these lines; the start-up yardstick prints the same first-paint line.
#include <QElapsedTimer>
#include <QString>

#include <functional>

class QEvent;
class QObject;

namespace gon {

class StartupTrace {
 public:
  // On when GON_TRACE_STARTUP is set in the environment.
  StartupTrace();

  bool Enabled() const { return enabled_; }

  // Prints "<label> painted at <seconds>.<nanoseconds> after <ms> ms of processor time" after
  // the first paint of `painted`.
  void WatchFirstPaint(const QObject* painted, const QString& label);
  // Prints "<name>: click to <n> painted result lines in <ms> ms" from a mouse release on
  // `button`, or its shortcut, to the next paint of `results`; `count` gives n.
  void WatchClick(const QObject* button, const QObject* results, const QString& name, std::function<int()> count);

  // Called around each delivered event (only while Enabled()).
  void Before(const QObject* receiver, const QEvent* event);
  void After(const QObject* receiver, const QEvent* event);

 private:
  bool enabled_;
  const QObject* firstPaint_ = nullptr;
  QString firstPaintLabel_;
  const QObject* button_ = nullptr;
  const QObject* results_ = nullptr;
  QString clickName_;
  std::function<int()> count_;
  bool clickPending_ = false;
  QElapsedTimer click_;
};

}  // namespace gon
