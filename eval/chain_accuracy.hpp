#pragma once
// How exact a construction chain is: every step of its evaluation, in the 80-bit extended
// arithmetic or with MPFR, against the exact period it stands for, and its x against the
// correctly rounded cos(2 pi K / N).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calculation_script.hpp"
#include "exact_periods.hpp"
#include "extended.hpp"
#include "mpfr_number.hpp"
#include "sides_script.hpp"

namespace gon {

class ProductTables;

// The exact values a chain is judged by: node 0 and every node the chain computes, and the
// cosine, all far more precise than the arithmetic judged (kReferenceBitsBeyond bits beyond it);
// the cosine also with 32 bits beyond `cosineDigits` decimal digits, so that its text to that
// many digits is right. For a Fermat prime's chain the nodes are periods of its tree; for an
// N-gon's chain (sides_script.hpp) the periods of each prime's chain and the joining steps, each
// the cosine or sine of a known angle or a product of two of them.
class ExactReference {
 public:
  ExactReference(const ProductTables& tables, const ConstructionChain& chain, int judgedBits, int cosineDigits);
  ExactReference(const SidesChain& chain, int judgedBits, int cosineDigits);

  // A node the chain computes, in the order of its lines, and its level in its prime's tree
  // (kJoiningStep for the steps that join the angles of an N-gon's chain).
  struct Node {
    std::int32_t node;
    int level;
  };
  static constexpr int kJoiningStep = -1;

  std::chrono::steady_clock::time_point started;  // first: the clock runs over the rest
  mpfr_prec_t bits;        // every value is within 2^-bits of the truth
  std::int32_t table;      // the chain evaluator's node table: the prime, or kAnySides
  std::vector<Node> order;
  MpfrNumber cosine;       // cos(2 pi K / N), correctly rounded to `bits` or more
  double milliseconds;     // the time the values took

  // Throws std::out_of_range for a node that the chain does not compute (nor node 0).
  mpfr_srcptr Value(std::int32_t node) const;

 private:
  struct Part {
    std::int32_t base;  // node n of the tree is n + base in the chain
    ExactPeriods periods;
  };
  std::vector<Part> parts_;
  std::vector<std::pair<std::int32_t, MpfrNumber>> steps_;  // ascending nodes
};

inline constexpr int kReferenceBitsBeyond = 64;

struct StepError {
  std::int32_t node;
  int level;            // ExactReference::Node::level
  MpfrNumber absError;  // |value of the step - exact period|, 53 bits
};

struct ChainAccuracy {
  int bits = 64;           // 64 for the extended arithmetic
  bool extended = true;
  // A failure of the evaluation: its message as displayed, and the node of the block that
  // failed. The steps before it are still judged.
  std::optional<std::string> failure;
  std::int32_t failedNode = -1;
  int failedLevel = 0;  // ExactReference::Node::level
  std::vector<StepError> steps;  // the steps computed, in the order of the chain
  std::size_t worst = 0;         // index in `steps` of the largest error (when there are steps)
  double milliseconds = 0;       // the evaluation alone

  // Only when the chain ran through:
  std::optional<Extended> x80;   // the extended arithmetic's x, every bit
  MpfrNumber x{64};              // x exactly as computed
  std::string shown;             // x as the program writes it, with the decimal mark given
  MpfrNumber absError{53};       // |x - cos(2 pi K / N)|
  MpfrNumber relError{53};       // absError / |cos(2 pi K / N)|; absError where the cosine is 0
  int correctDigits = 0;         // floor(-log10 relError), at least 0
};

// Evaluates `script` (the text of the chain that `exact` was made for) in the extended
// arithmetic (bits 0) or with MPFR at `bits`, and judges every step and x by `exact`. `mark` is
// the decimal mark of `shown`. Throws std::invalid_argument for bits outside the chain
// evaluator's range.
ChainAccuracy MeasureChain(const ExactReference& exact, const std::vector<std::string>& script, int bits, char mark);

}  // namespace gon
