#pragma once
// Shared pieces of the window tests: the program's own toolkit object (with its exception
// barrier), a failure display that records instead of blocking, and the reference result
// lines from the companion program.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <string>
#include <vector>

#include "application.hpp"
#include "list_box.hpp"

struct RecordingDisplay : gon::FailureDisplay {
  struct Shown {
    QString Caption, Text;
    Icon Kind;
  };
  std::vector<Shown> Calls;
  void Show(const QString& caption, const QString& text, Icon icon) override { Calls.push_back({caption, text, icon}); }
};

// Everything the companion prints for `arguments`; empty when it fails.
inline QByteArray CompanionOutput(const QStringList& arguments) {
  QProcess cli;
  cli.start(QStringLiteral(GON_CLI_PATH), arguments);
  cli.waitForFinished(60000);
  if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) return {};
  return cli.readAllStandardOutput();
}

// What `gon65537-cli run` prints, one entry per line (extra arguments such as a decimal mark).
inline std::vector<std::string> CompanionRunLines(const QStringList& extra = {}) {
  std::vector<std::string> lines;
  const QByteArray out = CompanionOutput(QStringList{QStringLiteral("run")} + extra);
  qsizetype start = 0;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') {
      lines.emplace_back(out.constData() + start, static_cast<std::size_t>(i - start));
      start = i + 1;
    }
  }
  return lines;
}

inline std::vector<std::string> Lines(const gon::TListBox& box) {
  std::vector<std::string> lines;
  for (int i = 0; i < box.Items().Count(); ++i) lines.push_back(box.Items().Line(i));
  return lines;
}

// QTEST_MAIN with the program's toolkit object in place of a plain QApplication.
#define GON_TEST_MAIN(TestObject)                  \
  int main(int argc, char** argv) {                \
    gon::TToolkit toolkit(argc, argv);             \
    toolkit.setAttribute(Qt::AA_Use96Dpi, true);   \
    TestObject test;                               \
    QTEST_SET_MAIN_SOURCE_PATH                     \
    return QTest::qExec(&test, argc, argv);        \
  }
