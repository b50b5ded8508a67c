#pragma once
// How exact a construction chain is: every step of its evaluation, in the 80-bit extended
// arithmetic or with MPFR, against the exact period it stands for, and its x against the
// correctly rounded cos(2 pi K / P).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "exact_periods.hpp"
#include "extended.hpp"
#include "mpfr_number.hpp"

namespace gon {

class ProductTables;

// The exact values a chain is judged by: node 0 and every target of the chain, and the cosine,
// all far more precise than the arithmetic judged (kReferenceBitsBeyond bits beyond it); the
// cosine also with 32 bits beyond `cosineDigits` decimal digits, so that its text to that many
// digits is right.
struct ExactReference {
  ExactReference(const ProductTables& tables, const ConstructionChain& chain, int judgedBits, int cosineDigits);

  std::chrono::steady_clock::time_point started;  // first: the clock runs over the rest
  mpfr_prec_t bits;       // every value is within 2^-bits of the truth
  ExactPeriods periods;
  MpfrNumber cosine;      // cos(2 pi K / P), correctly rounded to `bits` or more
  double milliseconds;    // the time the two took
};

inline constexpr int kReferenceBitsBeyond = 64;

struct StepError {
  std::int32_t node;
  int level;
  MpfrNumber absError;  // |value of the step - exact period|, 53 bits
};

struct ChainAccuracy {
  int bits = 64;           // 64 for the extended arithmetic
  bool extended = true;
  // A failure of the evaluation: its message as displayed, and the node of the block that
  // failed. The steps before it are still judged.
  std::optional<std::string> failure;
  std::int32_t failedNode = -1;
  std::vector<StepError> steps;  // the steps computed, in the order of the chain
  std::size_t worst = 0;         // index in `steps` of the largest error (when there are steps)
  double milliseconds = 0;       // the evaluation alone

  // Only when the chain ran through:
  std::optional<Extended> x80;   // the extended arithmetic's x, every bit
  MpfrNumber x{64};              // x exactly as computed
  std::string shown;             // x as the program writes it, with the decimal mark given
  MpfrNumber absError{53};       // |x - cos(2 pi K / P)|
  MpfrNumber relError{53};       // absError / |cos(2 pi K / P)|
  int correctDigits = 0;         // floor(-log10 relError), at least 0
};

// Evaluates `script` (the text of `chain`, BuildCalculationScript) in the extended arithmetic
// (bits 0) or with MPFR at `bits`, and judges it by `periods` (which must hold node 0 and every
// target of the chain) and `cosine`. `mark` is the decimal mark of `shown`. Throws
// std::invalid_argument for bits outside the chain evaluator's range.
ChainAccuracy MeasureChain(const ConstructionChain& chain, const std::vector<std::string>& script, int bits,
                           const ExactPeriods& periods, mpfr_srcptr cosine, char mark);

}  // namespace gon
