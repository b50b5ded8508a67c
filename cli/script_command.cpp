#include <ostream>
#include <string>

#include "calculation_script.hpp"
#include "commands.hpp"
#include "io.hpp"

namespace gon::cli {

int ScriptCommand(ScriptSyntax syntax, int digits, std::ostream& out, std::ostream& err) {
  const std::string text = ExportScript(BuildCalculationScript(), syntax, digits);
  // A closed or full standard output must not pass for a printed script.
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
