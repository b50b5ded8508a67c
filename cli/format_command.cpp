// `format`: 80-bit values from a file descriptor, one per line, to their texts, streaming.
// The texts are handed on before every read, so output keeps pace with input; no line is kept beyond a fixed length, so memory stays the
// same however long the input is.
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "command_line.hpp"
#include "commands.hpp"
#include "decimal_mark.hpp"
#include "io.hpp"
#include "number_text.hpp"

namespace gon::cli {
namespace {

// What is kept of one line. Runs of blanks are squeezed first (below), so only a line with
// more than this of other text is malformed for its length; a line of megabytes is never kept.
constexpr std::size_t kMaxLine = 1024;
constexpr std::size_t kMaxOutLine = 20 + 1 + kMaxValueText + 1;

constexpr char kUpperHex[] = "0123456789ABCDEF";


int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Shortens every run of blanks and tabs to its first two characters, in place; returns the new
// length. Blanks around a value are ignored and more than one blank inside it is an error
// either way, so the line means the same.
std::size_t SqueezeBlankRuns(char* p, std::size_t n) {
  std::size_t out = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    run = IsBlank(p[i]) ? run + 1 : 0;
    if (run <= 2) p[out++] = p[i];
  }
  return out;
}

std::string DescribeByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  if (c == ' ') return "blank";
  if (c == '\t') return "tab";
  return "byte 0x" + std::string(1, kUpperHex[u >> 4]) + kUpperHex[u & 15];
}

// Reads one line (without its terminator) as an 80-bit pattern; on failure says why.
bool ParseLine(const char* p, std::size_t n, std::uint16_t& se, std::uint64_t& sig, std::string& why) {
  if (n == 0) {
    why = "empty line";
    return false;
  }
  while (n > 0 && IsBlank(p[n - 1])) --n;
  std::size_t i = 0;
  while (i < n && IsBlank(p[i])) ++i;
  if (i == n) {
    why = "no value on the line";
    return false;
  }
  if (n - i >= 2 && p[i] == '0' && p[i + 1] == 'x') i += 2;
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  int count = 0;
  for (; i < n; ++i) {
    if (p[i] == ' ' && count == 4 && i + 1 < n && p[i + 1] != ' ') continue;  // the one blank allowed
    const int h = HexValue(p[i]);
    if (h < 0) {
      why = "unexpected " + DescribeByte(p[i]) + "; a value is 20 hexadecimal digits";
      return false;
    }
    if (++count > 20) break;
    if (count <= 4) {
      hi = hi << 4 | static_cast<unsigned>(h);
    } else {
      lo = lo << 4 | static_cast<unsigned>(h);
    }
  }
  if (count != 20) {
    why = count > 20 ? "more than 20 hexadecimal digits"
                     : "only " + std::to_string(count) + " hexadecimal digits; a value has 20";
    return false;
  }
  se = static_cast<std::uint16_t>(hi);
  sig = lo;
  return true;
}

// Appends the text of one line's value (with its bits first if asked for); false (with `why`)
// when the line is malformed. Throws OutputRefused.
bool FormatLine(const std::string& line, bool bits, char mark, OutputBuffer& output, std::string& why) {
  std::uint16_t se = 0;
  std::uint64_t sig = 0;
  if (!ParseLine(line.data(), line.size(), se, sig, why)) return false;
  char text[kMaxOutLine];
  char* o = text;
  const Extended value = Extended::FromBits(se, sig);
  if (bits) {
    o = WriteHex(o, value);
    *o++ = '\t';
  }
  o += FormatValueTo(o, value, mark);
  *o++ = '\n';
  output.Append(std::string_view(text, static_cast<std::size_t>(o - text)));
  return true;
}

}  // namespace

int FormatCommand(int inFd, bool bits, std::ostream& out, std::ostream& err) {
  const char mark = DecimalMark();
  OutputBuffer output(out, err);
  LineReader reader(inFd, kMaxLine, SqueezeBlankRuns);
  reader.BeforeEachRead([&] { output.Flush(); });
  long lineNumber = 0;
  std::string line;
  std::string why;
  try {
    for (;;) {
      const LineReader::Status status = reader.Next(&line);
      if (status == LineReader::Status::kEnd) break;
      ++lineNumber;
      if (status == LineReader::Status::kTooLong) {
        why = "line longer than " + std::to_string(kMaxLine) + " characters besides blanks";
      }
      // A last line without "\n" may still end in the "\r" of a "\r\n".
      if (!reader.Terminated() && !line.empty() && line.back() == '\r') line.pop_back();
      if (status == LineReader::Status::kTooLong || !FormatLine(line, bits, mark, output, why)) {
        output.Flush();
        err << "gon65537-cli: format: line " << lineNumber << ": " << why << "\n";
        return kExitUsage;
      }
    }
    output.Flush();
  } catch (const OutputRefused&) {
    return kExitFailure;
  } catch (const ReadFailure& failure) {
    try {
      output.Flush();
    } catch (const OutputRefused&) {
      return kExitFailure;
    }
    ReportReadFailure(err, "standard input", failure.reason);
    return kExitUsage;
  }
  return kExitOk;
}

namespace {

struct FormatOptions {
  bool bits = false;
  ValueOption mark;
};

std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<FormatOptions>();
  AddBits(line, given->bits);
  AddDecimalMark(line, given->mark);
  return [given, &command = line.App()] {
    SetDecimalMark(given->mark, command);
    return FormatCommand(kStandardInput, given->bits, std::cout, std::cerr);
  };
}

}  // namespace

const Command commands::kFormat = {"format", "format [--bits] [--decimal-mark C]",
                                   "read 80-bit values (20 hexadecimal digits) from standard input, one\n"
                                   "           per line, and print the text of each",
                                   "echo C0018181D1AD6EB77708 | gon65537-cli format", Add};

}  // namespace gon::cli
