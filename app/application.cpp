#include "application.hpp"

#include <QAccessible>
#include <QEvent>
#if GON_WINDOW_WITH_ATSPI
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <typeinfo>

#include "decimal_mark.hpp"
#include "failures.hpp"
#include "number_text.hpp"
#include "star_icon.hpp"
#include "startup_trace.hpp"

namespace gon {

TApplication* Application = nullptr;

void MessageBoxDisplay::Show(const QString& caption, const QString& text, Icon) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void StandardErrorDisplay::Show(const QString&, const QString& text, Icon) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fprintf(stderr, "%s\n", bytes.constData());
  std::fflush(stderr);
}

QString ModuleFileName() {
  // The executable itself, not argv[0]: a link or a relative call must not change the title.
#ifdef _WIN32
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  QString path = length > 0 && length < std::size(buffer) ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length))
                                                          : QString();
#else
  QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
  if (path.isEmpty() && QCoreApplication::instance() != nullptr) path = QCoreApplication::applicationFilePath();
  return QFileInfo(path).fileName();
}

QString TitleFromFileName(const QString& fileName) {
  QString title = fileName.left(fileName.indexOf(QLatin1Char('.')));
  if (title.size() > 1) title = title.left(1) + title.mid(1).toLower();
  return title;
}

QString StartupFailureText(const QString& className, const QString& module, std::uintptr_t position,
                           const std::string& message) {
  std::string shown = message;
  if (shown.empty() || shown.back() != '.') shown += '.';
  return QStringLiteral("Exception %1 in module %2 at %3.\n")
             .arg(className, module,
                  QStringLiteral("%1").arg(static_cast<qulonglong>(position & 0xFFFFFFFFu), 8, 16, QLatin1Char('0')).toUpper()) +
         QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
}

std::uintptr_t ModuleOffset(const void* code) {
  if (code == nullptr) return 0;
#ifdef _WIN32
  // A module's handle is its base address.
  HMODULE module = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(code), &module) == 0 || module == nullptr) {
    return 0;
  }
  const void* base = module;
#else
  Dl_info info{};
  if (dladdr(code, &info) == 0 || info.dli_fbase == nullptr) return 0;
  const void* base = info.dli_fbase;
#endif
  return reinterpret_cast<std::uintptr_t>(code) - reinterpret_cast<std::uintptr_t>(base);
}

QString FailureClassName(const std::exception& failure) {
  if (const auto* known = dynamic_cast<const Exception*>(&failure)) return QString::fromLatin1(known->ClassName());
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return QStringLiteral("EOutOfMemory");
  return QStringLiteral("Exception");
}

std::string FailureMessage(const std::exception& failure) {
  if (const auto* known = dynamic_cast<const Exception*>(&failure)) return known->Message();
  // Exhausted memory has one fixed text, whatever the library calls it.
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return "Out of memory";
  return failure.what();
}

bool HeadlessPlatform() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

void AnnounceToScreenReaders(QObject* source, const QString& text) {
#if GON_WINDOW_WITH_ATSPI
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(source);
  if (accessible == nullptr) return;
  // Qt's at-spi bridge has no announcements (yet); the event goes out on the bridge's own
  // connection to the accessibility bus, from the object path the bridge gives the source.
  QDBusConnection bus(QStringLiteral("a11y"));
  if (!bus.isConnected()) return;
  const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(accessible));
  QDBusMessage event =
      QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
  // At-spi's event signature "siiva{sv}": kind, two numbers, the text, no further properties.
  event << QString() << 0 << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariant::fromValue(QVariantMap());
  bus.send(event);
#else
  (void)source;
  (void)text;
#endif
}

bool SpeakGerman() {
  const QLocale german(QLocale::German, QLocale::Germany);
  QLocale::setDefault(german);
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt_de" gathers every Qt module's German catalogue that is installed.
  if (!translator->load(german, QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

QString SystemReason(int error, const QString& fallback) {
  // The reasons a file that is being saved can meet, worded as the C library's German texts.
  switch (error) {
    case ENOSPC: return QStringLiteral("Kein Platz mehr auf dem Ger\u00e4t");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("Der zugewiesene Plattenplatz (Quota) ist \u00fcberschritten");
#endif
    case EACCES: return QStringLiteral("Keine Berechtigung");
    case EPERM: return QStringLiteral("Die Operation ist nicht erlaubt");
    case EROFS: return QStringLiteral("Das Dateisystem ist nur lesbar");
    case ENOENT: return QStringLiteral("Datei oder Verzeichnis nicht gefunden");
    case ENOTDIR: return QStringLiteral("Ist kein Verzeichnis");
    case EISDIR: return QStringLiteral("Ist ein Verzeichnis");
    case EIO: return QStringLiteral("Eingabe-/Ausgabefehler");
    case EFBIG: return QStringLiteral("Die Datei ist zu gro\u00df");
    case ENAMETOOLONG: return QStringLiteral("Der Dateiname ist zu lang");
    case EMFILE: return QStringLiteral("Zu viele offene Dateien");
    case ENOMEM: return QStringLiteral("Nicht gen\u00fcgend Hauptspeicher verf\u00fcgbar");
    case EXDEV: return QStringLiteral("Ung\u00fcltiger Link \u00fcber Ger\u00e4tegrenzen hinweg");
    default: return fallback;
  }
}

std::string NoDisplayMessage(const QString& platform, const QString& display, const QString& waylandDisplay) {
  // Plain ASCII: the report goes to a terminal whose encoding we do not know.
  QString text;
  if (display.isEmpty() && waylandDisplay.isEmpty()) {
    text = QStringLiteral("Keine Anzeige: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt.");
  } else {
    QStringList set;
    if (!display.isEmpty()) set << QStringLiteral("DISPLAY=%1").arg(display);
    if (!waylandDisplay.isEmpty()) set << QStringLiteral("WAYLAND_DISPLAY=%1").arg(waylandDisplay);
    text = QStringLiteral("Keine Anzeige erreichbar unter %1").arg(set.join(QStringLiteral(" oder ")));
    if (!platform.isEmpty()) text += QStringLiteral(" (Qt-Plattform %1)").arg(platform);
    text += QLatin1Char('.');
  }
  text += QStringLiteral(
      " Das Fenster braucht eine grafische Sitzung (X11 oder Wayland); ohne sie gibt \"gon65537-cli run\" die "
      "Ergebnisliste aus.");
  return text.toStdString();
}

TApplication::TApplication(QObject* parent)
    : QObject(parent), title_(TitleFromFileName(ModuleFileName())) {
  if (HeadlessPlatform()) {
    ownDisplay_ = std::make_unique<StandardErrorDisplay>();
  } else {
    ownDisplay_ = std::make_unique<MessageBoxDisplay>();
  }
  display_ = ownDisplay_.get();
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
  Application = this;
}

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
}

void TApplication::SetFailureDisplay(FailureDisplay* display) {
  display_ = display != nullptr ? display : ownDisplay_.get();
}

void TApplication::ShowException(const std::exception& failure) {
  const std::string text = DisplayedMessage(FailureMessage(failure));
  try {
    display_->Show(title_, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                   FailureDisplay::Icon::Error);
  } catch (...) {
    // Showing a failure must not fail in turn; there is nowhere left to report it.
  }
}

void TApplication::CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = window.frameGeometry().size();
  const int left = (area.width() - outer.width()) / 2;
  const int top = (area.height() - outer.height()) / 2;
  int x = area.x() + (left < 0 ? 0 : left);
  int y = area.y() + (top < 0 ? 0 : top);
  // Panels take part of the screen: a window that fits beside them is not put under them.
  const QRect free = screen->availableGeometry();
  if (outer.width() <= free.width()) x = std::clamp(x, free.left(), free.left() + free.width() - outer.width());
  if (outer.height() <= free.height()) y = std::clamp(y, free.top(), free.top() + free.height() - outer.height());
  window.move(x, y);
}

QSize TApplication::AvailableClientArea(const QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  const QSize frame(outer.width() - inner.width(), outer.height() - inner.height());
  return screen->availableGeometry().size() - frame;
}

void TApplication::FitOnScreen(QWidget& window) {
  auto* fitting = dynamic_cast<FittingWindow*>(&window);
  if (fitting == nullptr || QGuiApplication::primaryScreen() == nullptr) return;
  fitting->FitClientArea(AvailableClientArea(window));
}

void TApplication::ShowMainWindow(QWidget& window) {
  mainWindow_ = &window;
  FitOnScreen(window);
  CentreOnScreen(window);
  window.show();
  window.activateWindow();
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::LocaleChange && (watched == QCoreApplication::instance() || watched == mainWindow_)) {
    // Only a platform that announces changed regional settings sends this. On X11 Qt announces
    // none, and the mark is read from the process environment (LC_ALL, LC_NUMERIC, LANG),
    // which cannot change while the program runs: there a new mark shows after a restart.
    ReadDecimalMark();
  } else if (watched == mainWindow_ && !frameCentred_ &&
             (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
    // A window manager adds its frame only after the window is mapped; the first time the
    // frame is known, fit and centre again by the true outer size.
    if (mainWindow_->frameGeometry().size() != mainWindow_->size()) {
      frameCentred_ = true;
      FitOnScreen(*mainWindow_);
      CentreOnScreen(*mainWindow_);
    }
  }
  return QObject::eventFilter(watched, event);
}

void ShowCurrentFailure() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& failure) {
      if (Application != nullptr) {
        Application->ShowException(failure);
      } else {
        StandardErrorDisplay().Show(QString(), QString::fromStdString(DisplayedMessage(FailureMessage(failure))),
                                    FailureDisplay::Icon::Error);
      }
    } catch (...) {
      // Anything that is not a std::exception is shown as the one unknown failure.
      Exception unknown("Unknown failure");
      if (Application != nullptr) {
        Application->ShowException(unknown);
      } else {
        StandardErrorDisplay().Show(QString(), QStringLiteral("Unknown failure."), FailureDisplay::Icon::Error);
      }
    }
  } catch (...) {
    // Showing a failure must not fail in turn; there is nowhere left to report it.
  }
}

void Deliver(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    ShowCurrentFailure();
  }
}

TToolkit::TToolkit(int& argc, char** argv, StartupTrace* trace) : QApplication(argc, argv), trace_(trace) {}

bool TToolkit::notify(QObject* receiver, QEvent* event) {
  if (trace_ != nullptr) trace_->Before(receiver, event);
  bool result = false;
  try {
    result = QApplication::notify(receiver, event);
  } catch (...) {
    // The trace's count of deliveries under way stays right, and before any message box opens.
    if (trace_ != nullptr) trace_->After(receiver, event);
    if (!startingUp_) {
      ShowCurrentFailure();
    } else if (!startupFailure_) {
      startupFailure_ = std::current_exception();
    }
    return true;
  }
  if (trace_ != nullptr) trace_->After(receiver, event);
  return result;
}

void TToolkit::CheckStartup() {
  if (startupFailure_) {
    const std::exception_ptr failure = startupFailure_;
    startupFailure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

void TToolkit::EndStartup() {
  CheckStartup();
  startingUp_ = false;
}

namespace {

// The start-up step running now, by its code address: a failure report names its position.
const void* g_step = nullptr;
std::unique_ptr<TToolkit> StartToolkit(int& argc, char** argv, StartupTrace& trace);
QtMessageHandler g_previousHandler = nullptr;

// Qt ends the process with a fatal message when it finds no display to work on. Reported as
// any start-up failure; with no display there is no box, so the text goes to standard error.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    // Qt gives up while starting when it finds no display (its advice to reinstall is wrong
    // then); any later fatal message is Qt's own.
    const bool noDisplay = g_step == reinterpret_cast<const void*>(&StartToolkit);
    const std::string said = noDisplay ? NoDisplayMessage(qEnvironmentVariable("QT_QPA_PLATFORM"),
                                                          qEnvironmentVariable("DISPLAY"),
                                                          qEnvironmentVariable("WAYLAND_DISPLAY"))
                                       : message.section(QLatin1Char('\n'), 0, 0).toStdString();
    const QString text = StartupFailureText(noDisplay ? QStringLiteral("ENoDisplay") : QStringLiteral("EQtFatal"),
                                            ModuleFileName(), ModuleOffset(g_step), said);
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

// Qt's fatal messages count as start-up failures from the toolkit's start to the message loop.
class StartupMessages {
 public:
  StartupMessages() { g_previousHandler = qInstallMessageHandler(StartupMessageHandler); }
  ~StartupMessages() { End(); }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;
  void End() {
    if (!ended_) qInstallMessageHandler(g_previousHandler);
    ended_ = true;
  }

 private:
  bool ended_ = false;
};

// A failure before the message loop runs: the "Application Error" report, then exit code 1.
int ReportStartupFailure(const std::exception& failure, const void* step) {
  const QString text =
      StartupFailureText(FailureClassName(failure), ModuleFileName(), ModuleOffset(step), FailureMessage(failure));
  try {
    if (QCoreApplication::instance() == nullptr || HeadlessPlatform()) {
      StandardErrorDisplay().Show(QStringLiteral("Application Error"), text, FailureDisplay::Icon::Error);
    } else {
      MessageBoxDisplay().Show(QStringLiteral("Application Error"), text, FailureDisplay::Icon::Error);
    }
  } catch (...) {
    // The report itself failed; the exit status still tells.
  }
  return 1;
}

// The start-up steps, each a function of its own: a failure names the step by its address.
std::unique_ptr<TToolkit> StartToolkit(int& argc, char** argv, StartupTrace& trace) {
  return std::make_unique<TToolkit>(argc, argv, trace.Enabled() ? &trace : nullptr);
}

std::unique_ptr<TApplication> CreateApplication() {
  // Without the translations installed Qt's texts stay English; that is no reason not to start.
  SpeakGerman();
  auto application = std::make_unique<TApplication>();
  QApplication::setApplicationName(application->Title());
  QGuiApplication::setDesktopFileName(QStringLiteral("gon65537"));
  QApplication::setWindowIcon(ApplicationIcon());
  return application;
}

void ShowWindow(TApplication& application, QWidget& window) { application.ShowMainWindow(window); }

}  // namespace

int RunProgram(int argc, char** argv, MainWindowFactory createMainWindow) {
  // Qt keeps a reference to its argument count and vector for its whole life.
  static char fallbackName[] = "gon65537";
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};

  StartupTrace trace;
  // Destroyed in reverse: the window, then the application object, then the toolkit.
  std::unique_ptr<TToolkit> toolkit;
  std::unique_ptr<TApplication> application;
  std::unique_ptr<QWidget> window;
  const void*& step = g_step;
  StartupMessages messages;
  try {
    step = reinterpret_cast<const void*>(&StartToolkit);
    toolkit = StartToolkit(toolkitArgc, toolkitArgv, trace);
    toolkit->BeginStartup();
    // Qt has taken the process locale from the environment; the mark is read from it now.
    step = reinterpret_cast<const void*>(&ReadDecimalMark);
    ReadDecimalMark();
    step = reinterpret_cast<const void*>(&CreateApplication);
    application = CreateApplication();
    toolkit->CheckStartup();
    step = reinterpret_cast<const void*>(createMainWindow);
    window.reset(createMainWindow(trace));
    toolkit->CheckStartup();
    step = reinterpret_cast<const void*>(&ShowWindow);
    ShowWindow(*application, *window);
    toolkit->EndStartup();
  } catch (const std::exception& failure) {
    messages.End();
    return ReportStartupFailure(failure, step);
  } catch (...) {
    messages.End();
    return ReportStartupFailure(Exception("Unknown failure"), step);
  }
  messages.End();
  const int status = QApplication::exec();
  window.reset();
  return status;
}

}  // namespace gon
