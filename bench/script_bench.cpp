// The calculation script's construction, end to end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "product_expression.hpp"

namespace {

// From nothing: power and logarithm tables, coefficients, base expressions, then the script.
void BM_BuildScriptFromNothing(benchmark::State& state) {
  for (auto _ : state) {
    const gon::ProductTables tables;
    auto lines = gon::BuildCalculationScript(tables);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_BuildScriptFromNothing)->Unit(benchmark::kMillisecond);

// What the program calls: the shared tables already built, period values, needed set and text.
void BM_BuildCalculationScript(benchmark::State& state) {
  for (auto _ : state) {
    auto lines = gon::BuildCalculationScript();
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_BuildCalculationScript)->Unit(benchmark::kMillisecond);

// Any vertex of the 65537-gon from the shared tables; the chain of 8192 is the program's own
// script (the case above), the others are the same work for other needed sets.
void BM_BuildScriptOfVertex(benchmark::State& state) {
  const auto vertex = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    auto lines = gon::BuildCalculationScript(65537, vertex);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_BuildScriptOfVertex)->Arg(1)->Arg(3)->Arg(8192)->Arg(12345)->Arg(32768)->Unit(benchmark::kMillisecond);

// The chain alone (needed set and signs), without the text.
void BM_BuildConstructionChain(benchmark::State& state) {
  const gon::ProductTables& tables = gon::ProductTables::Shared();
  for (auto _ : state) {
    auto chain = gon::BuildConstructionChain(tables, 12345);
    benchmark::DoNotOptimize(chain.blocks.data());
  }
}
BENCHMARK(BM_BuildConstructionChain)->Unit(benchmark::kMillisecond);

// The tables alone, to see where the time of the first case goes.
void BM_ProductTables(benchmark::State& state) {
  for (auto _ : state) {
    const gon::ProductTables tables;
    benchmark::DoNotOptimize(&tables);
  }
}
BENCHMARK(BM_ProductTables)->Unit(benchmark::kMillisecond);

// Baseline: copying the finished lines, 6093 allocations and 1.1 MB of text. No construction
// that returns these lines can be faster than this.
void BM_CopyFinishedLines(benchmark::State& state) {
  const std::vector<std::string> finished = gon::BuildCalculationScript();
  for (auto _ : state) {
    std::vector<std::string> lines = finished;
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_CopyFinishedLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
