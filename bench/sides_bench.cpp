// The chain of an N-gon that is no Fermat prime against the program's own chain (vertex 8192 of
// the 65537-gon), both evaluated in the 80-bit arithmetic into a sink that keeps nothing: the
// N-gon's chain runs a chain of each of its primes and a few dozen joining steps. Compare the
// medians (--benchmark_repetitions gives them). Also the building of the N-gon's script, and the
// whole 65535-gon (3 x 5 x 17 x 257) against the whole 65537-gon, both as doubles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "commands.hpp"
#include "line_vectors.hpp"
#include "polygon.hpp"
#include "sides_polygon.hpp"
#include "sides_script.hpp"

namespace {

class Count final : public gon::ChainSink {
 public:
  void Result(std::int32_t, const gon::ChainValue&) override { ++results; }
  void Coordinate(std::int64_t, const gon::ChainValue& x) override { benchmark::DoNotOptimize(x.AsExtended()); }
  std::int64_t results = 0;
};

void Evaluate(benchmark::State& state, const std::vector<std::string>& script, std::int32_t prime) {
  Count sink;
  for (auto _ : state) {
    gon::VectorLineStream reader(script);
    gon::EvaluateChain(reader, sink, {.prime = prime});
  }
  state.counters["steps"] = static_cast<double>(sink.results) / static_cast<double>(state.iterations());
}

void BM_ProgramsChain(benchmark::State& state) { Evaluate(state, gon::BuildCalculationScript(), 65537); }
BENCHMARK(BM_ProgramsChain)->Unit(benchmark::kMicrosecond);

// state.range(0): the vertex of the 4294967295-gon (3 x 5 x 17 x 257 x 65537).
void BM_LargestOddChain(benchmark::State& state) {
  Evaluate(state, gon::BuildSidesScript(4294967295u, static_cast<std::uint64_t>(state.range(0))), gon::kAnySides);
}
BENCHMARK(BM_LargestOddChain)->Arg(1)->Arg(8192)->Arg(2147483647)->Unit(benchmark::kMicrosecond);

void BM_LargestOddScript(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gon::BuildSidesScript(4294967295u, 1).data());
}
BENCHMARK(BM_LargestOddScript)->Unit(benchmark::kMicrosecond);

// Counts the characters and keeps none.
class Discard final : public std::streambuf {
 public:
  std::int64_t written = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    written += n;
    return n;
  }
  int_type overflow(int_type c) override {
    ++written;
    return c;
  }
};

template <typename Write>
void Polygon(benchmark::State& state, Write write) {
  Discard sink;
  std::ostream out(&sink);
  for (auto _ : state) write(out);
  state.counters["bytes"] = static_cast<double>(sink.written) / static_cast<double>(state.iterations());
}

void BM_Polygon65537(benchmark::State& state) {
  Polygon(state, [](std::ostream& out) { std::ostringstream err;
    gon::cli::PolygonCommand(65537, 0, out, err); });
}
BENCHMARK(BM_Polygon65537)->Unit(benchmark::kMillisecond);

void BM_Polygon65535(benchmark::State& state) {
  Polygon(state, [](std::ostream& out) { std::ostringstream err;
    gon::cli::PolygonSidesCommand(65535, 0, out, err); });
}
BENCHMARK(BM_Polygon65535)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
