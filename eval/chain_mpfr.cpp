// The chain evaluator's MPFR arithmetic: a machine for the line scanner at any precision, with
// error bounds when asked, and the text of its numbers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "chain_evaluator.hpp"
#include "detail/chain_scan.hpp"
#include "failures.hpp"
#include "mpfr_number.hpp"
#include "mpfr_sum.hpp"
#include "number_text.hpp"

namespace gon {
namespace {

// Half an ulp of z at its precision, in units of 2^-precision: 2^(EXP(z) - 1); never below
// 2^-1022, so that it never underflows (a larger bound is still a bound).
double HalfUlp(mpfr_srcptr z) {
  if (mpfr_zero_p(z)) return 0;
  return std::ldexp(1.0, static_cast<int>(std::clamp<mpfr_exp_t>(mpfr_get_exp(z) - 1, -1022, 2000)));
}

// 2^EXP(z) >= |z|.
double Magnitude(mpfr_srcptr z) {
  if (mpfr_zero_p(z)) return 0;
  return std::ldexp(1.0, static_cast<int>(std::clamp<mpfr_exp_t>(mpfr_get_exp(z), -1022, 2000)));
}

// A bound in double arithmetic, widened for the rounding of the doubles that computed it
// (relative 2^-53 each, far fewer than 2^13 of them per widening).
constexpr double kWiden = 1 + 0x1p-40;

// The scanner's machine with MPFR at a fixed precision. Only the nodes that root lines write
// hold a number (besides node 0); the others read as +0. With error bounds, each number has its
// bound beside it (see the header), in units of 2^-bits.
class MpfrMachine {
 public:
  MpfrMachine(std::int32_t lastNode, mpfr_prec_t bits, const ChainOptions& options, ChainSink& results)
      : slots_(static_cast<std::size_t>(lastNode) + 1, kUnwritten),
        values_(bits),
        lastNode_(lastNode),
        bits_(bits),
        digits_(ChainDigits(static_cast<int>(bits))),
        extendedRange_(options.extendedRange),
        bounded_(options.errorBounds),
        diagnostics_(options.diagnostics),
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
    // The sums of product lines on a grid of limbs, where no error bound or extended range asks
    // for MPFR's own steps: the same roundings, without MPFR's shifts.
    if (!bounded_ && !extendedRange_) fixed_.emplace(bits);
    mpfr_set_si(Slot(0), -1, MPFR_RNDN);
    Stored(0);
  }

  std::int32_t LastNode() const { return lastNode_; }
  void ResetAccumulator() {
    mpfr_set_zero(accumulator_.get(), 1);
    accumulatorBound_ = 0;
    fixedLine_ = fixed_.has_value();
    if (fixedLine_) fixed_->Reset();
  }
  void AddTerm(std::int32_t c, std::int32_t k) { Accumulate(c, k, false); }
  void SubtractTerm(std::int32_t c, std::int32_t k) { Accumulate(c, k, true); }

  void Root(std::int32_t target, std::int32_t source, char sign) {
    if (sign == '+') sign_ = 1;
    if (sign == '-') sign_ = -1;
    if (fixedLine_) {
      fixed_->Get(accumulator_.get());
      fixedLine_ = false;
    }
    const mpfr_srcptr aS = At(source);
    const double sourceBound = BoundAt(source);
    const bool squareRounded = Step(p_.get(), mpfr_sqr, aS);
    Step(d_.get(), mpfr_mul_2ui, accumulator_.get(), 2ul);  // exact but for overflow
    const bool differenceRounded = Step(d_.get(), mpfr_sub, p_.get(), d_.get());
    // (a + e)^2 - a^2 = e (2a + e); 4 prod is exact.
    const double squareBound = sourceBound * (2 * Magnitude(aS) + std::ldexp(sourceBound, -Bits())) +
                               (squareRounded ? HalfUlp(p_.get()) : 0);
    const double discriminantBound =
        (squareBound + 4 * accumulatorBound_ + (differenceRounded ? HalfUlp(d_.get()) : 0)) * kWiden;
    if (mpfr_sgn(d_.get()) < 0) {
      if (bounded_ && diagnostics_ != nullptr) diagnostics_->provenNegative = !Within(d_.get(), discriminantBound);
      ThrowOnArithmeticFault(kFlagInvalid);
    }
    const bool rootRounded = Step(r_.get(), mpfr_sqrt, d_.get());
    double rootBound = 0;
    if (sign_ == 0) {
      mpfr_set_zero(r_.get(), 1);
    } else if (bounded_) {
      rootBound = RootBound(discriminantBound) + (rootRounded ? HalfUlp(r_.get()) : 0);
    }
    if (sign_ < 0) mpfr_neg(r_.get(), r_.get(), MPFR_RNDN);
    const bool sumRounded = Step(u_.get(), mpfr_add, r_.get(), aS);
    const mpfr_ptr value = Slot(target);
    const bool halfRounded = Step(value, mpfr_div_2ui, u_.get(), 1ul);
    double bound = -1;
    if (bounded_) {
      const double sumBound = rootBound + sourceBound + (sumRounded ? HalfUlp(u_.get()) : 0);
      bound = (sumBound / 2 + (halfRounded ? HalfUlp(value) : 0)) * kWiden;
      bounds_[static_cast<std::size_t>(slots_[static_cast<std::size_t>(target)])] = bound;
    }
    Stored(target);
    results_.Result(target, ChainValue(value, digits_, bound));
  }

  // The step lines of the N-gon's chains (angle_lines.hpp), with the bound rules of the header:
  // a product (a + e)(b + f) - ab = af + be + ef, a sum adds the bounds, a root as above.
  template <typename Kind>
  void Angle(Kind kind, std::int32_t target, std::int32_t x, std::int32_t y, bool negative) {
    const mpfr_srcptr a = At(x);
    const double ea = BoundAt(x);
    const mpfr_srcptr b = At(y);
    const double eb = BoundAt(y);
    const mpfr_ptr value = Slot(target);  // values_ keeps its numbers where they are: a and b too
    // m x e, where an exact zero times an infinite bound (none proven) is still an exact zero.
    const auto times = [](double m, double e) { return m == 0 || e == 0 ? 0.0 : m * e; };
    double bound = 0;
    // The discriminant in d_ with its bound, then its root in `value`.
    const auto root = [&](double discriminantBound) {
      if (mpfr_sgn(d_.get()) < 0) {
        if (bounded_ && diagnostics_ != nullptr) diagnostics_->provenNegative = !Within(d_.get(), discriminantBound);
        ThrowOnArithmeticFault(kFlagInvalid);
      }
      const bool rounded = Step(value, mpfr_sqrt, d_.get());
      if (bounded_) bound = RootBound(discriminantBound * kWiden) + (rounded ? HalfUlp(value) : 0);
    };
    switch (kind) {
      case Kind::kHalf: {
        const bool rounded = Step(value, mpfr_div_2ui, a, 1ul);
        bound = ea / 2 + (rounded ? HalfUlp(value) : 0);
        break;
      }
      case Kind::kSine: {
        const bool r1 = Step(p_.get(), mpfr_ui_sub, 1ul, a);
        const bool r2 = Step(u_.get(), mpfr_add_ui, a, 1ul);
        const bool r3 = Step(d_.get(), mpfr_mul, p_.get(), u_.get());
        const double e1 = ea + (r1 ? HalfUlp(p_.get()) : 0);
        const double e2 = ea + (r2 ? HalfUlp(u_.get()) : 0);
        root(times(Magnitude(p_.get()), e2) + times(Magnitude(u_.get()), e1) + std::ldexp(times(e1, e2), -Bits()) +
             (r3 ? HalfUlp(d_.get()) : 0));
        break;
      }
      case Kind::kHalfAngle: {
        const bool r1 = Step(u_.get(), mpfr_add_ui, a, 1ul);
        const bool r2 = Step(d_.get(), mpfr_div_2ui, u_.get(), 1ul);
        root((ea + (r1 ? HalfUlp(u_.get()) : 0)) / 2 + (r2 ? HalfUlp(d_.get()) : 0));
        break;
      }
      case Kind::kProduct: {
        const bool rounded = Step(value, mpfr_mul, a, b);
        bound = times(Magnitude(a), eb) + times(Magnitude(b), ea) + std::ldexp(times(ea, eb), -Bits()) +
                (rounded ? HalfUlp(value) : 0);
        break;
      }
      case Kind::kSum:
      case Kind::kDifference: {
        const bool rounded = Step(value, kind == Kind::kSum ? mpfr_add : mpfr_sub, a, b);
        bound = ea + eb + (rounded ? HalfUlp(value) : 0);
        break;
      }
    }
    if (negative) mpfr_neg(value, value, MPFR_RNDN);
    if (bounded_) {
      bound *= kWiden;
      bounds_[static_cast<std::size_t>(slots_[static_cast<std::size_t>(target)])] = bound;
    } else {
      bound = -1;
    }
    Stored(target);
    results_.Result(target, ChainValue(value, digits_, bound));
  }

  // Half of node k, exact (but for underflow in the extended range); its bound, or -1.
  double Half(std::int32_t k, mpfr_ptr x) {
    mpfr_set_prec(x, bits_);
    const bool rounded = Step(x, mpfr_div_2ui, At(k), 1ul);
    if (!bounded_) return -1;
    return (BoundAt(k) / 2 + (rounded ? HalfUlp(x) : 0)) * kWiden;
  }
  int Digits() const { return digits_; }
  // Node 0 and the nodes that lines have computed.
  bool Written(std::int32_t k) const { return slots_[static_cast<std::size_t>(k)] != kUnwritten; }

 private:
  static constexpr std::int32_t kUnwritten = -1;

  int Bits() const { return static_cast<int>(bits_); }

  // Every rounded step goes through here: the operation, then the check of its result.
  // Whether the result was rounded.
  template <typename Operation, typename... Operands>
  bool Step(mpfr_ptr out, Operation operation, Operands... operands) {
    int ternary = operation(out, operands..., MPFR_RNDN);
    if (extendedRange_) ternary = mpfr_subnormalize(out, ternary, MPFR_RNDN);
    // The operands are finite, so an infinite result is an overflow.
    if (mpfr_inf_p(out)) ThrowOnArithmeticFault(kFlagOverflow);
    return ternary != 0;
  }

  // accumulator := accumulator -+ c x a[k], the product rounded once; a coefficient 1 needs no
  // operation.
  void Accumulate(std::int32_t c, std::int32_t k, bool subtract) {
    if (fixedLine_) {
      const std::int32_t slot = slots_[static_cast<std::size_t>(k)];
      if (fixed_->Add(c, slot == kUnwritten ? FixedSum::Value{} : fixedValues_[static_cast<std::size_t>(slot)], subtract)) {
        return;
      }
      // Off the grid: MPFR from the sum so far on.
      fixed_->Get(accumulator_.get());
      fixedLine_ = false;
    }
    const auto operation = subtract ? mpfr_sub : mpfr_add;
    const mpfr_srcptr a = At(k);
    mpfr_srcptr term = a;
    bool termRounded = false;
    if (c != 1) {
      // A power of two times a[k] is exact, as MPFR's product would give it: an exponent moved.
      const auto magnitude = static_cast<std::uint32_t>(c < 0 ? -static_cast<std::int64_t>(c) : c);
      const int shift = std::countr_zero(magnitude);
      if (std::has_single_bit(magnitude) && mpfr_regular_p(a) && mpfr_get_exp(a) <= mpfr_get_emax() - shift) {
        // Not even copied: a[k]'s own significand, read only, under the exponent and sign of c a[k].
        mpfr_custom_init_set(shifted_, (mpfr_signbit(a) != 0) != (c < 0) ? -MPFR_REGULAR_KIND : MPFR_REGULAR_KIND,
                             mpfr_get_exp(a) + shift, mpfr_get_prec(a),
                             const_cast<void*>(mpfr_custom_get_significand(a)));
        term = shifted_;
      } else if (std::has_single_bit(magnitude)) {
        termRounded = Step(term_.get(), mpfr_mul_2ui, a, static_cast<unsigned long>(shift));
        if (c < 0) mpfr_neg(term_.get(), term_.get(), MPFR_RNDN);
        term = term_.get();
      } else {
        termRounded = Step(term_.get(), mpfr_mul_si, a, static_cast<long>(c));
        term = term_.get();
      }
    }
    const bool sumRounded = Step(accumulator_.get(), operation, accumulator_.get(), term);
    if (bounded_) {
      // A coefficient 0 gives an exact 0 whatever a[k] is (and no 0 x infinity).
      accumulatorBound_ = (accumulatorBound_ + (c == 0 ? 0 : static_cast<double>(c) * BoundAt(k)) +
                           (termRounded ? HalfUlp(term_.get()) : 0) + (sumRounded ? HalfUlp(accumulator_.get()) : 0)) *
                          kWiden;
    }
  }

  // Whether |v| <= bound x 2^-bits.
  bool Within(mpfr_srcptr v, double bound) const {
    if (mpfr_zero_p(v)) return true;
    long e = 0;
    const double m = std::fabs(mpfr_get_d_2exp(&e, v, MPFR_RNDZ));  // |v| >= m 2^e, 1/2 <= m < 1
    return std::ldexp(m, static_cast<int>(std::clamp<long>(e + Bits(), -2000, 2000))) <= bound;
  }

  // |sqrt(d~) - sqrt(d)| <= |d~ - d| / sqrt(d~) for the discriminant d~ in d_, once d~ exceeds
  // its bound (then the exact d is positive too); else the exact discriminant may be negative
  // and no bound holds.
  double RootBound(double discriminantBound) {
    if (discriminantBound == 0) return 0;  // the discriminant is exact
    if (Within(d_.get(), discriminantBound)) {
      if (diagnostics_ != nullptr) ++diagnostics_->unsettled;
      return std::numeric_limits<double>::infinity();
    }
    long e = 0;
    double m = mpfr_get_d_2exp(&e, d_.get(), MPFR_RNDZ);  // d~ >= m 2^e
    if (e % 2 != 0) {
      m *= 2;
      --e;
    }
    const long halfExponent = std::clamp<long>(e / 2, -2000, 2000);
    return std::ldexp(discriminantBound / std::sqrt(m), static_cast<int>(-halfExponent)) * kWiden;
  }

  mpfr_srcptr At(std::int32_t k) const {
    const std::int32_t slot = slots_[static_cast<std::size_t>(k)];
    return slot == kUnwritten ? zero_.get() : values_[static_cast<std::size_t>(slot)];
  }
  // Nodes never written are +0 exactly, node 0 is -1 exactly.
  double BoundAt(std::int32_t k) const {
    const std::int32_t slot = slots_[static_cast<std::size_t>(k)];
    return slot == kUnwritten ? 0 : bounds_[static_cast<std::size_t>(slot)];
  }

  mpfr_ptr Slot(std::int32_t k) {
    std::int32_t& slot = slots_[static_cast<std::size_t>(k)];
    if (slot == kUnwritten) {
      slot = static_cast<std::int32_t>(values_.size());
      values_.Add();
      bounds_.push_back(0);
      if (fixed_) fixedValues_.push_back(fixed_->New());
    }
    return values_[static_cast<std::size_t>(slot)];
  }

  // Node k has its new value: on the grid too.
  void Stored(std::int32_t k) {
    if (!fixed_) return;
    const auto slot = static_cast<std::size_t>(slots_[static_cast<std::size_t>(k)]);
    fixed_->Set(fixedValues_[slot], values_[slot]);
  }

  std::vector<std::int32_t> slots_;  // node -> index into values_ and bounds_
  MpfrStore values_;
  std::vector<double> bounds_;
  std::int32_t lastNode_;
  mpfr_prec_t bits_;
  int digits_;
  bool extendedRange_;
  bool bounded_;
  ChainDiagnostics* diagnostics_;
  ChainSink& results_;
  MpfrNumber zero_, accumulator_, term_, p_, d_, r_, u_;
  mpfr_t shifted_;  // a power of two times a value, on that value's significand
  std::optional<FixedSum> fixed_;
  std::vector<FixedSum::Value> fixedValues_;  // by slot, as values_
  bool fixedLine_ = false;                    // the product line's sum is fixed_'s, not accumulator_
  double accumulatorBound_ = 0;
  int sign_ = 0;  // the sign factor: +0 until a root line sets it
};

}  // namespace

namespace chain_scan {

void RunMpfr(LineStream& script, ChainSink& results, std::int32_t lastNode, const ChainOptions& options) {
  std::optional<ExtendedExponentRange> range;
  if (options.extendedRange) range.emplace();
  MpfrMachine machine(lastNode, options.bits, options, results);
  MpfrNumber x(options.bits);
  std::int64_t vertex = 0;
  bool haveX = false;
  double bound = -1;
  chain_scan::Scan(
      script, machine, [&](std::int32_t node) { bound = machine.Half(node, x.get()); },
      [&](std::int32_t node) { return machine.Written(node); }, vertex, haveX, options.diagnostics);
  if (haveX) results.Coordinate(vertex, ChainValue(x.get(), machine.Digits(), bound));
}

}  // namespace chain_scan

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

std::optional<std::string> ChainValue::ProvenText(int digits, char mark) const {
  if (IsExtended() || !(bound_ >= 0) || !std::isfinite(bound_)) return std::nullopt;
  MpfrNumber error(64);
  mpfr_set_d(error.get(), bound_, MPFR_RNDU);
  mpfr_mul_2si(error.get(), error.get(), -static_cast<long>(mpfr_get_prec(mpfr_)), MPFR_RNDU);
  return gon::ProvenText(mpfr_, error.get(), digits, mark);
}

}  // namespace gon
