// The accuracy of a chain, held against a direct computation: the chain evaluated here, every
// step's exact period summed cosine by cosine with MPFR's own cosine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_accuracy.hpp"
#include "chain_evaluator.hpp"
#include "evaluator.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"
#include "sides_script.hpp"
#include "failures.hpp"
#include "line_vectors.hpp"

namespace gon {
namespace {

// Period `node` of the tree of `tables` as a plain sum of 2 cos(2 pi x / p) over its residues.
void NaivePeriod(mpfr_ptr out, std::int32_t node, const ProductTables& tables) {
  const int level = LevelOf(node);
  const std::int32_t p = tables.Prime();
  MpfrNumber term(mpfr_get_prec(out)), pi(mpfr_get_prec(out) + 32);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  mpfr_set_ui(out, 0, MPFR_RNDN);
  for (std::int32_t j = IndexOf(node); j < (std::int32_t{1} << tables.DeepestLevel()); j += std::int32_t{1} << level) {
    mpfr_mul_si(term.get(), pi.get(), 2 * tables.Powers()[static_cast<std::size_t>(j)], MPFR_RNDN);
    mpfr_div_si(term.get(), term.get(), p, MPFR_RNDN);
    mpfr_cos(term.get(), term.get(), MPFR_RNDN);
    mpfr_mul_2ui(term.get(), term.get(), 1, MPFR_RNDN);
    mpfr_add(out, out, term.get(), MPFR_RNDN);
  }
}

// Every value the chain gives, exactly.
class Values final : public ChainSink {
 public:
  void Result(std::int32_t node, const ChainValue& value) override {
    nodes.push_back(node);
    values.emplace_back(std::max<mpfr_prec_t>(64, value.Precision()));
    value.CopyTo(values.back().get());
  }
  void Coordinate(std::int64_t, const ChainValue&) override {}
  std::vector<std::int32_t> nodes;
  std::vector<MpfrNumber> values;
};

double Abs(mpfr_srcptr a, mpfr_srcptr b) {
  MpfrNumber d(53);
  mpfr_sub(d.get(), a, b, MPFR_RNDN);
  return std::abs(mpfr_get_d(d.get(), MPFR_RNDN));
}

struct Case {
  std::int32_t prime, vertex;
  int bits;                  // 0: the extended arithmetic
  std::int32_t failedNode;   // -1: the chain runs through
};

TEST(ChainAccuracy, StepsAndXAgreeWithADirectComputation) {
  const Case cases[] = {
      {17, 1, 0, -1},      {17, 5, 90, -1},      {257, 32, 0, -1},        {257, 55, 200, -1},
      {65537, 8192, 0, -1}, {65537, 8192, 128, -1}, {65537, 27796, 0, 60360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertex) + " of " + std::to_string(c.prime) + " at " + std::to_string(c.bits));
    const ProductTables& tables = ProductTables::For(c.prime);
    const ConstructionChain chain = BuildConstructionChain(tables, c.vertex);
    const std::vector<std::string> script = BuildCalculationScript(tables, chain);
    const ExactReference exact(tables, chain, c.bits, 40);
    const ChainAccuracy a = MeasureChain(exact, script, c.bits, '.');

    // The exact cosine against MPFR's own, at far more bits.
    MpfrNumber cosine(2000), rounded(mpfr_get_prec(exact.cosine.get()));
    mpfr_const_pi(cosine.get(), MPFR_RNDN);
    mpfr_mul_si(cosine.get(), cosine.get(), 2 * c.vertex, MPFR_RNDN);
    mpfr_div_si(cosine.get(), cosine.get(), c.prime, MPFR_RNDN);
    mpfr_cos(cosine.get(), cosine.get(), MPFR_RNDN);
    mpfr_set(rounded.get(), cosine.get(), MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(rounded.get(), exact.cosine.get()));

    // The chain evaluated here, each step against its period summed directly.
    Values direct;
    VectorLineStream reader(script);
    ChainOptions options;
    options.prime = c.prime;
    options.bits = c.bits;
    bool failed = false;
    try {
      EvaluateChain(reader, direct, options);
    } catch (const Exception&) {
      failed = true;
    }
    ASSERT_EQ(a.steps.size(), direct.nodes.size());
    MpfrNumber period(std::max(64, c.bits) + 60);
    double largest = 0;
    std::int32_t largestNode = -1;
    for (std::size_t i = 0; i < direct.nodes.size(); ++i) {
      NaivePeriod(period.get(), direct.nodes[i], tables);
      const double error = Abs(direct.values[i].get(), period.get());
      ASSERT_EQ(a.steps[i].node, direct.nodes[i]);
      EXPECT_EQ(a.steps[i].level, LevelOf(direct.nodes[i]));
      EXPECT_NEAR(mpfr_get_d(a.steps[i].absError.get(), MPFR_RNDN), error, error * 1e-6 + 1e-300) << direct.nodes[i];
      if (error > largest) {
        largest = error;
        largestNode = direct.nodes[i];
      }
    }
    // The worst step has the largest error of all, by the direct computation.
    ASSERT_FALSE(a.steps.empty());
    EXPECT_EQ(a.steps[a.worst].node, largestNode);
    EXPECT_NEAR(mpfr_get_d(a.steps[a.worst].absError.get(), MPFR_RNDN), largest, largest * 1e-6);

    EXPECT_EQ(a.failure.has_value(), c.failedNode >= 0);
    EXPECT_EQ(failed, c.failedNode >= 0);
    if (c.failedNode >= 0) {
      EXPECT_EQ(*a.failure, "Invalid floating point operation.");
      EXPECT_EQ(a.failedNode, c.failedNode);
      EXPECT_EQ(a.steps.size() + 1, chain.blocks.size());
      continue;
    }
    // x is half the target's value; its errors follow from it and the exact cosine.
    MpfrNumber half(mpfr_get_prec(direct.values.back().get()));
    mpfr_div_2ui(half.get(), direct.values.back().get(), 1, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(half.get(), a.x.get()));
    const double abs = Abs(a.x.get(), cosine.get());
    EXPECT_NEAR(mpfr_get_d(a.absError.get(), MPFR_RNDN), abs, abs * 1e-9);
    const double rel = abs / std::abs(mpfr_get_d(cosine.get(), MPFR_RNDN));
    EXPECT_NEAR(mpfr_get_d(a.relError.get(), MPFR_RNDN), rel, rel * 1e-9);
    EXPECT_EQ(a.correctDigits, static_cast<int>(std::floor(-std::log10(rel))));
    EXPECT_EQ(a.x80.has_value(), c.bits == 0);
    EXPECT_EQ(a.bits, c.bits == 0 ? 64 : c.bits);
  }
}

TEST(ChainAccuracy, TheProgramsChainGivesTheProgramsX) {
  const ProductTables& tables = ProductTables::For(65537);
  const ConstructionChain chain = BuildConstructionChain(tables, 8192);
  const ExactReference exact(tables, chain, 0, 40);
  const ChainAccuracy a = MeasureChain(exact, BuildCalculationScript(tables, chain), 0, ',');
  VectorLineSource source(BuildCalculationScript());
  VectorLineSink sink;
  Evaluate(source, sink);
  ASSERT_TRUE(a.x80.has_value());
  EXPECT_EQ(*a.x80, sink.shown.back());
  EXPECT_EQ(a.shown, "0,707115255192549");
  EXPECT_EQ(a.correctDigits, 10);
  EXPECT_EQ(exact.bits, 64 + kReferenceBitsBeyond);
}

// An N-gon's chain: every step against the same chain evaluated with MPFR at 2000 bits, which
// holds each node's value far beyond the judged precision (so a step judged by the wrong angle
// or the wrong function shows), and x against MPFR's own cosine.
TEST(ChainAccuracy, NGonStepsAgreeWithTheChainAtFarMoreBits) {
  struct SidesCase {
    std::uint64_t sides, vertex;
    int bits;
  };
  const SidesCase cases[] = {{15, 4, 0},   {12, 5, 0},  {20, 3, 100}, {51, 7, 0},
                             {96, 7, 0},   {40, 10, 0}, {4294967295u, 4000000000u, 0}, {65535, 1000, 128}};
  for (const SidesCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertex) + " of " + std::to_string(c.sides) + " at " + std::to_string(c.bits));
    const SidesChain chain = BuildSidesChain(c.sides, c.vertex);
    const ExactReference exact(chain, c.bits, 40);
    const ChainAccuracy a = MeasureChain(exact, chain.lines, c.bits, '.');
    ASSERT_FALSE(a.failure.has_value()) << *a.failure;

    Values far;
    VectorLineStream reader(chain.lines);
    ChainOptions options;
    options.prime = kAnySides;
    options.bits = 2000;
    EvaluateChain(reader, far, options);
    ASSERT_EQ(a.steps.size(), far.nodes.size());
    ASSERT_EQ(exact.order.size(), far.nodes.size());
    MpfrNumber value(2000);
    for (std::size_t i = 0; i < far.nodes.size(); ++i) {
      ASSERT_EQ(a.steps[i].node, far.nodes[i]);
      const double error = Abs(exact.Value(far.nodes[i]), far.values[i].get());
      EXPECT_LT(error, std::ldexp(1.0, -static_cast<int>(exact.bits))) << far.nodes[i];
      EXPECT_EQ(a.steps[i].level == ExactReference::kJoiningStep, far.nodes[i] >= kSidesFirstStepNode) << far.nodes[i];
    }
    MpfrNumber cosine(2000);
    mpfr_const_pi(cosine.get(), MPFR_RNDN);
    // By an exact double: unsigned long has 32 bits on Windows and i686.
    mpfr_mul_d(cosine.get(), cosine.get(), static_cast<double>(2 * (c.vertex % c.sides)), MPFR_RNDN);
    mpfr_div_d(cosine.get(), cosine.get(), static_cast<double>(c.sides), MPFR_RNDN);
    mpfr_cos(cosine.get(), cosine.get(), MPFR_RNDN);
    EXPECT_LT(Abs(exact.cosine.get(), cosine.get()), std::ldexp(1.0, -static_cast<int>(exact.bits)));
    const double abs = Abs(a.x.get(), cosine.get());
    EXPECT_NEAR(mpfr_get_d(a.absError.get(), MPFR_RNDN), abs, abs * 1e-9);
    // Where the cosine is 0 the error counts against the radius.
    const double rel = mpfr_zero_p(exact.cosine.get()) ? abs : abs / std::abs(mpfr_get_d(cosine.get(), MPFR_RNDN));
    EXPECT_NEAR(mpfr_get_d(a.relError.get(), MPFR_RNDN), rel, rel * 1e-9);
    if (rel > 0) {
      EXPECT_EQ(a.correctDigits, static_cast<int>(std::floor(-std::log10(rel))));
    }
  }
}

}  // namespace
}  // namespace gon
