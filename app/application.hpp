#pragma once
// The application layer: the whole start-up with its failure report, the toolkit object with
// the program's one exception barrier, the program's title, the default display of failures,
// the reading of the decimal mark again when Qt announces a locale change (on X11 it never
// does), and centring of the main window when first shown.
#include <QApplication>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace gon {

class StartupTrace;

// Where failure messages go. The program shows a modal message box; tests put in a recorder.
class FailureDisplay {
 public:
  enum class Icon { Error };
  virtual ~FailureDisplay() = default;
  virtual void Show(const QString& caption, const QString& text, Icon icon) = 0;
};

// A modal box with the error icon and one OK button.
class MessageBoxDisplay : public FailureDisplay {
 public:
  void Show(const QString& caption, const QString& text, Icon icon) override;
};

// For a platform without a screen (offscreen, minimal): the text goes to standard error.
class StandardErrorDisplay : public FailureDisplay {
 public:
  void Show(const QString& caption, const QString& text, Icon icon) override;
};

// The file name of the running program without its folder.
QString ModuleFileName();
// The title made from a module file name: cut at the first ".", every character after the
// first in lower case ("ABC.EXE" gives "Abc").
QString TitleFromFileName(const QString& fileName);
// "Exception <kind> in module <module> at <8 hex digits>.\n<message>", the message followed by
// "." unless it already ends in one.
QString StartupFailureText(const QString& className, const QString& module, std::uintptr_t position,
                           const std::string& message);
// The position of `code` in the module that holds it (its address minus the module's base), or
// 0 when the system cannot tell.
std::uintptr_t ModuleOffset(const void* code);
// The failure's kind as a start-up report names it.
QString FailureClassName(const std::exception& failure);
// The failure's message text as 8-bit text (what a gon::Exception carries, or what()).
std::string FailureMessage(const std::exception& failure);
// True when the platform has no screen a message box could be seen on.
bool HeadlessPlatform();

// The program speaks German whatever the locale: Qt's own texts (dialogs, standard buttons,
// key names such as "Strg") from Qt's German translations, and German formats in its dialogs.
// Returns false when the translations are not installed. Needs the QCoreApplication.
bool SpeakGerman();
// The system's reason for a failed file operation, in German: the text for the error number
// `error` (errno), or `fallback` (Qt's own, translated where Qt has it) for one we do not know.
QString SystemReason(int error, const QString& fallback);

// Tells screen readers `text` as an announcement from `source`'s accessible object, to be
// spoken wherever the focus is (at-spi's "object:announcement" event on Linux; nothing where
// the platform has no such event or no screen reader listens).
void AnnounceToScreenReaders(QObject* source, const QString& text);

// The start-up report's message when Qt finds no display: what is missing and what to do.
// `display` and `waylandDisplay` are the values of DISPLAY and WAYLAND_DISPLAY (empty: unset).
std::string NoDisplayMessage(const QString& platform, const QString& display, const QString& waylandDisplay);

// A main window that can lay itself out smaller when its client area would not fit the screen.
class FittingWindow {
 public:
  virtual ~FittingWindow() = default;
  // `available`: the largest client area that fits the screen's available area with the frame.
  virtual void FitClientArea(const QSize& available) = 0;
};

class TApplication : public QObject {
  Q_OBJECT
 public:
  // Needs a QApplication. The display defaults to a message box (standard error when headless).
  explicit TApplication(QObject* parent = nullptr);
  ~TApplication() override;

  QString Title() const { return title_; }

  FailureDisplay& Display() { return *display_; }
  // Replaces the failure display; the application does not take ownership.
  void SetFailureDisplay(FailureDisplay* display);

  // The default failure display: caption = title, text = message with the full-stop rule.
  void ShowException(const std::exception& failure);

  // Shows the main window: fitted into the primary screen's available area and centred on the
  // screen when shown for the first time.
  void ShowMainWindow(QWidget& window);
  // Centres `window` by its outer size on the primary screen, each edge at least 0; a window
  // that fits the available area (without panels) is kept inside it.
  static void CentreOnScreen(QWidget& window);
  // Lets a FittingWindow shrink to the available area, frame included as far as known.
  static void FitOnScreen(QWidget& window);
  // The largest client area of `window` that fits the primary screen's available area with the
  // frame, as far as it is known; empty without a screen.
  static QSize AvailableClientArea(const QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString title_;
  std::unique_ptr<FailureDisplay> ownDisplay_;
  FailureDisplay* display_;
  QWidget* mainWindow_ = nullptr;
  bool frameCentred_ = false;
};

// The one application object, set while a TApplication exists.
extern TApplication* Application;

// Shows the failure being handled (call it only inside a catch handler) with the default
// display: the application object's, or standard error while there is none.
void ShowCurrentFailure() noexcept;
// Runs an event handler; a failure escaping it is shown by ShowCurrentFailure and the program
// goes on. Never lets an exception travel on into Qt.
void Deliver(const std::function<void()>& handler);

// The toolkit's application object with the program's exception barrier: no exception that
// escapes an event handler travels on into Qt's event machinery. While start-up runs (between
// BeginStartup and EndStartup) the first such failure is kept and ends start-up with the
// start-up report; at any other time it is shown by ShowCurrentFailure and the program goes on.
class TToolkit : public QApplication {
 public:
  // `trace`, when given, is told about every delivered event; it must outlive the toolkit.
  TToolkit(int& argc, char** argv, StartupTrace* trace = nullptr);

  bool notify(QObject* receiver, QEvent* event) override;

  void BeginStartup() { startingUp_ = true; }
  // Rethrows the failure kept since BeginStartup, if any.
  void CheckStartup();
  // CheckStartup, then failures are shown again as in the message loop.
  void EndStartup();

 private:
  StartupTrace* trace_;
  bool startingUp_ = false;
  std::exception_ptr startupFailure_;
};

// Creates the main window (hidden); may register its widgets with the trace.
using MainWindowFactory = QWidget* (*)(StartupTrace& trace);

// The program from start to end: starts the toolkit, reads the decimal mark, creates the
// application object and the main window, shows the window and runs the message loop; returns
// the exit status. A failure anywhere before the loop runs (events delivered meanwhile
// included) gives the "Application Error" report and status 1. The program takes no
// arguments, so Qt is given only the program name: its command-line options (-style,
// -reverse, -qwindowtitle, ...) change nothing, while its environment variables still apply.
int RunProgram(int argc, char** argv, MainWindowFactory createMainWindow);

}  // namespace gon
