// Speed of the number text: FormatValue on the program's kind of values and on arbitrary
// 80-bit patterns, against the C library's "%.15Lg" as a baseline in the same run, and the
// format command end to end over 200,000 values.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands.hpp"
#include "extended_native.hpp"
#include "number_text.hpp"

namespace {

using gon::Extended;

// Normal values of magnitude 2^-11 .. 2^8, like the program's results (E between -3 and 3).
std::vector<Extended> ProgramLikeValues() {
  std::mt19937_64 rng(1);
  std::vector<Extended> v(4096);
  for (Extended& x : v) {
    const std::uint64_t r = rng();
    const auto se = static_cast<std::uint16_t>((r & 0x8000) | (0x3FF4 + (r >> 16) % 20));
    x = Extended::FromBits(se, rng() | (std::uint64_t{1} << 63));
  }
  return v;
}

// Any 80-bit pattern: normals over the whole range, unnormals, denormals, 0x7FFF patterns.
std::vector<Extended> RandomPatterns() {
  std::mt19937_64 rng(2);
  std::vector<Extended> v(4096);
  for (Extended& x : v) x = Extended::FromBits(static_cast<std::uint16_t>(rng()), rng());
  return v;
}


void BM_FormatValueString_Program(benchmark::State& state) {
  const auto values = ProgramLikeValues();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gon::FormatValue(values[i++ & 4095], '.'));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatValueString_Program);

void BM_FormatValueTo_Program(benchmark::State& state) {
  const auto values = ProgramLikeValues();
  char buffer[gon::kMaxValueText];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gon::FormatValueTo(buffer, values[i++ & 4095], '.'));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatValueTo_Program);

void BM_FormatValueString_RandomPatterns(benchmark::State& state) {
  const auto values = RandomPatterns();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gon::FormatValue(values[i++ & 4095], '.'));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatValueString_RandomPatterns);

#ifdef GON_HAVE_X87
// Baseline: the C library's correctly rounded conversion of the same values.
void BM_BaselineSnprintf_Program(benchmark::State& state) {
  std::vector<long double> values;
  for (const Extended x : ProgramLikeValues()) values.push_back(gon::ToNative(x));
  char buffer[64];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.15Lg", values[i++ & 4095]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineSnprintf_Program);
#endif

// 200,000 lines of 20 hexadecimal digits in an in-memory file.
int ValuesFile(std::size_t count) {
  const int fd = memfd_create("gon_text_bench", 0);
  std::mt19937_64 rng(3);
  std::string text;
  char line[32];
  for (std::size_t k = 0; k < count; ++k) {
    const auto se = static_cast<unsigned>((rng() & 0x8000) | (0x3FF4 + rng() % 20));
    std::snprintf(line, sizeof line, "%04X%016llX\n", se,
                  static_cast<unsigned long long>(rng() | (std::uint64_t{1} << 63)));
    text += line;
  }
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
  return fd;
}

void BM_FormatCommand_200k(benchmark::State& state) {
  const int fd = ValuesFile(200'000);
  std::ofstream out("/dev/null");
  std::ostringstream err;
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    if (gon::cli::FormatCommand(fd, state.range(0) != 0, out, err) != 0) state.SkipWithError("format failed");
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() * 200'000);
}
BENCHMARK(BM_FormatCommand_200k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Baseline for the command: only reading the same input and finding its line ends.
void BM_BaselineReadLines_200k(benchmark::State& state) {
  const int fd = ValuesFile(200'000);
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    std::size_t lines = 0;
    ssize_t n = 0;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
      for (ssize_t k = 0; k < n; ++k) if (buffer[static_cast<std::size_t>(k)] == '\n') ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() * 200'000);
}
BENCHMARK(BM_BaselineReadLines_200k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
