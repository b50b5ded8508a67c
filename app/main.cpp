// gon65537: the window program. The application layer runs start-up, the message loop and the
// failure reports; this file only says which window the program has.
#include "application.hpp"
#include "form1.hpp"
#include "startup_trace.hpp"

namespace {

QWidget* CreateMainWindow(gon::StartupTrace& trace) {
  gon::TForm1* form = gon::CreateForm1(gon::FirstLayout::Screen);
  trace.WatchFirstPaint(form->ListBox1->viewport(), QStringLiteral("gon65537: script list"));
  trace.WatchClick(form->Button1, form->ListBox2->viewport(), QStringLiteral("gon65537"),
                   [form] { return form->ListBox2->Items().Count(); });
  return form;
}

}  // namespace

int main(int argc, char** argv) {
  gon::UseQtScaling();
  return gon::RunProgram(argc, argv, &CreateMainWindow);
}
