/*
 * Builds the error messages of the script scanner and converts the digit runs that its fast path
 * refuses. Each Throw function raises EScriptError prefixed "Line <position>: ", while bad
 * integers raise EConvertError quoting the run.
 */
#include "line_scanner.hpp"

#include "failures.hpp"

namespace gon::line_scanner {
namespace {

[[noreturn]] void ThrowNotAnInteger(std::string_view run) {
  throw EConvertError("'" + std::string(run) + "' is not a valid integer value");
}

// A printable ASCII byte is shown quoted and any other byte as 0x with two hex digits, so a tab
// gives 0x09.
std::string DescribeCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 0x20 && code < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[code >> 4] + kHex[code & 0xF];
}

}  // namespace

void ThrowScriptError(std::int64_t position, const std::string& what) {
  throw EScriptError("Line " + std::to_string(position) + ": " + what);
}

void ThrowLineTooLong(std::int64_t position, std::uint64_t length, std::string_view start) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted;
  // Only the first 32 bytes are quoted. A backslash is escaped as well, so a \xNN in the message
  // always stands for one byte.
  for (const char c : start.substr(0, 32)) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F && c != '\\') {
      quoted += c;
    } else {
      quoted += {'\\', 'x', kHex[code >> 4], kHex[code & 0xF]};
    }
  }
  ThrowScriptError(position, std::to_string(length) + " characters, more than the " + std::to_string(kMaxLineLength) +
                                 " that a script line may have (it begins '" + quoted + "')");
}

// Leading zeros are dropped before the length test, so "00000000000012" (14 digits) gives 12, and
// "000" gives 0. An empty run, more than ten significant digits or a value above 2147483647
// throws. The sum may wrap for long runs, but the length test rejects those.
std::int32_t ConvertLongRun(std::string_view run) {
  const std::size_t first = run.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? std::string_view() : run.substr(first);
  std::uint64_t value = 0;
  for (const char c : significant) value = value * 10 + static_cast<unsigned>(c - '0');
  if (run.empty() || significant.size() > 10 || value > 2147483647u) ThrowNotAnInteger(run);
  return static_cast<std::int32_t>(value);
}

void ThrowNodeOutsideTable(std::int64_t position, std::int32_t k, std::int32_t lastNode) {
  ThrowScriptError(position, "node number " + std::to_string(k) + " is outside the value table (0 to " +
                                 std::to_string(lastNode) + ")");
}

void ThrowNoProgress(std::int64_t position, char c) {
  ThrowScriptError(position, "unexpected character " + DescribeCharacter(c) + " between terms");
}

}  // namespace gon::line_scanner
