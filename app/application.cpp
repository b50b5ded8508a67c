#include "application.hpp"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <new>
#include <typeinfo>

#include "failures.hpp"
#include "number_text.hpp"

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
  QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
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
  Dl_info info{};
  if (code == nullptr || dladdr(code, &info) == 0 || info.dli_fbase == nullptr) return 0;
  return reinterpret_cast<std::uintptr_t>(code) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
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

void TApplication::Deliver(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    ShowException(failure);
  } catch (...) {
    ShowException(Exception("Unknown failure"));
  }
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
  window.move(area.x() + (left < 0 ? 0 : left), area.y() + (top < 0 ? 0 : top));
}

void TApplication::ShowMainWindow(QWidget& window) {
  mainWindow_ = &window;
  CentreOnScreen(window);
  window.show();
  window.activateWindow();
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::LocaleChange && (watched == QCoreApplication::instance() || watched == mainWindow_)) {
    ReadDecimalMark();
  } else if (watched == mainWindow_ && !frameCentred_ &&
             (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
    // A window manager adds its frame only after the window is mapped; the first time the
    // frame is known, centre again by the true outer size.
    if (mainWindow_->frameGeometry().size() != mainWindow_->size()) {
      frameCentred_ = true;
      CentreOnScreen(*mainWindow_);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace gon
