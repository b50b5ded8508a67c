#include <cerrno>
#include <cstring>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "commands.hpp"

namespace gon::cli {

int ScriptCommand(std::ostream& out) {
  const std::vector<std::string> lines = BuildCalculationScript();
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    // A closed or full standard output must not pass for a printed script.
    const int code = errno;
    std::cerr << "gon65537-cli: cannot write the script to standard output";
    if (code != 0) std::cerr << ": " << std::strerror(code);
    std::cerr << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace gon::cli
