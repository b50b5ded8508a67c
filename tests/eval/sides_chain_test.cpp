// The chains of vertex K of every constructible N-gon: the 80-bit evaluation against MPFR at 64
// bits in the extended exponent range, step for step and bit for bit, and x against MPFR's own
// cosine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <mpfr.h>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "constructible.hpp"
#include "failures.hpp"
#include "line_vectors.hpp"
#include "mpfr_number.hpp"
#include "period_tree.hpp"
#include "sides_script.hpp"

namespace gon::test {
namespace {

// Every value of an evaluation, exactly (at least 64 bits each), and x.
class Values final : public ChainSink {
 public:
  explicit Values(mpfr_prec_t bits) : bits_(bits) {}
  void Result(std::int32_t node, const ChainValue& value) override {
    nodes.push_back(node);
    values.emplace_back(bits_);
    value.CopyTo(values.back().get());
  }
  void Coordinate(std::int64_t k, const ChainValue& value) override {
    vertex = k;
    x.emplace_back(bits_);
    value.CopyTo(x.back().get());
  }
  std::vector<std::int32_t> nodes;
  std::vector<MpfrNumber> values;
  std::vector<MpfrNumber> x;
  std::int64_t vertex = 0;
  std::string failure;  // the message of the failure that ended the evaluation, if one did

 private:
  mpfr_prec_t bits_;
};

Values Evaluate(const std::vector<std::string>& script, int bits, bool extendedRange = false) {
  Values values(std::max(bits, 64));
  VectorLineStream reader(script);
  ChainOptions options;
  options.bits = bits;
  options.extendedRange = extendedRange;
  options.prime = kAnySides;
  try {
    EvaluateChain(reader, values, options);
  } catch (const Exception& e) {
    values.failure = e.what();
  }
  return values;
}

// log2 |x - cos(2 pi k / n)|, the cosine at 320 bits.
double Log2Error(mpfr_srcptr x, std::uint64_t n, std::uint64_t k) {
  MpfrNumber exact(320), error(320);
  mpfr_const_pi(exact.get(), MPFR_RNDN);
  mpfr_mul_d(exact.get(), exact.get(), static_cast<double>(2 * (k % n)), MPFR_RNDN);
  mpfr_div_d(exact.get(), exact.get(), static_cast<double>(n), MPFR_RNDN);
  mpfr_cos(exact.get(), exact.get(), MPFR_RNDN);
  mpfr_sub(error.get(), x, exact.get(), MPFR_RNDN);
  if (mpfr_zero_p(error.get())) return -1000;
  return static_cast<double>(mpfr_get_exp(error.get()));
}

// Vertices of the N-gon to try: small ones, ones sharing factors with N, ones near the half
// and the end, all within 1..N-1 (beyond 2^31 - 1 for the largest N).
std::vector<std::uint64_t> SampleVertices(std::uint64_t n) {
  std::vector<std::uint64_t> ks = {1, 2, 3, 4, 5, 7, n / 2 - 1, n / 2, n / 2 + 1, n - 1, n / 3, n / 4, n / 5 * 2,
                                   n / 17 * 3, n / 6 + 1, n / 2 + n / 8, 65537, 12345677};
  std::vector<std::uint64_t> sample;
  for (const std::uint64_t k : ks) {
    if (k >= 1 && k < n && std::find(sample.begin(), sample.end(), k) == sample.end()) {
      sample.push_back(k);
    }
  }
  return sample;
}

struct Worst {
  double extended = -1000;  // log2 of the largest error of x: 80 bits
  double mpfr = -1000;      // MPFR at 256 bits
  int failures = 0;         // 80-bit chains that failed (a radicand rounded below zero)
};

// The 80-bit chain and MPFR at 64 bits in the extended range give the same values; the errors
// of x at 80 and at 256 bits against the cosine go into `worst`.
void CheckVertex(std::uint64_t n, std::uint64_t k, Worst& worst) {
  SCOPED_TRACE("vertex " + std::to_string(k) + " of the " + std::to_string(n) + "-gon");
  const std::vector<std::string> script = BuildSidesScript(n, k);
  const Values extended = Evaluate(script, 0);
  const Values emulated = Evaluate(script, 64, true);
  ASSERT_EQ(extended.nodes, emulated.nodes);
  ASSERT_EQ(extended.failure, emulated.failure);
  for (std::size_t i = 0; i < extended.values.size(); ++i) {
    ASSERT_TRUE(mpfr_equal_p(extended.values[i].get(), emulated.values[i].get()) != 0) << "node " << extended.nodes[i];
  }
  if (extended.failure.empty()) {
    ASSERT_EQ(extended.x.size(), 1u);
    ASSERT_EQ(emulated.x.size(), 1u);
    EXPECT_EQ(extended.vertex, static_cast<std::int64_t>(k));
    ASSERT_TRUE(mpfr_equal_p(extended.x[0].get(), emulated.x[0].get()) != 0);
    worst.extended = std::max(worst.extended, Log2Error(extended.x[0].get(), n, k));
  } else {
    ++worst.failures;
  }
  const Values precise = Evaluate(script, 256);
  ASSERT_EQ(precise.failure, "");
  ASSERT_EQ(precise.x.size(), 1u);
  worst.mpfr = std::max(worst.mpfr, Log2Error(precise.x[0].get(), n, k));
}

TEST(SidesChain, FermatPrimesKeepTheirScriptByteForByte) {
  for (const std::int32_t p : kFermatPrimes) {
    for (const std::int32_t k : {1, 2, (p - 1) / 2, p - 1}) {
      if (k < 1) continue;
      EXPECT_EQ(BuildSidesScript(static_cast<std::uint64_t>(p), static_cast<std::uint64_t>(k)),
                BuildCalculationScript(p, k));
    }
  }
}

TEST(SidesChain, EveryConstructibleNUpTo1000) {
  int polygons = 0;
  Worst worst;
  for (std::uint64_t n = 3; n <= 1000; ++n) {
    if (!IsConstructible(n)) continue;
    ++polygons;
    for (const std::uint64_t k : SampleVertices(n)) CheckVertex(n, k, worst);
  }
  EXPECT_EQ(polygons, 52);
  EXPECT_EQ(worst.failures, 0);
  // The 257-gon's own chain loses about 15 of the 64 bits.
  std::cout << "largest error of x: 2^" << worst.extended << " (80 bits), 2^" << worst.mpfr << " (256 bits)\n";
  EXPECT_LE(worst.extended, -50);
  EXPECT_LE(worst.mpfr, -240);
}

TEST(SidesChain, LargeOnes) {
  // At 80 bits the 65537-gon's chains of some vertices keep few digits (their cosine near 1
  // may even round past it, and the sine's radicand below zero): only MPFR is held to the
  // cosine here, the 80-bit chain to MPFR at 64 bits.
  for (const std::uint64_t n : {std::uint64_t{65535}, std::uint64_t{131074}, std::uint64_t{16843009},
                                std::uint64_t{4294967295u}, std::uint64_t{3} << 30}) {
    Worst worst;
    for (const std::uint64_t k : SampleVertices(n)) CheckVertex(n, k, worst);
    std::cout << n << "-gon: largest error of x 2^" << worst.extended << " (80 bits; " << worst.failures
              << " failed), 2^" << worst.mpfr << " (256 bits)\n";
    EXPECT_LE(worst.mpfr, -190) << n;
  }
}

// x to 40 digits proven by the error bounds, raising the precision as `chain --digits` does.
std::string ProvenX(const std::vector<std::string>& script, int digits) {
  for (int bits = ChainBitsForDigits(kAnySides, digits); bits <= 4096; bits += bits / 2) {
    struct Proven final : ChainSink {
      void Result(std::int32_t, const ChainValue&) override {}
      void Coordinate(std::int64_t, const ChainValue& x) override { text = x.ProvenText(digits, '.'); }
      int digits = 0;
      std::optional<std::string> text;
    } sink;
    sink.digits = digits;
    VectorLineStream reader(script);
    ChainOptions options;
    options.prime = kAnySides;
    options.bits = bits;
    options.errorBounds = true;
    EvaluateChain(reader, sink, options);
    if (sink.text) return *sink.text;
  }
  return "not proven";
}

TEST(SidesChain, ErrorBoundsProveTheDigitsOfX) {
  const struct {
    std::uint64_t n, k;
  } cases[] = {{15, 1}, {12, 5}, {1020, 7}, {131074, 1}, {4294967295u, 2147483647u}, {std::uint64_t{3} << 30, 1}};
  for (const auto& c : cases) {
    MpfrNumber exact(400), zero(64);
    mpfr_const_pi(exact.get(), MPFR_RNDN);
    mpfr_mul_d(exact.get(), exact.get(), static_cast<double>(2 * c.k), MPFR_RNDN);
    mpfr_div_d(exact.get(), exact.get(), static_cast<double>(c.n), MPFR_RNDN);
    mpfr_cos(exact.get(), exact.get(), MPFR_RNDN);
    mpfr_set_zero(zero.get(), 1);
    EXPECT_EQ(ProvenX(BuildSidesScript(c.n, c.k), 40), ProvenText(exact.get(), zero.get(), 40, '.').value_or("?"))
        << c.k << " of " << c.n;
  }
}

// A sine whose radicand is negative fails like a root line with a negative discriminant, at
// its node, and the error bounds tell that no precision helps.
TEST(SidesChain, ANegativeRadicandFailsAtItsNode) {
  const std::vector<std::string> script = {"", "", "", "a0 = -1.000000000000000", "", "a65805 = a0*a0",
                                           "a65806 = a65805 + a65805", "a65807 = Sqrt[(1 - a65806)*(1 + a65806)]",
                                           "x1 = a65807/2"};
  for (const int bits : {0, 128}) {
    struct Nothing final : ChainSink {
      void Result(std::int32_t, const ChainValue&) override {}
      void Coordinate(std::int64_t, const ChainValue&) override {}
    } sink;
    ChainDiagnostics diagnostics;
    ChainOptions options;
    options.prime = kAnySides;
    options.bits = bits;
    options.errorBounds = bits != 0;
    options.diagnostics = &diagnostics;
    VectorLineStream reader(script);
    EXPECT_THROW(EvaluateChain(reader, sink, options), EInvalidOp) << bits;
    EXPECT_EQ(diagnostics.failedNode, 65807) << bits;
    EXPECT_EQ(diagnostics.provenNegative, bits != 0) << bits;
  }
}

TEST(SidesChain, RefusesWhatItCannotBuild) {
  EXPECT_THROW(BuildSidesScript(9, 1), std::invalid_argument);
  EXPECT_THROW(BuildSidesScript(std::uint64_t{1} << 32, 1), std::invalid_argument);
  EXPECT_THROW(BuildSidesScript(15, 0), std::out_of_range);
  EXPECT_THROW(BuildSidesScript(15, 15), std::out_of_range);
  EXPECT_THROW(BuildSidesScript(4294967295u, 4294967295u), std::out_of_range);
}

}  // namespace
}  // namespace gon::test
