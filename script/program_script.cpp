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
constexpr std::uint32_t kStarts[] = {
#include "program_script_starts.inc"
};

}  // namespace

std::string_view ProgramScriptText() { return {kText, sizeof kText - 1}; }

std::span<const std::uint32_t> ProgramScriptLineStarts() { return kStarts; }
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

std::span<const std::uint32_t> ProgramScriptLineStarts() {
  static const std::vector<std::uint32_t> starts = [] {
    const std::string_view text = ProgramScriptText();
    std::vector<std::uint32_t> at{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') at.push_back(static_cast<std::uint32_t>(i + 1));
    }
    return at;
  }();
  return starts;
}
#endif

std::vector<std::string_view> ProgramScriptLines() {
  const std::string_view text = ProgramScriptText();
  const std::span<const std::uint32_t> starts = ProgramScriptLineStarts();
  std::vector<std::string_view> lines;
  lines.reserve(starts.size() - 1);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) lines.push_back(text.substr(starts[i], starts[i + 1] - starts[i] - 1));
  return lines;
}

}  // namespace gon
