#pragma once
// The companion's commands. Each returns the process exit status.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "script_export.hpp"

namespace gon::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the evaluation failed, or the output refused data
inline constexpr int kExitUsage = 2;    // bad arguments, unreadable or malformed input

// Prints the calculation script, one line and "\n" each, in `syntax` (ExportScript).
int ScriptCommand(ScriptSyntax syntax, int digits, std::ostream& out, std::ostream& err);

// Evaluates the built-in script (file empty), standard input (file "-") or FILE, printing
// the result lines; on a failure, the displayed message as the last line on `err`.
int RunCommand(const std::string& file, bool bits, std::ostream& out, std::ostream& err);

// What `chain` evaluates and how.
struct ChainRequest {
  std::string file;            // empty: the program's own chain; "-": standard input
  std::int32_t prime = 65537;  // the period tree the chain's nodes belong to
  int precision = 0;           // 0: the 80-bit extended arithmetic; else MPFR at this many bits
  bool bits = false;           // the 20 hexadecimal digits after each line (80-bit only)
};

// Evaluates a chain to its end and prints one line per root line, then the coordinate line;
// on a failure, the lines before it and the displayed message as the last line on `err`.
int ChainCommand(const ChainRequest& request, std::ostream& out, std::ostream& err);

// Formats the 80-bit values read from `in` (file descriptor), one per line, streaming.
int FormatCommand(int inFd, bool bits, std::ostream& out, std::ostream& err);

}  // namespace gon::cli
