// The cheapest Qt window with text, as a yardstick for gon65537's start-up: the same toolkit
// start, one window of the same size with one label (so fonts get loaded too), and the same
// "painted at" trace on its first paint.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class TracingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  QWidget* Watched = nullptr;

  bool notify(QObject* receiver, QEvent* event) override {
    const bool result = QApplication::notify(receiver, event);
    if (Watched != nullptr && receiver == Watched && event->type() == QEvent::Paint) {
      Watched = nullptr;
      timespec now{};
      timespec cpu{};
      clock_gettime(CLOCK_REALTIME, &now);
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
      std::fprintf(stderr, "%s painted at %lld.%09ld after %.1f ms of processor time\n", "baseline: window",
                   static_cast<long long>(now.tv_sec), now.tv_nsec,
                   static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
    }
    return result;
  }
};

}  // namespace

int main(int argc, char** argv) {
  TracingApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("startup baseline"));
  window.setFixedSize(1028, 501);
  QLabel label(QStringLiteral("Berechnung"), &window);
  label.move(24, 16);
  app.Watched = &window;
  window.show();
  return QApplication::exec();
}
