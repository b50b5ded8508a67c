#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calculation_script.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "program_script.hpp"
#include "sides_script.hpp"

namespace gon::cli {

namespace {

bool IsOwnChain(const Construction& construction) {
  return construction.sides == 0 && construction.prime == kOwnPrime && construction.vertex == kVertex;
}

}  // namespace

std::vector<std::string> ChainScript(const Construction& construction) {
  if (construction.sides != 0) return BuildSidesScript(construction.sides, static_cast<std::uint64_t>(construction.vertex));
  if (IsOwnChain(construction)) {
    const std::vector<std::string_view> lines = ProgramScriptLines();
    return {lines.begin(), lines.end()};
  }
  return BuildCalculationScript(construction.prime, static_cast<std::int32_t>(construction.vertex));
}

std::vector<std::string_view> ChainScriptLines(const Construction& construction, std::vector<std::string>& storage) {
  if (IsOwnChain(construction)) return ProgramScriptLines();
  storage = ChainScript(construction);
  return {storage.begin(), storage.end()};
}

int ScriptCommand(const Construction& construction, ScriptSyntax syntax, int digits, std::ostream& out,
                  std::ostream& err) {
  // The program's script as the window lists it is the text written at build time.
  if (IsOwnChain(construction) && syntax == ScriptSyntax::kMathematica) {
    return WriteAll(out, ProgramScriptText(), err) ? kExitOk : kExitFailure;
  }
  const std::string text = ExportScript(ChainScript(construction), syntax, digits);
  // A closed or full standard output must not pass for a printed script.
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
