// The list layer: the three operations the evaluator relies on, their failures, the list
// box's look (no horizontal scrolling, single selection, read-only), the tooltip of a cut line,
// and copying and saving.
#include <QAction>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "application.hpp"
#include "calculation_script.hpp"
#include "failures.hpp"
#include "form1.hpp"
#include "list_box.hpp"

using gon::TListBox;

namespace {

// Root may write into any folder. Without CAP_DAC_OVERRIDE in this thread's effective set, a
// folder's mode holds for root too; the capability comes back at the end of the scope.
class WithoutPermissionOverride {
 public:
  // Reads this thread's capability sets into saved_ and clears only the effective CAP_DAC_OVERRIDE
  // bit, leaving the permitted set as it was so the bit can be raised again later. With version 3
  // there are two data words: capabilities 0 to 31 sit in the first, and CAP_DAC_OVERRIDE is among
  // them, so only reduced[0] changes. If capget fails, nothing is changed and restore_ stays
  // false.
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    // restore_ is set only when capset succeeded, so the destructor writes the saved sets back
    // only when they were actually changed.
    restore_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  // Writing back the saved effective set is allowed because the permitted set still holds
  // CAP_DAC_OVERRIDE.
  ~WithoutPermissionOverride() {
    if (restore_) syscall(SYS_capset, &header_, saved_);
  }

 private:
  // Version 3 goes with the two-word saved_ array below; a pid of 0 makes capget and capset act on
  // the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool restore_ = false;
};

// Shows `box` in an active window with the keyboard focus, as the shortcuts need.
bool Focused(TListBox& box) {
  // The window must be active before setFocus can give the list the keyboard focus. A false result
  // lets the caller's QVERIFY stop the test before any shortcut key is sent to a list without
  // focus.
  box.resize(200, 100);
  box.show();
  box.activateWindow();
  if (!QTest::qWaitForWindowActive(&box)) return false;
  box.setFocus();
  return box.hasFocus();
}

}  // namespace

// Each slot drives a TListBox in two ways, through Items() for the lines and through model() for
// what the view shows, and checks that both agree. A slot ending in _data feeds its rows to the
// slot of the same name.
class ListBoxTest : public QObject {
  Q_OBJECT
 private slots:
  // Append returns the 0-based position of the new line and keeps the order of calls without
  // sorting: "b" lands at 0, "a" at 1, and an empty string still counts as a line at 2.
  void AppendKeepsOrderAndReturnsPosition() {
    TListBox box;
    QCOMPARE(box.Items().Append("b"), 0);
    QCOMPARE(box.Items().Append("a"), 1);
    QCOMPARE(box.Items().Append(""), 2);
    QCOMPARE(box.Items().Count(), 3);
    QCOMPARE(box.Items().Line(0), std::string("b"));
    QCOMPARE(box.Items().Line(1), std::string("a"));
    QCOMPARE(box.model()->rowCount(), 3);
    QCOMPARE(box.model()->index(1, 0).data().toString(), QStringLiteral("a"));
  }

  // With two lines the valid positions are 0 and 1, so 2 is one past the end. The message repeats
  // the position exactly as it was passed, even when it is negative.
  void ReadOutsideFailsWithPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    QTest::newRow("count") << 2 << "List index out of bounds (2)";
    QTest::newRow("negative") << -1 << "List index out of bounds (-1)";
    QTest::newRow("far") << 6087 << "List index out of bounds (6087)";
  }
  // Only EStringListError is caught. Any other exception type leaves the slot and fails it, and a
  // Line call that returns normally reaches QFAIL.
  void ReadOutsideFailsWithPosition() {
    QFETCH(int, position);
    QFETCH(QString, message);
    TListBox box;
    box.Items().Append("x");
    box.Items().Append("y");
    try {
      box.Items().Line(position);
      QFAIL("no failure");
    } catch (const gon::EStringListError& e) {
      QCOMPARE(QString::fromStdString(e.Message()), message);
    }
  }

  // Lines shown where a text holds them: read, shown, refused outside, kept when one is
  // appended, and gone on Clear.
  void LinesOfATextReadInPlace() {
    // kStarts holds the start of each line plus one final entry one past the text, so 4 entries
    // make 3 lines. A line's length is the next start minus its own start minus 1 for the newline:
    // 6-0-1=5 gives "first", 7-6-1=0 gives the empty line, and 18-7-1=10 gives "third line".
    static constexpr char kText[] = "first\n\nthird line\n";
    static constexpr std::uint32_t kStarts[] = {0, 6, 7, 18};
    TListBox box;
    box.Items().AssignText(kText, kStarts);
    QCOMPARE(box.Items().Count(), 3);
    QCOMPARE(box.model()->rowCount(), 3);
    QCOMPARE(box.Items().Line(0), std::string("first"));
    QCOMPARE(box.Items().Line(1), std::string());
    // LineView points into kText itself, which is static here because the list reads the text in
    // place.
    QVERIFY(box.Items().LineView(2).data() == kText + 7);  // not a copy
    QCOMPARE(box.model()->index(2, 0).data().toString(), QStringLiteral("third line"));
    // AllText writes each line followed by a newline, so it reproduces the assigned text byte for
    // byte, trailing newline included.
    QCOMPARE(box.AllText(), QByteArray(kText));
    QVERIFY_THROWS_EXCEPTION(gon::EStringListError, box.Items().Line(3));
    // The model is a flat list with one column: rows past the end or below 0, column 1, and
    // children of an item all give invalid indexes.
    QVERIFY(!box.model()->index(3, 0).isValid());
    QVERIFY(!box.model()->index(-1, 0).isValid());
    QVERIFY(!box.model()->index(0, 1).isValid());
    QVERIFY(!box.model()->index(0, 0, box.model()->index(0, 0)).isValid());
    // Appending after AssignText continues the numbering at 3 and leaves the lines read in place
    // intact.
    QCOMPARE(box.Items().Append("fourth"), 3);
    QCOMPARE(box.Items().Line(0), std::string("first"));
    QCOMPARE(box.Items().Line(2), std::string("third line"));
    QCOMPARE(box.Items().Line(3), std::string("fourth"));
    // The text is assigned again so that Clear is shown to drop lines read in place as well as
    // appended ones.
    box.Items().AssignText(kText, kStarts);
    box.Items().Clear();
    QCOMPARE(box.Items().Count(), 0);
    QCOMPARE(box.model()->rowCount(), 0);
  }

  // The lines' own painting shows what the style's painting of the same items shows, pixel
  // for pixel: plain, current, selected, with and without the focus, disabled, short and long.
  void LinesPaintAsTheStylePaintsThem_data() {
    // top is the vertical scroll bar value, current is the current row, selected says whether that
    // row stays selected, focused puts the focus on the list or on the line edit, and enabled sets
    // the list's state.
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("start, focused") << 0 << 0 << false << true << true;
    QTest::newRow("empty line current") << 0 << 2 << true << true << true;
    QTest::newRow("long lines, selected") << 3000 << 3004 << true << true << true;
    QTest::newRow("selected, focus elsewhere") << 6060 << 6070 << true << false << true;
    QTest::newRow("disabled") << 1500 << 1503 << true << false << false;
  }
  void LinesPaintAsTheStylePaintsThem() {
    QFETCH(int, top);
    QFETCH(int, current);
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    // The window uses the program's font at 96 dpi. The line edit exists only to take the focus
    // away from the list in the rows where focused is false.
    QWidget window;
    window.setFont(gon::WindowFont(96));
    TListBox box(&window);
    box.setGeometry(10, 10, 400, 300);
    QLineEdit elsewhere(&window);
    elsewhere.setGeometry(10, 320, 100, 20);
    // The calculation script gives thousands of lines, enough for scroll positions such as 6060
    // and a current row such as 6070.
    box.Items().Assign(gon::BuildCalculationScript());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box.setCurrentIndex(box.model()->index(current, 0));
    if (!selected) box.selectionModel()->clearSelection();
    box.verticalScrollBar()->setValue(top);
    (focused ? static_cast<QWidget&>(box) : static_cast<QWidget&>(elsewhere)).setFocus();
    // The disabled row asks for the focus elsewhere, because a disabled widget cannot keep the
    // focus and the hasFocus comparison would then fail.
    box.setEnabled(enabled);
    QCOMPARE(box.hasFocus(), focused);
    // The first grab is painted by the list's own delegate. Installing a plain QStyledItemDelegate
    // and grabbing again gives the style's picture of the same rows, and the two images must match
    // exactly.
    const QImage own = box.viewport()->grab().toImage();
    QStyledItemDelegate styles;
    box.setItemDelegate(&styles);
    const QImage style = box.viewport()->grab().toImage();
    QCOMPARE(own.size(), style.size());
    QVERIFY(own == style);
  }

  // SetCapacity(2) caps the list at two lines. The third Append throws EOutOfResources, and
  // neither the lines nor the model's rows grow.
  void FullListRefusesAndStaysUnchanged() {
    TListBox box;
    box.Items().SetCapacity(2);
    box.Items().Append("1");
    box.Items().Append("2");
    try {
      box.Items().Append("3");
      QFAIL("no failure");
    } catch (const gon::EOutOfResources& e) {
      QCOMPARE(QString::fromStdString(e.Message()), QStringLiteral("Unable to insert a line"));
    }
    QCOMPARE(box.Items().Count(), 2);
    QCOMPARE(box.model()->rowCount(), 2);
  }

  // After Clear, positions start again at 0.
  void ClearRemovesAll() {
    TListBox box;
    box.Items().Append("1");
    box.Items().Clear();
    QCOMPARE(box.Items().Count(), 0);
    QCOMPARE(box.model()->rowCount(), 0);
    box.Items().Clear();  // clearing an empty list is no failure
    QCOMPARE(box.Items().Append("again"), 0);
  }

  // The bytes are stored unchanged, and the model decodes each byte as Latin-1, so the single byte
  // 0xB5 shows as U+00B5.
  void EightBitTextIsKeptAndShownAsLatin1() {
    TListBox box;
    const std::string line = "a 1 = 0\xb5" "5";
    box.Items().Append(line);
    QCOMPARE(box.Items().Line(0), line);
    QCOMPARE(box.model()->index(0, 0).data().toString(), QStringLiteral("a 1 = 0\u00b55"));
  }

  // An 800-character line in a 200-pixel list still gives a horizontal range of 0, so the line is
  // cut instead of scrolled. The 51 lines (rows 0 to 50) need a vertical scroll bar. Neither Right
  // nor End scrolls sideways.
  void LongLinesAreCutNotScrolled() {
    TListBox box;
    box.resize(200, 100);
    box.Items().Append(std::string(800, 'x'));
    for (int i = 0; i < 50; ++i) box.Items().Append("line " + std::to_string(i));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.horizontalScrollBar()->maximum(), 0);
    QVERIFY(box.verticalScrollBar()->maximum() > 0);
    box.setCurrentIndex(box.model()->index(0, 0));
    QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_End);
    QCOMPARE(box.horizontalScrollBar()->value(), 0);
    QCOMPARE(box.currentIndex().row(), 50);  // End moves the selection to the last line
  }

  // One column: Right and Left move the current line down and up, as Down and Up do.
  void RightAndLeftMoveTheSelection() {
    // Starting at row 2: Right goes to 3, two Lefts go to 1, and two more Lefts stop at 0. The
    // check on selectedRows shows that the selection moves along with the current row.
    TListBox box;
    for (int i = 0; i < 5; ++i) box.Items().Append("line " + std::to_string(i));
    box.resize(200, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setCurrentIndex(box.model()->index(2, 0));
    QTest::keyClick(&box, Qt::Key_Right);
    QCOMPARE(box.currentIndex().row(), 3);
    QCOMPARE(box.selectionModel()->selectedRows().value(0).row(), 3);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, Qt::Key_Left);
    QCOMPARE(box.currentIndex().row(), 1);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, Qt::Key_Left);  // stops at the first line
    QCOMPARE(box.currentIndex().row(), 0);
  }

  // Editing is refused in two places: the view has no edit triggers, and the model neither flags
  // items as editable nor accepts setData. A direct setData call therefore leaves the line as it
  // was.
  void SingleSelectionReadOnly() {
    TListBox box;
    box.Items().Append("1");
    box.Items().Append("2");
    QCOMPARE(box.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(box.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(box.model()->flags(box.model()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!box.model()->setData(box.model()->index(0, 0), QStringLiteral("changed")));
    QCOMPARE(box.Items().Line(0), std::string("1"));
  }

  // SetItemHeight is called before any line exists and still applies to the later rows: the tops
  // of rows 0 and 1 are exactly 17 pixels apart.
  void ItemHeightSetsRowHeight() {
    TListBox box;
    box.SetItemHeight(17);
    box.Items().Append("1");
    box.Items().Append("2");
    box.resize(200, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.visualRect(box.model()->index(1, 0)).top() - box.visualRect(box.model()->index(0, 0)).top(), 17);
  }

  // "aaa bbb ccc" at 7 columns breaks at the blank right after "bbb" (index 7), and that blank
  // becomes the newline. With no blank the text is cut every 4 characters. A blank at index 0 is
  // not used as a break, so the first piece is " abc".
  void WrapText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("wrapped");
    QTest::newRow("empty") << "" << 8 << "";
    QTest::newRow("fits") << "a 1 = 0.5" << 80 << "a 1 = 0.5";
    QTest::newRow("exactly the width") << "abcd" << 4 << "abcd";
    QTest::newRow("break at last blank") << "aaa bbb ccc" << 7 << "aaa bbb\nccc";
    QTest::newRow("blank right at the width") << "aaaa bbbb" << 4 << "aaaa\nbbbb";
    QTest::newRow("no blank: cut") << "abcdefghij" << 4 << "abcd\nefgh\nij";
    QTest::newRow("a blank at the start is no break") << " abcdefgh" << 4 << " abc\ndefg\nh";
  }
  void WrapText() {
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QString, wrapped);
    QCOMPARE(gon::WrapText(text, columns), wrapped);
  }

  // Every long script line wraps at blanks into readable lines that give back the whole text.
  void ScriptLinesWrapAtBlanksWithoutLoss() {
    // Every piece fits kToolTipColumns, and turning each newline back into a blank gives the
    // original text, so every break on a script line took the place of exactly one blank.
    // wrappedLines > 0 shows that the script has lines longer than the width.
    int wrappedLines = 0;
    for (const std::string& line : gon::BuildCalculationScript()) {
      const QString text = gon::LineText(line);
      const QString wrapped = gon::WrapText(text, gon::kToolTipColumns);
      for (const QString& part : wrapped.split(QLatin1Char('\n'))) QVERIFY(part.size() <= gon::kToolTipColumns);
      QCOMPARE(QString(wrapped).replace(QLatin1Char('\n'), QLatin1Char(' ')), text);
      if (wrapped != text) ++wrappedLines;
    }
    QVERIFY(wrappedLines > 0);
  }

  // Whether a line is cut depends on the list's width, so Focused first shows the list at 200 by
  // 100 pixels. The long line is 210 characters, and row 2 lies past the two lines.
  void CutLineShowsItsFullTextAsToolTip() {
    TListBox box;
    const std::string longLine = "prod = " + std::string(100, 'x') + " + " + std::string(100, 'y');
    box.Items().Append("a 1 = 0.5");
    box.Items().Append(longLine);
    QVERIFY(Focused(box));
    QCOMPARE(box.CutLineToolTip(0), QString());
    const QString expected = gon::WrapText(gon::LineText(longLine), gon::kToolTipColumns);
    QCOMPARE(box.CutLineToolTip(1), expected);
    QVERIFY(expected.contains(QLatin1Char('\n')));
    QCOMPARE(box.CutLineToolTip(2), QString());  // no such line

    // Hovering: the tooltip event over each row.
    const auto hover = [&](int row) {
      // The point is the row's centre in viewport coordinates, and the ToolTip event goes to the
      // viewport, which is where an item view handles it.
      const QPoint pos = box.visualRect(box.model()->index(row, 0)).center();
      QHelpEvent help(QEvent::ToolTip, pos, box.viewport()->mapToGlobal(pos));
      QCoreApplication::sendEvent(box.viewport(), &help);
    };
    hover(1);
    // QTRY_VERIFY keeps polling while the event loop runs, since the tooltip is shown and hidden
    // through events.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), expected);
    hover(0);
    QTRY_VERIFY(!QToolTip::isVisible());

    // The keyboard: the current line's tooltip follows the selection; it opens beside the row
    // at the size worked out for its place.
    box.setCurrentIndex(box.model()->index(0, 0));
    // Down makes the cut row 1 current, and its tooltip opens without any pointer over it.
    QTest::keyClick(&box, Qt::Key_Down);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), expected);
    // The label is found among the top-level widgets by the object name Qt gives its tooltip
    // label, keeping the visible one.
    const QWidget* label = nullptr;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible()) label = widget;
    }
    QVERIFY(label != nullptr);
    // The label's size must equal ToolTipSize for the text. Mapping the row to global coordinates
    // checks that the tip does not cover the row.
    QCOMPARE(label->size(), gon::ToolTipSize(expected));
    const QRect row = box.visualRect(box.currentIndex());
    QVERIFY(!label->geometry().intersects(QRect(box.viewport()->mapToGlobal(row.topLeft()), row.size())));
    // Up goes back to row 0, which fits, so the tooltip closes.
    QTest::keyClick(&box, Qt::Key_Up);
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  // A note joins a line's tooltip (under the full text of a cut line) and is its accessible
  // description; the text stays; clearing or replacing the lines drops every note.
  void NotesOnLines() {
    // SetNote on row 2, past the two lines, leaves nothing behind. Row 0 fits, so its tooltip is
    // the note alone. Row 1 is cut, so its tooltip is the wrapped text, a newline, then the note.
    // Clear and Assign both drop all notes.
    TListBox box;
    const std::string longLine = "prod = " + std::string(200, 'x');
    box.Items().Append("a 1 = 0.5");
    box.Items().Append(longLine);
    box.Items().SetNote(0, QStringLiteral("short"));
    box.Items().SetNote(1, QStringLiteral("long"));
    box.Items().SetNote(2, QStringLiteral("no such line"));
    QCOMPARE(box.LineToolTip(0), QStringLiteral("short"));
    QCOMPARE(box.LineToolTip(1), gon::WrapText(gon::LineText(longLine), gon::kToolTipColumns) + QStringLiteral("\nlong"));
    QCOMPARE(box.LineToolTip(2), QString());
    const QModelIndex first = box.model()->index(0, 0);
    QCOMPARE(first.data(Qt::DisplayRole).toString(), QStringLiteral("a 1 = 0.5"));
    QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("short"));
    box.Items().Clear();
    box.Items().Append("a 1 = 0.5");
    QCOMPARE(box.Items().Note(0), QString());
    box.Items().SetNote(0, QStringLiteral("again"));
    box.Items().Assign({"a 2 = 1"});
    QCOMPARE(box.LineToolTip(0), QString());
  }

  // With ActionsContextMenu, the right-click menu lists the widget's actions in order. Copy needs
  // a current line, while Copy all and Save need at least one line.
  void ContextMenuActionsAndShortcuts() {
    TListBox box;
    QCOMPARE(box.contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> actions = box.actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0], box.CopyAction());
    QCOMPARE(actions[1], box.CopyAllAction());
    QCOMPARE(actions[2], box.SaveAction());
    QCOMPARE(actions[0]->text(), QStringLiteral("Kopieren"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Alles kopieren"));
    QCOMPARE(actions[2]->text(), QStringLiteral("Speichern unter\u2026"));
    QCOMPARE(actions[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    QCOMPARE(actions[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    QCOMPARE(actions[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    // Nothing to copy or save in an empty list.
    for (QAction* action : actions) QVERIFY(!action->isEnabled());

    box.Items().Append("b");
    box.Items().Append("a \xb5");
    // Appending lines does not set a current line, so Copy stays off until setCurrentIndex.
    QVERIFY(!box.CopyAction()->isEnabled());
    QVERIFY(box.CopyAllAction()->isEnabled());
    QVERIFY(box.SaveAction()->isEnabled());
    QVERIFY(Focused(box));
    box.setCurrentIndex(box.model()->index(1, 0));
    QVERIFY(box.CopyAction()->isEnabled());

    // The shortcuts act only while the list has the focus. Ctrl+C copies the current line decoded
    // as Latin-1, and Ctrl+A copies every line, each followed by a newline.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("a \u00b5"));
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("b\na \u00b5\n"));
    QCOMPARE(box.currentIndex().row(), 1);  // Ctrl+A copies; it does not move the selection

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString suggested;
    box.SetSuggestedFileName(QStringLiteral("liste.txt"));
    // The chooser replaces the file dialog: it receives the suggested name and returns the path to
    // write to. The file gets the raw bytes, so 0xB5 stays a single byte instead of becoming
    // UTF-8.
    box.SetFileNameChooser([&](QWidget*, const QString& name) {
      suggested = name;
      return dir.filePath(name);
    });
    QTest::keyClick(&box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(suggested, QStringLiteral("liste.txt"));
    QFile saved(dir.filePath(QStringLiteral("liste.txt")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("b\na \xb5\n"));

    // A cancelled dialog writes nothing.
    box.SetFileNameChooser([](QWidget*, const QString&) { return QString(); });
    // An empty path from the chooser counts as cancelled, and the folder still holds only the
    // first file.
    box.SaveAction()->trigger();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("liste.txt")});
  }

  // Saving into a folder that cannot be written: a message box says so, and the file that was
  // there keeps its content.
  void FailedSaveShowsMessageAndKeepsFile() {
    // The old file is written first, and then the folder is made owner read and execute only, so
    // no new file, temporary or not, can be created in it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ergebnisse.txt"));
    {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old content\n");
    }
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    TListBox box;
    box.Items().Append("a 1 = 0.5");
    bool saved = true;
    QString boxText;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    {
      // The probe checks that the permission check really applies now. If it does not, the
      // folder's write permission is restored before QFAIL so that QTemporaryDir can still remove
      // it.
      WithoutPermissionOverride asUser;
      QFile probe(dir.filePath(QStringLiteral("probe")));
      if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFAIL("this process can still write into a read-only folder (CAP_DAC_OVERRIDE not dropped)");
      }
      // The box is modal: read and close it from the event loop it runs.
      QTimer closer;
      // SaveTo blocks in the message box's own event loop. This timer runs in that loop every 20
      // ms, reads the box's text and icon, and accepts the box so that SaveTo can return.
      QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          boxText = shown->text();
          boxIcon = shown->icon();
          shown->accept();
        }
      });
      closer.start(20);
      saved = box.SaveTo(path);
    }
    // Write permission comes back before any check can end the slot early, so the temporary folder
    // can always be removed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    // The text names the path in German quotation marks, followed by the system's reason for a
    // refused permission on a second line.
    QCOMPARE(boxText, QStringLiteral("Die Datei \u201e") + path +
                          QStringLiteral("\u201c konnte nicht gespeichert werden.\nKeine Berechtigung"));
    QCOMPARE(boxIcon, QMessageBox::Critical);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content\n"));
    // Listing the folder shows that the failed save left no extra file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ergebnisse.txt")});
  }

  // The keyboard's tooltip: below the row, else above it, else beside the list; never over the
  // row, and not under the resting pointer while another place is free.
  void ToolTipPlace_data() {
    // With the screen at 800 by 600, the expected places keep 2 pixels from the row. For the row
    // at y 200 with height 14, below is 200+14+2=216 and above is 200-2-50=148. A tip 200 wide
    // starting at 700 would pass 800, so it is pushed back to 600. The 320-tall tip fits neither
    // above nor below, so it goes at x 400+2=402, moved up to 600-320=280.
    QTest::addColumn<QRect>("row");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("place");
    const QRect list(100, 100, 300, 400);
    QTest::newRow("below") << QRect(100, 200, 300, 14) << QSize(200, 50) << QPoint(0, 0) << QPoint(100, 216);
    QTest::newRow("pointer below: above") << QRect(100, 200, 300, 14) << QSize(200, 50) << QPoint(150, 230)
                                          << QPoint(100, 148);
    QTest::newRow("screen ends below: above") << QRect(100, 580, 300, 14) << QSize(200, 50) << QPoint(0, 0)
                                              << QPoint(100, 528);
    QTest::newRow("tall tip, no room above or below: beside the list")
        << QRect(100, 300, 300, 14) << QSize(200, 320) << QPoint(0, 0) << QPoint(402, 280);
    QTest::newRow("pushed back onto the screen at the right")
        << QRect(700, 200, 300, 14) << QSize(200, 50) << QPoint(0, 0) << QPoint(600, 216);
    QTest::newRow("pointer in every free place: never over the row")
        << QRect(100, 300, 300, 14) << QSize(790, 290) << QPoint(400, 100) << QPoint(10, 8);
  }
  // Besides the expected place, every row also checks that the tip never overlaps the row and
  // stays inside the screen.
  void ToolTipPlace() {
    QFETCH(QRect, row);
    QFETCH(QSize, size);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, place);
    const QRect screen(0, 0, 800, 600);
    const QRect list(100, 100, 300, 400);
    const QPoint got = gon::ToolTipPlace(row, list, size, screen, pointer);
    QCOMPARE(got, place);
    QVERIFY(!QRect(got, size).intersects(row));
    QVERIFY(screen.contains(QRect(got, size)));
  }

  // Saving onto a full filesystem (a small tmpfs mounted in a mount namespace of this process's
  // own): the box gives the system's reason in German, the file that was there keeps its
  // content, and while the box is open the temporary file is gone and the space is free again.
  void SaveOntoFullDiskGivesReasonAndFreesTheSpace() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // The private mount namespace, with / made recursively private, keeps the 256 KiB tmpfs
    // visible only to this process. The tmpfs is mounted over the temporary folder.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0) {
      // Root (as the tests run) must be able to; only another user may go without.
      if (geteuid() == 0) QFAIL("root cannot mount a tmpfs here (CAP_SYS_ADMIN missing?)");
      QSKIP("no tmpfs can be mounted here without root");
    }
    // The detaching unmount runs on every way out of the slot, including an early return from
    // QVERIFY.
    struct Unmount {
      QByteArray path;
      ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    const QString path = dir.filePath(QStringLiteral("ergebnisse.txt"));
    {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old content\n");
    }
    // Free space is available blocks times fragment size, or -1 when statvfs fails.
    const auto freeBytes = [&] {
      struct statvfs fs {};
      return statvfs(mountPoint.constData(), &fs) == 0 ? static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize)
                                                       : qint64{-1};
    };
    const qint64 before = freeBytes();
    TListBox box;
    box.Items().Assign(gon::BuildCalculationScript());  // about 1 MB, four times the filesystem
    // The text is more than four times the free space, so the write must run out of room partway
    // through.
    QVERIFY(box.AllText().size() > 4 * before);
    QString boxText;
    qint64 freeWhileShown = -1;
    QStringList filesWhileShown;
    QTimer closer;
    // While the box is open, the free space and the file list, hidden files included, are read.
    // The expected values, the same free space as before and only the old file, show that whatever
    // was written has already been removed by then.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxText = shown->text();
        freeWhileShown = freeBytes();
        filesWhileShown = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        shown->accept();
      }
    });
    closer.start(20);
    QVERIFY(!box.SaveTo(path));
    QCOMPARE(boxText, QStringLiteral("Die Datei \u201e") + path +
                          QStringLiteral("\u201c konnte nicht gespeichert werden.\nKein Platz mehr auf dem Ger\u00e4t"));
    QCOMPARE(freeWhileShown, before);
    QCOMPARE(filesWhileShown, QStringList{QStringLiteral("ergebnisse.txt")});
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content\n"));
  }

  // SystemReason maps an errno value to a German text, and error 0 falls back to the text it was
  // given.
  void SystemReasonsInGerman_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << ENOSPC << QStringLiteral("Kein Platz mehr auf dem Ger\u00e4t");
    QTest::newRow("read-only") << EROFS << QStringLiteral("Das Dateisystem ist nur lesbar");
    QTest::newRow("quota") << EDQUOT << QStringLiteral("Der zugewiesene Plattenplatz (Quota) ist \u00fcberschritten");
    QTest::newRow("unknown: Qt's text") << 0 << QStringLiteral("Qt's own");
  }
  void SystemReasonsInGerman() {
    QFETCH(int, error);
    QFETCH(QString, reason);
    QCOMPARE(gon::SystemReason(error, QStringLiteral("Qt's own")), reason);
  }
};

// QTEST_MAIN creates a QApplication, which the widgets, clipboard and tooltips need, and then runs
// every private slot.
QTEST_MAIN(ListBoxTest)
#include "list_box_test.moc"
