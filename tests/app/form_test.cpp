// The main window: settings, layout, keyboard, and what a click leaves in the result list.
#include <QAccessible>
#include <QClipboard>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "application.hpp"
#include "calculation_script.hpp"
#include "form1.hpp"
#include "helpers.hpp"

using gon::TForm1;


// Drives whole TForm1 windows and gon's free layout helpers. A single TApplication is made once
// per run and routes failure messages into display_. Most slots then build a fresh form, either
// hidden through CreateForm1 or shown through ShownForm, and check it. Each form is owned by a
// unique_ptr, so it is destroyed when its slot returns, and no window carries over into the next
// slot.
class FormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<gon::TApplication> app_;
  // Records what the application would have shown as a failure box. Each entry in Calls has a
  // Caption, a Text and a Kind. Tests count the entries to tell whether a press failed.
  RecordingDisplay display_;
  // The calculation script as gon::BuildCalculationScript builds it. Tests pass it, or a cut-down
  // copy, into forms they construct themselves.
  std::vector<std::string> script_;
  // The lines the companion prints for a run, 2029 of them. Result lists are compared against this
  // line by line.
  std::vector<std::string> expected_;

  // The script is taken by value and moved into the form. The caller's vector can be a temporary
  // such as a truncated copy. Returns nullptr when the window is never exposed, so every caller
  // must QVERIFY the result before using it.
  std::unique_ptr<TForm1> ShownForm(std::vector<std::string> script) {
    auto form = std::make_unique<TForm1>(std::move(script), 96);
    app_->ShowMainWindow(*form);
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    return form;
  }

 private slots:
  // The application must exist before any form is made, and the failure display must be installed
  // before any press can fail. That is why these steps come first and run only once.
  void initTestCase() {
    app_ = std::make_unique<gon::TApplication>();
    app_->SetFailureDisplay(&display_);
    script_ = gon::BuildCalculationScript();
    expected_ = CompanionRunLines();
    // A guard on the reference data. If the companion printed a different number of lines, every
    // later comparison with expected_ would fail for a reason unrelated to the form.
    QCOMPARE(expected_.size(), std::size_t{2029});
  }
  // Runs before every test function and every data row. A failure counted by one test therefore
  // never leaks into the next test's check of display_.Calls.
  void init() { display_.Calls.clear(); }

  void WindowSettings() {
    std::unique_ptr<TForm1> form(gon::CreateForm1());
    // CreateForm1 publishes the new form through the global gon::Form1. The check at the end of
    // the slot shows that destroying the form clears that global again.
    QCOMPARE(gon::Form1, form.get());
    QCOMPARE(form->windowTitle(), QStringLiteral("65537-Eck Berechnung"));
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->minimumSize(), form->maximumSize());  // fixed frame: not resizable
    QCOMPARE(form->Label1->text(), QStringLiteral("Hilfsgr\u00f6\u00dfen a"));
    QCOMPARE(form->Button1->text(), QStringLiteral("Berechnung"));
    QVERIFY(!form->Button1->isDefault());
    QVERIFY(!form->Button1->autoDefault());
    // Creating the form must not show it. Showing is left to TApplication::ShowMainWindow.
    QVERIFY(!form->isVisible());
    form.reset();
    QCOMPARE(gon::Form1, nullptr);
  }

  // The font size follows the screen's logical DPI, rounded to the nearest integer (+0.5 then
  // truncate) before FontPixelHeight maps it. For example, 96 dpi gives 12 pixels. Every control
  // must share the form's exact font, with no control-specific override.
  void FontIsVerdanaTwelvePixelsEverywhere() {
    std::unique_ptr<TForm1> form(gon::CreateForm1());
    QCOMPARE(form->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(form->font().pixelSize(), gon::FontPixelHeight(static_cast<int>(
                                           QGuiApplication::primaryScreen()->logicalDotsPerInchY() + 0.5)));
    for (QWidget* control : std::initializer_list<QWidget*>{form->ListBox1, form->ListBox2, form->Button1, form->Label1}) {
      QCOMPARE(control->font(), form->font());
    }
  }

  // Every size is a design value scaled by h/14 with MulDivRound. At h = 18 the client area
  // becomes 1028·18/14 = 1321.7 → 1322 by 501·18/14 = 644.1 → 644. The item height MulDivRound(14,
  // h, 14) works out to h itself. The label alone is sized from its own text rather than scaled.
  void LayoutFollowsMeasuredTextHeight() {
    std::unique_ptr<TForm1> form(gon::CreateForm1());
    const int h = form->TextHeight();
    QCOMPARE(h, gon::MeasuredTextHeight(form->font()));
    QCOMPARE(form->size(), QSize(gon::MulDivRound(1028, h, 14), gon::MulDivRound(501, h, 14)));
    QCOMPARE(form->ListBox1->geometry(), gon::ScaleRect(gon::kListBox1Design, h));
    QCOMPARE(form->ListBox2->geometry(), gon::ScaleRect(gon::kListBox2Design, h));
    QCOMPARE(form->Button1->geometry(), gon::ScaleRect(gon::kButton1Design, h));
    QCOMPARE(form->Label1->pos(), gon::ScaleRect(gon::kLabel1Design, h).topLeft());
    QCOMPARE(form->ListBox1->ItemHeight(), gon::MulDivRound(14, h, 14));
    // The label follows its text.
    QCOMPARE(form->Label1->size(), form->Label1->sizeHint());
  }

  // Fixed expected rectangles for three text heights. Any change to the rounding in MulDivRound or
  // ScaleRect shows up here as a concrete number mismatch.
  void ScalingArithmetic_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("listBox2");
    QTest::addColumn<QRect>("button1");
    // At h = 14 scaling is the identity, so these are the design rectangles themselves. Both right
    // edges are 1008: 864 + 145 − 1 and 704 + 305 − 1.
    QTest::newRow("design") << 14 << QSize(1028, 501) << QRect(704, 48, 305, 433) << QRect(864, 16, 145, 25);
    // At h = 18 the right edges still meet: 1111 + 186 − 1 = 1296 and 905 + 392 − 1 = 1296.
    // Rounding left edge and width separately could have put them a pixel apart.
    QTest::newRow("120 dpi verdana") << 18 << QSize(1322, 644) << QRect(905, 62, 392, 556) << QRect(1111, 21, 186, 32);
    // A text height only one pixel above design: 1028·15/14 = 1101.4 → 1101 and 501·15/14 = 536.8
    // → 537.
    QTest::newRow("one pixel taller") << 15 << QSize(1101, 537) << QRect(754, 51, 327, 464) << QRect(926, 17, 155, 27);
  }
  // The final check is the invariant that matters for the look. Button1 and ListBox2 share a right
  // edge at design time, and scaling must keep that at every h.
  void ScalingArithmetic() {
    QFETCH(int, h);
    QFETCH(QSize, client);
    QFETCH(QRect, listBox2);
    QFETCH(QRect, button1);
    QCOMPARE(QSize(gon::MulDivRound(1028, h, 14), gon::MulDivRound(501, h, 14)), client);
    QCOMPARE(gon::ScaleRect(gon::kListBox2Design, h), listBox2);
    QCOMPARE(gon::ScaleRect(gon::kButton1Design, h), button1);
    // Right edges that line up at design time still line up.
    QCOMPARE(gon::ScaleRect(gon::kButton1Design, h).right(), gon::ScaleRect(gon::kListBox2Design, h).right());
  }

  // Each row gives a text height and the space available, and expects the client size the
  // resulting scale produces. The scale is taken from the text height unless the space is smaller.
  // In that case the tighter of width and height sets it, and the other side follows in
  // proportion.
  void FitScale_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("client");
    QTest::newRow("fits: text height alone") << 18 << QSize(1918, 1047) << QSize(1322, 644);
    QTest::newRow("fits exactly") << 14 << QSize(1028, 501) << QSize(1028, 501);
    // Width binds here. The width is pinned to 1022 and the height follows: 501·1022/1028 = 498.07
    // → 498, which fits under 579.
    QTest::newRow("1024x600 at 96 dpi: too wide by the frame") << 14 << QSize(1022, 579) << QSize(1022, 498);
    QTest::newRow("1920x1080 at 192 dpi") << 28 << QSize(1918, 1047) << QSize(1918, 935);
    // Width binds again: 501·1278/1028 = 622.8 → 623, well under 771.
    QTest::newRow("1280x800 at 144 dpi") << 21 << QSize(1278, 771) << QSize(1278, 623);
    // Height binds. The height is pinned to 500 and the width shrinks in the same proportion to
    // 1026, which fits under 2000.
    QTest::newRow("too low") << 18 << QSize(2000, 500) << QSize(1026, 500);
    // An invalid size, here a negative height, counts as no limit at all. The result equals the
    // plain text-height layout for h = 18.
    QTest::newRow("no screen known") << 18 << QSize(0, -20) << QSize(1322, 644);
  }
  void FitScale() {
    QFETCH(int, h);
    QFETCH(QSize, available);
    QFETCH(QSize, client);
    // The scale is a fraction, Numerator/Denominator, so 1028 and 501 are each scaled and rounded
    // once. A rounded intermediate factor is never used.
    const gon::LayoutScale scale = gon::FitScale(h, available);
    QCOMPARE(QSize(gon::MulDivRound(1028, scale.Numerator, scale.Denominator),
                   gon::MulDivRound(501, scale.Numerator, scale.Denominator)),
             client);
    // Never larger than the text height asks for.
    QVERIFY(static_cast<long long>(scale.Numerator) * 14 <= static_cast<long long>(h) * scale.Denominator);
  }

  // Shrunk to fit: the proportions stay, every control lies inside the client area, the lists
  // get smaller and the text (font and row height) with them, so no row cuts its text.
  void FittedWindowKeepsLayoutInside() {
    // The text height and full size are taken before fitting. They serve as the baseline the
    // shrunken layout must stay under, and the target the later re-fit must return to.
    std::unique_ptr<TForm1> form(gon::CreateForm1());
    const int h = form->TextHeight();
    const QSize full = form->size();
    const QFont fullFont = form->font();
    // Three quarters of the width with the full height, so width is the binding side. Assuming a
    // full window of 1028 × 501, that would be 771 wide and 501·771/1028 = 375.75 → 376 high.
    const QSize available(full.width() * 3 / 4, full.height());
    form->FitClientArea(available);
    // The width is used exactly and the height follows the design aspect ratio. It is not the
    // available height.
    QCOMPARE(form->size(), QSize(available.width(), gon::MulDivRound(501, available.width(), 1028)));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    const QRect client = form->rect();
    for (QWidget* control : std::initializer_list<QWidget*>{form->ListBox1, form->ListBox2, form->Button1, form->Label1}) {
      QVERIFY2(client.contains(control->geometry()), control->objectName().toLatin1());
    }
    QVERIFY(!form->ListBox1->geometry().intersects(form->ListBox2->geometry()));
    QVERIFY(form->Label1->geometry().bottom() < form->ListBox2->geometry().top());
    QCOMPARE(form->Button1->geometry().right(), form->ListBox2->geometry().right());
    QVERIFY(form->ListBox1->width() < gon::ScaleRect(gon::kListBox1Design, h).width());
    // The row height comes from the fitted scale, not from h. It therefore drops below h whenever
    // the window had to shrink.
    const gon::LayoutScale scale = form->Scale();
    QCOMPARE(form->ListBox1->ItemHeight(), gon::MulDivRound(14, scale.Numerator, scale.Denominator));
    QVERIFY(form->ListBox1->ItemHeight() < h);
    QVERIFY(form->font().pixelSize() < fullFont.pixelSize());
    // The shrunken font must still fit into the shrunken row. Otherwise rows would cut their text
    // even though the list itself fits.
    QVERIFY(gon::MeasuredTextHeight(form->ListBox2->font()) <= form->ListBox2->ItemHeight());
    // Room again: back to the full layout.
    form->FitClientArea(QSize(5000, 5000));
    // Fitting is not one-way. With ample room the form returns exactly to the size, geometry, font
    // and row height the text height alone gives.
    QCOMPARE(form->size(), full);
    QCOMPARE(form->ListBox2->geometry(), gon::ScaleRect(gon::kListBox2Design, h));
    QCOMPARE(form->font(), fullFont);
    QCOMPARE(form->ListBox2->ItemHeight(), h);
  }

  // Laid out for the screen when created: the very layout that fitting the window to the
  // screen gives, which fitting it again before it shows keeps (the offscreen screen of 800 x
  // 600 shrinks it).
  void FirstLayoutForTheScreenIsTheFittedOne() {
    // A reference form, built with its normal first layout and then fitted to the screen
    // afterwards.
    std::unique_ptr<TForm1> fitted(gon::CreateForm1());
    gon::TApplication::FitOnScreen(*fitted);
    // A precondition of the test rather than a property of the form. If the screen held the full
    // layout, both paths would give the unscaled result and the comparison would prove nothing.
    QVERIFY2(!(fitted->Scale() == gon::LayoutScale{fitted->TextHeight(), 14}), "the screen holds the whole window");
    // Built with FirstLayout::Screen, so the screen fit happens while the form is constructed. It
    // must reach the same result as fitting after construction.
    std::unique_ptr<TForm1> form(gon::CreateForm1(gon::FirstLayout::Screen));
    QCOMPARE(form->Scale(), fitted->Scale());
    QCOMPARE(form->size(), fitted->size());
    QCOMPARE(form->font(), fitted->font());
    // Pointers to members let one loop compare the same list on both forms. Geometry and row
    // height must match for each list.
    for (const auto control : {&TForm1::ListBox1, &TForm1::ListBox2}) {
      QCOMPARE((form.get()->*control)->geometry(), (fitted.get()->*control)->geometry());
      QCOMPARE((form.get()->*control)->ItemHeight(), (fitted.get()->*control)->ItemHeight());
    }
    QCOMPARE(form->Button1->geometry(), fitted->Button1->geometry());
    QCOMPARE(form->Label1->geometry(), fitted->Label1->geometry());
    // Fitting an already fitted form again must leave its scale and size unchanged, so FitOnScreen
    // does not drift on repeated calls.
    gon::TApplication::FitOnScreen(*form);
    QCOMPARE(form->Scale(), fitted->Scale());
    QCOMPARE(form->size(), fitted->size());
  }

  // Shown on a screen smaller than the window (the offscreen screen is 800 x 600): the whole
  // window lies within the screen's available area.
  void ShownWindowLiesWithinTheScreen() {
    // Measured before showing. ShowMainWindow is expected to fit the frame, title bar included,
    // into this area and not just the client area.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    auto form = ShownForm(script_);
    QVERIFY(form);
    // Guards the test's premise. With a screen large enough for 1028 × 501 the containment check
    // would pass trivially.
    QVERIFY2(QSize(1028, 501).boundedTo(available.size()) != QSize(1028, 501),
             "the screen holds the whole window: this test needs a smaller one");
    QVERIFY2(available.contains(form->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form->frameGeometry().x()).arg(form->frameGeometry().y())
                            .arg(form->frameGeometry().width()).arg(form->frameGeometry().height())));
    // The shrunken window must still compute the full result.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(form->ListBox2->Items().Count(), 2029);
  }

  // On a window fitted to the screen every result line is shown whole: its text is no wider
  // than the list's rows (in device-independent pixels: 1280 x 800 at 144 and 192 dpi, 1024 x
  // 600 at 96 dpi, and the full layout).
  void ResultLinesWholeOnFittedWindows_data() {
    // Available sizes in device-independent pixels for the cases named in the rows. The 5000 ×
    // 5000 row leaves room for the unscaled layout.
    QTest::addColumn<QSize>("available");
    QTest::newRow("1280x800 at 144 dpi") << QSize(851, 505);
    QTest::newRow("1280x800 at 192 dpi") << QSize(638, 378);
    QTest::newRow("1024x600 at 96 dpi") << QSize(1022, 579);
    QTest::newRow("full layout") << QSize(5000, 5000);
  }
  void ResultLinesWholeOnFittedWindows() {
    QFETCH(QSize, available);
    // Constructed directly rather than through ShownForm. FitClientArea can then apply an
    // arbitrary available size before the first show, instead of the real screen's.
    auto form = std::make_unique<TForm1>(script_, 96);
    form->FitClientArea(available);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The fitted window must lie inside the given space. Otherwise the line check below would run
    // against a layout that could not occur on that screen.
    QVERIFY(form->width() <= available.width() && form->height() <= available.height());
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // Lets any layout or painting the click queued run before the rows are checked for cut text.
    QCoreApplication::processEvents();
    gon::TListBox* list = form->ListBox2;
    QCOMPARE(list->Items().Count(), 2029);
    for (int row = 0; row < list->Items().Count(); ++row) {
      QVERIFY2(list->CutLineToolTip(row).isEmpty(), list->Items().Line(row).c_str());
    }
    QVERIFY(gon::MeasuredTextHeight(list->font()) <= list->ItemHeight());
  }

  // "Alles kopieren" puts on the clipboard what the companion prints: the results after a
  // click, the script in the left list; "Kopieren" the current line.
  void CopyAllIsTheCompanionsOutput() {
    auto form = ShownForm(script_);
    QVERIFY(form);
    // Clipboard and focus checks need the window to be active, not merely exposed.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->ListBox2->setFocus();
    // Ctrl+A on the result list copies every result line. The clipboard must then equal the
    // companion's "run" output byte for byte, newlines included: one per line, 2029 in all.
    QTest::keyClick(form->ListBox2, Qt::Key_A, Qt::ControlModifier);
    const QByteArray run = CompanionOutput({QStringLiteral("run")});
    QCOMPARE(run.count('\n'), 2029);
    // The clipboard text is compared as Latin-1 bytes against the companion's raw output. This
    // holds only while both contain Latin-1 text.
    QVERIFY(clipboard->text().toLatin1() == run);
    form->ListBox1->setFocus();
    QTest::keyClick(form->ListBox1, Qt::Key_A, Qt::ControlModifier);
    const QByteArray script = CompanionOutput({QStringLiteral("script")});
    // The same key on the script list copies the whole script. That is 6093 lines, matching
    // ListBox1's item count.
    QCOMPARE(script.count('\n'), 6093);
    QVERIFY(clipboard->text().toLatin1() == script);
    form->ListBox2->setFocus();
    // Ctrl+C copies only the current line, here the last result line. The expected text has no
    // trailing newline.
    form->ListBox2->setCurrentIndex(form->ListBox2->model()->index(2028, 0));
    QTest::keyClick(form->ListBox2, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text().toStdString(), expected_[2028]);
  }

  // The form is never shown. Accessible interfaces are queried straight from the widgets.
  void AccessibleNamesRolesAndLabel() {
    std::unique_ptr<TForm1> form(gon::CreateForm1());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    QAccessibleInterface* script = QAccessible::queryAccessibleInterface(form->ListBox1);
    QAccessibleInterface* results = QAccessible::queryAccessibleInterface(form->ListBox2);
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(form->Label1);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Button1);
    QVERIFY(window && script && results && label && button);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("65537-Eck Berechnung"));
    QCOMPARE(script->text(QAccessible::Name), QStringLiteral("Berechnungsskript"));
    QCOMPARE(results->text(QAccessible::Name), QStringLiteral("Hilfsgr\u00f6\u00dfen a"));
    // The label is the result list's label (Qt's item views report no relations of their own).
    const auto labelled = label->relations(QAccessible::Labelled);
    // Exactly one Labelled relation, and it points at ListBox2. The label therefore names the
    // result list and not the script list.
    QCOMPARE(labelled.size(), 1);
    QCOMPARE(labelled[0].first->object(), form->ListBox2);
    // The button keeps its caption and is pressed by Alt+B.
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Berechnung"));
    QAccessibleActionInterface* press = button->actionInterface();
    QVERIFY(press);
    // The key binding is built by gon::AccessibleKeyBinding from the same sequence, so this check
    // holds on every platform. Only the Linux block below fixes the exact text.
    QCOMPARE(press->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
             QStringList{gon::AccessibleKeyBinding(QKeySequence(QStringLiteral("Alt+B")))});
#ifdef Q_OS_LINUX
    // On Linux the binding has two empty fields before the one holding the modifiers in angle
    // brackets and a lowercase key, matching the at-spi layout.
    QCOMPARE(gon::AccessibleKeyBinding(QKeySequence(QStringLiteral("Alt+B"))), QStringLiteral(";;<Alt>b"));
    QCOMPARE(gon::AccessibleKeyBinding(QKeySequence(QStringLiteral("Ctrl+Shift+S"))), QStringLiteral(";;<Control><Shift>s"));
#endif
    // Pressed through assistive technology, the button computes.
    QCOMPARE(button->role(), QAccessible::Button);
    QVERIFY(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
  }

  // Every press tells assistive technology through the result list's description how many
  // lines it holds now; Alt+B presses the button too. (That the change reaches a screen reader
  // also when the text stays the same is checked over at-spi in the end-to-end test.)
  void EveryPressUpdatesTheDescription() {
    // Needs an active window so Alt+B is delivered to it as a shortcut.
    auto form = ShownForm(script_);
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // A form that was never pressed has no description. Any text seen later must therefore come
    // from a press.
    QCOMPARE(form->ListBox2->accessibleDescription(), QString());
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(form->ListBox2->accessibleDescription(), QStringLiteral("2029 Zeilen berechnet"));
    // The description is cleared by hand before each further press. The following check then
    // proves that this press wrote it again, even though the text is identical.
    form->ListBox2->setAccessibleDescription(QString());
    // The shortcut may be processed after the key event returns, which is why the following check
    // is QTRY.
    QTest::keyClick(form.get(), Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(form->ListBox2->accessibleDescription(), QStringLiteral("2029 Zeilen berechnet"));
    QCOMPARE(form->ListBox2->Items().Count(), 2029);
    // Pressed through assistive technology.
    form->ListBox2->Items().Clear();
    // Both the list and the description are emptied. Only a real press through the accessible
    // action can refill them.
    form->ListBox2->setAccessibleDescription(QString());
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Button1);
    QVERIFY(button && button->actionInterface());
    // The press action may complete asynchronously, so the item count is polled before the
    // description is checked.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(form->ListBox2->Items().Count(), 2029);
    QCOMPARE(form->ListBox2->accessibleDescription(), QStringLiteral("2029 Zeilen berechnet"));
  }

  // After a press the x-coordinate line tells the exact cosine and how many of its digits are
  // right, in its tooltip and its accessible description; its text stays as it is. The note is
  // worked out after the list was painted, not by the press itself, and a failed press has none.
  void CoordinateLineTellsTheExactCosine() {
    // The expected note for the last line. It names the cosine's argument and value and how many
    // digits are right.
    const QString note = QStringLiteral("cos(2\u03C0\u00B7" "8192/65537) = 0.707115255133166 \u2014 10 richtige Stellen");
    auto form = ShownForm(script_);
    QVERIFY(form);
    gon::TListBox* list = form->ListBox2;
    // Two presses: the second must clear the old note and compute it again, not keep the first
    // one.
    for (int press = 0; press < 2; ++press) {
      QTest::mouseClick(form->Button1, Qt::LeftButton);
      QCOMPARE(list->Items().Note(2028), QString());  // not yet: the list is painted first
      QTRY_COMPARE(list->Items().Note(2028), note);
      QVERIFY(Lines(*list) == expected_);
      // Only the last line, row 2028, carries a note. Every row before it stays without one.
      for (int row = 0; row < 2028; ++row) QVERIFY(list->Items().Note(row).isEmpty());
    }

    // The tooltip on hover, and when the keyboard makes it the current line.
    list->scrollToBottom();
    QCoreApplication::processEvents();
    // Read after scrolling to the bottom and processing events, so the rectangle is the row's
    // current on-screen place in viewport coordinates.
    const QRect row = list->visualRect(list->model()->index(2028, 0));
    // A synthetic tooltip request at the row's centre, sent to the viewport because item views
    // take help events there.
    QHelpEvent help(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(list->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().endsWith(note), qPrintable(QToolTip::text()));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    list->setFocus();
    // Starting one row above and pressing Down makes the last line current by keyboard. This path
    // must show the same tooltip.
    list->setCurrentIndex(list->model()->index(2027, 0));
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().endsWith(note), qPrintable(QToolTip::text()));
    QToolTip::hideText();

    // For screen readers: the line's name is its text, its description the note.
    QAccessibleInterface* results = QAccessible::queryAccessibleInterface(list);
    // The list is reached as a table. Each result line is a cell in column 0.
    QVERIFY(results && results->tableInterface());
    QAccessibleInterface* xLine = results->tableInterface()->cellAt(2028, 0);
    QVERIFY(xLine);
    QCOMPARE(xLine->text(QAccessible::Name).toStdString(), expected_[2028]);
    QCOMPARE(xLine->text(QAccessible::Description), note);
    // The line before the last has an empty description, matching its empty note.
    QCOMPARE(results->tableInterface()->cellAt(2027, 0)->text(QAccessible::Description), QString());

    // A press that fails leaves no note behind.
    list->Items().SetCapacity(2028);
    // With room for only 2028 lines, the press fails while adding the last line.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // One recorded failure shows the press failed. init() cleared the list of calls at the start
    // of this test.
    QCOMPARE(display_.Calls.size(), std::size_t{1});
    // Gives any deferred note computation time to run. A note appearing on the last kept line
    // would then be caught.
    QTest::qWait(50);
    QCOMPARE(list->Items().Count(), 2028);
    QCOMPARE(list->Items().Note(2027), QString());
  }

  // Full screen and maximised, asked for by anyone: the window goes back to its normal state
  // and size.
  void RefusesFullScreenAndMaximised_data() {
    // The state is passed as int so it fits a test column. It is cast back to Qt::WindowStates in
    // the test.
    QTest::addColumn<int>("state");
    QTest::newRow("full screen") << int(Qt::WindowFullScreen);
    QTest::newRow("maximised") << int(Qt::WindowMaximized);
    QTest::newRow("both") << int(Qt::WindowFullScreen | Qt::WindowMaximized);
  }
  void RefusesFullScreenAndMaximised() {
    QFETCH(int, state);
    auto form = ShownForm(script_);
    QVERIFY(form);
    const QSize size = form->size();
    form->setWindowState(static_cast<Qt::WindowStates>(state));
    // The form reverts the state itself, possibly after the state change has been processed, so
    // the check polls until the state is WindowNoState again.
    QTRY_COMPARE(form->windowState(), Qt::WindowNoState);
    QCOMPARE(form->size(), size);
    form->setWindowState(Qt::WindowMinimized);  // minimising stays allowed
    // A short wait for any reversion to happen. Minimised must still hold afterwards.
    QTest::qWait(20);
    QCOMPARE(form->windowState(), Qt::WindowMinimized);
  }

  void RoundingAndFontHeight() {
    QCOMPARE(gon::MulDivRound(1, 1, 2), 1);    // half away from zero
    QCOMPARE(gon::MulDivRound(-1, 1, 2), -1);  // also below zero
    QCOMPARE(gon::MulDivRound(3, 1, 4), 1);
    // The pixel height grows in proportion to the DPI value: 96 → 12, 120 → 15 and 144 → 18 all
    // keep the same ratio of 1/8.
    QCOMPARE(gon::FontPixelHeight(96), 12);
    QCOMPARE(gon::FontPixelHeight(120), 15);
    QCOMPARE(gon::FontPixelHeight(144), 18);
  }

  // Focus starts on the script list. Tab then visits ListBox2, Button1 and wraps round to
  // ListBox1. Label1 takes no focus and is skipped.
  void FocusAndTabOrder() {
    auto form = ShownForm(script_);
    QVERIFY(form);
    QCOMPARE(form->focusWidget(), form->ListBox1);
    QCOMPARE(form->Label1->focusPolicy(), Qt::NoFocus);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->ListBox1);
    const QWidget* forward[] = {form->ListBox2, form->Button1, form->ListBox1};
    for (const QWidget* next : forward) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    // Backtab from the first control wraps backwards to the last one in the chain.
    QTest::keyClick(form->ListBox1, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->Button1);
  }

  void ScriptIsInTheLeftList() {
    std::unique_ptr<TForm1> form(gon::CreateForm1());
    // The script fills the left list when the form is created, one item per script line. The
    // result list starts empty.
    QCOMPARE(form->ListBox1->Items().Count(), 6093);
    QVERIFY(Lines(*form->ListBox1) == script_);
    QCOMPARE(form->ListBox2->Items().Count(), 0);
  }

  // Which way the button is pressed: 0 mouse, 1 Space, 2 Return, anything else keypad Enter. The
  // switch in the test relies on these numbers.
  void ClickFillsResultList_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("mouse") << 0;
    QTest::newRow("space") << 1;
    QTest::newRow("return") << 2;
    QTest::newRow("keypad enter") << 3;
  }
  void ClickFillsResultList() {
    QFETCH(int, how);
    auto form = ShownForm(script_);
    QVERIFY(form);
    form->Button1->setFocus();
    for (int press = 0; press < 2; ++press) {  // a second press gives the same lines again
      // Each case targets Button1 directly, so the button's own handling is tested and not a
      // form-wide shortcut.
      switch (how) {
        case 0: QTest::mouseClick(form->Button1, Qt::LeftButton); break;
        case 1: QTest::keyClick(form->Button1, Qt::Key_Space); break;
        case 2: QTest::keyClick(form->Button1, Qt::Key_Return); break;
        default: QTest::keyClick(form->Button1, Qt::Key_Enter, Qt::KeypadModifier); break;
      }
      QCOMPARE(form->ListBox2->Items().Count(), 2029);
      QVERIFY(Lines(*form->ListBox2) == expected_);
    }
    // A successful press must record no failure. The model must also expose exactly the 2029 rows
    // the item list holds.
    QVERIFY(display_.Calls.empty());
    QCOMPARE(form->ListBox2->model()->rowCount(), 2029);
  }

  // Enter clicks on every key-down, auto-repeats included; only Shift, Ctrl and Alt refuse.
  void EnterOnTheButton_data() {
    // Key, modifiers, number of auto-repeated key-downs after the first, and clicks expected. For
    // a key that counts, clicks = repeats + 1.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("clicks");
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0 << 1;
    QTest::newRow("held return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 3 << 4;
    QTest::newRow("held keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 2 << 3;
    // Meta alone does not stop Return from clicking. Ctrl together with Meta does, as the last row
    // shows.
    QTest::newRow("meta return") << int(Qt::Key_Return) << int(Qt::MetaModifier) << 0 << 1;
    QTest::newRow("held shift return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 2 << 0;
    QTest::newRow("ctrl meta return") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::MetaModifier) << 0 << 0;
  }
  void EnterOnTheButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, repeats);
    QFETCH(int, clicks);
    // A standalone TButton, without a form, so only the button's own key handling is counted.
    gon::TButton button;
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    const auto held = static_cast<Qt::KeyboardModifiers>(modifiers);
    for (int down = 0; down <= repeats; ++down) {
      // The first press is a real key-down. Every later one sets the auto-repeat flag, as a held
      // key would produce.
      QKeyEvent press(QEvent::KeyPress, key, held, QString(), down > 0);
      QCoreApplication::sendEvent(&button, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, held);
    QCoreApplication::sendEvent(&button, &release);
    // A single release ends the sequence. Any release-triggered click would therefore add exactly
    // one to the count.
    QCOMPARE(clicked.count(), clicks);
  }

  // Target index into the array built in the test: 0 script list, 1 result list, 2 button.
  void OtherKeysDoNothing_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("return on script list") << 0 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("return on result list") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("escape on button") << 2 << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("escape on script list") << 0 << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("shift return on button") << 2 << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("ctrl return on button") << 2 << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("alt return on button") << 2 << int(Qt::Key_Return) << int(Qt::AltModifier);
  }
  void OtherKeysDoNothing() {
    QFETCH(int, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto form = ShownForm(script_);
    QVERIFY(form);
    QWidget* targets[] = {form->ListBox1, form->ListBox2, form->Button1};
    QWidget* w = targets[target];
    w->setFocus();
    QTest::keyClick(w, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    // None of these keys may compute, close the window or record a failure.
    QCOMPARE(form->ListBox2->Items().Count(), 0);
    QVERIFY(form->isVisible());
    QVERIFY(display_.Calls.empty());
  }

  void SelectionInScriptListChangesNothing() {
    auto form = ShownForm(script_);
    QVERIFY(form);
    // Moving the selection deep into the script and paging further must not change which lines a
    // press produces.
    form->ListBox1->setCurrentIndex(form->ListBox1->model()->index(3000, 0));
    QTest::keyClick(form->ListBox1, Qt::Key_PageDown);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(Lines(*form->ListBox2) == expected_);
  }

  // A script that ends early: the evaluator reads past its end.
  void ShortScriptShowsListFailureAndKeepsLines() {
    // Only the first 3000 script lines. Evaluating them runs past the end of the script.
    std::vector<std::string> shortScript(script_.begin(), script_.begin() + 3000);
    auto form = ShownForm(shortScript);
    QVERIFY(form);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(display_.Calls.size(), std::size_t{1});
    QCOMPARE(display_.Calls[0].Caption, app_->Title());
    // The failure text carries the index that was out of bounds, the first one past the 3000 lines
    // kept.
    QCOMPARE(display_.Calls[0].Text, QStringLiteral("List index out of bounds (3000)"));  // ends in ")": no "."
    QVERIFY(display_.Calls[0].Kind == gon::FailureDisplay::Icon::Error);
    const auto kept = Lines(*form->ListBox2);
    QVERIFY(!kept.empty());
    QVERIFY(kept.size() < expected_.size());
    // Lines produced before the failure stay in the list, and they are an exact prefix of the full
    // result.
    QVERIFY(std::equal(kept.begin(), kept.end(), expected_.begin()));
    QVERIFY(form->isVisible());
  }

  // A result list that refuses a line; the next press starts from an empty list.
  void RefusedLineShowsFailureThenNextClickStartsClean() {
    auto form = ShownForm(script_);
    QVERIFY(form);
    // Caps the result list at 100 lines, so adding the 101st line fails and the press stops.
    form->ListBox2->Items().SetCapacity(100);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(display_.Calls.size(), std::size_t{1});
    QCOMPARE(display_.Calls[0].Caption, app_->Title());
    QCOMPARE(display_.Calls[0].Text, QStringLiteral("Unable to insert a line."));
    QVERIFY(Lines(*form->ListBox2) == std::vector<std::string>(expected_.begin(), expected_.begin() + 100));
    // Raises the cap to 1<<20 (1048576) lines, far above the 2029 a run needs.
    form->ListBox2->Items().SetCapacity(1u << 20);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // The count stays at one: the second press starts from an empty list, records no new failure
    // and produces the full result.
    QCOMPARE(display_.Calls.size(), std::size_t{1});
    QVERIFY(Lines(*form->ListBox2) == expected_);
  }

  // A second press shows the new results from their first line, wherever the old list was
  // scrolled to.
  void SecondPressShowsTheFirstLine() {
    auto form = ShownForm(script_);
    QVERIFY(form);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    form->ListBox2->setFocus();
    // End moves to the last row and scrolls there. The scroll value must then be positive for the
    // later reset to mean anything.
    QTest::keyClick(form->ListBox2, Qt::Key_End);
    QCoreApplication::processEvents();
    const QScrollBar* bar = form->ListBox2->verticalScrollBar();
    QVERIFY(bar->value() > 0);
    QCOMPARE(form->ListBox2->currentIndex().row(), 2028);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The new press resets the list's scroll position to the top.
    QCOMPARE(bar->value(), 0);
    // The point (1,1) lies in the first visible row. That row must now hold the first new result
    // line.
    QCOMPARE(form->ListBox2->indexAt(QPoint(1, 1)).row(), 0);
    QCOMPARE(form->ListBox2->indexAt(QPoint(1, 1)).data().toString().toStdString(), expected_[0]);
  }

  void ResultListIsPaintedAfterClick() {
    auto form = ShownForm(script_);
    QVERIFY(form);
    // Grabbed immediately after the click, without waiting. The list must already have been
    // repainted by the time the click call returns.
    const QImage before = form->ListBox2->grab().toImage();
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    const QImage after = form->ListBox2->grab().toImage();
    QVERIFY(before != after);
    // The first row shows the first result line.
    QCOMPARE(form->ListBox2->indexAt(QPoint(5, 3)).row(), 0);
    QCOMPARE(form->ListBox2->indexAt(QPoint(5, 3)).data().toString().toStdString(), expected_[0]);
  }
};

GON_TEST_MAIN(FormTest)
#include "form_test.moc"
