#pragma once
// The companion's report: one self-contained HTML page (no outside links, fonts or scripts)
// with the numbers of `check`, the three pictures inline and the chain itself, collapsed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictures.hpp"

namespace gon::picture {

// One evaluation's x beside the cosine.
struct ReportX {
  std::string source;          // e.g. "80-bit extended arithmetic"
  std::optional<XDigits> x;    // none when the evaluation failed
  std::string failure;         // then how
};

struct ReportInput {
  std::int32_t prime = 0;
  std::int32_t vertex = 0;
  std::string exactText;           // cos(2 pi K / P), to as many digits as the longest x shows
  std::vector<ReportX> xs;         // every evaluation
  std::string checkText;           // the report of `check`, as text
  std::string polygonSvg;          // the pictures, for inlining (no XML declaration)
  std::string treeSvg;
  std::string errorSvg;
  std::vector<std::string> chain;  // the calculation script of the chain, line by line
};

std::string ReportPage(const ReportInput& in);

}  // namespace gon::picture
