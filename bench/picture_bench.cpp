// The pictures and the report of the program's chain (vertex 8192 of the 65537-gon), each from
// nothing to the whole text, as the command writes it; baseline: the same chain built and judged
// without drawing (what `check` computes), in the same run.
#include <benchmark/benchmark.h>

#include <sstream>

#include "commands.hpp"
#include "picture_data.hpp"

namespace {

using namespace gon::cli;

void BM_ChainAndCheckOnly(benchmark::State& state) {
  for (auto _ : state) {
    const ChainStudy study(PictureRequest{}, true);
    benchmark::DoNotOptimize(study.Evaluations().size());
  }
}
BENCHMARK(BM_ChainAndCheckOnly)->Unit(benchmark::kMillisecond);

void BM_Picture(benchmark::State& state) {
  const auto kind = static_cast<PictureKind>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    PictureCommand(kind, PictureRequest{}, {}, out, err);
    bytes = out.str().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Picture)
    ->Arg(static_cast<int>(PictureKind::kPolygon))
    ->Arg(static_cast<int>(PictureKind::kTree))
    ->Arg(static_cast<int>(PictureKind::kError))
    ->ArgName("kind(0=polygon,1=tree,2=error)")
    ->Unit(benchmark::kMillisecond);

void BM_Report(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    ReportCommand(PictureRequest{}, {}, out, err);
    bytes = out.str().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
