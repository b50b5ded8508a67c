// A measurement, run by hand: how exact the chain of every vertex of a prime is, in the 80-bit
// extended arithmetic and with MPFR at the given precisions.
//
//   accuracy_sweep PRIME [BITS...]
//
// A step's value depends only on its node (the same product line, the same parent, the same
// operations in the same order in every chain), so one evaluation of the whole tree, every
// node in ascending order, gives the value of every node of every vertex's chain. A node whose
// step fails is taken out with every node that depends on it, and the rest is evaluated again;
// a vertex fails when its target depends on a failed node. K and P - K share their target, so
// K = 1 .. (P - 1) / 2 are judged. Prints per arithmetic: the failing nodes and vertices, the
// worst vertex that succeeds, the largest and the median step error per level, the fewest
// correct digits of x and the largest loss (digits of the precision minus correct digits).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "line_vectors.hpp"
#include "exact_periods.hpp"
#include "failures.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace {

// Every node's value, by node number.
class TreeSink final : public gon::ChainSink {
 public:
  TreeSink(std::vector<gon::MpfrNumber>& values) : values_(values) {}
  void Result(std::int32_t node, const gon::ChainValue& value) override {
    value.CopyTo(values_[static_cast<std::size_t>(node)].get());
    ++count;
  }
  void Coordinate(std::int64_t, const gon::ChainValue&) override {}
  std::size_t count = 0;

 private:
  std::vector<gon::MpfrNumber>& values_;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: accuracy_sweep PRIME [BITS...]\n");
    return 2;
  }
  const auto prime = static_cast<std::int32_t>(std::atoi(argv[1]));
  std::vector<int> arithmetics{0};  // 0: the extended arithmetic
  for (int i = 2; i < argc; ++i) arithmetics.push_back(std::atoi(argv[i]));
  const int maxBits = *std::max_element(arithmetics.begin(), arithmetics.end());

  const gon::ProductTables& tables = gon::ProductTables::For(prime);
  const int deepest = tables.DeepestLevel();
  const std::int32_t last = (std::int32_t{2} << deepest) - 2;
  std::vector<std::int32_t> all;
  for (std::int32_t k = 0; k <= last; ++k) all.push_back(k);
  const mpfr_prec_t referenceBits = std::max(64, maxBits) + 64;
  const gon::ExactPeriods exact(prime, tables.Powers(), all, referenceBits);

  // Each source's product expression, for the dependencies.
  std::vector<std::vector<gon::Term>> products(static_cast<std::size_t>(last + 1));
  for (std::int32_t s = 0; s <= last; ++s) {
    if (gon::LevelOf(s) < deepest) tables.AppendProductExpression(s, products[static_cast<std::size_t>(s)]);
  }

  std::printf("prime %d: %d nodes, vertices 1..%d (K and P-K share a chain)\n", prime, last, (prime - 1) / 2);
  for (const int bits : arithmetics) {
    const char* name = bits == 0 ? "80-bit" : nullptr;
    const std::string label = bits == 0 ? std::string(name) : std::to_string(bits) + " bits";
    std::vector<char> failed(static_cast<std::size_t>(last + 1), 0), tainted(failed);
    std::vector<gon::MpfrNumber> values;
    values.reserve(static_cast<std::size_t>(last + 1));
    for (std::int32_t k = 0; k <= last; ++k) values.emplace_back(std::max(64, bits));
    mpfr_set_si(values[0].get(), -1, MPFR_RNDN);
    for (;;) {
      gon::ConstructionChain chain{prime, 1, gon::TargetNode(prime, 1), {}};
      for (std::int32_t t = 1; t <= last; ++t) {
        if (tainted[static_cast<std::size_t>(t)]) continue;
        chain.blocks.push_back({t, gon::Parent(t), mpfr_greater_p(exact.Value(t), exact.Value(gon::Sibling(t))) != 0});
      }
      const std::vector<std::string> script = gon::BuildCalculationScript(tables, chain);
      gon::VectorLineStream reader(script);
      TreeSink sink(values);
      gon::ChainOptions options;
      options.prime = prime;
      options.bits = bits;
      try {
        gon::EvaluateChain(reader, sink, options);
        break;
      } catch (const gon::Exception& failure) {
        const std::int32_t node = chain.blocks[sink.count].target;
        std::printf("%s: node %d (level %d) fails: %s\n", label.c_str(), node, gon::LevelOf(node),
                    failure.Message().c_str());
        failed[static_cast<std::size_t>(node)] = 1;
        for (std::int32_t t = 1; t <= last; ++t) {
          const std::int32_t s = gon::Parent(t);
          bool bad = failed[static_cast<std::size_t>(t)] || tainted[static_cast<std::size_t>(s)];
          for (const gon::Term& term : products[static_cast<std::size_t>(s)]) {
            bad = bad || tainted[static_cast<std::size_t>(term.node)];
          }
          tainted[static_cast<std::size_t>(t)] = bad ? 1 : 0;
        }
      }
    }

    // Step errors per level.
    std::vector<std::vector<double>> levelErrors(static_cast<std::size_t>(deepest + 1));
    gon::MpfrNumber e(53);
    for (std::int32_t t = 1; t <= last; ++t) {
      if (tainted[static_cast<std::size_t>(t)]) continue;
      mpfr_sub(e.get(), values[static_cast<std::size_t>(t)].get(), exact.Value(t), MPFR_RNDN);
      levelErrors[static_cast<std::size_t>(gon::LevelOf(t))].push_back(std::abs(mpfr_get_d(e.get(), MPFR_RNDN)));
    }
    for (int l = 1; l <= deepest; ++l) {
      const std::vector<double>& v = levelErrors[static_cast<std::size_t>(l)];
      std::printf("%s: level %2d  largest step error %.3g  median %.3g\n", label.c_str(), l,
                  v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()), Median(v));
    }

    // Every vertex: x is half its target, the exact x half the exact period.
    int failing = 0, fewest = 1 << 30;
    std::int32_t fewestVertex = 0, lossVertex = 0;
    double loss = -1e9;
    std::vector<std::int32_t> failingVertices;
    for (std::int32_t vertex = 1; vertex <= (prime - 1) / 2; ++vertex) {
      const std::int32_t target = gon::TargetNode(prime, vertex);
      if (tainted[static_cast<std::size_t>(target)]) {
        ++failing;
        if (failingVertices.size() < 12) failingVertices.push_back(vertex);
        continue;
      }
      mpfr_sub(e.get(), values[static_cast<std::size_t>(target)].get(), exact.Value(target), MPFR_RNDN);
      mpfr_div(e.get(), e.get(), exact.Value(target), MPFR_RNDN);
      const double rel = std::abs(mpfr_get_d(e.get(), MPFR_RNDN));
      const int digits = rel == 0 ? 999 : static_cast<int>(std::floor(-std::log10(rel)));
      if (digits < fewest) {
        fewest = digits;
        fewestVertex = vertex;
      }
      const double lost = std::max(64, bits) * std::log10(2.0) + std::log10(rel);
      if (lost > loss) {
        loss = lost;
        lossVertex = vertex;
      }
    }
    std::printf("%s: %d of %d vertices fail (and as many P-K):", label.c_str(), failing, (prime - 1) / 2);
    for (const std::int32_t v : failingVertices) std::printf(" %d", v);
    std::printf("\n%s: fewest correct digits of x among the others: %d (vertex %d); largest loss %.2f digits "
                "(vertex %d)\n",
                label.c_str(), fewest, fewestVertex, loss, lossVertex);
    std::fflush(stdout);
  }
  return 0;
}
