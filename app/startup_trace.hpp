#pragma once
// Timing of start-up and of a click, printed to standard error when GON_TRACE_STARTUP is set:
// the wall-clock moment the first frame showing a watched widget is complete (with the processor
// time used so far), and the time from a click's mouse release to the next paint of a watched
// result view. The end-to-end scripts and the start-up benchmark read these lines; the start-up
// yardstick prints the same first-frame line.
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

  // Prints "<label> painted at <seconds>.<nanoseconds> after <ms> ms of processor time" once
  // the first frame that paints `painted` is complete: when the outermost event delivery around
  // its first paint returns, for Qt paints a whole window and hands it to the platform (its
  // flush) inside one delivery (an expose or an update request).
  void WatchFirstPaint(const QObject* painted, const QString& label);
  // Prints "<name>: click to <n> painted result lines in <ms> ms" from a mouse release on
  // `button`, or its shortcut, to the next paint of `results`; `count` gives n.
  void WatchClick(const QObject* button, const QObject* results, const QString& name, std::function<int()> count);

  // Called around each delivered event (only while Enabled()), After also when the delivery
  // failed.
  void Before(const QObject* receiver, const QEvent* event);
  void After(const QObject* receiver, const QEvent* event);

 private:
  void PrintFirstFrame();

  bool enabled_;
  int depth_ = 0;  // deliveries under way
  bool frameOpen_ = false;  // the watched paint is done, its frame not yet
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
