#pragma once
// The program's own script, vertex 8192 of the 65537-gon, as text that the build wrote once
// (write_program_script.cpp): a start of the companion reads it instead of building the chain
// again. The same bytes as BuildCalculationScript(), each line followed by "\n".
#include <string_view>
#include <vector>

namespace gon {

// 6093 lines, each ended by "\n"; lives as long as the program.
std::string_view ProgramScriptText();

// Its lines without their terminators, views into ProgramScriptText().
std::vector<std::string_view> ProgramScriptLines();

}  // namespace gon
