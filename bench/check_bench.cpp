// The companion as the user runs it, a process each time, output to /dev/null:
// - `check` for vertices of the 65537-gon (the program's, the worst that succeeds at 80 bits,
//   one that fails there, the first and the last), beside the start of the same program doing
//   nothing (`--version`) and the program's own evaluation (`run`) as baselines;
// - `chain --precision 400` beside PARI/GP evaluating the same chain exported at 120 digits
//   (`script --syntax gp --digits 120 | gp -q -f`), the exported script written beforehand;
// - `chain --digits 50` (precision chosen, error bounds carried, every digit proven) beside
//   `chain --precision 200` (raw arithmetic at about as many bits), the program's vertex 8192:
//   the goal is at most 1.5 times the time;
// - the MPFR-heavy commands that tools/compare-builds.py times against an earlier build: `chain
//   --precision 4096` (1233 digits a value) and `report` at 80, 128 and 4096 bits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace {

const std::string kCli = GON_CLI_PATH;
const std::string kGp = GON_GP_PATH;

void Run(benchmark::State& state, const std::vector<std::string>& args, const std::string& input = "/dev/null") {
  for (auto _ : state) {
    if (!gon::bench::RunChild(args, input)) {
      state.SkipWithError("the process failed");
      return;
    }
  }
}

void BM_Version(benchmark::State& state) { Run(state, {kCli, "--version"}); }
BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Run(benchmark::State& state) { Run(state, {kCli, "run"}); }
BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Check(benchmark::State& state) {
  Run(state, {kCli, "check", "--vertex", std::to_string(state.range(0))});
}
// 8192: the program's; 14636: the fewest correct digits among the chains that succeed at 80
// bits; 27796: fails at 80 bits; 1 and 65536: the ends.
BENCHMARK(BM_Check)->Arg(8192)->Arg(14636)->Arg(27796)->Arg(1)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckJsonWithPrecision(benchmark::State& state) {
  Run(state, {kCli, "check", "--vertex", "8192", "--precision", "128", "--json"});
}
BENCHMARK(BM_CheckJsonWithPrecision)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChainPrecision400(benchmark::State& state) { Run(state, {kCli, "chain", "--precision", "400"}); }
BENCHMARK(BM_ChainPrecision400)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChainDigits50(benchmark::State& state) { Run(state, {kCli, "chain", "--digits", "50"}); }
BENCHMARK(BM_ChainDigits50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChainPrecision200(benchmark::State& state) { Run(state, {kCli, "chain", "--precision", "200"}); }
BENCHMARK(BM_ChainPrecision200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChainPrecision4096(benchmark::State& state) { Run(state, {kCli, "chain", "--precision", "4096"}); }
BENCHMARK(BM_ChainPrecision4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Report(benchmark::State& state) {
  std::vector<std::string> args = {kCli, "report"};
  if (state.range(0) > 0) args.insert(args.end(), {"--precision", std::to_string(state.range(0))});
  Run(state, args);
}
BENCHMARK(BM_Report)->Arg(0)->Arg(128)->Arg(4096)->ArgName("precision")->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: PARI/GP on the same chain exported at 120 digits (about 400 bits).
void BM_GpExport120(benchmark::State& state) {
  const std::string path = "/tmp/gon_check_bench_chain.gp";
  const std::string command = "'" + kCli + "' script --syntax gp --digits 120 > " + path;
  if (kGp.empty() || std::system(command.c_str()) != 0) {
    state.SkipWithError("PARI/GP or the export is missing");
    return;
  }
  Run(state, {kGp, "-q", "-f"}, path);
  std::remove(path.c_str());
}
BENCHMARK(BM_GpExport120)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
