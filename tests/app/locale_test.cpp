// Result lines under a locale whose decimal mark is ",", read at start-up and again when Qt
// announces a locale change.
#include <QtTest>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "application.hpp"
#include "calculation_script.hpp"
#include "decimal_mark.hpp"
#include "form1.hpp"
#include "helpers.hpp"
#include "number_text.hpp"
#include "startup_trace.hpp"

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

  // The start-up trace writes its milliseconds with ".", which the scripts reading it expect,
  // even where the process's numeric locale (set by Qt from the environment) writes ",".
  void StartupTraceWritesPointsUnderThisLocale() {
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 23.25);
    QCOMPARE(QByteArray(printed), QByteArray("23,2"));  // the locale this test is about
    qputenv("GON_TRACE_STARTUP", "1");
    gon::StartupTrace trace;
    QObject painted, button, results;
    trace.WatchFirstPaint(&painted, QStringLiteral("window"));
    trace.WatchClick(&button, &results, QStringLiteral("Berechnung"), [] { return 2029; });
    const QEvent paint(QEvent::Paint), release(QEvent::MouseButtonRelease);
    // Standard error into a file while the trace prints.
    std::fflush(stderr);
    QTemporaryFile file;
    QVERIFY(file.open());
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    trace.After(&painted, &paint);
    trace.Before(&button, &release);
    trace.After(&results, &paint);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression kExpected(QStringLiteral(
        "^window painted at \\d+\\.\\d{9} after \\d+\\.\\d ms of processor time\n"
        "Berechnung: click to 2029 painted result lines in \\d+\\.\\d ms\n$"));
    QVERIFY2(kExpected.match(text).hasMatch(), qPrintable(text));
  }
};

GON_TEST_MAIN(LocaleTest)
#include "locale_test.moc"
