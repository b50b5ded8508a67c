// Result lines under a locale whose decimal mark is ",", read at start-up and again when Qt
// announces a locale change.
#include <QtTest>

#include <memory>

#include "application.hpp"
#include "calculation_script.hpp"
#include "decimal_mark.hpp"
#include "form1.hpp"
#include "helpers.hpp"
#include "number_text.hpp"

class LocaleTest : public QObject {
  Q_OBJECT
  std::unique_ptr<gon::TApplication> app_;
  RecordingDisplay display_;

 private slots:
  void initTestCase() {
    // As the program starts: the mark is read after Qt has set up the process.
    gon::ReadDecimalMark();
    QCOMPARE(gon::DecimalMark(), ',');
    app_ = std::make_unique<gon::TApplication>();
    app_->SetFailureDisplay(&display_);
  }

  void CommaMarksInResults() {
    const auto expected = CompanionRunLines({QStringLiteral("--decimal-mark"), QStringLiteral(",")});
    QCOMPARE(expected.size(), std::size_t{2029});
    QVERIFY(expected.back().find(',') != std::string::npos);
    std::unique_ptr<gon::TForm1> form(gon::CreateForm1());
    app_->ShowMainWindow(*form);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(Lines(*form->ListBox2) == expected);
    QVERIFY(display_.Calls.empty());
    // The x-coordinate line's note writes the cosine with the same mark.
    QTRY_COMPARE(form->ListBox2->Items().Note(2028),
                 QStringLiteral("cos(2\u03C0\u00B7" "8192/65537) = 0,707115255133166 \u2014 10 richtige Stellen"));
  }

  void LocaleChangeRereadsMark() {
    std::unique_ptr<gon::TForm1> form(gon::CreateForm1());
    app_->ShowMainWindow(*form);
    gon::SetDecimalMark('.');
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    const std::string before = form->ListBox2->Items().Line(0);
    QVERIFY(before.find('.') != std::string::npos);
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);
    QCOMPARE(gon::DecimalMark(), ',');
    QCOMPARE(form->ListBox2->Items().Line(0), before);  // lines already shown stay
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(form->ListBox2->Items().Line(0).find(',') != std::string::npos);
    // The window's own locale change notice works as well.
    gon::SetDecimalMark('.');
    QCoreApplication::sendEvent(form.get(), &change);
    QCOMPARE(gon::DecimalMark(), ',');
  }
};

GON_TEST_MAIN(LocaleTest)
#include "locale_test.moc"
