// gon65537: the window program. Start-up creates the application object and the main window
// with the calculation script, shows the window and runs the message loop until it is closed.
#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>

#include "application.hpp"
#include "failures.hpp"
#include "form1.hpp"
#include "number_text.hpp"

namespace {

// Catches what an event handler lets escape, so no exception crosses Qt's event machinery.
// With GON_TRACE_STARTUP set it prints the wall-clock time of the first painted script list,
// and for each mouse click on Button1 the time from the button's release to the result list
// painted.
class GonQApplication : public QApplication {
 public:
  GonQApplication(int& argc, char** argv) : QApplication(argc, argv) {
    trace_ = std::getenv("GON_TRACE_STARTUP") != nullptr;
  }

  bool notify(QObject* receiver, QEvent* event) override {
    if (trace_ && gon::Form1 != nullptr && receiver == gon::Form1->Button1 &&
        event->type() == QEvent::MouseButtonRelease) {
      clock_gettime(CLOCK_MONOTONIC, &clickStart_);
      clickPending_ = true;
    }
    bool result = false;
    try {
      result = QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
      if (gon::Application != nullptr) gon::Application->ShowException(failure);
      return true;
    } catch (...) {
      if (gon::Application != nullptr) gon::Application->ShowException(gon::Exception("Unknown failure"));
      return true;
    }
    if (trace_ && event->type() == QEvent::Paint && gon::Form1 != nullptr) Trace(receiver);
    return result;
  }

 private:
  void Trace(QObject* painted) {
    if (!scriptPainted_ && painted == gon::Form1->ListBox1->viewport()) {
      scriptPainted_ = true;
      timespec now{};
      timespec cpu{};
      clock_gettime(CLOCK_REALTIME, &now);
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
      std::fprintf(stderr, "%s painted at %lld.%09ld after %.1f ms of processor time\n", "gon65537: script list",
                   static_cast<long long>(now.tv_sec), now.tv_nsec,
                   static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
    }
    if (clickPending_ && painted == gon::Form1->ListBox2->viewport()) {
      clickPending_ = false;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const double ms = static_cast<double>(now.tv_sec - clickStart_.tv_sec) * 1e3 +
                        static_cast<double>(now.tv_nsec - clickStart_.tv_nsec) / 1e6;
      std::fprintf(stderr, "gon65537: click to %d painted result lines in %.1f ms\n",
                   gon::Form1->ListBox2->Items().Count(), ms);
    }
  }

  bool trace_ = false;
  bool scriptPainted_ = false;
  bool clickPending_ = false;
  timespec clickStart_{};
};

// A failure before the message loop runs: the "Application Error" report, then exit code 1.
int ReportStartupFailure(const std::exception& failure, const void* step) {
  const QString text = gon::StartupFailureText(gon::FailureClassName(failure), gon::ModuleFileName(),
                                               gon::ModuleOffset(step), gon::FailureMessage(failure));
  if (QCoreApplication::instance() == nullptr || gon::HeadlessPlatform()) {
    gon::StandardErrorDisplay().Show(QStringLiteral("Application Error"), text, gon::FailureDisplay::Icon::Error);
  } else {
    gon::MessageBoxDisplay().Show(QStringLiteral("Application Error"), text, gon::FailureDisplay::Icon::Error);
  }
  return 1;
}

// The start-up step running now, by its code address: a failure report names its position.
const void* g_step = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Qt ends the process with a fatal message when it finds no display to work on. Reported as
// any start-up failure; with no display there is no box, so the text goes to standard error.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    const QString firstLine = message.section(QLatin1Char('\n'), 0, 0);
    const QString text = gon::StartupFailureText(QStringLiteral("Exception"), gon::ModuleFileName(),
                                                 gon::ModuleOffset(g_step), firstLine.toStdString());
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (g_previousHandler != nullptr) {
    g_previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
  }
}

// The start-up steps; a failure names the step it happened in by the step's code address.
std::unique_ptr<GonQApplication> StartToolkit(int& argc, char** argv) {
  g_previousHandler = qInstallMessageHandler(StartupMessageHandler);
  auto toolkit = std::make_unique<GonQApplication>(argc, argv);
  qInstallMessageHandler(g_previousHandler);
  return toolkit;
}

std::unique_ptr<gon::TApplication> CreateApplication() {
  auto application = std::make_unique<gon::TApplication>();
  QApplication::setApplicationName(application->Title());
  QGuiApplication::setDesktopFileName(QStringLiteral("gon65537"));
  QApplication::setWindowIcon(gon::ApplicationIcon());
  return application;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes the process locale from the environment here; the mark is read from it below.
  g_step = reinterpret_cast<const void*>(&StartToolkit);
  const std::unique_ptr<GonQApplication> toolkit = StartToolkit(argc, argv);
  const void*& step = g_step;
  std::unique_ptr<gon::TApplication> application;
  std::unique_ptr<gon::TForm1> form;
  try {
    step = reinterpret_cast<const void*>(&gon::ReadDecimalMark);
    gon::ReadDecimalMark();
    step = reinterpret_cast<const void*>(&CreateApplication);
    application = CreateApplication();
    step = reinterpret_cast<const void*>(&gon::CreateForm1);
    form.reset(gon::CreateForm1());
  } catch (const std::exception& failure) {
    return ReportStartupFailure(failure, step);
  } catch (...) {
    return ReportStartupFailure(gon::Exception("Unknown failure"), step);
  }
  application->ShowMainWindow(*form);
  const int status = QApplication::exec();
  form.reset();
  return status;
}
