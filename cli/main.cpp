// gon65537-cli: the window program's core for terminals and pipelines.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "number_text.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: gon65537-cli script\n"
    "       gon65537-cli run [--bits] [--decimal-mark C] [FILE|-]\n"
    "       gon65537-cli format [--bits] [--decimal-mark C]\n"
    "       gon65537-cli --help | --version\n"
    "\n"
    "  script   print the 6093 lines of the calculation script\n"
    "  run      evaluate the built-in script, or FILE (\"-\" for standard input),\n"
    "           and print the result lines\n"
    "  format   read 80-bit values (20 hexadecimal digits) from standard input,\n"
    "           one per line, and print the text of each\n"
    "\n"
    "  --bits            also print the 20 hexadecimal digits of each value\n"
    "  --decimal-mark C  use C as the decimal mark instead of the locale's\n";

int UsageError(const std::string& what) {
  std::cerr << "gon65537-cli: " << what << "\n" << kUsage;
  return gon::cli::kExitUsage;
}

// One ASCII character that cannot be mistaken for part of a number.
bool IsValidMark(std::string_view c) {
  if (c.size() != 1) return false;
  const auto ch = static_cast<unsigned char>(c[0]);
  if (ch < 0x20 || ch >= 0x7F) return false;
  return !(ch >= '0' && ch <= '9') && ch != '+' && ch != '-' && ch != 'E';
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // A reader that goes away must give a write error and a failing status, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("missing command");
  const std::string_view command = args[0];
  if (command == "--help" && args.size() == 1) {
    std::cout << kUsage;
    return gon::cli::kExitOk;
  }
  if (command == "--version" && args.size() == 1) {
    std::cout << "gon65537-cli " GON_VERSION "\n";
    return gon::cli::kExitOk;
  }
  if (command == "script") {
    if (args.size() != 1) return UsageError("'script' takes no arguments");
    return gon::cli::ScriptCommand(std::cout);
  }
  if (command != "run" && command != "format") {
    return UsageError("unknown command '" + std::string(command) + "'");
  }

  bool bits = false;
  std::optional<char> mark;
  std::optional<std::string> file;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--bits") {
      bits = true;
    } else if (a == "--decimal-mark" || a.starts_with("--decimal-mark=")) {
      std::string_view value;
      if (a == "--decimal-mark") {
        if (i + 1 >= args.size()) return UsageError("--decimal-mark needs a character");
        value = args[++i];
      } else {
        value = a.substr(std::string_view("--decimal-mark=").size());
      }
      if (!IsValidMark(value)) {
        return UsageError("invalid decimal mark '" + std::string(value) +
                          "': one ASCII character other than a digit, '+', '-', 'E' or a control character");
      }
      mark = value[0];
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return UsageError("unknown option '" + std::string(a) + "'");
    } else if (command == "run" && !file) {
      file = std::string(a);
    } else {
      return UsageError("unexpected argument '" + std::string(a) + "'");
    }
  }

  if (mark) {
    gon::SetDecimalMark(*mark);
  } else {
    gon::ReadDecimalMark();
  }
  if (command == "run") return gon::cli::RunCommand(file.value_or(""), bits, std::cout, std::cerr);
  return gon::cli::FormatCommand(STDIN_FILENO, bits, std::cout, std::cerr);
}
