// The exact periods of the program's chain (every node it computes, 128 bits), against the
// baseline of summing one high-precision cosine per residue for each of those periods.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "exact_periods.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace {

constexpr mpfr_prec_t kBits = 128;
using gon::kPrime;
constexpr int kDeepest = gon::kDeepestLevel;

// Node 0 and the target of every root line of the program's script.
const std::vector<std::int32_t>& ChainNodes() {
  static const std::vector<std::int32_t> nodes = [] {
    std::vector<std::int32_t> out{0};
    for (const std::string& line : gon::BuildCalculationScript()) {
      if (line.size() > 1 && line[0] == 'a' && line.find("Sqrt") != std::string::npos) {
        out.push_back(std::stoi(line.substr(1)));
      }
    }
    return out;
  }();
  return nodes;
}

void BM_ExactPeriods(benchmark::State& state) {
  const std::vector<std::int32_t>& powers = gon::PowerTable();
  for (auto _ : state) {
    const gon::ExactPeriods exact(kPrime, powers, ChainNodes(), kBits);
    benchmark::DoNotOptimize(exact.Value(0));
  }
  state.counters["nodes"] = static_cast<double>(ChainNodes().size());
}
BENCHMARK(BM_ExactPeriods)->Unit(benchmark::kMillisecond);

// The baseline: each period as its own sum of 2 cos(2 pi x / p) over its residues.
void BM_NaivePeriodSums(benchmark::State& state) {
  const std::vector<std::int32_t>& powers = gon::PowerTable();
  const mpfr_prec_t w = kBits + 32;
  gon::MpfrNumber sum(w), term(w), pi(w);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  for (auto _ : state) {
    std::vector<gon::MpfrNumber> values;
    values.reserve(ChainNodes().size());
    for (const std::int32_t node : ChainNodes()) {
      int level = 0;
      while ((std::int32_t{2} << level) - 1 <= node) ++level;
      const std::int32_t index = node - ((std::int32_t{1} << level) - 1);
      mpfr_set_ui(sum.get(), 0, MPFR_RNDN);
      for (std::int32_t j = index; j < (std::int32_t{1} << kDeepest); j += std::int32_t{1} << level) {
        mpfr_mul_si(term.get(), pi.get(), 2 * powers[static_cast<std::size_t>(j)], MPFR_RNDN);
        mpfr_div_si(term.get(), term.get(), kPrime, MPFR_RNDN);
        mpfr_cos(term.get(), term.get(), MPFR_RNDN);
        mpfr_mul_2ui(term.get(), term.get(), 1, MPFR_RNDN);
        mpfr_add(sum.get(), sum.get(), term.get(), MPFR_RNDN);
      }
      values.push_back(sum);
    }
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_NaivePeriodSums)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
