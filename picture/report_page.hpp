#pragma once
// The companion's report: one self-contained HTML page (no outside links, fonts or scripts)
// with the numbers of `check`, the three pictures inline and the chain itself, collapsed.
// Whatever the precision the page stays small and quick to open: a number of more than
// kReportDigits digits shows its first ones and says how to get all of them; a long chain
// shows the root line of every step and says how to get the whole script.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pictures.hpp"

namespace gon::picture {

inline constexpr int kReportDigits = 40;
// A script up to this size is shown whole.
inline constexpr std::size_t kWholeScriptBytes = 100'000;

// One evaluation's x beside the cosine.
struct ReportX {
  std::string source;          // e.g. "80-bit extended arithmetic"
  std::optional<XDigits> x;    // none when the evaluation failed
  std::string failure;         // then how
};

// The numbers of `check`: a label and its value (as `check` writes it), in sections.
struct SummaryRow {
  std::string label;
  std::string value;
};
struct SummarySection {
  std::string title;
  std::vector<SummaryRow> rows;
};

struct ReportInput {
  std::uint64_t sides = 0;
  std::uint64_t vertex = 0;
  std::string exactText;           // cos(2 pi K / P), to as many digits as the longest x shows
  std::vector<ReportX> xs;         // every evaluation
  std::string heading;             // of `check`: the vertex, its target node and steps
  std::vector<SummarySection> summary;  // the first without a title: the cosine and the exact values
  std::string checkCommand;        // the command that writes every digit of the summary
  std::string polygonSvg;          // the pictures, for inlining (no XML declaration)
  std::string treeSvg;
  std::string errorSvg;
  std::span<const std::string> chain;  // the calculation script of the chain, line by line (the caller's)
  std::string scriptCommand;       // the command that writes it
};

std::string ReportPage(const ReportInput& in);

}  // namespace gon::picture
