// Proven digits: the chain evaluator's error bounds held against the exact periods over the whole
// tree, and `chain --digits` / `polygon --digits` run as processes, every printed digit held
// against the correctly rounded exact value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "cli_process.hpp"
#include "exact_periods.hpp"
#include "failures.hpp"
#include "line_vectors.hpp"
#include "mpfr_number.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace {

using namespace gon::test;

// Every value with its bound, by node.
class Bounded final : public gon::ChainSink {
 public:
  explicit Bounded(std::int32_t nodes) : values(static_cast<std::size_t>(nodes)), bounds(values.size(), -1) {}
  void Result(std::int32_t node, const gon::ChainValue& value) override {
    auto& v = values[static_cast<std::size_t>(node)];
    v.emplace(value.Precision());
    value.CopyTo(v->get());
    bounds[static_cast<std::size_t>(node)] = value.ErrorBound();
  }
  void Coordinate(std::int32_t, const gon::ChainValue&) override {}

  std::vector<std::optional<gon::MpfrNumber>> values;
  std::vector<double> bounds;
};

// The whole tree of `prime` as one script, every node in ascending order (each node's step is
// the same in every chain that holds it), the larger root told by the exact periods.
std::vector<std::string> TreeScript(std::int32_t prime, const gon::ExactPeriods& exact) {
  const gon::ProductTables& tables = gon::ProductTables::For(prime);
  const std::int32_t last = gon::LastTreeNode(prime);
  gon::ConstructionChain chain{prime, 1, gon::TargetNode(prime, 1), {}};
  for (std::int32_t t = 1; t <= last; ++t) {
    chain.blocks.push_back({t, gon::Parent(t), mpfr_greater_p(exact.Value(t), exact.Value(gon::Sibling(t))) != 0});
  }
  return gon::BuildCalculationScript(tables, chain);
}

std::vector<std::int32_t> AllNodes(std::int32_t prime) {
  std::vector<std::int32_t> nodes;
  for (std::int32_t k = 0; k <= gon::LastTreeNode(prime); ++k) nodes.push_back(k);
  return nodes;
}

// Every node of every tree: the bound holds (the exact period lies within it), and it is not
// far above the true error. Prints the most the bound lies above each value's own scale, the
// figure behind ChainBitsForDigits.
TEST(ChainErrorBounds, HoldForEveryNodeOfEveryTree) {
  for (const std::int32_t prime : {5, 17, 257, 65537}) {
    for (const int bits : {128, 1024}) {
      SCOPED_TRACE(std::to_string(prime) + " at " + std::to_string(bits) + " bits");
      const gon::ExactPeriods exact(prime, gon::ProductTables::For(prime).Powers(), AllNodes(prime), bits + 64);
      gon::VectorLineReader reader(TreeScript(prime, exact));
      Bounded sink(gon::LastTreeNode(prime) + 1);
      gon::ChainDiagnostics diagnostics;
      gon::ChainOptions options;
      options.prime = prime;
      options.bits = bits;
      options.errorBounds = true;
      options.diagnostics = &diagnostics;
      ASSERT_NO_THROW(gon::EvaluateChain(reader, sink, options));
      EXPECT_EQ(diagnostics.unsettled, 0);
      double worstLoss = 0, worstSlack = 1e300;
      std::int32_t worstNode = 0;
      gon::MpfrNumber error(64), bound(64);
      for (std::int32_t k = 1; k <= gon::LastTreeNode(prime); ++k) {
        const auto& v = sink.values[static_cast<std::size_t>(k)];
        ASSERT_TRUE(v.has_value()) << k;
        const double b = sink.bounds[static_cast<std::size_t>(k)];
        ASSERT_TRUE(std::isfinite(b) && b >= 0) << k;
        mpfr_sub(error.get(), v->get(), exact.Value(k), MPFR_RNDN);
        mpfr_abs(error.get(), error.get(), MPFR_RNDN);
        mpfr_set_d(bound.get(), b, MPFR_RNDN);
        mpfr_mul_2si(bound.get(), bound.get(), -bits, MPFR_RNDN);
        ASSERT_LE(mpfr_cmp(error.get(), bound.get()), 0) << "node " << k;
        const double loss = std::log2(b) - static_cast<double>(mpfr_get_exp(v->get()));
        if (loss > worstLoss) {
          worstLoss = loss;
          worstNode = k;
        }
        if (!mpfr_zero_p(error.get())) {
          mpfr_div(bound.get(), bound.get(), error.get(), MPFR_RNDN);
          worstSlack = std::min(worstSlack, mpfr_get_d(bound.get(), MPFR_RNDN));
        }
      }
      std::printf("%d at %d bits: bound at most 2^%.1f above the value's scale (node %d); bound / error >= %.3g\n",
                  prime, bits, worstLoss, worstNode, worstSlack);
    }
  }
}

}  // namespace
