// One evaluation of the built script into an in-memory sink, against two baselines that scan
// the same lines and compute with native x87 long double, formatting nothing: a loop here
// that copies each line, and the peer in C (x87_peer.c) that reads them in place. Compare the
// medians (--benchmark_repetitions gives them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "evaluator.hpp"
#include "line_vectors.hpp"
#include "x87_peer.h"

namespace {

const std::vector<std::string>& Script() {
  static const std::vector<std::string> script = gon::BuildCalculationScript();
  return script;
}

void EvaluateRepeatedly(benchmark::State& state, gon::LineSource& source) {
  gon::VectorLineSink sink;
  for (auto _ : state) {
    gon::Evaluate(source, sink);
    benchmark::DoNotOptimize(sink.lines.data());
  }
  if (sink.lines.size() != 2029) state.SkipWithError("wrong number of lines");
}

// The script read in place: its lines read ahead of the arithmetic, none copied.
void BM_Evaluate(benchmark::State& state) {
  gon::VectorLineView source(Script());
  EvaluateRepeatedly(state, source);
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMicrosecond);

// Each line asked for, as a copy, once the one before it is evaluated: the way of a list box.
void BM_EvaluateLineByLine(benchmark::State& state) {
  gon::VectorLineSource source(Script());
  EvaluateRepeatedly(state, source);
}
BENCHMARK(BM_EvaluateLineByLine)->Unit(benchmark::kMicrosecond);

// The chain evaluator on the same script, its sink doing the same work as the one above: the
// result line's text and the value kept.
class ChainSink final : public gon::ChainSink {
 public:
  void Result(std::int32_t node, const gon::ChainValue& value) override {
    lines.push_back(gon::ChainResultLine(node, value, '.'));
    if (value.IsExtended()) shown.push_back(value.AsExtended());
  }
  void Coordinate(std::int64_t vertex, const gon::ChainValue& x) override {
    lines.push_back(gon::ChainCoordinateLine(vertex, x, '.'));
    if (x.IsExtended()) shown.push_back(x.AsExtended());
  }
  std::vector<std::string> lines;
  std::vector<gon::Extended> shown;
};

// state.range(0): 0 for the extended arithmetic, else MPFR at that many bits.
void BM_Chain(benchmark::State& state) {
  ChainSink sink;
  for (auto _ : state) {
    gon::VectorLineStream reader(Script());
    sink.lines.clear();
    sink.shown.clear();
    gon::EvaluateChain(reader, sink, {.bits = static_cast<int>(state.range(0))});
    benchmark::DoNotOptimize(sink.lines.data());
  }
  if (sink.lines.size() != 2029) state.SkipWithError("wrong number of lines");
}
BENCHMARK(BM_Chain)->Arg(0)->Arg(64)->Arg(400)->Unit(benchmark::kMicrosecond);

// The baseline: the same reading of each line by position and the same scanning from the
// front, on native long double.
std::int32_t Digits(std::string_view& line) {
  std::int32_t v = 0;
  while (!line.empty() && line.front() >= '0' && line.front() <= '9') {
    v = v * 10 + (line.front() - '0');
    line.remove_prefix(1);
  }
  return v;
}
void Skip(std::string_view& line, std::size_t n) { line.remove_prefix(n < line.size() ? n : line.size()); }

long double NativeEvaluate(const std::vector<std::string>& script) {
  std::vector<long double> a(63491, 0.0L);
  a[0] = -1.0L;
  long double prod = 0.0L;
  long double sign = 0.0L;
  for (int i = 5; i <= 6087; ++i) {
    const std::string text = script[static_cast<std::size_t>(i)];
    std::string_view line = text;
    if (line.starts_with("prod")) {
      prod = 0.0L;
      Skip(line, 8);
      do {
        if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        for (const char s : {'+', '-'}) {
          if (!line.empty() && line.front() == s) {
            Skip(line, 2);
            const long double c = Digits(line);
            Skip(line, 2);
            const long double t = c * a[static_cast<std::size_t>(Digits(line))];
            prod = s == '+' ? prod + t : prod - t;
          }
        }
      } while (!line.empty());
    }
    if (!line.empty() && line.find("4*prod") != std::string_view::npos) {
      Skip(line, 1);
      const std::int32_t t = Digits(line);
      while (!line.empty() && (line.front() < '0' || line.front() > '9')) line.remove_prefix(1);
      const long double aS = a[static_cast<std::size_t>(Digits(line))];
      Skip(line, 1);
      if (!line.empty() && line.front() == '+') sign = 1.0L;
      if (!line.empty() && line.front() == '-') sign = -1.0L;
      a[static_cast<std::size_t>(t)] = (__builtin_sqrtl(aS * aS - 4.0L * prod) * sign + aS) / 2.0L;
    }
  }
  return a[63487] / 2.0L;
}

void BM_NativeBaseline(benchmark::State& state) {
  const std::vector<std::string>& script = Script();
  long double x = 0.0L;
  for (auto _ : state) {
    x = NativeEvaluate(script);
    benchmark::DoNotOptimize(x);
  }
  if (!(x > 0.70711525L && x < 0.70711526L)) state.SkipWithError("baseline computed a wrong x");
}
BENCHMARK(BM_NativeBaseline)->Unit(benchmark::kMicrosecond);

// The peer in C (x87_peer.c): the lines read in place, by position.
void BM_X87Peer(benchmark::State& state) {
  const std::vector<std::string>& script = Script();
  std::vector<const char*> lines;
  std::vector<std::size_t> lengths;
  for (const std::string& line : script) {
    lines.push_back(line.data());
    lengths.push_back(line.size());
  }
  long double x = 0.0L;
  for (auto _ : state) {
    x = x87_peer_evaluate(lines.data(), lengths.data());
    benchmark::DoNotOptimize(x);
  }
  if (!(x > 0.70711525L && x < 0.70711526L)) state.SkipWithError("the peer computed a wrong x");
}
BENCHMARK(BM_X87Peer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
