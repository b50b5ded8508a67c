#pragma once
// The chain evaluator: evaluates a script of any length in the line grammar of the calculation
// script, for the period tree of any Fermat prime, in the program's 80-bit extended arithmetic
// or with MPFR at any precision. The script comes from a LineStream (evaluator.hpp).
// A build without MPFR (GON_WITH_MPFR not defined, the same for every part of the build) has
// the 80-bit arithmetic alone: there a precision is refused and nothing below names MPFR.
//
// What it reads: every line from position 5 to the end of the script (positions 0 to 4 are
// skipped unread), each by the same rules as the program's evaluator (gon::Evaluate): a line
// beginning with "prod" is a product line, a line containing "4*prod" a root line, with the
// same scanning, one rounding per step and the same failures and messages; the step lines that
// join the angles of an N-gon's chains (angle_lines.hpp) likewise, one rounding per operation,
// a negative radicand as EInvalidOp, each value given to the sink. In addition the
// first trailer line "xK = aT/2" (exactly: "x", digits, " = a", digits, "/2") names the vertex
// K and the node T: x is half of node T as it stands when that line is read, and it is given
// to the sink after the last line; a node T that no line before it has computed (nor node 0)
// throws EScriptError naming the line and the node. A script without such a line gives no
// coordinate.
//
// The value table covers the nodes of the prime's period tree, 0 to 2^(L+1) - 2 with
// L = log2(P - 1) - 1 (65534 for 65537, 254 for 257); all are +0 but node 0 = -1. A node
// number outside the tree throws EScriptError naming the position, before any memory is
// taken for it. In MPFR only the nodes that root lines write hold a number.
//
// Failures (failures.hpp): EConvertError for a digit run that is empty or above 2147483647,
// EInvalidOp "Invalid floating point operation" for a negative discriminant, EOverflow
// "Floating point overflow" for a result beyond the largest finite value, EScriptError for a
// node outside the tree or a product line that cannot go on; whatever the reader or the sink
// throws passes through. Values given to the sink before a failure stay given.
//
// Overflow in MPFR: the default MPFR exponent range is kept (binary exponents up to about
// +-2^30, decimal about +-3.2 x 10^8), which no chain of the calculation script comes near; a
// result beyond it (infinite) throws EOverflow all the same, and below it gives zero, as an
// underflow in the extended arithmetic does. With `extendedRange` the exponent range is that
// of the extended format, with gradual underflow, so that MPFR at 64 bits gives the 80-bit
// results bit for bit.
//
// Error bounds (MPFR, `errorBounds`): beside each value the evaluator carries a proven bound of
// its distance from the exact value of the script's steps (the same steps in real arithmetic),
// from the roundings MPFR reports and a rule for each operation: a term c x a adds
// |c| times a's bound, a square (a + e)^2 - a^2 at most |e| (2|a| + |e|), a root
// |sqrt(d~) - sqrt(d)| <= |d~ - d| / sqrt(d~) once d~ exceeds its own bound (else the exact
// discriminant might be negative and nothing after it is vouched for), and every rounding half
// an ulp of its result. The bounds are doubles in units of 2^-bits, each widened slightly for the
// doubles' own rounding. For the program's chains the exact values are the periods and x the
// cosine, so a text the bound proves is correctly rounded (ChainValue::ProvenText).
#include <cstdint>
#include <optional>
#include <string>

#ifdef GON_WITH_MPFR
#include <gmp.h>
#include <mpfr.h>
#endif

#include "evaluator.hpp"
#include "chain_precision.hpp"
#include "extended.hpp"
#include "period_tree.hpp"
#include "sides_script.hpp"
#ifdef GON_WITH_MPFR
#include "mpfr_text.hpp"
#endif

namespace gon {

// A value of the chain as the sink sees it; valid only during the sink call.
class ChainValue {
 public:
  explicit ChainValue(Extended v) : extended_(v) {}
#ifdef GON_WITH_MPFR
  // A value with MPFR; `digits` is the number of significant digits of its text. `bound`: its
  // proven error in units of 2^-precision (infinite: none proven), or negative when not known.
  ChainValue(mpfr_srcptr v, int digits, double bound = -1) : mpfr_(v), digits_(digits), bound_(bound) {}

  bool IsExtended() const { return mpfr_ == nullptr; }
#else
  bool IsExtended() const { return true; }
#endif
  // The 80-bit value, all bits (for --bits). Only for the extended arithmetic: std::logic_error otherwise.
  Extended AsExtended() const;
#ifdef GON_WITH_MPFR
  // Precision in bits: 64 for the extended arithmetic.
  mpfr_prec_t Precision() const;
  // Sets `out` to the value; exact when `out` has at least Precision() bits (with the default
  // MPFR exponent range).
  void CopyTo(mpfr_ptr out) const;
#endif
  // The number text with the decimal mark `mark`: FormatValue for the extended arithmetic,
  // FormatMpfr with ChainDigits(bits) digits for MPFR.
  std::string Text(char mark) const;
  // The proven error bound in units of 2^-Precision(): |value - exact| <= bound x 2^-Precision().
  // Infinite when none is proven, negative when the evaluation carries no bounds.
  double ErrorBound() const { return bound_; }
  // With an error bound: the exact value's text with `digits` (at least 1) significant digits,
  // correctly rounded to nearest, trailing zeros kept, in the shape of the number text, when
  // every number within the bound rounds to that same text; else nothing (more bits needed).
  std::optional<std::string> ProvenText(int digits, char mark) const;

 private:
  Extended extended_;
#ifdef GON_WITH_MPFR
  mpfr_srcptr mpfr_ = nullptr;
  int digits_ = 0;
#endif
  double bound_ = -1;
};

// Where the chain's values go.
class ChainSink {
 public:
  virtual ~ChainSink() = default;
  // A root line has stored `value` in node `node`.
  virtual void Result(std::int32_t node, const ChainValue& value) = 0;
  // After the last line: x, half of node T of the trailer line "xK = aT/2", for vertex K.
  virtual void Coordinate(std::int64_t vertex, const ChainValue& x) = 0;
};

// A chain value's result lines (result_lines.hpp).
std::string ChainResultLine(std::int32_t node, const ChainValue& value, char mark);
std::string ChainCoordinateLine(std::int64_t vertex, const ChainValue& x, char mark);

// Where and how an evaluation went wrong, for a message that says what to do.
struct ChainDiagnostics {
  std::int32_t failedNode = -1;  // the target node of the root line that failed; -1: another line or none
  // With error bounds: a negative discriminant that stays negative within its bound (the
  // script's step has no real root at any precision), and the discriminants whose sign the
  // bounds leave open (each gives values without a proven bound).
  bool provenNegative = false;
  std::int64_t unsettled = 0;
};

struct ChainOptions {
  std::int32_t prime = kPrime;  // a Fermat prime (kFermatPrimes) or kAnySides
  int bits = 0;                 // 0: the 80-bit extended arithmetic; else MPFR at kChainMinBits..kChainMaxBits
  bool extendedRange = false;   // MPFR only: the exponent range of the extended format
  bool errorBounds = false;     // MPFR only (not with extendedRange): a proven error bound with each value
  ChainDiagnostics* diagnostics = nullptr;  // filled when given
};

// Evaluates the script. std::invalid_argument for options outside the ranges above, or for any
// precision in a build without MPFR (before anything is read); else the failures listed at the top.
void EvaluateChain(LineStream& script, ChainSink& results, const ChainOptions& options = {});


// The highest node number of the period tree of a Fermat prime, LastNode(prime); for kAnySides
// kSidesLastNode. Throws std::invalid_argument (NotFermatPrime) for any other number.
std::int32_t LastTreeNode(std::int32_t prime);


}  // namespace gon
