// The arithmetic steps of the evaluator end the evaluation at the step that faults, whatever
// the compiler. Overflow is out of reach of any script, so the steps are driven directly.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "detail/evaluator_steps.hpp"
#include "extended.hpp"
#include "failures.hpp"

namespace gon {
namespace {

namespace steps = evaluator_steps;

constexpr Extended kLargest = Extended::FromBits(0x7FFE, 0xFFFFFFFFFFFFFFFFu);
constexpr Extended kSmallestDenormal = Extended::FromBits(0x0000, 1);
constexpr Extended kOne = steps::kPlusOne;

TEST(EvaluatorSteps, FaultEndsTheStepThatRaisedIt) {
  struct Case {
    const char* name;
    std::function<Extended()> step;
    const char* failure;  // empty: no failure
  };
  const Case cases[] = {
      {"product overflows", [] { return steps::Product(3, kLargest); }, "EOverflow"},
      {"product by 2 overflows", [] { return steps::Product(2, kLargest); }, "EOverflow"},
      {"product by 1 of the largest", [] { return steps::Product(1, kLargest); }, ""},
      {"sum overflows", [] { return steps::Sum(kLargest, kLargest); }, "EOverflow"},
      {"difference overflows", [] { return steps::Difference(kLargest, Negate(kLargest)); }, "EOverflow"},
      {"square overflows", [] { return steps::RootFormula(kLargest, Extended(), kOne); }, "EOverflow"},
      {"negative discriminant", [] { return steps::RootFormula(Extended(), kOne, kOne); }, "EInvalidOp"},
      {"underflow is silent", [] { return steps::Half(kSmallestDenormal); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string failure;
    try {
      c.step();
    } catch (const Exception& e) {
      failure = e.ClassName();
    }
    EXPECT_EQ(failure, c.failure);
  }
}

TEST(EvaluatorSteps, RootOfTheFirstBlock) {
  // a1 from a0 = -1 and the accumulator -16384 (edge case of the program's first block).
  const Extended a1 = steps::RootFormula(steps::kMinusOne, Extended::FromBits(0xC00D, 0x8000000000000000u), kOne);
  EXPECT_EQ(a1, Extended::FromBits(0x4005, 0xFF007FFFE0001000u));
}

}  // namespace
}  // namespace gon
