#pragma once
// The arithmetic steps of an evaluation in the extended format, each rounded once and checked
// for faults right after it. Internal to the evaluators; visible so that the tests can reach
// faults that no script can provoke (an overflow in a product line, for one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "extended.hpp"
#include "extended_inline.hpp"
#include "failures.hpp"

namespace gon::evaluator_steps {

constexpr std::uint64_t kIntegerBit = 0x8000000000000000u;
constexpr Extended kMinusOne = Extended::FromBits(0xBFFF, kIntegerBit);
constexpr Extended kPlusOne = Extended::FromBits(0x3FFF, kIntegerBit);
constexpr Extended kFour = Extended::FromBits(0x4001, kIntegerBit);
constexpr Extended kHalf = Extended::FromBits(0x3FFE, kIntegerBit);

// The faults that end an evaluation; underflow and inexact results are silent.
constexpr unsigned kFaults = kFlagInvalid | kFlagOverflow;

// Every step goes through here: the operation runs first, then its flags are read in a
// statement of their own. (Passing the flags beside the operation as two arguments of one call
// leaves it to the compiler which runs first; gcc reads the flags before the operation.)
template <typename Operation, typename... Operands>
[[gnu::always_inline]] inline Extended Step(Operation operation, Operands... operands) {
  unsigned flags = 0;
  const Extended result = operation(operands..., flags);
  if ((flags & kFaults) != 0) ThrowOnArithmeticFault(flags);
  return result;
}

// The operations as the steps take them: inline for normal operands (extended_inline.hpp),
// the same results and flags as Add, Sub and Mul.
inline constexpr auto kAdd = [](Extended a, Extended b, unsigned& flags) { return AddInline(a, b, false, flags); };
inline constexpr auto kSub = [](Extended a, Extended b, unsigned& flags) { return AddInline(a, b, true, flags); };
inline constexpr auto kMul = [](Extended a, Extended b, unsigned& flags) { return MulInline(a, b, flags); };

// c x x, rounded once.
inline Extended Product(std::int32_t c, Extended x) {
  // Most coefficients of the script are 1 or 2 (93 % of the terms): exact for a normal x.
  const bool exact = x.IsNormalBelowTopBinade();
  // One well-predicted branch for both: c = 2^doubling.
  const unsigned doubling = static_cast<unsigned>(c) - 1u;
  if (exact && doubling < 2u) return x.TimesTwoToExact(doubling);
  return Step(kMul, Extended::FromInt32(c), x);
}

inline Extended Sum(Extended accumulator, Extended term) { return Step(kAdd, accumulator, term); }
inline Extended Difference(Extended accumulator, Extended term) { return Step(kSub, accumulator, term); }

// The root formula: (aS + sign x sqrt(aS^2 - 4 prod)) / 2, one rounding per step.
inline Extended RootFormula(Extended aS, Extended accumulator, Extended sign) {
  const Extended p = Step(kMul, aS, aS);
  const Extended q = Step(kMul, kFour, accumulator);
  const Extended d = Step(kSub, p, q);
  const Extended r = Step(kMul, Step(Sqrt, d), sign);
  const Extended u = Step(kAdd, r, aS);
  return Step(kMul, u, kHalf);
}

inline Extended Half(Extended x) { return Step(kMul, x, kHalf); }

// The node table, in memory that the system hands over zeroed (calloc): a page of it is only
// touched, and faulted in, where a node is read or written. The program's script touches 35
// of its 249 pages; clearing the table would fault in every one, a quarter of a millisecond
// of a start of `run` or `chain`.
class NodeTable {
 public:
  explicit NodeTable(std::size_t size)
      : size_(size), nodes_(static_cast<Extended*>(std::calloc(size, sizeof(Extended)))) {
    if (nodes_ == nullptr) throw std::bad_alloc();
  }
  Extended* data() { return nodes_.get(); }
  const Extended* data() const { return nodes_.get(); }
  std::size_t size() const { return size_; }
  Extended& operator[](std::size_t k) { return nodes_[k]; }
  const Extended& operator[](std::size_t k) const { return nodes_[k]; }

 private:
  // Zero bytes are +0, and calloc's memory holds such values without a constructor.
  static_assert(std::is_trivially_copyable_v<Extended> && std::is_trivially_destructible_v<Extended>);
  struct Free {
    void operator()(Extended* p) const { std::free(p); }
  };
  std::size_t size_;
  std::unique_ptr<Extended[], Free> nodes_;
};

// The line scanner's machine in the extended format (line_scanner.hpp): a table of nodes 0 to
// `lastNode`, all +0 but node 0 = -1, the product accumulator and the sign factor, both +0 at
// the start. `emit(target, value)` receives the value of each root line as stored.
template <typename Emit>
class ExtendedMachine {
 public:
  ExtendedMachine(std::int32_t lastNode, Emit emit)
      : table_(static_cast<std::size_t>(lastNode) + 1), lastNode_(lastNode), emit_(emit) {
    table_[0] = kMinusOne;
  }

  std::int32_t LastNode() const { return lastNode_; }
  void ResetAccumulator() { accumulator_ = Extended(); }
  void AddTerm(std::int32_t c, std::int32_t k) { accumulator_ = Sum(accumulator_, Product(c, At(k))); }
  void SubtractTerm(std::int32_t c, std::int32_t k) { accumulator_ = Difference(accumulator_, Product(c, At(k))); }
  void Root(std::int32_t target, std::int32_t source, char sign) {
    if (sign == '+') sign_ = kPlusOne;
    if (sign == '-') sign_ = kMinusOne;
    const Extended value = RootFormula(At(source), accumulator_, sign_);
    table_[static_cast<std::size_t>(target)] = value;
    emit_(target, value);
  }

  // The step lines of the N-gon's chains (angle_lines.hpp), one rounding per operation.
  template <typename Kind>
  void Angle(Kind kind, std::int32_t target, std::int32_t x, std::int32_t y, bool negative) {
    const Extended a = At(x);
    Extended value;
    switch (kind) {
      case Kind::kHalf: value = Half(a); break;
      case Kind::kSine: value = Step(Sqrt, Step(Mul, Step(Sub, kPlusOne, a), Step(Add, kPlusOne, a))); break;
      case Kind::kHalfAngle: value = Step(Sqrt, Half(Step(Add, kPlusOne, a))); break;
      case Kind::kProduct: value = Step(Mul, a, At(y)); break;
      case Kind::kSum: value = Step(Add, a, At(y)); break;
      case Kind::kDifference: value = Step(Sub, a, At(y)); break;
    }
    if (negative) value = Negate(value);
    table_[static_cast<std::size_t>(target)] = value;
    emit_(target, value);
  }

  Extended At(std::int32_t k) const { return table_[static_cast<std::size_t>(k)]; }

 private:
  NodeTable table_;
  Extended accumulator_;  // +0
  Extended sign_;         // +0 until a root line sets it
  std::int32_t lastNode_;
  Emit emit_;
};

}  // namespace gon::evaluator_steps
