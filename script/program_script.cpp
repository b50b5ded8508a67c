#include "program_script.hpp"

#include <cstddef>
#include <string>

#include "calculation_script.hpp"

namespace gon {

#ifdef GON_PROGRAM_SCRIPT_WRITTEN
namespace {

// Written at build time by write_program_script; constants, so their pages are mapped from the
// file only when read. A megabyte in one literal: more than the standard asks a compiler to
// take (clang says so), not more than gcc and clang do take.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverlength-strings"
constexpr char kText[] =
#include "program_script_text.inc"
    ;
#pragma GCC diagnostic pop
constexpr std::size_t kLengths[] = {
#include "program_script_lengths.inc"
};

}  // namespace

std::string_view ProgramScriptText() { return {kText, sizeof kText - 1}; }

std::vector<std::string_view> ProgramScriptLines() {
  std::vector<std::string_view> lines;
  lines.reserve(std::size(kLengths));
  const char* p = kText;
  for (const std::size_t length : kLengths) {
    lines.emplace_back(p, length);
    p += length + 1;
  }
  return lines;
}
#else
// A build that cannot run its own tools (a cross build without an emulator for them) builds
// the script on first use.
std::string_view ProgramScriptText() {
  static const std::string text = [] {
    std::string joined;
    for (const std::string& line : BuildCalculationScript()) {
      joined += line;
      joined += '\n';
    }
    return joined;
  }();
  return text;
}

std::vector<std::string_view> ProgramScriptLines() {
  const std::string_view text = ProgramScriptText();
  std::vector<std::string_view> lines;
  lines.reserve(kScriptLineCount);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
#endif

}  // namespace gon
