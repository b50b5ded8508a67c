#include "io.hpp"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__) && defined(__GLIBC__) && defined(__x86_64__)
#include <malloc.h>
#include <sys/mman.h>
#define GON_LARGE_PAGES 1
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <system_error>

namespace gon::cli {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kWriteSize = 64 * 1024;

// One read of at most `size` bytes: the count, 0 at the end, -1 with errno set.
long ReadSome(int fd, char* data, std::size_t size) {
#ifdef _WIN32
  return ::_read(fd, data, static_cast<unsigned>(size));
#else
  return static_cast<long>(::read(fd, data, size));
#endif
}

}  // namespace

void UseBinaryStandardStreams() {
#ifdef _WIN32
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);
#endif
}

void IgnoreBrokenPipe() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

void UseLargePagesForTheHeap() {
#ifdef GON_LARGE_PAGES
  constexpr std::size_t kPad = std::size_t{16} << 20;
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  // Kept, not trimmed away when freed: what a command frees it takes again.
  if (mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kPad)) != 1 || mallopt(M_TOP_PAD, static_cast<int>(kPad)) != 1) {
    return;
  }
  // Allocations from the heap (each below malloc's threshold for a mapping of its own) until
  // it grows, by the pad; only what the break moved by is advised, so a heap that is not
  // glibc's (where the break stays) is left alone.
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* taken[4] = {};
  for (void*& block : taken) {
    block = std::malloc(120 * 1024);
    if (block == nullptr || reinterpret_cast<std::uintptr_t>(sbrk(0)) != before) break;
  }
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (after >= before + kPad) {
    const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = after & ~(kLargePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  for (void* block : taken) std::free(block);
  // Back to malloc's default pad: a later growth, not advised, gains nothing by it, and under a
  // limit of address space the pad would ask for 16 MiB more than is needed.
  mallopt(M_TOP_PAD, 128 * 1024);
#endif
}

InputFile::InputFile(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    reason_ = "Is a directory";
    return;
  }
#ifdef _WIN32
  fd_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  int flags = O_RDONLY;
#ifdef O_CLOEXEC
  flags |= O_CLOEXEC;
#endif
  fd_ = ::open(path.c_str(), flags);
#endif
  if (fd_ < 0) reason_ = std::strerror(errno);
}

InputFile::~InputFile() {
  if (fd_ < 0) return;
#ifdef _WIN32
  ::_close(fd_);
#else
  ::close(fd_);
#endif
}

void ReportReadFailure(std::ostream& err, const std::string& name, const std::string& reason) {
  err << "gon65537-cli: cannot read " << name << ": " << reason << "\n";
}

std::string FileName(const std::string& file) { return "'" + file + "'"; }

LineReader::LineReader(int fd, std::size_t limit, std::size_t (*compact)(char*, std::size_t))
    : fd_(fd), limit_(limit), compact_(compact), buffer_(kReadSize, '\0') {}

bool LineReader::Fill() {
  if (beforeRead_) beforeRead_();
  for (;;) {
    const long n = ReadSome(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR) throw ReadFailure{std::strerror(errno)};
  }
}

LineReader::Status LineReader::Next(std::string* line) {
  if (line != nullptr) line->clear();
  bool any = false;
  bool tooLong = false;
  terminated_ = false;
  length_ = 0;
  char last = '\0';
  for (;;) {
    if (pos_ == end_ && !Fill()) {
      if (!any) return Status::kEnd;
      return tooLong ? Status::kTooLong : Status::kLine;
    }
    any = true;
    const char* begin = buffer_.data() + pos_;
    const void* nl = std::memchr(begin, '\n', end_ - pos_);
    const std::size_t take =
        nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) : end_ - pos_;
    length_ += take;
    if (take > 0) last = begin[take - 1];
    if (line != nullptr && !tooLong) {
      line->append(begin, take);
      if (line->size() > limit_ && compact_ != nullptr) line->resize(compact_(line->data(), line->size()));
      if (line->size() > limit_) {
        tooLong = true;
        line->resize(std::min(line->size(), kLongLineStart));
        line->shrink_to_fit();
      }
    }
    pos_ += take;
    if (nl != nullptr) {
      ++pos_;
      terminated_ = true;
      if (last == '\r') --length_;
      if (tooLong) return Status::kTooLong;
      // A "\r" at the end of one buffer may be followed by "\n" in the next: it stays in the
      // line until the terminator is seen.
      if (line != nullptr && !line->empty() && line->back() == '\r') line->pop_back();
      return Status::kLine;
    }
  }
}

bool WriteAll(std::ostream& out, std::string_view text, std::ostream& err) {
  errno = 0;
  if (out && !text.empty()) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (out) out.flush();
  if (out) return true;
  const int error = errno;
  err << "gon65537-cli: cannot write to standard output: " << (error != 0 ? std::strerror(error) : "write error")
      << "\n";
  return false;
}

bool WriteWholeFile(const std::string& path, std::string_view data, std::ostream& err) {
  namespace fs = std::filesystem;
  const auto failed = [&](const std::string& reason, const std::string& temporary) {
    if (!temporary.empty()) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
    }
    err << "gon65537-cli: cannot write " << FileName(path) << ": " << reason << "\n";
    return false;
  };
  std::error_code ec;
  if (fs::is_directory(path, ec)) return failed("Is a directory", {});
#ifndef _WIN32
  // Ctrl+C, a hang-up or a kill while the new file exists would leave it behind: they wait
  // until it is renamed or removed, and then end the process as before.
  sigset_t stops, before;
  sigemptyset(&stops);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  struct Unblock {
    const sigset_t& mask;
    ~Unblock() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } unblock{before};
#endif
  // Beside the final name, so that the rename stays on one file system; O_EXCL keeps it ours.
  const std::string temporary = path + ".part" + std::to_string(std::random_device{}());
#ifdef _WIN32
  const int fd = ::_open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
  if (fd < 0) return failed(std::strerror(errno), {});
  std::size_t done = 0;
  int error = 0;
  while (done < data.size() && error == 0) {
    const std::size_t chunk = std::min(data.size() - done, kWriteSize);
#ifdef _WIN32
    const long n = ::_write(fd, data.data() + done, static_cast<unsigned>(chunk));
#else
    const long n = static_cast<long>(::write(fd, data.data() + done, chunk));
#endif
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      error = errno;
    }
  }
#ifdef _WIN32
  if (::_close(fd) != 0 && error == 0) error = errno;
#else
  if (::close(fd) != 0 && error == 0) error = errno;
#endif
  if (error != 0) return failed(std::strerror(error), temporary);
  fs::rename(temporary, path, ec);
  if (ec) return failed(ec.message(), temporary);
  return true;
}

bool WriteOutput(const std::string& path, std::string_view text, std::ostream& out, std::ostream& err) {
  return path.empty() ? WriteAll(out, text, err) : WriteWholeFile(path, text, err);
}

OutputBuffer::OutputBuffer(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
  buffer_.reserve(kWriteSize);
}

void OutputBuffer::Append(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= kWriteSize) Flush();
}

void OutputBuffer::Flush() {
  const bool written = WriteAll(out_, buffer_, err_);
  buffer_.clear();
  if (!written) throw OutputRefused{};
}

char* WriteHex(char* out, Extended v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::uint16_t se = v.SignExponent();
  for (int k = 3; k >= 0; --k) *out++ = kDigits[(se >> (4 * k)) & 15u];
  const std::uint64_t sig = v.Significand();
  for (int k = 15; k >= 0; --k) *out++ = kDigits[(sig >> (4 * k)) & 15u];
  return out;
}

std::string Hex(Extended v) {
  std::string s(kHexDigits, '0');
  WriteHex(s.data(), v);
  return s;
}

}  // namespace gon::cli
