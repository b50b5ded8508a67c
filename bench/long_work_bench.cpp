// The long work of `check`, `picture` and `report` at high precision:
// - the exact periods of the program's chain (every node it computes, and node 0) at the
//   precision `check --precision BITS` judges by (BITS + 64 bits), by doubling along the orbits
//   of x -> 2x against the former method, every leaf from the rotation tables (the baseline,
//   in the same run);
// - what `check --precision BITS` computes (the chain study: reference, 80-bit and MPFR
//   evaluations, and its text), in-process;
// - the time headless Chromium takes to load and lay out the report at 65536 bits (manual
//   time: the page's own clock, from the start of loading to its laid-out body).
//
//   build/default/bench/long_work_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "calculation_script.hpp"
#include "check_text.hpp"
#include "exact_periods.hpp"
#include "picture_data.hpp"
#include "product_expression.hpp"
#include "report_page.hpp"

namespace {

// Node 0 and the target of every root line of the program's script.
const std::vector<std::int32_t>& ChainNodes() {
  static const std::vector<std::int32_t> nodes = [] {
    std::vector<std::int32_t> out{0};
    for (const std::string& line : gon::BuildCalculationScript()) {
      if (line.size() > 1 && line[0] == 'a' && line.find("Sqrt") != std::string::npos) out.push_back(std::stoi(line.substr(1)));
    }
    return out;
  }();
  return nodes;
}

// Arguments: the method (0 doubling, 1 rotation tables) and the judged bits.
void BM_ExactReference(benchmark::State& state) {
  const auto method = state.range(0) == 0 ? gon::ExactPeriods::Method::kDoubling : gon::ExactPeriods::Method::kRotationTables;
  const auto bits = static_cast<mpfr_prec_t>(state.range(1) + gon::kReferenceBitsBeyond);
  for (auto _ : state) {
    const gon::ExactPeriods exact(65537, gon::ProductTables::For(65537).Powers(), ChainNodes(), bits, method);
    benchmark::DoNotOptimize(exact.Value(0));
  }
}
BENCHMARK(BM_ExactReference)
    ->ArgNames({"tables", "bits"})
    ->Args({0, 4096})
    ->Args({1, 4096})
    ->Args({0, 65536})
    ->Args({1, 65536})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// What `check --precision BITS` computes and writes (0: the 80-bit chain alone).
void BM_Check(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const gon::cli::ChainStudy study({65537, 8192, bits, '.'}, true);
    const std::string text = gon::cli::CheckText(study.Checked(), study.Exact(), study.Evaluations(), '.');
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Check)->Arg(0)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The report at 65536 bits loaded into an iframe of a page that times it.
void BM_ReportOpensInChromium(benchmark::State& state) {
  char dir[] = "/tmp/gon_report_bench_XXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = dir;
  {
    const gon::cli::ChainStudy study({65537, 8192, 65536, '.'}, true);
    std::ofstream(folder + "/report.html", std::ios::binary) << gon::picture::ReportPage(study.Report());
    std::ofstream(folder + "/open.html", std::ios::binary)
        << "<!DOCTYPE html><html><body><pre id=\"ms\"></pre><iframe style=\"width:1280px;height:4000px\" "
           "src=\"report.html\" onload=\"this.contentDocument.body.getBoundingClientRect(); "
           "document.getElementById('ms').textContent = 'ms ' + performance.now();\"></iframe></body></html>\n";
  }
  for (auto _ : state) {
    const std::string command = "timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run "
                                "--allow-file-access-from-files --user-data-dir='" + folder + "/profile' --dump-dom 'file://" +
                                folder + "/open.html' 2>/dev/null";
    std::string dom;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::fgets(buffer, sizeof buffer, p) != nullptr) dom += buffer;
      ::pclose(p);
    }
    const std::string tag = "<pre id=\"ms\">ms ";
    const std::size_t at = dom.find(tag);
    if (at == std::string::npos) {
      state.SkipWithError("Chromium gave no time (is chromium installed?)");
      break;
    }
    state.SetIterationTime(std::atof(dom.c_str() + at + tag.size()) / 1000);
  }
  std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_ReportOpensInChromium)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
