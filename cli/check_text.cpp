/*
 * Builds the text of `check` from a checked chain, its exact reference and the evaluations of its
 * arithmetics. CheckParts gathers the heading, the cosine row, the time of the exact values and
 * one section of labelled rows per evaluation, and CheckText lays those parts out as lines with
 * the values in one column. The smaller helpers (digit counts, error text, log10, step places) are
 * exported so that the JSON of `check` and other callers write the same numbers. Every number text
 * passes through `mark`, which replaces the '.' that snprintf or MPFR writes.
 */
#include "check_text.hpp"

#include <algorithm>
#include <cstdio>

#include "chain_evaluator.hpp"
#include "period_tree.hpp"

namespace gon::cli {
namespace {

// Least digits written: 40 for the exact cosine, 21 for each x.
constexpr int kExactDigits = 40;
constexpr int kXDigits = 21;

// "1 step", "2028 steps".
std::string Steps(std::size_t n) { return std::to_string(n) + (n == 1 ? " step" : " steps"); }

std::string Milliseconds(double ms, char mark) {
  char buffer[32];
  // One decimal, then '.' replaced by the mark: 15717.94 becomes "15717.9 ms", or "15717,9 ms"
  // with ','.
  std::snprintf(buffer, sizeof buffer, "%.1f ms", ms);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), '.', mark);
  return text;
}

// On a failure a single "failed" row takes the place of the five result rows. The worst step is
// still shown whenever steps were recorded, and the time is always the last row.
CheckSection SectionOf(const ChainAccuracy& a, char mark) {
  CheckSection section{ArithmeticTitle(a), {}};
  const auto row = [&](std::string label, std::string value) { section.rows.push_back({std::move(label), std::move(value)}); };
  if (a.failure) {
    row("failed", "at " + StepPlace(a.failedNode, a.failedLevel) + ": " + *a.failure);
  } else {
    row("x as shown", a.shown);
    row("x to " + std::to_string(CheckXDigits(a)) + " digits", FormatMpfr(a.x.get(), CheckXDigits(a), mark));
    row("absolute error", ErrorText(a.absError.get(), mark));
    row("relative error", ErrorText(a.relError.get(), mark));
    row("correct digits", std::to_string(a.correctDigits));
  }
  if (!a.steps.empty()) {
    std::string worst = WorstStepText(a, mark);
    // With three steps recorded: ", of the 3 steps before the failure".
    if (a.failure) worst += ", of the " + Steps(a.steps.size()) + " before the failure";
    row("worst step", worst);
  }
  row("time", Milliseconds(a.milliseconds, mark));
  return section;
}

}  // namespace

int CheckXDigits(const ChainAccuracy& a) { return a.extended ? kXDigits : std::max(kXDigits, ChainDigits(a.bits)); }

// bits 0 (the 80-bit arithmetic alone) gives 40; otherwise the larger of 40 and the digits of x at
// those bits.
int CheckExactDigits(int bits) { return std::max(kExactDigits, bits > 0 ? std::max(kXDigits, ChainDigits(bits)) : 0); }

std::string ArithmeticTitle(const ChainAccuracy& a) {
  return a.extended ? "80-bit extended arithmetic" : "MPFR at " + std::to_string(a.bits) + " bits";
}

std::string ErrorText(mpfr_srcptr e, char mark) {
  char buffer[64];
  // "%.2Re" writes three significant digits with MPFR's own exponent; snprintf cuts a longer text
  // to the 64-byte buffer.
  mpfr_snprintf(buffer, sizeof buffer, "%.2Re", e);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), '.', mark);
  return text;
}

std::optional<double> Log10Of(mpfr_srcptr e) {
  // log10 of zero has no value, so zero gives nothing rather than a number.
  if (mpfr_zero_p(e)) return std::nullopt;
  return Log10(e);
}

std::string StepPlace(std::int32_t node, int level) {
  // kJoiningStep is a level value that marks the step joining an N-gon's angles.
  return "node " + std::to_string(node) +
         (level == ExactReference::kJoiningStep ? " (joining step)" : " (level " + std::to_string(level) + ")");
}

std::string WorstStepText(const ChainAccuracy& a, char mark) {
  // a.worst must index a recorded step: callers check that a.steps is not empty.
  const StepError& w = a.steps[a.worst];
  return StepPlace(w.node, w.level) + ", absolute error " + ErrorText(w.absError.get(), mark);
}

CheckReport CheckParts(const CheckedChain& chain, const ExactReference& exact,
                       const std::vector<ChainAccuracy>& evaluations, char mark) {
  // evaluations must not be empty, since back() is read. When the last evaluation is the 80-bit
  // one, 0 is passed and the cosine gets 40 digits.
  const int exactDigits = CheckExactDigits(evaluations.back().extended ? 0 : evaluations.back().bits);
  CheckReport report;
  report.heading = "Vertex " + std::to_string(chain.vertex) + " of the regular " + std::to_string(chain.sides) +
                   "-gon: target node " + std::to_string(chain.target) + ", " + Steps(chain.steps);
  report.cosine = {"cos(2*pi*" + std::to_string(chain.vertex) + "/" + std::to_string(chain.sides) + ")",
                   FormatMpfr(exact.cosine.get(), exactDigits, mark)};
  report.exactTime = Milliseconds(exact.milliseconds, mark) + " (every " +
                     (exact.table == kAnySides ? "value" : "period") + " of the chain within 2^-" +
                     std::to_string(exact.bits) + ")";
  for (const ChainAccuracy& a : evaluations) report.sections.push_back(SectionOf(a, mark));
  return report;
}

std::string CheckText(const CheckedChain& chain, const ExactReference& exact,
                      const std::vector<ChainAccuracy>& evaluations, char mark) {
  const CheckReport report = CheckParts(chain, exact, evaluations, mark);
  std::string text = report.heading + "\n" + report.cosine.label + " = " + report.cosine.value + "\n";
  text += "exact values: " + report.exactTime + "\n";
  for (const CheckSection& section : report.sections) {
    text += "\n" + section.title + ":\n";
    for (const CheckRow& row : section.rows) {
      text += "  ";
      text += row.label;
      // Each label is padded to 18 characters, so after the two-blank indent every value starts in
      // the same column.
      text += std::string(18 - row.label.size(), ' ');
      text += row.value;
      text += '\n';
    }
  }
  return text;
}

}  // namespace gon::cli
