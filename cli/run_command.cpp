// `gon65537-cli run`: the evaluation that a press of the button does, printed line by line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calculation_script.hpp"
#include "commands.hpp"
#include "evaluator.hpp"
#include "failures.hpp"

namespace gon::cli {
namespace {

// A script file (or standard input) could not be read; carries the reason.
struct ReadFailure {
  std::string reason;
};

std::string ListIndexMessage(int position) { return "List index out of bounds (" + std::to_string(position) + ")"; }

// The built-in script, held whole. Each position is read once, so its line is handed over
// rather than copied.
class VectorSource final : public LineSource {
 public:
  explicit VectorSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::string Line(int position) override {
    if (position < 0 || static_cast<std::size_t>(position) >= lines_.size()) {
      throw EStringListError(ListIndexMessage(position));
    }
    return std::move(lines_[static_cast<std::size_t>(position)]);
  }

 private:
  std::vector<std::string> lines_;
};

// Lines of a file read forward only: the evaluator asks for ascending positions, so only
// the line asked for is kept, lines before it are skipped unstored, and nothing after the
// last position asked for is ever read.
class StreamSource final : public LineSource {
 public:
  explicit StreamSource(int fd) : fd_(fd) {}

  std::string Line(int position) override {
    if (position < next_) {
      // Forward only; the evaluator never goes back.
      throw EStringListError(ListIndexMessage(position));
    }
    std::string line;
    while (next_ <= position) {
      line.clear();
      if (!ReadLine(next_ == position ? &line : nullptr)) throw EStringListError(ListIndexMessage(position));
      ++next_;
    }
    return line;
  }

 private:
  // Reads one line into `line` (or drops it when null). False at the end of the input.
  // "\n" ends a line, and a "\r" right before it is not part of it; the last line needs no
  // terminator.
  bool ReadLine(std::string* line) {
    bool any = false;
    for (;;) {
      if (pos_ == end_ && !Fill()) return any;
      any = true;
      const char* begin = buffer_ + pos_;
      const void* nl = std::memchr(begin, '\n', end_ - pos_);
      const std::size_t take = nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin)
                                             : end_ - pos_;
      if (line != nullptr) line->append(begin, take);
      pos_ += take;
      if (nl != nullptr) {
        ++pos_;
        if (line != nullptr) {
          if (!line->empty() && line->back() == '\r') line->pop_back();
        }
        return true;
      }
      // A "\r" at the end of the buffer may yet be followed by "\n": it stays in the line
      // until the terminator is seen, and is dropped then.
    }
  }

  bool Fill() {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n > 0) {
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
      }
      if (n == 0) return false;
      if (errno != EINTR) throw ReadFailure{std::strerror(errno)};
    }
  }

  int fd_;
  int next_ = 0;  // position of the next unread line
  char buffer_[1 << 16];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// The result list, kept as the text the command prints; written out once at the end.
class TextSink final : public LineSink {
 public:
  explicit TextSink(bool bits) : bits_(bits) {}
  void Clear() override { text_.clear(); }
  void Append(const std::string& line, Extended shown) override {
    text_ += line;
    if (bits_) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      char hex[21];
      hex[0] = '\t';
      const std::uint16_t se = shown.SignExponent();
      for (int i = 0; i < 4; ++i) hex[1 + i] = kHex[(se >> (12 - 4 * i)) & 0xFu];
      const std::uint64_t sig = shown.Significand();
      for (int i = 0; i < 16; ++i) hex[5 + i] = kHex[(sig >> (60 - 4 * i)) & 0xFu];
      text_.append(hex, sizeof hex);
    }
    text_ += '\n';
  }
  const std::string& Text() const { return text_; }

 private:
  bool bits_;
  std::string text_;
};

// Writes the results; false (with the reason on `err`) when standard output refuses them.
bool WriteOut(const std::string& text, std::ostream& out, std::ostream& err) {
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (out) return true;
  const int e = errno;
  err << "gon65537-cli: cannot write the results: " << (e != 0 ? std::strerror(e) : "write error") << "\n";
  return false;
}

// `name` says which input a read failure concerns.
int Evaluated(LineSource& source, bool bits, const std::string& name, std::ostream& out, std::ostream& err) {
  TextSink sink(bits);
  try {
    Evaluate(source, sink);
  } catch (const ReadFailure& failure) {
    err << "gon65537-cli: cannot read " << name << ": " << failure.reason << "\n";
    return kExitUsage;
  } catch (const Exception& failure) {
    if (!WriteOut(sink.Text(), out, err)) return kExitFailure;
    err << DisplayedMessage(failure.Message()) << "\n";
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    if (!WriteOut(sink.Text(), out, err)) return kExitFailure;
    err << "Out of memory\n";
    return kExitFailure;
  }
  return WriteOut(sink.Text(), out, err) ? kExitOk : kExitFailure;
}

}  // namespace

int RunCommand(const std::string& file, bool bits, std::ostream& out, std::ostream& err) {
  if (file.empty()) {
    VectorSource source(BuildCalculationScript());
    return Evaluated(source, bits, "the built-in script", out, err);
  }
  if (file == "-") {
    StreamSource source(STDIN_FILENO);
    return Evaluated(source, bits, "standard input", out, err);
  }

  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err << "gon65537-cli: cannot open '" << file << "': " << std::strerror(errno) << "\n";
    return kExitUsage;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    err << "gon65537-cli: cannot read '" << file << "': " << std::strerror(EISDIR) << "\n";
    return kExitUsage;
  }
  StreamSource source(fd);
  const int status = Evaluated(source, bits, "'" + file + "'", out, err);
  ::close(fd);
  return status;
}

}  // namespace gon::cli
