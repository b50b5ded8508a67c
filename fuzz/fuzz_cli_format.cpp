// The companion's `format` input: any bytes on standard input. The first byte chooses
// --bits (its low bit); the rest is the input. Checked against a parser written here from
// the companion's contract: the same texts for the lines before the first malformed one,
// then status 2 and a message naming that line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "commands.hpp"
#include "decimal_mark.hpp"
#include "fuzz_support.hpp"
#include "memfd_input.hpp"
#include "number_text.hpp"

namespace {

// The companion refuses a line whose text, with every run of blanks cut to two, is longer.
constexpr std::size_t kMaxLine = 1024;

std::size_t SqueezedLength(std::string_view line) {
  std::size_t n = 0;
  std::size_t run = 0;
  for (const char c : line) {
    run = (c == ' ' || c == '\t') ? run + 1 : 0;
    n += run <= 2 ? 1 : 0;
  }
  return n;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 20 hexadecimal digits, optionally after "0x", optionally one blank after the fourth;
// blanks and tabs around, and one final "\r", are ignored.
bool Parse(std::string_view line, std::uint16_t& se, std::uint64_t& sig) {
  if (SqueezedLength(line) > kMaxLine) return false;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  if (line.starts_with("0x")) line.remove_prefix(2);
  std::string digits(line);
  if (digits.size() == 21 && digits[4] == ' ') digits.erase(4, 1);
  if (digits.size() != 20) return false;
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  for (std::size_t i = 0; i < 20; ++i) {
    const int h = Hex(digits[i]);
    if (h < 0) return false;
    (i < 4 ? hi : lo) = (i < 4 ? hi : lo) << 4 | static_cast<unsigned>(h);
  }
  se = static_cast<std::uint16_t>(hi);
  sig = lo;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool bits = (data[0] & 1) != 0;
  gon::SetDecimalMark('.');
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string expectedOut;
  long badLine = 0;
  long number = 0;
  std::string_view rest = input;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    ++number;
    std::uint16_t se = 0;
    std::uint64_t sig = 0;
    if (!Parse(line, se, sig)) {
      badLine = number;
      break;
    }
    if (bits) {
      char hex[24];
      std::snprintf(hex, sizeof hex, "%04X%016llX\t", se, static_cast<unsigned long long>(sig));
      expectedOut += hex;
    }
    expectedOut += gon::FormatValue(gon::Extended::FromBits(se, sig), '.') + "\n";
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }

  const gon::fuzz::MemoryFile file(data + 1, size - 1);
  std::ostringstream out;
  std::ostringstream err;
  const int status = gon::cli::FormatCommand(file.Fd(), bits, out, err);
  if (status != (badLine != 0 ? gon::cli::kExitUsage : gon::cli::kExitOk)) {
    gon::fuzz::Finding("status " + std::to_string(status) + ", expected a malformed line " + std::to_string(badLine));
  }
  if (out.str() != expectedOut) gon::fuzz::Finding("output differs:\n" + out.str() + "expected:\n" + expectedOut);
  const std::string message = "line " + std::to_string(badLine) + ": ";
  if (badLine != 0 && err.str().find(message) == std::string::npos) {
    gon::fuzz::Finding("the message does not name line " + std::to_string(badLine) + ": " + err.str());
  }
  if (badLine == 0 && !err.str().empty()) gon::fuzz::Finding("a message without a failure: " + err.str());
  return 0;
}
