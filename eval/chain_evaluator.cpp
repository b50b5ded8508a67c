// The chain evaluator: the options, the 80-bit arithmetic and the result lines; MPFR's
// arithmetic is in chain_mpfr.cpp, in the builds that have it.
#include "chain_evaluator.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "detail/chain_scan.hpp"
#include "detail/evaluator_steps.hpp"
#include "number_text.hpp"
#include "result_lines.hpp"

namespace gon {
namespace {

constexpr int kDigitsMargin = 8;

void RunExtended(LineStream& script, ChainSink& results, std::int32_t lastNode, ChainDiagnostics* diagnostics) {
  std::vector<bool> written(static_cast<std::size_t>(lastNode) + 1);
  written[0] = true;  // -1, the start value
  evaluator_steps::ExtendedMachine machine(lastNode, [&results, &written](std::int32_t node, Extended value) {
    written[static_cast<std::size_t>(node)] = true;
    results.Result(node, ChainValue(value));
  });
  Extended x;
  std::int64_t vertex = 0;
  bool haveX = false;
  chain_scan::Scan(
      script, machine, [&](std::int32_t node) { x = evaluator_steps::Half(machine.At(node)); },
      [&](std::int32_t node) { return written[static_cast<std::size_t>(node)]; }, vertex, haveX, diagnostics);
  if (haveX) results.Coordinate(vertex, ChainValue(x));
}

}  // namespace

Extended ChainValue::AsExtended() const {
  if (!IsExtended()) throw std::logic_error("ChainValue::AsExtended: the value is no extended value");
  return extended_;
}

#ifndef GON_WITH_MPFR
// Without MPFR every value is an 80-bit one, which carries no error bound.
std::string ChainValue::Text(char mark) const { return FormatValue(extended_, mark); }

std::optional<std::string> ChainValue::ProvenText(int, char) const { return std::nullopt; }
#endif

std::string ChainResultLine(std::int32_t node, const ChainValue& value, char mark) {
  return value.IsExtended() ? ResultLine(node, value.AsExtended(), mark) : ResultLine(node, value.Text(mark));
}

std::string ChainCoordinateLine(std::int64_t vertex, const ChainValue& x, char mark) {
  return x.IsExtended() ? CoordinateLine(vertex, x.AsExtended(), mark) : CoordinateLine(vertex, x.Text(mark));
}

std::int32_t LastTreeNode(std::int32_t prime) { return prime == kAnySides ? kSidesLastNode : LastNode(prime); }

void EvaluateChain(LineStream& script, ChainSink& results, const ChainOptions& options) {
  const std::int32_t lastNode = LastTreeNode(options.prime);
  if (options.errorBounds && (options.bits == 0 || options.extendedRange)) {
    throw std::invalid_argument("error bounds are for MPFR in its own exponent range");
  }
  if (options.bits == 0) {
    RunExtended(script, results, lastNode, options.diagnostics);
    return;
  }
  if (options.bits < kChainMinBits || options.bits > kChainMaxBits) {
    throw std::invalid_argument("precision " + std::to_string(options.bits) + " is outside " +
                                std::to_string(kChainMinBits) + " to " + std::to_string(kChainMaxBits) + " bits");
  }
#ifdef GON_WITH_MPFR
  chain_scan::RunMpfr(script, results, lastNode, options);
#else
  throw std::invalid_argument("precision " + std::to_string(options.bits) +
                              " bits: computing at any precision needs MPFR, which this build leaves out");
#endif
}

int ChainBitsForDigits(std::int32_t prime, int digits) {
  // The most bits the bound of a value lies above the value's own scale (|bound| 2^-bits over
  // 2^(EXP - bits)), over every node of the tree at 128 and 1024 bits (the digits test prints
  // it): 5: below 0, 17: 6.7, 257: 25.5, 65537: 80.0; the 3-gon's x is exact. (The chain's
  // actual error is smaller, 55 bits at most for 65537: the bound adds up what may cancel.)
  int loss = 0;
  switch (LastTreeNode(prime)) {  // throws for a prime that is not a Fermat prime
    case LastNode(3): loss = 0; break;
    case LastNode(5): loss = 1; break;
    case LastNode(17): loss = 7; break;
    case LastNode(257): loss = 26; break;
    case kSidesLastNode: loss = 121; break;
    default: loss = 81; break;
  }
  if (digits < 1 || digits > kMaxChainDigits) {
    throw std::invalid_argument("digits " + std::to_string(digits) + " are outside 1 to " +
                                std::to_string(kMaxChainDigits));
  }
  // ceil(digits x log2 10), from log2 10 rounded up in 32-bit fixed point.
  constexpr std::uint64_t kLog2Of10 = 0x35269E130u;
  const auto digitBits = static_cast<int>((static_cast<std::uint64_t>(digits) * kLog2Of10 + 0xFFFFFFFFu) >> 32);
  // 8 bits more: a value with the largest loss then lies too near a rounding boundary for its
  // bound about once in 250 (most lose far less), and costs one evaluation more; the limbs'
  // spare bits add to that.
  const int bits = digitBits + loss + kDigitsMargin;
  return std::max(kChainMinBits, (bits + 63) / 64 * 64);
}

int ChainDigits(int bits) {
  // floor(bits x log10 2) from log10 2 in 64-bit fixed point: the error stays below
  // bits x 2^-64, far from any integer for these bit counts.
  constexpr std::uint64_t kLog10Of2 = 0x4D104D427DE7FBCCu;  // floor(log10(2) x 2^64)
  // The high word of bits x kLog10Of2 by 32-bit halves: each product of a
  // non-negative int stays below 2^63.
  const auto b = static_cast<std::uint64_t>(bits);
  const std::uint64_t low = (b * (kLog10Of2 & 0xFFFFFFFFu)) >> 32;
  const auto digits = static_cast<int>((b * (kLog10Of2 >> 32) + low) >> 32);
  return digits > 15 ? digits : 15;
}

}  // namespace gon
