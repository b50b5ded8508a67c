/*
 * Builds exact references for a construction chain and judges one evaluation of it against them.
 * ExactReference computes every node the chain writes at 64 bits beyond the judged precision,
 * along with the vertex's cosine, and records each node's level in line order. For an N-gon these
 * are the periods of each prime's tree, shifted by the part's base, and the joining steps.
 * MeasureChain runs EvaluateChain into a Collector that only stores values while the clock runs.
 * Once the clock stops, it compares each stored value with Value(node), and x with the cosine.
 */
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

// Node 0 first, then each block's target: the nodes ExactPeriods must supply, since Value answers
// node 0 as well.
std::vector<std::int32_t> PeriodNodes(const ConstructionChain& chain) {
  std::vector<std::int32_t> nodes{0};
  for (const ChainBlock& b : chain.blocks) nodes.push_back(b.target);
  return nodes;
}

// Bits of the cosine: the reference's, or enough for `digits` decimal digits and 32 more.
mpfr_prec_t CosineBits(mpfr_prec_t bits, int digits) {
  // For 100 digits, ceil(100 x 3.3219) = 333 plus 32 gives 365 bits, unless the reference already
  // has more.
  return std::max(bits, static_cast<mpfr_prec_t>(std::ceil(digits * std::log2(10.0))) + 32);
}

// sin(2 pi t / n) = cos(2 pi (4t - n) / 4n), correctly rounded.
MpfrNumber ExactSine(std::uint64_t t, std::uint64_t n, mpfr_prec_t bits) {
  // The angle is shifted by a quarter turn, since cos(a - pi/2) = sin a. With t = 1 and n = 4:
  // cos(2 pi x 0 / 16) = 1 = sin(pi / 2).
  return ExactCosine(4 * static_cast<std::int64_t>(t) - static_cast<std::int64_t>(n), 4 * static_cast<std::int64_t>(n),
                     bits);
}

// Keeps every value exactly, to be judged once the clock has stopped.
class Collector final : public ChainSink {
 public:
  Collector(mpfr_prec_t bits, char mark) : values(bits), bits_(bits), mark_(mark) {}

  // Values arrive in the chain's line order, so index i here pairs with exact.order[i] in
  // MeasureChain.
  void Result(std::int32_t node, const ChainValue& value) override {
    nodes.push_back(node);
    value.CopyTo(values.Add());
  }
  void Coordinate(std::int64_t, const ChainValue& value) override {
    // A fresh number at the collector's precision of at least 64 bits, so copying an MPFR value of
    // that precision or an 80-bit one is exact.
    x.emplace(bits_);
    value.CopyTo(x->get());
    if (value.IsExtended()) x80 = value.AsExtended();
    shown = value.Text(mark_);
  }

  std::vector<std::int32_t> nodes;
  MpfrStore values;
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
      table(chain.prime),
      cosine(ExactCosine(chain.vertex, chain.prime, CosineBits(bits, cosineDigits))) {
  // MeasureChain finds the level of each judged step, and the step that failed, by its position in
  // this list.
  for (const ChainBlock& b : chain.blocks) order.push_back({b.target, LevelOf(b.target)});
  parts_.push_back({0, ExactPeriods(chain.prime, tables.Powers(), PeriodNodes(chain), bits)});
  milliseconds = MillisecondsSince(started);
}

ExactReference::ExactReference(const SidesChain& chain, int judgedBits, int cosineDigits)
    : started(std::chrono::steady_clock::now()),
      bits(std::max(64, judgedBits) + kReferenceBitsBeyond),
      table(kAnySides),
      cosine(ExactCosine(static_cast<std::int64_t>(chain.vertex), static_cast<std::int64_t>(chain.sides),
                         CosineBits(bits, cosineDigits))) {
  for (const SidesPart& part : chain.parts) {
    const ProductTables& tables = ProductTables::For(part.prime);
    const std::int32_t base = SidesNodeBase(part.prime);
    // The prime's tree nodes move into the chain's numbering by the part's base; the level stays
    // that of the prime's own tree.
    for (const ChainBlock& b : part.chain.blocks) order.push_back({b.target + base, LevelOf(b.target)});
    parts_.push_back({base, ExactPeriods(part.prime, tables.Powers(), PeriodNodes(part.chain), bits)});
  }
  // The steps at 8 bits more than promised, so that a product of two of them, rounded once
  // more, stays within 2^-bits: 3 x 2^-(bits + 9) and less.
  const mpfr_prec_t stepBits = bits + 8;
  for (const SidesNode& step : chain.steps) {
    order.push_back({step.node, kJoiningStep});
    switch (step.value) {
      case SidesValue::kCos:
        steps_.emplace_back(step.node, ExactCosine(static_cast<std::int64_t>(step.turn), static_cast<std::int64_t>(chain.n), stepBits));
        break;
      case SidesValue::kSin:
        steps_.emplace_back(step.node, ExactSine(step.turn, chain.n, stepBits));
        break;
      case SidesValue::kTwiceCos: {
        MpfrNumber v = ExactCosine(static_cast<std::int64_t>(step.turn), static_cast<std::int64_t>(chain.n), stepBits);
        mpfr_mul_2ui(v.get(), v.get(), 1, MPFR_RNDN);
        steps_.emplace_back(step.node, std::move(v));
        break;
      }
      case SidesValue::kProduct: {
        MpfrNumber v(stepBits);
        // Value finds steps by binary search over steps_, so the steps must come in ascending node
        // order. Each product's two operands must also be built before it, or the out_of_range
        // throw leaves the constructor.
        mpfr_mul(v.get(), Value(step.left), Value(step.right), MPFR_RNDN);
        steps_.emplace_back(step.node, std::move(v));
        break;
      }
    }
  }
  milliseconds = MillisecondsSince(started);
}

mpfr_srcptr ExactReference::Value(std::int32_t node) const {
  // For a Fermat prime's reference such numbers fall through to its single tree part.
  if (node >= kSidesFirstStepNode && table == kAnySides) {
    const auto it = std::lower_bound(steps_.begin(), steps_.end(), node,
                                     [](const auto& step, std::int32_t n) { return step.first < n; });
    if (it == steps_.end() || it->first != node) {
      throw std::out_of_range("ExactReference: node " + std::to_string(node) + " is not a step of the chain");
    }
    return it->second.get();
  }
  if (node == 0) return parts_.at(0).periods.Value(0);
  // The part whose nodes lie above its base: the parts ascend by prime, their bases descend.
  for (const Part& part : parts_) {
    if (node > part.base) return part.periods.Value(node - part.base);
  }
  throw std::out_of_range("ExactReference: node " + std::to_string(node) + " is not in the chain");
}

ChainAccuracy MeasureChain(const ExactReference& exact, const std::vector<std::string>& script, int bits, char mark) {
  ChainAccuracy r;
  // Bits 0 selects the 80-bit arithmetic, which is judged as 64 bits.
  r.extended = bits == 0;
  r.bits = r.extended ? 64 : bits;
  VectorLineStream reader(script);
  Collector sink(std::max(64, bits), mark);
  ChainOptions options;
  options.prime = exact.table;
  options.bits = bits;
  const auto start = std::chrono::steady_clock::now();
  try {
    EvaluateChain(reader, sink, options);
  } catch (const Exception& failure) {
    r.failure = DisplayedMessage(failure.Message());
    // The step that failed is the one after the last value given.
    if (sink.nodes.size() < exact.order.size()) {
      r.failedNode = exact.order[sink.nodes.size()].node;
      r.failedLevel = exact.order[sink.nodes.size()].level;
    }
  }
  r.milliseconds = MillisecondsSince(start);

  r.steps.reserve(sink.nodes.size());
  for (std::size_t i = 0; i < sink.nodes.size(); ++i) {
    StepError step{sink.nodes[i], exact.order.at(i).level, MpfrNumber(53)};
    mpfr_sub(step.absError.get(), sink.values[i], exact.Value(sink.nodes[i]), MPFR_RNDN);
    mpfr_abs(step.absError.get(), step.absError.get(), MPFR_RNDN);
    // Index 0 is the default worst; a later step takes over only when strictly larger, so ties
    // keep the earliest.
    if (!r.steps.empty() && mpfr_greater_p(step.absError.get(), r.steps[r.worst].absError.get())) {
      r.worst = r.steps.size();
    }
    r.steps.push_back(std::move(step));
  }

  // x is judged only when the whole script ran and a trailer line gave a coordinate.
  if (!r.failure && sink.x) {
    r.x = std::move(*sink.x);
    r.x80 = sink.x80;
    r.shown = std::move(sink.shown);
    mpfr_sub(r.absError.get(), r.x.get(), exact.cosine.get(), MPFR_RNDN);
    mpfr_abs(r.absError.get(), r.absError.get(), MPFR_RNDN);
    // x = 0 (vertex N/4 of an N-gon) has no relative error: it is taken against the radius.
    if (mpfr_zero_p(exact.cosine.get())) {
      mpfr_set(r.relError.get(), r.absError.get(), MPFR_RNDN);
    } else {
      mpfr_div(r.relError.get(), r.absError.get(), exact.cosine.get(), MPFR_RNDN);
    }
    mpfr_abs(r.relError.get(), r.relError.get(), MPFR_RNDN);
    // A zero error counts as every digit the arithmetic holds: for 64 bits, ceil(64 x 0.30103) =
    // 20.
    if (mpfr_zero_p(r.relError.get())) {
      r.correctDigits = static_cast<int>(std::ceil(r.bits * std::log10(2.0)));  // exactly right
    } else {
      MpfrNumber digits(53);
      mpfr_log10(digits.get(), r.relError.get(), MPFR_RNDN);
      // A relError of 3e-20 has log10 -19.52, giving 19 digits; an error above 1 would give a
      // negative count, clamped to 0.
      r.correctDigits = std::max(0, static_cast<int>(std::floor(-mpfr_get_d(digits.get(), MPFR_RNDN))));
    }
  }
  return r;
}

}  // namespace gon
