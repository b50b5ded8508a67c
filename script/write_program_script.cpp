// Writes the program's script for program_script.cpp (and the x87 peer's process in bench/) to
// compile in:
//   write_program_script TEXT STARTS
// TEXT: the pieces of one C string literal, one line each; STARTS: where each line begins in
// the text and, last, the text's end, separated by commas, so that nobody searches a megabyte
// for the line ends at run time. Run at build time, so every start of the companion reads the
// script instead of building it.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "calculation_script.hpp"

namespace {

// A line as the body of a literal that C and C++ read alike: quotes, backslashes and "?" (no
// trigraph) escaped, anything outside printable ASCII as three octal digits.
std::string Literal(const std::string& line) {
  std::string text = "\"";
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '?') {
      text += '\\';
      text += c;
    } else if (u < 0x20 || u >= 0x7F) {
      text += '\\';
      text += static_cast<char>('0' + (u >> 6));
      text += static_cast<char>('0' + ((u >> 3) & 7));
      text += static_cast<char>('0' + (u & 7));
    } else {
      text += c;
    }
  }
  text += "\\n\"\n";
  return text;
}

bool Write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "write_program_script: cannot write %s\n", path);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: write_program_script TEXT STARTS\n", stderr);
    return 2;
  }
  const std::string header = "// Written by write_program_script from BuildCalculationScript(); not to be edited.\n";
  std::string text = header, starts = header + "0,\n";
  std::uint64_t end = 0;
  for (const std::string& line : gon::BuildCalculationScript()) {
    text += Literal(line);
    end += line.size() + 1;
    starts += std::to_string(end) + ",\n";
  }
  if (end > UINT32_MAX) {
    std::fputs("write_program_script: the script passes 4 GiB\n", stderr);
    return 1;
  }
  return Write(argv[1], text) && Write(argv[2], starts) ? 0 : 1;
}
