#include "chain_accuracy.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "chain_evaluator.hpp"
#include "line_vectors.hpp"
#include "failures.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace gon {
namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::int32_t> ChainNodes(const ConstructionChain& chain) {
  std::vector<std::int32_t> nodes{0};
  for (const ChainBlock& b : chain.blocks) nodes.push_back(b.target);
  return nodes;
}

// Keeps every value exactly, to be judged once the clock has stopped.
class Collector final : public ChainSink {
 public:
  Collector(mpfr_prec_t bits, char mark) : bits_(bits), mark_(mark) {}

  void Result(std::int32_t node, const ChainValue& value) override {
    nodes.push_back(node);
    values.emplace_back(bits_);
    value.CopyTo(values.back().get());
  }
  void Coordinate(std::int32_t, const ChainValue& value) override {
    x.emplace(bits_);
    value.CopyTo(x->get());
    if (value.IsExtended()) x80 = value.AsExtended();
    shown = value.Text(mark_);
  }

  std::vector<std::int32_t> nodes;
  std::vector<MpfrNumber> values;
  std::optional<MpfrNumber> x;
  std::optional<Extended> x80;
  std::string shown;

 private:
  mpfr_prec_t bits_;
  char mark_;
};

}  // namespace

ExactReference::ExactReference(const ProductTables& tables, const ConstructionChain& chain, int judgedBits,
                               int cosineDigits)
    : started(std::chrono::steady_clock::now()),
      bits(std::max(64, judgedBits) + kReferenceBitsBeyond),
      periods(chain.prime, tables.Powers(), ChainNodes(chain), bits),
      cosine(ExactCosine(chain.vertex, chain.prime,
                         std::max(bits, static_cast<mpfr_prec_t>(std::ceil(cosineDigits * std::log2(10.0))) + 32))),
      milliseconds(MillisecondsSince(started)) {}

ChainAccuracy MeasureChain(const ConstructionChain& chain, const std::vector<std::string>& script, int bits,
                           const ExactPeriods& periods, mpfr_srcptr cosine, char mark) {
  ChainAccuracy r;
  r.extended = bits == 0;
  r.bits = r.extended ? 64 : bits;
  VectorLineReader reader(script);
  Collector sink(std::max(64, bits), mark);
  ChainOptions options;
  options.prime = chain.prime;
  options.bits = bits;
  const auto start = std::chrono::steady_clock::now();
  try {
    EvaluateChain(reader, sink, options);
  } catch (const Exception& failure) {
    r.failure = DisplayedMessage(failure.Message());
    // The block that failed is the one after the last value given.
    if (sink.nodes.size() < chain.blocks.size()) r.failedNode = chain.blocks[sink.nodes.size()].target;
  }
  r.milliseconds = MillisecondsSince(start);

  r.steps.reserve(sink.nodes.size());
  for (std::size_t i = 0; i < sink.nodes.size(); ++i) {
    StepError step{sink.nodes[i], LevelOf(sink.nodes[i]), MpfrNumber(53)};
    mpfr_sub(step.absError.get(), sink.values[i].get(), periods.Value(sink.nodes[i]), MPFR_RNDN);
    mpfr_abs(step.absError.get(), step.absError.get(), MPFR_RNDN);
    if (!r.steps.empty() && mpfr_greater_p(step.absError.get(), r.steps[r.worst].absError.get())) {
      r.worst = r.steps.size();
    }
    r.steps.push_back(std::move(step));
  }

  if (!r.failure && sink.x) {
    r.x = std::move(*sink.x);
    r.x80 = sink.x80;
    r.shown = std::move(sink.shown);
    mpfr_sub(r.absError.get(), r.x.get(), cosine, MPFR_RNDN);
    mpfr_abs(r.absError.get(), r.absError.get(), MPFR_RNDN);
    mpfr_div(r.relError.get(), r.absError.get(), cosine, MPFR_RNDN);
    mpfr_abs(r.relError.get(), r.relError.get(), MPFR_RNDN);
    if (mpfr_zero_p(r.relError.get())) {
      r.correctDigits = static_cast<int>(std::ceil(r.bits * std::log10(2.0)));  // exactly right
    } else {
      MpfrNumber digits(53);
      mpfr_log10(digits.get(), r.relError.get(), MPFR_RNDN);
      r.correctDigits = std::max(0, static_cast<int>(std::floor(-mpfr_get_d(digits.get(), MPFR_RNDN))));
    }
  }
  return r;
}

}  // namespace gon
