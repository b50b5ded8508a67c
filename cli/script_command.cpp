#include <ostream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "commands.hpp"
#include "io.hpp"

namespace gon::cli {

int ScriptCommand(std::ostream& out, std::ostream& err) {
  const std::vector<std::string> lines = BuildCalculationScript();
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  // A closed or full standard output must not pass for a printed script.
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
