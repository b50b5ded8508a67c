// The ruler-and-compass construction of vertex 8192 of the 65537-gon: building it and writing
// its protocol (goal: at most 1 s), and proving it by replaying the protocol with MPFR at 256
// bits (goal: at most 5 s), beside the baseline: the same vertex's chain evaluated by the
// chain evaluator in the 80-bit arithmetic. Then N-gons that are no Fermat prime (goal: the
// 4294967295-gon's last vertex, all five primes' chains added, within 1.5 times the 65537-gon's
// time; 3 x 2^30, thirty halvings, and the 255-gon within a millisecond). Compare the medians
// (--benchmark_repetitions).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "construction.hpp"
#include "line_vectors.hpp"
#include "period_tree.hpp"
#include "protocol.hpp"
#include "replay.hpp"

namespace {

using gon::kPrime;
using gon::kVertex;

void BM_ConstructProtocol(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string text = gon::construct::ProtocolText(gon::construct::BuildConstruction(kPrime, kVertex));
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ConstructProtocol)->Unit(benchmark::kMillisecond);

void BM_ReplayProtocol(benchmark::State& state) {
  static const std::string text =
      gon::construct::ProtocolText(gon::construct::BuildConstruction(kPrime, kVertex));
  gon::construct::ReplayResult r;
  for (auto _ : state) {
    r = gon::construct::Replay(text, {.bits = static_cast<int>(state.range(0)), .sides = kPrime, .vertex = kVertex});
    // The whole result: DoNotOptimize on a double alone ("+m,r") went wrong with gcc 12 at -O3.
    benchmark::DoNotOptimize(r);
  }
  if (!(r.finalError < std::ldexp(1.0, -100))) state.SkipWithError("the replay missed the vertex");
  state.counters["steps"] = static_cast<double>(r.steps);
}
BENCHMARK(BM_ReplayProtocol)->Arg(256)->Unit(benchmark::kMillisecond);

// Vertex K of the N-gon, built and written: (N, K) as the two arguments.
void BM_ConstructSides(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string text =
        gon::construct::ProtocolText(gon::construct::BuildConstruction(state.range(0), state.range(1)));
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ConstructSides)
    ->Args({255, 1})
    ->Args({3221225472, 1})
    ->Args({4294967295, 4294967294})
    ->Unit(benchmark::kMillisecond);

void BM_ReplaySides(benchmark::State& state) {
  constexpr std::int64_t kSides = 4294967295, kLast = 4294967294;
  static const std::string text = gon::construct::ProtocolText(gon::construct::BuildConstruction(kSides, kLast));
  gon::construct::ReplayResult r;
  for (auto _ : state) {
    r = gon::construct::Replay(text, {.bits = 256, .sides = kSides, .vertex = kLast});
    benchmark::DoNotOptimize(r);
  }
  if (!(r.finalError < std::ldexp(1.0, -100))) state.SkipWithError("the replay missed the vertex");
  state.counters["steps"] = static_cast<double>(r.steps);
}
BENCHMARK(BM_ReplaySides)->Unit(benchmark::kMillisecond);

// The baseline: the chain of the same vertex, evaluated to its coordinate in 80 bits.
class CoordinateSink final : public gon::ChainSink {
 public:
  void Result(std::int32_t, const gon::ChainValue&) override { ++results; }
  void Coordinate(std::int64_t, const gon::ChainValue& x) override { coordinate = x.AsExtended(); }
  std::int64_t results = 0;
  gon::Extended coordinate{};
};

void BM_Chain80(benchmark::State& state) {
  static const std::vector<std::string> script = gon::BuildCalculationScript(kPrime, kVertex);
  CoordinateSink sink;
  for (auto _ : state) {
    gon::VectorLineStream reader(script);
    sink.results = 0;
    gon::EvaluateChain(reader, sink, {.prime = kPrime});
    benchmark::DoNotOptimize(sink.coordinate);
  }
  if (sink.results == 0) state.SkipWithError("no results");
}
BENCHMARK(BM_Chain80)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
