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

// Catches what an event handler lets escape, so no exception crosses Qt's event machinery;
// with GON_TRACE_STARTUP set it prints the wall-clock time of the first painted script list.
class GonQApplication : public QApplication {
 public:
  GonQApplication(int& argc, char** argv) : QApplication(argc, argv) {
    trace_ = std::getenv("GON_TRACE_STARTUP") != nullptr;
  }

  bool notify(QObject* receiver, QEvent* event) override {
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
    if (trace_ && event->type() == QEvent::Paint && gon::Form1 != nullptr &&
        receiver == gon::Form1->ListBox1->viewport()) {
      trace_ = false;
      timespec now{};
      timespec cpu{};
      clock_gettime(CLOCK_REALTIME, &now);
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
      std::fprintf(stderr, "%s painted at %lld.%09ld after %.1f ms of processor time\n", "gon65537: script list",
                   static_cast<long long>(now.tv_sec), now.tv_nsec,
                   static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
    }
    return result;
  }

 private:
  bool trace_ = false;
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

// The start-up steps; a failure names the step it happened in by the step's code address.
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
  GonQApplication qapp(argc, argv);
  const void* step = nullptr;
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
