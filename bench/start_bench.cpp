// The companion's start as the user meets it: a process each time, output to /dev/null, its
// CPU time (user and system, from wait4) as the benchmark's time. Beside it, in the same run:
// - a C program that does nothing (start_floor.c): the system's floor for a process;
// - the x87 peer as a process (x87_peer_process.c): the same script, from the same text
//   compiled in, evaluated in C on long double and its result lines printed. The goal of `run`
//   is at most 1.5 times the peer ("per_peer", the ratio of the medians, the peer run after each
//   process of the companion), of `--version` 1.5 ms.
// "ms": the median of the processes (the time column is their mean, which a busy moment of the
// machine pulls up); "peer_ms": the median of the peer's processes run beside; "faults": the
// minor page faults of one process. GON_CLI=PATH measures another build of the
// companion (an older one, say) against the same peer and floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace {

const std::string kCli = std::getenv("GON_CLI") != nullptr ? std::getenv("GON_CLI") : GON_CLI_PATH;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// One process an iteration, its CPU time the iteration's. With `peer`, each iteration runs the
// peer after it too (not counted in the time), so that "per_peer", the ratio of the two
// medians, compares processes that ran under the same load.
void Run(benchmark::State& state, const std::vector<std::string>& args, bool peer = true) {
  std::vector<double> own, peers;
  long faults = 0;
  for (auto _ : state) {
    gon::bench::ChildUsage usage, peerUsage;
    if (!gon::bench::RunChild(args, "/dev/null", &usage)) {
      state.SkipWithError(("'" + args.front() + "' failed").c_str());
      return;
    }
    if (peer && !gon::bench::RunChild({GON_PEER_PATH}, "/dev/null", &peerUsage)) {
      state.SkipWithError("the peer failed");
      return;
    }
    state.SetIterationTime(usage.cpuSeconds);
    own.push_back(usage.cpuSeconds);
    peers.push_back(peerUsage.cpuSeconds);
    faults += usage.minorFaults;
  }
  state.counters["ms"] = Median(own) * 1e3;
  state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(std::max<std::size_t>(own.size(), 1));
  if (peer) {
    state.counters["peer_ms"] = Median(peers) * 1e3;
    state.counters["per_peer"] = Median(own) / Median(peers);
  }
}

void BM_Floor(benchmark::State& state) { Run(state, {GON_FLOOR_PATH}, false); }
BENCHMARK(BM_Floor)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PeerProcess(benchmark::State& state) { Run(state, {GON_PEER_PATH}, false); }
BENCHMARK(BM_PeerProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Version(benchmark::State& state) { Run(state, {kCli, "--version"}); }
BENCHMARK(BM_Version)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Run(benchmark::State& state) { Run(state, {kCli, "run"}); }
BENCHMARK(BM_Run)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program's chain in the 80-bit arithmetic: `run`'s work through the general chain evaluator.
void BM_Chain(benchmark::State& state) { Run(state, {kCli, "chain"}); }
BENCHMARK(BM_Chain)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program's script as the window lists it.
void BM_Script(benchmark::State& state) { Run(state, {kCli, "script"}); }
BENCHMARK(BM_Script)->UseManualTime()->Unit(benchmark::kMillisecond);

// Standard input empty: the start of `format` and nothing else.
void BM_FormatNothing(benchmark::State& state) { Run(state, {kCli, "format"}); }
BENCHMARK(BM_FormatNothing)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
