#pragma once
// The companion's input and output in one place: files and standard streams read as bytes on
// every platform, lines read forward from a file descriptor, whole writes with one message for
// an output that refuses data, and the hexadecimal digits of a value.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "extended.hpp"

namespace gon::cli {

inline constexpr int kStandardInput = 0;

// Standard input, output and error pass bytes unchanged: on Windows they start in text mode,
// where "\n" is written as "\r\n" and a 0x1A byte ends the input. Nothing to do elsewhere.
void UseBinaryStandardStreams();

// A reader that goes away must give a write error and a failing status, not end the process.
void IgnoreBrokenPipe();

// The heap of the MPFR-heavy commands (report and check at thousands of bits touch about 10 MiB
// of numbers) in 2 MiB pages where the kernel gives them on request: a page fault costs
// microseconds, in a virtual machine more, and one 2 MiB page saves 511 of them. On x86-64
// Linux with glibc: malloc's heap grows by 16 MiB at once, and that growth is marked for
// transparent huge pages. Nothing elsewhere, nor where another allocator (a sanitizer's) holds
// the heap.
void UseLargePagesForTheHeap();

// Reading failed; `reason` says why in the system's words.
struct ReadFailure {
  std::string reason;
};

// A file opened for reading, as bytes. A directory is refused with "Is a directory" on every
// platform (Windows would say "Permission denied", which gives the user nothing to act on).
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Reason() const { return reason_; }  // why it is not open

 private:
  int fd_ = -1;
  std::string reason_;
};

// "gon65537-cli: cannot read NAME: REASON" for an input that cannot be opened or read.
void ReportReadFailure(std::ostream& err, const std::string& name, const std::string& reason);
// How a message names FILE: in quotes.
std::string FileName(const std::string& file);

// Lines of a file descriptor, read forward through a fixed buffer. "\n" ends a line and a
// "\r" right before it is not part of it; the last line needs no terminator.
class LineReader {
 public:
  enum class Status { kLine, kTooLong, kEnd };
  static constexpr std::size_t kLongLineStart = 32;

  // A line whose kept text grows beyond `limit` is first handed to `compact` (when given),
  // which may shorten it in place and returns the new length; a line still longer is not
  // kept any further and comes back as kTooLong, holding only its first kLongLineStart bytes,
  // so no line of any length fills the memory.
  explicit LineReader(int fd, std::size_t limit = std::string::npos,
                      std::size_t (*compact)(char*, std::size_t) = nullptr);

  // Called before every read of the descriptor, which may block: output can keep pace.
  void BeforeEachRead(std::function<void()> hook) { beforeRead_ = std::move(hook); }

  // The next line into `line`, or skipped unstored when null. Throws ReadFailure.
  Status Next(std::string* line);
  // Whether the line last read ended in "\n" (the last line of the input may not).
  bool Terminated() const { return terminated_; }
  // The length in bytes of the line last read, kept or not, without its "\n" and a "\r" before it.
  std::uint64_t Length() const { return length_; }

 private:
  bool Fill();

  int fd_;
  std::size_t limit_;
  std::size_t (*compact_)(char*, std::size_t);
  std::function<void()> beforeRead_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool terminated_ = false;
  std::uint64_t length_ = 0;
};

// Output that `out` refused; the message is on the error stream already.
struct OutputRefused {};

// Output collected in a buffer of fixed size and handed to `out` whenever it is full and on
// Flush, so that output keeps pace with the work and memory does not grow with it.
class OutputBuffer {
 public:
  OutputBuffer(std::ostream& out, std::ostream& err);
  // Both throw OutputRefused when `out` refuses the text.
  void Append(std::string_view text);
  void Flush();

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::string buffer_;
};

// Writes all of `text` to `out` and flushes it. When `out` refuses it: false, and the one
// message for that on `err`, "gon65537-cli: cannot write to standard output: " + reason.
bool WriteAll(std::ostream& out, std::string_view text, std::ostream& err);

// Writes `data` to the file `path` whole or not at all: into a new file beside it, renamed over
// `path` only when every byte is written and closed. When that fails: false, nothing left
// behind, and "gon65537-cli: cannot write 'PATH': REASON" on `err`.
bool WriteWholeFile(const std::string& path, std::string_view data, std::ostream& err);

// A command's whole output: to the file of --output (WriteWholeFile), or without one (`path`
// empty) to `out` (WriteAll). False when it could not be written; the message is on `err`.
bool WriteOutput(const std::string& path, std::string_view text, std::ostream& out, std::ostream& err);

// The 20 upper-case hexadecimal digits of v's bits (4 for the sign and exponent word, 16 for
// the significand) at `out`; returns the position after them.
inline constexpr std::size_t kHexDigits = 20;
char* WriteHex(char* out, Extended v);
std::string Hex(Extended v);

}  // namespace gon::cli
