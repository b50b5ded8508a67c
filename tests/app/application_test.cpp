// The application layer: title, failure display, start-up failure report, centring.
#include <QtTest>

#include <new>
#include <string>

#include "application.hpp"
#include "failures.hpp"
#include "helpers.hpp"

class ApplicationTest : public QObject {
  Q_OBJECT
 private slots:
  void TitleFromFileName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("program") << "gon65537" << "gon65537";
    QTest::newRow("upper with extension") << "ABC.EXE" << "Abc";
    QTest::newRow("cut at first dot") << "my.PROG.bin" << "my";
    QTest::newRow("first letter kept") << "xYZ" << "xyz";
    QTest::newRow("upper first letter kept") << "Gon65537" << "Gon65537";
    QTest::newRow("one letter") << "q" << "q";
    QTest::newRow("starts with dot") << ".hidden" << "";
  }
  void TitleFromFileName() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(gon::TitleFromFileName(file), title);
  }

  void TitleComesFromTheRunningModule() {
    gon::TApplication app;
    QCOMPARE(gon::ModuleFileName(), QStringLiteral("app_application_test"));
    QCOMPARE(app.Title(), QStringLiteral("app_application_test"));
  }

  void FailureDisplay_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets full stop") << "Invalid floating point operation" << "Invalid floating point operation.";
    QTest::newRow("parenthesis stays") << "List index out of bounds (6093)" << "List index out of bounds (6093)";
    QTest::newRow("full stop not doubled") << "Done." << "Done.";
    QTest::newRow("blank stays") << "trailing " << "trailing ";
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("digit gets full stop") << "7" << "7.";
  }
  void FailureDisplay() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    gon::TApplication app;
    RecordingDisplay display;
    app.SetFailureDisplay(&display);
    app.Deliver([&] { throw gon::EInvalidOp(message.toStdString()); });
    QCOMPARE(display.Calls.size(), std::size_t{1});
    QCOMPARE(display.Calls[0].Caption, app.Title());
    QCOMPARE(display.Calls[0].Text, shown);
    QVERIFY(display.Calls[0].Kind == gon::FailureDisplay::Icon::Error);
  }

  void DeliverShowsEveryKindOfFailureAndGoesOn() {
    gon::TApplication app;
    RecordingDisplay display;
    app.SetFailureDisplay(&display);
    int after = 0;
    app.Deliver([] { throw std::bad_alloc(); });
    app.Deliver([] { throw 42; });
    app.Deliver([&] { ++after; });
    QCOMPARE(after, 1);
    QCOMPARE(display.Calls.size(), std::size_t{2});
    QCOMPARE(display.Calls[0].Text, QStringLiteral("Out of memory."));
    QCOMPARE(display.Calls[1].Text, QStringLiteral("Unknown failure."));
  }

  void StartupFailureText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qulonglong>("position");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("full stop added") << "EOutOfResources" << qulonglong{0x1a2b} << "Unable to insert a line"
                                     << "Exception EOutOfResources in module gon65537 at 00001A2B.\nUnable to insert a line.";
    QTest::newRow("parenthesis gets one too")
        << "EStringListError" << qulonglong{0} << "List index out of bounds (5)"
        << "Exception EStringListError in module gon65537 at 00000000.\nList index out of bounds (5).";
    QTest::newRow("no second full stop") << "Exception" << qulonglong{0xdeadbeef} << "Stop."
                                         << "Exception Exception in module gon65537 at DEADBEEF.\nStop.";
    QTest::newRow("empty message") << "Exception" << qulonglong{16} << ""
                                   << "Exception Exception in module gon65537 at 00000010.\n.";
  }
  void StartupFailureText() {
    QFETCH(QString, kind);
    QFETCH(qulonglong, position);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(gon::StartupFailureText(kind, QStringLiteral("gon65537"), position, message.toStdString()), text);
  }

  void FailureKindAndMessage() {
    QCOMPARE(gon::FailureClassName(gon::EOutOfResources("x")), QStringLiteral("EOutOfResources"));
    QCOMPARE(gon::FailureClassName(std::bad_alloc()), QStringLiteral("EOutOfMemory"));
    QCOMPARE(gon::FailureClassName(std::runtime_error("x")), QStringLiteral("Exception"));
    QCOMPARE(gon::FailureMessage(gon::EConvertError("'' is not a valid integer value")),
             std::string("'' is not a valid integer value"));
  }

  void ModuleOffsetIsInsideThisProgram() {
    const auto offset = gon::ModuleOffset(reinterpret_cast<const void*>(&gon::TitleFromFileName));
    QVERIFY(offset > 0);
    QVERIFY(offset < 64u * 1024u * 1024u);
    QCOMPARE(gon::ModuleOffset(nullptr), std::uintptr_t{0});
  }

  void CentringUsesOuterSizeAndClampsAtZero() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget small;
    small.setFixedSize(200, 100);
    gon::TApplication::CentreOnScreen(small);
    QCOMPARE(small.frameGeometry().topLeft(),
             screen.topLeft() + QPoint((screen.width() - small.frameGeometry().width()) / 2,
                                       (screen.height() - small.frameGeometry().height()) / 2));
    QWidget large;
    large.setFixedSize(screen.width() + 300, screen.height() + 1);
    gon::TApplication::CentreOnScreen(large);
    QCOMPARE(large.frameGeometry().topLeft(), screen.topLeft());
  }
};

QTEST_MAIN(ApplicationTest)
#include "application_test.moc"
