// `format`: 80-bit values from a file descriptor, one per line, to their texts, streaming.
// Lines are taken straight out of a fixed read buffer and the texts collected in a fixed
// output buffer that is handed on before every read, so output keeps pace with input and
// memory stays the same however long the input is.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "commands.hpp"
#include "number_text.hpp"

namespace gon::cli {
namespace {

// What is kept of one line. Runs of blanks are squeezed first (below), so only a line with
// more than this of other text is malformed for its length; a line of megabytes is never kept.
constexpr std::size_t kMaxLine = 1024;
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kOutSize = 64 * 1024;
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

// Reads one line (without its "\n") as an 80-bit pattern; on failure says why.
bool ParseLine(const char* p, std::size_t n, std::uint16_t& se, std::uint64_t& sig, std::string& why) {
  if (n > 0 && p[n - 1] == '\r') --n;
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

class FormatStream {
 public:
  FormatStream(bool bits, std::ostream& out) : bits_(bits), out_(out), mark_(DecimalMark()) {}

  // Formats one complete line; false (with `why`) when it is malformed.
  bool Line(const char* p, std::size_t n, std::string& why) {
    std::uint16_t se = 0;
    std::uint64_t sig = 0;
    if (!ParseLine(p, n, se, sig, why)) return false;
    if (used_ + kMaxOutLine > kOutSize && !Hand()) return true;  // the failure shows in Flush
    char* o = buffer_ + used_;
    if (bits_) {
      for (int k = 3; k >= 0; --k) *o++ = kUpperHex[(se >> (4 * k)) & 15];
      for (int k = 15; k >= 0; --k) *o++ = kUpperHex[(sig >> (4 * k)) & 15];
      *o++ = '\t';
    }
    o += FormatValueTo(o, Extended::FromBits(se, sig), mark_);
    *o++ = '\n';
    used_ = static_cast<std::size_t>(o - buffer_);
    return true;
  }

  // Hands everything formatted so far to the output; false when the output failed.
  bool Flush() {
    if (!Hand()) return false;
    out_.flush();
    return static_cast<bool>(out_);
  }

 private:
  bool Hand() {
    if (used_ != 0 && out_) out_.write(buffer_, static_cast<std::streamsize>(used_));
    used_ = 0;
    return static_cast<bool>(out_);
  }

  bool bits_;
  std::ostream& out_;
  char mark_;
  std::size_t used_ = 0;
  char buffer_[kOutSize];
};

}  // namespace

int FormatCommand(int inFd, bool bits, std::ostream& out, std::ostream& err) {
  const auto writeFailed = [&](int error) {
    err << "gon65537-cli: format: cannot write standard output: " << std::strerror(error) << "\n";
    return kExitFailure;
  };

  const auto buffer = std::make_unique<char[]>(kMaxLine + kReadSize);
  char* const input = buffer.get();
  const auto stream = std::make_unique<FormatStream>(bits, out);
  std::size_t kept = 0;  // bytes of an unfinished line at the front of `input`
  long lineNumber = 0;
  std::string why;
  const auto malformed = [&]() {
    if (!stream->Flush()) return writeFailed(errno);
    err << "gon65537-cli: format: line " << lineNumber << ": " << why << "\n";
    return kExitUsage;
  };

  for (;;) {
    if (!stream->Flush()) return writeFailed(errno);
    const ssize_t got = read(inFd, input + kept, kReadSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (!stream->Flush()) return writeFailed(errno);
      err << "gon65537-cli: format: cannot read standard input: " << std::strerror(error) << "\n";
      return kExitUsage;
    }
    if (got == 0) break;
    const std::size_t end = kept + static_cast<std::size_t>(got);
    std::size_t start = 0;
    for (;;) {
      const void* nl = std::memchr(input + start, '\n', end - start);
      if (nl == nullptr) break;
      const auto stop = static_cast<std::size_t>(static_cast<const char*>(nl) - input);
      ++lineNumber;
      std::size_t length = stop - start;
      if (length > kMaxLine) length = SqueezeBlankRuns(input + start, length);
      if (length > kMaxLine) {
        why = "line longer than " + std::to_string(kMaxLine) + " characters besides blanks";
        return malformed();
      }
      if (!stream->Line(input + start, length, why)) return malformed();
      start = stop + 1;
    }
    kept = end - start;
    std::memmove(input, input + start, kept);
    if (kept > kMaxLine) kept = SqueezeBlankRuns(input, kept);
    if (kept > kMaxLine) {
      ++lineNumber;
      why = "line longer than " + std::to_string(kMaxLine) + " characters besides blanks";
      return malformed();
    }
  }
  if (kept != 0) {  // a last line without "\n"
    ++lineNumber;
    if (!stream->Line(input, kept, why)) return malformed();
  }
  if (!stream->Flush()) return writeFailed(errno);
  return kExitOk;
}

}  // namespace gon::cli
