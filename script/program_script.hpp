#pragma once
// The program's own script, vertex 8192 of the 65537-gon, as text that the build wrote once
// (write_program_script.cpp): a start of the companion reads it instead of building the chain
// again. The same bytes as BuildCalculationScript(), each line followed by "\n".
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace gon {

// 6093 lines, each ended by "\n"; lives as long as the program.
std::string_view ProgramScriptText();

// Where each line begins in the text, and one entry more, the text's end: line i is the text
// from starts[i] to the character before starts[i + 1], its "\n".
std::span<const std::uint32_t> ProgramScriptLineStarts();

// Its lines without their terminators, views into ProgramScriptText().
std::vector<std::string_view> ProgramScriptLines();

}  // namespace gon
