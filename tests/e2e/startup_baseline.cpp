// The cheapest Qt window with text, as a yardstick for gon65537's start-up: the same toolkit
// start, one window of the same size with one label (so fonts get loaded too), and the same
// "painted at" trace once its first frame is complete.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "startup_trace.hpp"

namespace {

class TracingApplication : public QApplication {
 public:
  TracingApplication(int& argc, char** argv, gon::StartupTrace& trace) : QApplication(argc, argv), trace_(trace) {}

  bool notify(QObject* receiver, QEvent* event) override {
    if (trace_.Enabled()) trace_.Before(receiver, event);
    const bool result = QApplication::notify(receiver, event);
    if (trace_.Enabled()) trace_.After(receiver, event);
    return result;
  }

 private:
  gon::StartupTrace& trace_;
};

}  // namespace

int main(int argc, char** argv) {
  gon::StartupTrace trace;
  TracingApplication app(argc, argv, trace);
  QWidget window;
  window.setWindowTitle(QStringLiteral("startup baseline"));
  window.setFixedSize(1028, 501);
  QLabel label(QStringLiteral("Berechnung"), &window);
  label.move(24, 16);
  trace.WatchFirstPaint(&window, QStringLiteral("baseline: window"));
  window.show();
  return QApplication::exec();
}
