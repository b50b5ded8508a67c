// The list layer: the three operations the evaluator relies on, their failures, and the
// list box's look (no horizontal scrolling, single selection, read-only).
#include <QScrollBar>
#include <QtTest>

#include <string>

#include "failures.hpp"
#include "list_box.hpp"

using gon::TListBox;

class ListBoxTest : public QObject {
  Q_OBJECT
 private slots:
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

  void ReadOutsideFailsWithPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    QTest::newRow("count") << 2 << "List index out of bounds (2)";
    QTest::newRow("negative") << -1 << "List index out of bounds (-1)";
    QTest::newRow("far") << 6087 << "List index out of bounds (6087)";
  }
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

  void ClearRemovesAll() {
    TListBox box;
    box.Items().Append("1");
    box.Items().Clear();
    QCOMPARE(box.Items().Count(), 0);
    QCOMPARE(box.model()->rowCount(), 0);
    box.Items().Clear();  // clearing an empty list is no failure
    QCOMPARE(box.Items().Append("again"), 0);
  }

  void EightBitTextIsKeptAndShownAsLatin1() {
    TListBox box;
    const std::string line = "a 1 = 0\xb5" "5";
    box.Items().Append(line);
    QCOMPARE(box.Items().Line(0), line);
    QCOMPARE(box.model()->index(0, 0).data().toString(), QStringLiteral("a 1 = 0\u00b55"));
  }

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
};

QTEST_MAIN(ListBoxTest)
#include "list_box_test.moc"
