#include <ostream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "sides_script.hpp"

namespace gon::cli {

std::vector<std::string> ChainScript(const Construction& construction) {
  if (construction.sides != 0) return BuildSidesScript(construction.sides, static_cast<std::uint64_t>(construction.vertex));
  if (construction.prime == kOwnPrime && construction.vertex == kVertex) return BuildCalculationScript();
  return BuildCalculationScript(construction.prime, static_cast<std::int32_t>(construction.vertex));
}

int ScriptCommand(const Construction& construction, ScriptSyntax syntax, int digits, std::ostream& out,
                  std::ostream& err) {
  const std::string text = ExportScript(ChainScript(construction), syntax, digits);
  // A closed or full standard output must not pass for a printed script.
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
