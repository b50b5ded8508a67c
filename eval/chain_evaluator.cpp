#include "chain_evaluator.hpp"

#include <cstddef>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "evaluator_steps.hpp"
#include "extended_detail.hpp"
#include "failures.hpp"
#include "line_scanner.hpp"
#include "mpfr_number.hpp"
#include "number_shape.hpp"
#include "number_text.hpp"

namespace gon {
namespace {

constexpr std::int64_t kFirstPosition = 5;

bool IsFermatPrime(std::int32_t p) { return p == 3 || p == 5 || p == 17 || p == 257 || p == 65537; }

// The trailer line "xK = aT/2", exactly; on a match the vertex K and the node T (which must lie
// in the tree). Any other line gives false.
bool Trailer(std::string_view line, std::int64_t position, std::int32_t lastNode, std::int32_t& vertex,
             std::int32_t& node) {
  const auto digitsEnd = [line](std::size_t i) {
    while (i < line.size() && line_scanner::IsDigit(line[i])) ++i;
    return i;
  };
  if (!line.starts_with('x')) return false;
  const std::size_t vertexEnd = digitsEnd(1);
  if (vertexEnd == 1 || line.substr(vertexEnd, 4) != " = a") return false;
  const std::size_t nodeEnd = digitsEnd(vertexEnd + 4);
  if (nodeEnd == vertexEnd + 4 || line.substr(nodeEnd) != "/2") return false;
  line.remove_prefix(1);
  vertex = line_scanner::TakeInteger(line);
  line.remove_prefix(4);
  node = line_scanner::TakeNode(line, position, lastNode);
  return true;
}

// Reads the script into the machine; `half(node)` gives x for the trailer line.
template <typename Machine, typename Half>
void Scan(LineReader& script, Machine& machine, Half half, std::int32_t& vertex, bool& haveX) {
  std::string text;
  std::int32_t node = 0;
  for (std::int64_t position = 0; script.Next(text); ++position) {
    if (position < kFirstPosition) continue;
    line_scanner::ScanLine(text, machine, position);
    if (!haveX && !text.empty() && text.front() == 'x' && Trailer(text, position, machine.LastNode(), vertex, node)) {
      haveX = true;
      half(node);
    }
  }
}

void RunExtended(LineReader& script, ChainSink& results, std::int32_t lastNode) {
  evaluator_steps::ExtendedMachine machine(
      lastNode, [&results](std::int32_t node, Extended value) { results.Result(node, ChainValue(value)); });
  Extended x;
  std::int32_t vertex = 0;
  bool haveX = false;
  Scan(script, machine, [&](std::int32_t node) { x = evaluator_steps::Half(machine.At(node)); }, vertex, haveX);
  if (haveX) results.Coordinate(vertex, ChainValue(x));
}

// The scanner's machine with MPFR at a fixed precision. Only the nodes that root lines write
// hold a number (besides node 0); the others read as +0.
class MpfrMachine {
 public:
  MpfrMachine(std::int32_t lastNode, mpfr_prec_t bits, bool extendedRange, ChainSink& results)
      : slots_(static_cast<std::size_t>(lastNode) + 1, kUnwritten),
        lastNode_(lastNode),
        bits_(bits),
        digits_(ChainDigits(static_cast<int>(bits))),
        extendedRange_(extendedRange),
        results_(results),
        zero_(bits),
        accumulator_(bits),
        term_(bits),
        p_(bits),
        d_(bits),
        r_(bits),
        u_(bits) {
    mpfr_set_zero(zero_.get(), 1);
    mpfr_set_zero(accumulator_.get(), 1);
    mpfr_set_si(Slot(0), -1, MPFR_RNDN);
  }

  std::int32_t LastNode() const { return lastNode_; }
  void ResetAccumulator() { mpfr_set_zero(accumulator_.get(), 1); }
  void AddTerm(std::int32_t c, std::int32_t k) { Step(accumulator_.get(), mpfr_add, accumulator_.get(), Term(c, k)); }
  void SubtractTerm(std::int32_t c, std::int32_t k) {
    Step(accumulator_.get(), mpfr_sub, accumulator_.get(), Term(c, k));
  }

  void Root(std::int32_t target, std::int32_t source, char sign) {
    if (sign == '+') sign_ = 1;
    if (sign == '-') sign_ = -1;
    const mpfr_srcptr aS = At(source);
    Step(p_.get(), mpfr_sqr, aS);
    Step(d_.get(), mpfr_mul_2ui, accumulator_.get(), 2ul);  // exact but for overflow
    Step(d_.get(), mpfr_sub, p_.get(), d_.get());
    if (mpfr_sgn(d_.get()) < 0) ThrowOnArithmeticFault(kFlagInvalid);
    Step(r_.get(), mpfr_sqrt, d_.get());
    if (sign_ == 0) mpfr_set_zero(r_.get(), 1);
    if (sign_ < 0) mpfr_neg(r_.get(), r_.get(), MPFR_RNDN);
    Step(u_.get(), mpfr_add, r_.get(), aS);
    const mpfr_ptr value = Slot(target);
    Step(value, mpfr_div_2ui, u_.get(), 1ul);
    results_.Result(target, ChainValue(value, digits_));
  }

  // Half of node k, exact (but for underflow in the extended range).
  void Half(std::int32_t k, mpfr_ptr x) {
    mpfr_set_prec(x, bits_);
    Step(x, mpfr_div_2ui, At(k), 1ul);
  }
  int Digits() const { return digits_; }

 private:
  static constexpr std::int32_t kUnwritten = -1;

  // Every rounded step goes through here: the operation, then the check of its result.
  template <typename Operation, typename... Operands>
  void Step(mpfr_ptr out, Operation operation, Operands... operands) {
    int ternary = operation(out, operands..., MPFR_RNDN);
    if (extendedRange_) ternary = mpfr_subnormalize(out, ternary, MPFR_RNDN);
    static_cast<void>(ternary);
    // The operands are finite, so an infinite result is an overflow.
    if (mpfr_inf_p(out)) ThrowOnArithmeticFault(kFlagOverflow);
  }

  // c x a[k], rounded once; a coefficient 1 needs no operation.
  mpfr_srcptr Term(std::int32_t c, std::int32_t k) {
    const mpfr_srcptr a = At(k);
    if (c == 1) return a;
    Step(term_.get(), mpfr_mul_si, a, static_cast<long>(c));
    return term_.get();
  }

  mpfr_srcptr At(std::int32_t k) const {
    const std::int32_t slot = slots_[static_cast<std::size_t>(k)];
    return slot == kUnwritten ? zero_.get() : values_[static_cast<std::size_t>(slot)].get();
  }

  mpfr_ptr Slot(std::int32_t k) {
    std::int32_t& slot = slots_[static_cast<std::size_t>(k)];
    if (slot == kUnwritten) {
      slot = static_cast<std::int32_t>(values_.size());
      values_.emplace_back(bits_);
    }
    return values_[static_cast<std::size_t>(slot)].get();
  }

  std::vector<std::int32_t> slots_;  // node -> index into values_
  std::deque<MpfrNumber> values_;
  std::int32_t lastNode_;
  mpfr_prec_t bits_;
  int digits_;
  bool extendedRange_;
  ChainSink& results_;
  MpfrNumber zero_, accumulator_, term_, p_, d_, r_, u_;
  int sign_ = 0;  // the sign factor: +0 until a root line sets it
};

void RunMpfr(LineReader& script, ChainSink& results, std::int32_t lastNode, int bits, bool extendedRange) {
  std::optional<ExtendedExponentRange> range;
  if (extendedRange) range.emplace();
  MpfrMachine machine(lastNode, bits, extendedRange, results);
  MpfrNumber x(bits);
  std::int32_t vertex = 0;
  bool haveX = false;
  Scan(script, machine, [&](std::int32_t node) { machine.Half(node, x.get()); }, vertex, haveX);
  if (haveX) results.Coordinate(vertex, ChainValue(x.get(), machine.Digits()));
}

std::size_t ExtendedLine(char* out, const char* prefix, std::size_t prefixLength, std::int32_t n, Extended v,
                         char mark) {
  std::memcpy(out, prefix, prefixLength);
  char* p = number_shape::WriteInt(out + prefixLength, n);
  std::memcpy(p, " = ", 3);
  p += 3;
  p += FormatValueTo(p, v, mark);
  return static_cast<std::size_t>(p - out);
}

std::string Line(const char* prefix, std::int32_t n, const ChainValue& value, char mark) {
  const std::size_t prefixLength = std::strlen(prefix);
  if (value.IsExtended()) {
    char buffer[16 + 11 + 3 + kMaxValueText];
    return std::string(buffer, ExtendedLine(buffer, prefix, prefixLength, n, value.AsExtended(), mark));
  }
  return std::string(prefix) + FormatIndex(n) + " = " + value.Text(mark);
}

}  // namespace

Extended ChainValue::AsExtended() const {
  if (!IsExtended()) throw std::logic_error("ChainValue::AsExtended: the value is no extended value");
  return extended_;
}

mpfr_prec_t ChainValue::Precision() const { return IsExtended() ? 64 : mpfr_get_prec(mpfr_); }

void ChainValue::CopyTo(mpfr_ptr out) const {
  if (IsExtended()) {
    SetExtended(out, extended_);
  } else {
    mpfr_set(out, mpfr_, MPFR_RNDN);
  }
}

std::string ChainValue::Text(char mark) const {
  return IsExtended() ? FormatValue(extended_, mark) : FormatMpfr(mpfr_, digits_, mark);
}

std::string ChainResultLine(std::int32_t node, const ChainValue& value, char mark) {
  return Line("a ", node, value, mark);
}

std::string ChainCoordinateLine(std::int32_t vertex, const ChainValue& x, char mark) {
  return Line("x-Koordinate P", vertex, x, mark);
}

std::int32_t LastTreeNode(std::int32_t prime) {
  if (!IsFermatPrime(prime)) {
    throw std::invalid_argument("prime " + std::to_string(prime) + " is not a Fermat prime (3, 5, 17, 257 or 65537)");
  }
  return prime - 3;  // 2^(L+1) - 2 with 2^(L+1) = P - 1
}

void EvaluateChain(LineReader& script, ChainSink& results, const ChainOptions& options) {
  const std::int32_t lastNode = LastTreeNode(options.prime);
  if (options.bits == 0) {
    RunExtended(script, results, lastNode);
    return;
  }
  if (options.bits < kChainMinBits || options.bits > kChainMaxBits) {
    throw std::invalid_argument("precision " + std::to_string(options.bits) + " is outside " +
                                std::to_string(kChainMinBits) + " to " + std::to_string(kChainMaxBits) + " bits");
  }
  RunMpfr(script, results, lastNode, options.bits, options.extendedRange);
}

int ChainDigits(int bits) {
  // floor(bits x log10 2) from log10 2 in 64-bit fixed point: the error stays below
  // bits x 2^-64, far from any integer for these bit counts.
  constexpr std::uint64_t kLog10Of2 = 0x4D104D427DE7FBCCu;  // floor(log10(2) x 2^64)
  const auto digits = static_cast<int>(extended_detail::MulWide(static_cast<std::uint64_t>(bits), kLog10Of2).hi);
  return digits > 15 ? digits : 15;
}

std::string FormatMpfr(mpfr_srcptr x, int digits, char mark) {
  if (mpfr_nan_p(x)) return "NAN";
  if (mpfr_inf_p(x)) return mpfr_signbit(x) ? "-INF" : "INF";
  if (mpfr_zero_p(x)) return "0";
  // mpfr_get_str: the sign, `digits` correctly rounded digits and the exponent e of 0.d1 d2 ... x 10^e.
  std::string raw(static_cast<std::size_t>(digits) + 2, '\0');
  mpfr_exp_t e = 0;
  mpfr_get_str(raw.data(), &e, 10, static_cast<std::size_t>(digits), x, MPFR_RNDN);
  const bool negative = raw[0] == '-';
  const char* first = raw.data() + (negative ? 1 : 0);
  std::size_t n = std::strlen(first);
  while (n > 1 && first[n - 1] == '0') --n;
  std::string text(number_shape::MaxText(n), '\0');
  const char* end = number_shape::WriteShape(text.data(), negative, e, first, n, mark);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

}  // namespace gon
