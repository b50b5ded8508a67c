// The whole polygon: every period of the tree at the working precision, then all vertices as
// text, against printing the same number of libm cosines and sines (not correctly rounded).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "commands.hpp"
#include "period_tree.hpp"
#include "polygon.hpp"
#include "product_expression.hpp"

namespace {

// What `polygon --prime P` does, written to /dev/null.
void BM_WritePolygon(benchmark::State& state) {
  const auto prime = static_cast<std::int32_t>(state.range(0));
  std::ofstream out("/dev/null");
  std::ostringstream err;
  for (auto _ : state) gon::cli::PolygonCommand(prime, 0, out, err);
}
BENCHMARK(BM_WritePolygon)->Arg(257)->Arg(65537)->Unit(benchmark::kMillisecond);

// The tree alone at the polygon's precision (32767 quadratic steps for 65537).
void BM_PeriodTree(benchmark::State& state) {
  const gon::ProductTables& tables = gon::ProductTables::For(gon::kPrime);
  const auto bits = static_cast<mpfr_prec_t>(state.range(0));
  for (auto _ : state) {
    const gon::PeriodTree tree(tables, bits);
    benchmark::DoNotOptimize(tree.Value(0));
  }
}
BENCHMARK(BM_PeriodTree)->Arg(64)->Arg(128)->Arg(192)->Unit(benchmark::kMillisecond);

// Baseline: the same 65538 lines from libm's cos and sin, with no construction at all.
void BM_WriteLibmPolygon(benchmark::State& state) {
  constexpr std::int32_t prime = gon::kPrime;
  std::ofstream out("/dev/null");
  std::string text;
  for (auto _ : state) {
    text.assign("k\tx\ty\n");
    char line[64];
    for (std::int32_t k = 0; k < prime; ++k) {
      const double angle = 2.0 * std::numbers::pi * k / prime;
      char* p = std::to_chars(line, line + sizeof line, k).ptr;
      *p++ = '\t';
      p = std::to_chars(p, line + sizeof line, std::cos(angle)).ptr;
      *p++ = '\t';
      p = std::to_chars(p, line + sizeof line, std::sin(angle)).ptr;
      *p++ = '\n';
      text.append(line, p);
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}
BENCHMARK(BM_WriteLibmPolygon)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
