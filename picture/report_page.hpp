#pragma once
// The companion's report: one self-contained HTML page (no outside links, fonts or scripts)
// with the numbers of `check`, the three pictures inline and the chain itself, collapsed.
#include <cstdint>
#include <string>
#include <vector>

namespace gon::picture {

struct ReportInput {
  std::int32_t prime = 0;
  std::int32_t vertex = 0;
  std::string checkText;           // the report of `check`, as text
  std::string polygonSvg;          // the pictures, for inlining (no XML declaration)
  std::string treeSvg;
  std::string errorSvg;
  std::vector<std::string> chain;  // the calculation script of the chain, line by line
};

std::string ReportPage(const ReportInput& in);

}  // namespace gon::picture
