// The software extended arithmetic against the native x87 long double, in the same run.
// "Latency" runs a dependent chain (each result feeds the next operation); "Throughput" runs
// independent operations over arrays. Every benchmark reports items_per_second = operations.
//
// Chains that would be trivial on their own are paired with an Add that keeps the value moving
// (square root: x = sqrt(x) + 1, which settles near 2.618; rounding: x = round(x) + 0.7); compare
// those against the Add chain of the same backend.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "extended.hpp"
#include "extended_inline.hpp"
#include "extended_native.hpp"

namespace {

using gon::Extended;

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

#ifdef GON_HAVE_X87
#define GON_BENCH_NATIVE 1
using gon::ToNative;
#endif

Extended Value(double approx) {
  // Exact for the small constants used here: via an integer numerator and a power-of-two scale.
  unsigned flags = 0;
  const auto scaled = static_cast<std::int32_t>(approx * 1048576.0);
  return gon::Div(Extended::FromInt32(scaled), Extended::FromInt32(1048576), flags);
}

// Operands with random significands and exponents within 2^-20..2^20, and positive (for Sqrt).
struct Operands {
  std::vector<Extended> a, b, r;
  explicit Operands(std::size_t n) : a(n), b(n), r(n) {
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i < n; ++i) {
      a[i] = Extended::FromBits(static_cast<std::uint16_t>(0x3FFF - 20 + rng() % 41), rng() | kTop);
      b[i] = Extended::FromBits(static_cast<std::uint16_t>(0x3FFF - 20 + rng() % 41), rng() | kTop);
    }
  }
};
constexpr std::size_t kArray = 1024;

enum class Op { kAdd, kSub, kMul, kDiv, kSqrt, kRoundToInt };

Extended Soft(Op op, Extended a, Extended b, unsigned& flags) {
  switch (op) {
    case Op::kAdd: return gon::Add(a, b, flags);
    case Op::kSub: return gon::Sub(a, b, flags);
    case Op::kMul: return gon::Mul(a, b, flags);
    case Op::kDiv: return gon::Div(a, b, flags);
    case Op::kSqrt: return gon::Sqrt(a, flags);
    case Op::kRoundToInt: return gon::RoundToInt(a, flags);
  }
  return a;
}

template <Op op>
void SoftThroughput(benchmark::State& state) {
  Operands v(kArray);
  unsigned flags = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kArray; ++i) v.r[i] = Soft(op, v.a[i], v.b[i], flags);
    benchmark::DoNotOptimize(v.r.data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(flags);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kArray));
}

template <Op op>
void SoftLatency(benchmark::State& state) {
  unsigned flags = 0;
  const Extended one = Extended::FromInt32(1), step = Value(0.7);
  Extended x = Value(1.5);
  Extended c = Value(1.0000009536743164);  // 1 + 2^-20: the chain drifts slowly, never overflows
  if (op == Op::kAdd || op == Op::kSub) c = Value(0.0009765625);
  for (auto _ : state) {
    switch (op) {
      case Op::kAdd: x = gon::Add(x, c, flags); break;
      case Op::kSub: x = gon::Sub(x, c, flags); break;
      case Op::kMul: x = gon::Mul(x, c, flags); break;
      case Op::kDiv: x = gon::Div(x, c, flags); break;
      case Op::kSqrt: x = gon::Add(gon::Sqrt(x, flags), one, flags); break;
      case Op::kRoundToInt: x = gon::Add(gon::RoundToInt(x, flags), step, flags); break;
    }
  }
  benchmark::DoNotOptimize(x);  // once, after the chain: inside it would add a memory round trip
  benchmark::DoNotOptimize(flags);
  state.SetItemsProcessed(state.iterations());
}

// The inline addition (extended_inline.hpp) on data of mixed signs, half of them subtractions:
// one chain through the array, and the same array in four independent chains.
void InlineAddLatency(benchmark::State& state) {
  Operands v(kArray);
  unsigned flags = 0;
  Extended x = v.a[0];
  for (auto _ : state) {
    for (std::size_t i = 0; i < kArray; ++i) x = gon::AddInline(x, v.b[i], (v.a[i].Significand() & 1) != 0, flags);
    benchmark::DoNotOptimize(x);
  }
  benchmark::DoNotOptimize(flags);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kArray));
}
BENCHMARK(InlineAddLatency)->Name("Latency/AddInline/soft");

void InlineAddFourChains(benchmark::State& state) {
  Operands v(kArray);
  unsigned flags = 0;
  Extended x[4] = {v.a[0], v.a[1], v.a[2], v.a[3]};
  for (auto _ : state) {
    for (std::size_t i = 0; i < kArray; i += 4) {
      for (std::size_t l = 0; l < 4; ++l) x[l] = gon::AddInline(x[l], v.b[i + l], (v.a[i + l].Significand() & 1) != 0, flags);
    }
    benchmark::DoNotOptimize(x);
  }
  benchmark::DoNotOptimize(flags);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kArray));
}
BENCHMARK(InlineAddFourChains)->Name("Throughput/AddInline4/soft");

#ifdef GON_BENCH_NATIVE
long double Native(Op op, long double a, long double b) {
  switch (op) {
    case Op::kAdd: return a + b;
    case Op::kSub: return a - b;
    case Op::kMul: return a * b;
    case Op::kDiv: return a / b;
    case Op::kSqrt: return __builtin_sqrtl(a);
    case Op::kRoundToInt: return __builtin_rintl(a);
  }
  return a;
}

template <Op op>
void NativeThroughput(benchmark::State& state) {
  Operands v(kArray);
  std::vector<long double> a(kArray), b(kArray), r(kArray);
  for (std::size_t i = 0; i < kArray; ++i) {
    a[i] = ToNative(v.a[i]);
    b[i] = ToNative(v.b[i]);
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < kArray; ++i) r[i] = Native(op, a[i], b[i]);
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kArray));
}

template <Op op>
void NativeLatency(benchmark::State& state) {
  long double x = 1.5L;
  long double c = 1.0000009536743164L;
  if (op == Op::kAdd || op == Op::kSub) c = 0.0009765625L;
  benchmark::DoNotOptimize(c);
  for (auto _ : state) {
    switch (op) {
      case Op::kAdd: x = x + c; break;
      case Op::kSub: x = x - c; break;
      case Op::kMul: x = x * c; break;
      case Op::kDiv: x = x / c; break;
      case Op::kSqrt: x = __builtin_sqrtl(x) + 1.0L; break;
      case Op::kRoundToInt: x = __builtin_rintl(x) + 0.7L; break;
    }
  }
  benchmark::DoNotOptimize(x);
  state.SetItemsProcessed(state.iterations());
}
#endif

// Latency names the chain (with its helper Add), throughput the single operation.
#ifdef GON_BENCH_NATIVE
#define GON_EXTENDED_BENCH(chain, name, op)                               \
  BENCHMARK(SoftLatency<op>)->Name("Latency/" chain "/soft");            \
  BENCHMARK(NativeLatency<op>)->Name("Latency/" chain "/x87");           \
  BENCHMARK(SoftThroughput<op>)->Name("Throughput/" name "/soft");       \
  BENCHMARK(NativeThroughput<op>)->Name("Throughput/" name "/x87");
#else
#define GON_EXTENDED_BENCH(chain, name, op)                               \
  BENCHMARK(SoftLatency<op>)->Name("Latency/" chain "/soft");            \
  BENCHMARK(SoftThroughput<op>)->Name("Throughput/" name "/soft");
#endif

GON_EXTENDED_BENCH("Add", "Add", Op::kAdd)
GON_EXTENDED_BENCH("Sub", "Sub", Op::kSub)
GON_EXTENDED_BENCH("Mul", "Mul", Op::kMul)
GON_EXTENDED_BENCH("Div", "Div", Op::kDiv)
GON_EXTENDED_BENCH("SqrtPlusAdd", "Sqrt", Op::kSqrt)
GON_EXTENDED_BENCH("RoundToIntPlusAdd", "RoundToInt", Op::kRoundToInt)

}  // namespace

BENCHMARK_MAIN();
