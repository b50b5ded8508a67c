// The application layer: title, failure display, the exception barrier, start-up and its
// failure report, centring.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "application.hpp"
#include "failures.hpp"
#include "helpers.hpp"
#include "startup_trace.hpp"

// An event handler that fails on user events.
class FailingReceiver : public QObject {
 public:
  // Throws a gon::EInvalidOp out of event() for QEvent::User only, so the exception leaves the
  // handler and reaches whatever barrier surrounds event delivery; every other event goes on to
  // QObject::event as usual.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw gon::EInvalidOp("Injected event failure");
    return QObject::event(event);
  }
};

// Status stays -1, with Out and Err empty, when the child did not finish normally, so a check on
// Status fails instead of reading half an output.
struct ProbeRun {
  int Status = -1;
  QString Out, Err;
};

// Runs the program's start-up in a child process (see startup_probe.cpp).
ProbeRun RunProbe(const QString& mode, const QStringList& arguments = {}) {
  // GON_PROBE tells the probe which start-up path to take, and the offscreen platform lets it
  // build windows without a display; the rest of the environment is inherited.
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("GON_PROBE"), mode);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(GON_STARTUP_PROBE_PATH), arguments);
  ProbeRun run;
  // Waits at most 60000 ms; a timeout or a crash returns the untouched ProbeRun with Status -1.
  if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit) return run;
  run.Status = probe.exitCode();
  run.Out = QString::fromLocal8Bit(probe.readAllStandardOutput());
  run.Err = QString::fromLocal8Bit(probe.readAllStandardError());
  return run;
}

// What `write` prints to standard error.
QString StandardError(const std::function<void()>& write) {
  // Flushing first keeps output buffered before the call out of the file; fd 2 is saved with dup,
  // pointed at the temporary file, and restored after a second flush, so everything `write`
  // printed is in the file before it is read.
  std::fflush(stderr);
  QTemporaryFile file;
  // Without a temporary file the marker text is returned, which makes every comparison against an
  // empty string fail rather than pass silently.
  if (!file.open()) return QStringLiteral("(no temporary file)");
  const int saved = ::dup(2);
  ::dup2(file.handle(), 2);
  write();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  // Writing through fd 2 moves the shared file offset to the end, so the file is rewound before
  // readAll.
  file.seek(0);
  return QString::fromUtf8(file.readAll());
}

class ApplicationTest : public QObject {
  Q_OBJECT
 private slots:
  // The rows give the rule: the name is cut at its first dot, the first letter is kept as it is
  // and the rest is lowercased ("ABC.EXE" gives "Abc"), and a name starting with a dot leaves an
  // empty title.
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

  // The test binary is app_application_test, all lowercase and without a dot, so the title equals
  // the module file name unchanged.
  void TitleComesFromTheRunningModule() {
    gon::TApplication app;
    QCOMPARE(gon::ModuleFileName(), QStringLiteral("app_application_test"));
    QCOMPARE(app.Title(), QStringLiteral("app_application_test"));
  }

  // A full stop is appended only after a letter or a digit ("7" gives "7."); a closing
  // parenthesis, a full stop, a trailing blank or an empty message stay as they are.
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
  // Deliver runs the lambda and hands the failure to the recording display exactly once, with the
  // application's title as caption and the error icon.
  void FailureDisplay() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    gon::TApplication app;
    RecordingDisplay display;
    app.SetFailureDisplay(&display);
    gon::Deliver([&] { throw gon::EInvalidOp(message.toStdString()); });
    QCOMPARE(display.Calls.size(), std::size_t{1});
    QCOMPARE(display.Calls[0].Caption, app.Title());
    QCOMPARE(display.Calls[0].Text, shown);
    QVERIFY(display.Calls[0].Kind == gon::FailureDisplay::Icon::Error);
  }

  // Deliver catches std::bad_alloc and even a thrown int, showing a fixed text for each, and
  // returns normally, so the third call still runs.
  void DeliverShowsEveryKindOfFailureAndGoesOn() {
    gon::TApplication app;
    RecordingDisplay display;
    app.SetFailureDisplay(&display);
    int after = 0;
    gon::Deliver([] { throw std::bad_alloc(); });
    gon::Deliver([] { throw 42; });
    gon::Deliver([&] { ++after; });
    QCOMPARE(after, 1);
    QCOMPARE(display.Calls.size(), std::size_t{2});
    QCOMPARE(display.Calls[0].Text, QStringLiteral("Out of memory."));
    QCOMPARE(display.Calls[1].Text, QStringLiteral("Unknown failure."));
  }

  // The position is printed as eight uppercase hex digits (0x1a2b gives 00001A2B); unlike
  // FailureDisplay, a full stop is added after a parenthesis too, and an empty message leaves a
  // lone ".".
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

  // std::bad_alloc is named EOutOfMemory, and a std exception outside the program's own kinds
  // falls back to "Exception".
  void FailureKindAndMessage() {
    QCOMPARE(gon::FailureClassName(gon::EOutOfResources("x")), QStringLiteral("EOutOfResources"));
    QCOMPARE(gon::FailureClassName(std::bad_alloc()), QStringLiteral("EOutOfMemory"));
    QCOMPARE(gon::FailureClassName(std::runtime_error("x")), QStringLiteral("Exception"));
    QCOMPARE(gon::FailureMessage(gon::EConvertError("'' is not a valid integer value")),
             std::string("'' is not a valid integer value"));
  }

  // A function of this program lies between 0 and 64 MiB past the module start; a null address
  // gives offset 0.
  void ModuleOffsetIsInsideThisProgram() {
    const auto offset = gon::ModuleOffset(reinterpret_cast<const void*>(&gon::TitleFromFileName));
    QVERIFY(offset > 0);
    QVERIFY(offset < 64u * 1024u * 1024u);
    QCOMPARE(gon::ModuleOffset(nullptr), std::uintptr_t{0});
  }

  // After start-up a failing event handler is shown and the program goes on; during start-up
  // the failure is kept for the start-up report instead.
  void BarrierShowsEventFailuresOrKeepsThemForStartup() {
    // The running application object must be a gon::TToolkit, because its BeginStartup and
    // EndStartup are driven below.
    auto* toolkit = dynamic_cast<gon::TToolkit*>(QCoreApplication::instance());
    QVERIFY(toolkit != nullptr);
    gon::TApplication app;
    RecordingDisplay display;
    app.SetFailureDisplay(&display);
    FailingReceiver receiver;
    QEvent user(QEvent::User);
    QVERIFY(QCoreApplication::sendEvent(&receiver, &user));
    QCOMPARE(display.Calls.size(), std::size_t{1});
    QCOMPARE(display.Calls[0].Text, QStringLiteral("Injected event failure."));

    // Between BeginStartup and EndStartup the failure is not shown (still one call); the first
    // EndStartup rethrows the kept EInvalidOp, the second throws nothing, and afterwards failures
    // are shown again.
    toolkit->BeginStartup();
    QCoreApplication::sendEvent(&receiver, &user);
    QCOMPARE(display.Calls.size(), std::size_t{1});
    QVERIFY_THROWS_EXCEPTION(gon::EInvalidOp, toolkit->EndStartup());
    toolkit->EndStartup();  // the kept failure is gone, start-up is over
    QCoreApplication::sendEvent(&receiver, &user);
    QCOMPARE(display.Calls.size(), std::size_t{2});
  }

  // "create" and "show" make the probe fail during window creation or in a show event before the
  // message loop starts.
  void StartupFailureEndsWithReport_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("window creation") << "create" << "EOutOfResources" << "Injected creation failure.";
    QTest::newRow("show event before the loop") << "show" << "EInvalidOp" << "Injected show failure.";
  }
  // The report must arrive on standard error with exit status 1 and nothing on standard output;
  // MultilineOption lets ^ and $ match around other lines, and the message is escaped because its
  // full stop is a regex metacharacter.
  void StartupFailureEndsWithReport() {
    QFETCH(QString, mode);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const ProbeRun run = RunProbe(mode);
    QCOMPARE(run.Status, 1);
    QCOMPARE(run.Out, QString());  // start-up did not go on into the message loop
    const QRegularExpression report(
        QStringLiteral("^Exception %1 in module app_startup_probe at ([0-9A-F]{8})\\.\n%2$")
            .arg(kind, QRegularExpression::escape(message)),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = report.match(run.Err);
    QVERIFY2(match.hasMatch(), qPrintable(run.Err));
    QVERIFY(match.captured(1) != QStringLiteral("00000000"));  // the step's position is known
  }

  // The program takes no arguments: Qt's own options leave the window as it is.
  void QtOptionsOnTheCommandLineChangeNothing() {
    // In "window" mode the probe prints its caption, native caption and layout direction; the run
    // with -qwindowtitle, -reverse and -style must print exactly the same on both streams.
    const ProbeRun plain = RunProbe(QStringLiteral("window"));
    QCOMPARE(plain.Status, 0);
    QVERIFY2(plain.Out.contains(QStringLiteral("caption=65537-Eck Berechnung\n")), qPrintable(plain.Out));
    QVERIFY(plain.Out.contains(QStringLiteral("native caption=65537-Eck Berechnung\n")));
    QVERIFY(plain.Out.contains(QStringLiteral("direction=left-to-right left-to-right\n")));
    const ProbeRun options = RunProbe(QStringLiteral("window"), {QStringLiteral("-qwindowtitle"), QStringLiteral("X"),
                                                                 QStringLiteral("-reverse"), QStringLiteral("-style"),
                                                                 QStringLiteral("windows")});
    QCOMPARE(options.Status, 0);
    QCOMPARE(options.Out, plain.Out);
    QCOMPARE(options.Err, plain.Err);
  }

  // Qt paints a window and hands it to the platform inside one delivery (an expose or an
  // update request): the first frame is told when the delivery around the watched widget's
  // first paint is over, not at that paint, and only once.
  void StartupTraceTellsTheFirstFrameWhenItsDeliveryIsOver() {
    qputenv("GON_TRACE_STARTUP", "1");
    // The trace object is built only after GON_TRACE_STARTUP has been set.
    gon::StartupTrace trace;
    QObject window, painted, beside;
    trace.WatchFirstPaint(&painted, QStringLiteral("window"));
    const QEvent expose(QEvent::Expose), paint(QEvent::Paint), update(QEvent::UpdateRequest);
    // One paint's Before and After for a single receiver, nested inside whatever outer delivery is
    // open.
    const auto paintOf = [&](const QObject* receiver) {
      trace.Before(receiver, &paint);
      trace.After(receiver, &paint);
    };
    // While the outer expose delivery is open nothing is printed, not even after the watched
    // object's own paint.
    QCOMPARE(StandardError([&] {
               trace.Before(&window, &expose);
               paintOf(&beside);
               paintOf(&painted);
               paintOf(&beside);  // the rest of the window is still being painted
             }),
             QString());
    // Closing the outer delivery prints exactly one line: a time with nine decimal places and the
    // processor time in milliseconds with one decimal.
    const QString frame = StandardError([&] { trace.After(&window, &expose); });
    static const QRegularExpression kLine(
        QStringLiteral("^window painted at \\d+\\.\\d{9} after \\d+\\.\\d ms of processor time\n$"));
    QVERIFY2(kLine.match(frame).hasMatch(), qPrintable(frame));
    // A later paint of the watched object inside an update request prints nothing, because the
    // first frame is reported only once.
    QCOMPARE(StandardError([&] {
               trace.Before(&window, &update);
               paintOf(&painted);
               trace.After(&window, &update);
             }),
             QString());
  }

  // Centring uses the frame (outer) geometry: on a 1920x1080 screen a 200x100 frame lands at (860,
  // 490) from the screen's corner, while a widget larger than the screen is clamped to the
  // screen's top-left instead of a negative offset.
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

// ApplicationTest uses Q_OBJECT inside this .cpp, so the moc output for it is included after the
// class.
GON_TEST_MAIN(ApplicationTest)
#include "application_test.moc"
