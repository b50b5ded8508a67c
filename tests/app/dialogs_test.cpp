// Every window the program opens beside its main window (the context menu, tooltips, the save
// dialog with its overwrite question, message boxes) speaks German and is scaled by the same
// factor as the main window. Registered three times: plain, under QT_SCALE_FACTOR and under
// QT_SCREEN_SCALE_FACTORS; the factor the environment asks for is the one every window must have.
#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "application.hpp"
#include "form1.hpp"
#include "helpers.hpp"

namespace {

// The device-pixel ratio the environment asks Qt for.
double AskedFactor() {
  double factor = 1.0;
  bool ok = false;
  const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  if (ok && scale > 0) factor *= scale;
  // "1.5" or "NAME=1.5;...": the first screen is the offscreen platform's only one.
  const double screen =
      qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").section(QLatin1Char(';'), 0, 0).section(QLatin1Char('='), -1).toDouble(&ok);
  if (ok && screen > 0) factor *= screen;
  return factor;
}

// Runs `open`, which blocks in a window's own event loop, while `inspect` is called every 20 ms
// until it returns true (it closes what `open` opened); false if it never does. Whatever is still
// open after 20 s is closed, so a failing test does not hang.
bool WhileOpen(const std::function<void()>& open, const std::function<bool()>& inspect) {
  bool done = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!done) done = inspect();
  });
  poll.start(20);
  QTimer giveUp;
  QObject::connect(&giveUp, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  giveUp.start(20000);
  open();
  return done;
}

QStringList ButtonTexts(const QWidget* window) {
  QStringList texts;
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->isVisible() && !button->text().isEmpty()) texts << QString(button->text()).remove(QLatin1Char('&'));
  }
  return texts;
}

// Whether a frame line (a pixel darker than the list's white and the window's grey) lies within
// a device pixel or two of the list's bottom edge in the middle column, and of its right edge
// in the middle row.
bool FrameLinesShown(const QImage& window, const QRect& list, double ratio) {
  const auto dark = [&](int x, int y) { return window.valid(x, y) && qGray(window.pixel(x, y)) < 200; };
  const int bottom = static_cast<int>((list.bottom() + 1) * ratio);
  const int right = static_cast<int>((list.right() + 1) * ratio);
  const int middleX = static_cast<int>(list.center().x() * ratio);
  const int middleY = static_cast<int>(list.center().y() * ratio);
  bool bottomLine = false;
  bool rightLine = false;
  for (int d = -3; d <= 1; ++d) {
    bottomLine = bottomLine || dark(middleX, bottom + d);
    rightLine = rightLine || dark(right + d, middleY);
  }
  return bottomLine && rightLine;
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<gon::TApplication> app_;
  RecordingDisplay display_;
  std::unique_ptr<gon::TForm1> form_;
  double factor_ = 1.0;

  bool ScaledLikeTheWindow(const QWidget* window) {
    return window->windowHandle() != nullptr && qFuzzyCompare(window->windowHandle()->devicePixelRatio(), factor_) &&
           window->font() == QApplication::font();
  }

 private slots:
  void initTestCase() {
    QVERIFY(gon::SpeakGerman());
    app_ = std::make_unique<gon::TApplication>();
    form_.reset(gon::CreateForm1());
    app_->ShowMainWindow(*form_);
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    factor_ = AskedFactor();
    QVERIFY(qFuzzyCompare(form_->windowHandle()->devicePixelRatio(), factor_));
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QCOMPARE(form_->ListBox2->Items().Count(), 2029);
  }

  // The context menu: German shortcut names ("Strg"), the window's factor and font.
  void ContextMenu() {
    gon::TListBox* list = form_->ListBox2;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QStringList shortcuts;
    bool scaled = false;
    const bool seen = WhileOpen(
        [&] {
          QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), list->mapToGlobal(QPoint(10, 10)));
          QCoreApplication::sendEvent(list, &event);
        },
        [&] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          if (menu == nullptr || !menu->isVisible()) return false;
          for (const QAction* action : menu->actions()) shortcuts << action->shortcut().toString(QKeySequence::NativeText);
          scaled = ScaledLikeTheWindow(menu);
          menu->close();
          return true;
        });
    QVERIFY(seen);
    QCOMPARE(shortcuts, (QStringList{QStringLiteral("Strg+C"), QStringLiteral("Strg+A"), QStringLiteral("Strg+S")}));
    QVERIFY(scaled);
  }

  // The keyboard's tooltip of a cut script line.
  void ToolTip() {
    gon::TListBox* list = form_->ListBox1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    int longLine = 0;
    while (list->CutLineToolTip(longLine).isEmpty()) ++longLine;
    list->setCurrentIndex(list->model()->index(longLine - 1, 0));
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY(QToolTip::isVisible());
    const QWidget* label = nullptr;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible()) label = widget;
    }
    QVERIFY(label != nullptr);
    QVERIFY(qFuzzyCompare(label->windowHandle()->devicePixelRatio(), factor_));
    QCOMPARE(label->font(), QToolTip::font());
    QCOMPARE(QToolTip::font(), QApplication::font());
    QToolTip::hideText();
  }

  // The save dialog and its overwrite question, in German and at the window's factor; the
  // dialog's columns show their texts whole.
  void SaveDialog() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("vorhanden.txt"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList dialogButtons, questionButtons;
    QString question;
    bool dialogScaled = false, questionScaled = false, columnsWhole = false;
    int waits = 0;
    QFileDialog* dialog = nullptr;
    const bool seen = WhileOpen([&] { form_->ListBox2->SaveAction()->trigger(); },
                                [&] {
                                  QWidget* modal = QApplication::activeModalWidget();
                                  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                                    question = box->text();
                                    questionButtons = ButtonTexts(box);
                                    questionScaled = ScaledLikeTheWindow(box);
                                    box->button(QMessageBox::No)->click();
                                    dialog->reject();
                                    return true;
                                  }
                                  if (dialog != nullptr || qobject_cast<QFileDialog*>(modal) == nullptr) return false;
                                  auto* shown = qobject_cast<QFileDialog*>(modal);
                                  // The folder's entries, once read, show whole in every column.
                                  const auto* view = shown->findChild<QTreeView*>();
                                  if (view == nullptr || view->model()->rowCount(view->rootIndex()) == 0) return false;
                                  columnsWhole = true;
                                  for (int column = 0; column < view->header()->count(); ++column) {
                                    if (!view->isColumnHidden(column) &&
                                        view->header()->sectionSize(column) < static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column)) {
                                      columnsWhole = false;
                                    }
                                  }
                                  if (!columnsWhole && ++waits < 100) return false;
                                  dialog = shown;
                                  dialogButtons = ButtonTexts(dialog);
                                  dialogScaled = ScaledLikeTheWindow(dialog);
                                  // The name of a file that exists: accepting asks first.
                                  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(existing);
                                  // Clicked from the event loop: the question's own loop must not run
                                  // inside this callback, which would keep it from being called again.
                                  QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save),
                                                            &QAbstractButton::click, Qt::QueuedConnection);
                                  return false;
                                });
    QVERIFY(seen);
    QVERIFY2(dialogButtons.contains(QStringLiteral("Speichern")) && dialogButtons.contains(QStringLiteral("Abbrechen")),
             qPrintable(dialogButtons.join(QLatin1Char('|'))));
    QVERIFY2(question.contains(QStringLiteral("existiert bereits")) && question.contains(QStringLiteral("\u00fcberschrieben")),
             qPrintable(question));
    QVERIFY2(questionButtons.contains(QStringLiteral("Ja")) && questionButtons.contains(QStringLiteral("Nein")),
             qPrintable(questionButtons.join(QLatin1Char('|'))));
    QVERIFY(dialogScaled);
    QVERIFY(questionScaled);
    QVERIFY(columnsWhole);
  }

  // The failure box of the program.
  void MessageBox() {
    bool scaled = false;
    QStringList buttons;
    const bool seen = WhileOpen(
        [] { gon::MessageBoxDisplay().Show(QStringLiteral("gon65537"), QStringLiteral("Fehler"), gon::FailureDisplay::Icon::Error); },
        [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (box == nullptr || !box->isVisible()) return false;
          scaled = ScaledLikeTheWindow(box);
          buttons = ButtonTexts(box);
          box->accept();
          return true;
        });
    QVERIFY(seen);
    QVERIFY(scaled);
    QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
  }

  // The lists' bottom and right frame lines are drawn, on the window fitted to this screen and
  // in the full layout (child widgets rounded to whole device pixels must not paint over them;
  // the widget is drawn as on screen, at its device-pixel ratio).
  void ListFramesAreWhole() {
    for (const QSize available : {QSize(), QSize(5000, 5000)}) {
      if (available.isValid()) form_->FitClientArea(available);
      form_->repaint();
      QCoreApplication::processEvents();
      const QImage shot = form_->grab().toImage();
      QVERIFY(!shot.isNull());
      for (const gon::TListBox* list : {form_->ListBox1, form_->ListBox2}) {
        QVERIFY2(FrameLinesShown(shot, list->geometry(), factor_),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(list->objectName()).arg(list->x()).arg(list->y())
                                .arg(list->width()).arg(list->height())));
      }
    }
    gon::TApplication::FitOnScreen(*form_);
  }

  // Every result line whole in the window as fitted to this screen, at the true factor.
  void ResultLinesWhole() {
    const gon::TListBox* list = form_->ListBox2;
    for (int row = 0; row < list->Items().Count(); ++row) {
      QVERIFY2(list->CutLineToolTip(row).isEmpty(), list->Items().Line(row).c_str());
    }
  }
};

int main(int argc, char** argv) {
  gon::UseQtScaling();
  gon::TToolkit toolkit(argc, argv);
  DialogsTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "dialogs_test.moc"
