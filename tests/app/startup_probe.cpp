// The program's start-up as main() runs it, with the window chosen by GON_PROBE, for the
// start-up tests (application_test) to run as a child process:
//   window  the real main window; once the message loop runs it prints what Qt's command-line
//           options would change (caption, layout direction, style) and quits with 0;
//   create  creating the window fails;
//   show    the window's show event fails.
// In the failing cases a line "loop ran" on standard output would mean start-up went on.
#include <QApplication>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "application.hpp"
#include "failures.hpp"
#include "form1.hpp"

namespace {

void QuitWhenLoopRuns(QWidget* window) {
  QTimer::singleShot(0, window, [] {
    std::printf("loop ran\n");
    QCoreApplication::quit();
  });
}

QWidget* RealWindow(gon::StartupTrace&) {
  gon::TForm1* form = gon::CreateForm1();
  QTimer::singleShot(0, form, [form] {
    std::printf("caption=%s\n", form->windowTitle().toUtf8().constData());
    std::printf("native caption=%s\n", form->windowHandle()->title().toUtf8().constData());
    std::printf("direction=%s %s\n", form->isRightToLeft() ? "right-to-left" : "left-to-right",
                QGuiApplication::isRightToLeft() ? "right-to-left" : "left-to-right");
    std::printf("style=%s\n", QApplication::style()->name().toUtf8().constData());
    std::printf("button=%d,%d\n", form->Button1->x(), form->Button1->y());
    QCoreApplication::quit();
  });
  return form;
}

QWidget* FailingCreation(gon::StartupTrace&) { throw gon::EOutOfResources("Injected creation failure"); }

class FailingShow : public QWidget {
 protected:
  void showEvent(QShowEvent*) override { throw gon::EInvalidOp("Injected show failure"); }
};

QWidget* WindowFailingToShow(gon::StartupTrace&) {
  auto* window = new FailingShow;
  QuitWhenLoopRuns(window);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = std::getenv("GON_PROBE");
  gon::MainWindowFactory factory = &RealWindow;
  if (mode != nullptr && std::strcmp(mode, "create") == 0) factory = &FailingCreation;
  if (mode != nullptr && std::strcmp(mode, "show") == 0) factory = &WindowFailingToShow;
  const int status = gon::RunProgram(argc, argv, factory);
  std::fflush(stdout);
  return status;
}
