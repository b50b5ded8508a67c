// The script written at build time is the one the program builds: byte for byte, and as lines.
#include "program_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "calculation_script.hpp"

namespace gon {
namespace {

TEST(ProgramScript, TextIsTheBuiltScriptByteForByte) {
  std::string built;
  for (const std::string& line : BuildCalculationScript()) {
    built += line;
    built += '\n';
  }
  const std::string_view text = ProgramScriptText();
  ASSERT_EQ(text.size(), built.size());
  // The first differing byte, not a megabyte of text, when they differ.
  const auto [at, _] = std::mismatch(text.begin(), text.end(), built.begin());
  EXPECT_EQ(at, text.end()) << "first difference at byte " << (at - text.begin());
}

TEST(ProgramScript, LinesAreTheBuiltLines) {
  const std::vector<std::string_view> lines = ProgramScriptLines();
  const std::vector<std::string> built = BuildCalculationScript();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kScriptLineCount));
  for (std::size_t i = 0; i < built.size(); ++i) ASSERT_EQ(lines[i], built[i]) << "line " << i;
}

}  // namespace
}  // namespace gon
