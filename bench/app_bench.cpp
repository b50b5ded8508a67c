// Speed of the window program's two visible steps, on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise:
//  - start-up: building the script, creating the window with it, showing and painting it
//    (baseline: building the script alone);
//  - a click: evaluating into ListBox2 and painting it (baseline: the evaluator into a vector).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "application.hpp"
#include "calculation_script.hpp"
#include "evaluator.hpp"
#include "form1.hpp"
#include "line_vectors.hpp"

namespace {

void BM_BuildScript(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gon::BuildCalculationScript());
}
BENCHMARK(BM_BuildScript)->Unit(benchmark::kMillisecond);

void BM_ScriptToShownWindow(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<gon::TForm1> form(gon::CreateForm1());
    gon::Application->ShowMainWindow(*form);
    if (!QTest::qWaitForWindowExposed(form.get())) state.SkipWithError("window not exposed");
    form->repaint();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ScriptToShownWindow)->Unit(benchmark::kMillisecond);

void BM_EvaluateIntoVector(benchmark::State& state) {
  const auto script = gon::BuildCalculationScript();
  gon::VectorLineSource source(script);
  gon::VectorLineSink sink;
  for (auto _ : state) {
    gon::Evaluate(source, sink);
    benchmark::DoNotOptimize(sink.lines.data());
  }
  if (sink.lines.size() != 2029) state.SkipWithError("wrong line count");
}
BENCHMARK(BM_EvaluateIntoVector)->Unit(benchmark::kMillisecond);

void BM_ClickToPaintedResults(benchmark::State& state) {
  std::unique_ptr<gon::TForm1> form(gon::CreateForm1());
  gon::Application->ShowMainWindow(*form);
  if (!QTest::qWaitForWindowExposed(form.get())) state.SkipWithError("window not exposed");
  for (auto _ : state) {
    form->Button1->click();
    form->ListBox2->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  if (form->ListBox2->Items().Count() != 2029) state.SkipWithError("wrong line count");
}
BENCHMARK(BM_ClickToPaintedResults)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gon::TToolkit toolkit(argc, argv);
  gon::TApplication application;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
