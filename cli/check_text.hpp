#pragma once
// The texts of `check`, shared with the pictures and the report so that they write the same
// numbers in the same words.
#include <optional>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_accuracy.hpp"

namespace gon::cli {

// Digits of x that `check` writes: 21, or as many as the arithmetic's own text has.
int CheckXDigits(const ChainAccuracy& a);
// Digits of the exact cosine that `check` writes: 40, or more for a long MPFR x (bits 0: the
// 80-bit arithmetic alone).
int CheckExactDigits(int bits);
// "80-bit extended arithmetic" or "MPFR at BITS bits".
std::string ArithmeticTitle(const ChainAccuracy& a);
// An error in the scientific form, three significant digits, with the decimal mark.
std::string ErrorText(mpfr_srcptr e, char mark);
// log10 of an error, nothing for zero (from MPFR: no underflow at any precision).
std::optional<double> Log10Of(mpfr_srcptr e);
// The step furthest from its exact period: "node N (level L), absolute error E". Needs steps.
std::string WorstStepText(const ChainAccuracy& a, char mark);
// The report of `check` in parts: the lines at its head, then per evaluation a title and its
// rows of a label and a value.
struct CheckRow {
  std::string label;
  std::string value;
};
struct CheckSection {
  std::string title;  // "80-bit extended arithmetic", "MPFR at 128 bits"
  std::vector<CheckRow> rows;
};
struct CheckReport {
  std::string heading;  // "Vertex K of the regular P-gon: target node T, N steps"
  CheckRow cosine;      // "cos(2*pi*K/P)" and its digits
  std::string exactTime;  // "15717.9 ms (every period of the chain within 2^-65600)"
  std::vector<CheckSection> sections;
};
CheckReport CheckParts(const ConstructionChain& chain, const ExactReference& exact,
                       const std::vector<ChainAccuracy>& evaluations, char mark);
// The whole text report of `check`: the parts, one row a line.
std::string CheckText(const ConstructionChain& chain, const ExactReference& exact,
                      const std::vector<ChainAccuracy>& evaluations, char mark);

}  // namespace gon::cli
