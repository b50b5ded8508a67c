#pragma once
// The texts of `check`, shared with the pictures and the report so that they write the same
// numbers in the same words.
#include <cstdint>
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
// Where a step stands: "node N (level L)", or "node N (joining step)" for a step that joins the
// angles of an N-gon's chain.
std::string StepPlace(std::int32_t node, int level);
// The step furthest from its exact value: "node N (level L), absolute error E". Needs steps.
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
// The chain judged: vertex K of the regular N-gon, the node of its last step, the number of steps.
struct CheckedChain {
  std::uint64_t sides = 0;
  std::uint64_t vertex = 0;
  std::int32_t target = 0;
  std::size_t steps = 0;
};
struct CheckReport {
  std::string heading;  // "Vertex K of the regular N-gon: target node T, S steps"
  CheckRow cosine;      // "cos(2*pi*K/N)" and its digits
  std::string exactTime;  // "15717.9 ms (every period of the chain within 2^-65600)"
  std::vector<CheckSection> sections;
};
CheckReport CheckParts(const CheckedChain& chain, const ExactReference& exact,
                       const std::vector<ChainAccuracy>& evaluations, char mark);
// The whole text report of `check`: the parts, one row a line.
std::string CheckText(const CheckedChain& chain, const ExactReference& exact,
                      const std::vector<ChainAccuracy>& evaluations, char mark);

}  // namespace gon::cli
