// The digits of MPFR values and the pictures' log scale and numbers, each beside the way it
// replaced, in the same run:
// - DecimalDigits against mpfr_get_str, a chain's values with the digits `chain --precision`
//   writes (ChainDigits) at 128, 400, 4096 and 65536 bits;
// - Log10 against mpfr_log10 at 53 bits, on the errors of the steps of a chain (every point of
//   the error picture);
// - Num against std::to_chars with its trailing zeros dropped, on a picture's coordinates.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "chain_evaluator.hpp"
#include "mpfr_number.hpp"
#include "mpfr_text.hpp"
#include "svg.hpp"

namespace {

using gon::MpfrNumber;

// 64 values of a chain's magnitudes (0.01 to 200) at `bits`, both signs.
std::vector<MpfrNumber> ChainValues(int bits) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 65537);
  std::mt19937 random(8192);
  std::vector<MpfrNumber> values;
  for (int i = 0; i < 64; ++i) {
    MpfrNumber& v = values.emplace_back(bits);
    mpfr_urandomb(v.get(), state);
    mpfr_mul_ui(v.get(), v.get(), 200, MPFR_RNDN);
    if (i % 8 == 0) mpfr_div_ui(v.get(), v.get(), 2000, MPFR_RNDN);
    if (random() % 2 == 1) mpfr_neg(v.get(), v.get(), MPFR_RNDN);
  }
  gmp_randclear(state);
  return values;
}

void BM_MpfrGetStr(benchmark::State& state) {
  const auto bits = static_cast<int>(state.range(0));
  const std::vector<MpfrNumber> values = ChainValues(bits);
  const auto digits = static_cast<std::size_t>(gon::ChainDigits(bits));
  std::string out(digits + 2, '\0');
  std::size_t i = 0;
  for (auto _ : state) {
    mpfr_exp_t e = 0;
    mpfr_get_str(out.data(), &e, 10, digits, values[i++ % values.size()].get(), MPFR_RNDN);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_MpfrGetStr)->Arg(128)->Arg(400)->Arg(4096)->Arg(65536);

void BM_DecimalDigits(benchmark::State& state) {
  const auto bits = static_cast<int>(state.range(0));
  const std::vector<MpfrNumber> values = ChainValues(bits);
  const auto digits = static_cast<std::size_t>(gon::ChainDigits(bits));
  std::string out(digits, '\0');
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gon::DecimalDigits(values[i++ % values.size()].get(), digits, out.data()));
  }
}
BENCHMARK(BM_DecimalDigits)->Arg(128)->Arg(400)->Arg(4096)->Arg(65536);

// Errors of a chain's steps: 53 bits, 2^-10 to 2^-4200.
std::vector<MpfrNumber> StepErrors() {
  std::mt19937_64 random(1137);
  std::vector<MpfrNumber> errors;
  for (int i = 0; i < 64; ++i) {
    MpfrNumber& e = errors.emplace_back(53);
    mpfr_set_ui_2exp(e.get(), static_cast<unsigned long>(random() | 1), -static_cast<long>(random() % 4200) - 74, MPFR_RNDN);
  }
  return errors;
}

void BM_MpfrLog10(benchmark::State& state) {
  const std::vector<MpfrNumber> errors = StepErrors();
  MpfrNumber l(53);
  std::size_t i = 0;
  for (auto _ : state) {
    mpfr_log10(l.get(), errors[i++ % errors.size()].get(), MPFR_RNDN);
    benchmark::DoNotOptimize(mpfr_get_d(l.get(), MPFR_RNDN));
  }
}
BENCHMARK(BM_MpfrLog10);

void BM_Log10(benchmark::State& state) {
  const std::vector<MpfrNumber> errors = StepErrors();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(gon::Log10(errors[i++ % errors.size()].get()));
}
BENCHMARK(BM_Log10);

// A picture's coordinates, 0 to 1240 with one decimal.
std::vector<double> Coordinates() {
  std::mt19937_64 random(17);
  std::vector<double> v;
  for (int i = 0; i < 64; ++i) v.push_back(static_cast<double>(random() % 1'240'000) / 1000.0);
  return v;
}

void BM_ToCharsNumber(benchmark::State& state) {
  const std::vector<double> v = Coordinates();
  std::size_t i = 0;
  for (auto _ : state) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v[i++ % v.size()], std::chars_format::fixed, 1);
    std::string s(buffer, end);
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ToCharsNumber);

void BM_Num(benchmark::State& state) {
  const std::vector<double> v = Coordinates();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(gon::picture::Num(v[i++ % v.size()], 1));
}
BENCHMARK(BM_Num);

}  // namespace

BENCHMARK_MAIN();
