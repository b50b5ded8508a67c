// `gon65537-cli run`: the evaluation that a press of the button does, printed line by line.
#include <cstddef>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "evaluator.hpp"
#include "failures.hpp"
#include "io.hpp"
#include "line_scanner.hpp"
#include "line_vectors.hpp"
#include "program_script.hpp"

namespace gon::cli {
namespace {

// Lines of a file read forward only: the evaluator asks for ascending positions, so only
// the line asked for is kept, lines before it are skipped unstored, and nothing after the
// last position asked for is ever read. A line asked for that is longer than any script line
// can be is refused once read through, not held.
class StreamSource final : public LineSource {
 public:
  explicit StreamSource(int fd) : reader_(fd, line_scanner::kMaxLineLength) {}

  std::string Line(int position) override {
    // Forward only; the evaluator never goes back.
    if (position < next_) ThrowListIndexOutOfBounds(position);
    std::string line;
    for (; next_ <= position; ++next_) {
      const LineReader::Status status = reader_.Next(next_ == position ? &line : nullptr);
      if (status == LineReader::Status::kEnd) ThrowListIndexOutOfBounds(position);
      if (status == LineReader::Status::kTooLong) line_scanner::ThrowLineTooLong(position, reader_.Length(), line);
    }
    return line;
  }

 private:
  LineReader reader_;
  int next_ = 0;  // position of the next unread line
};

// The result list, kept as the text the command prints; written out once at the end.
class TextSink final : public LineSink {
 public:
  // Room for the program's result list (53 kB, 96 kB with the bits) at once: no copies of it
  // while it grows.
  explicit TextSink(bool bits) : bits_(bits) { text_.reserve(bits ? std::size_t{1} << 17 : std::size_t{1} << 16); }
  void Clear() override { text_.clear(); }
  void Append(const std::string& line, Extended shown) override {
    text_ += line;
    if (bits_) {
      char hex[1 + kHexDigits] = {'\t'};
      WriteHex(hex + 1, shown);
      text_.append(hex, sizeof hex);
    }
    text_ += '\n';
  }
  const std::string& Text() const { return text_; }

 private:
  bool bits_;
  std::string text_;
};

// `name` says which input a read failure concerns.
int Evaluated(LineSource& source, bool bits, const std::string& name, std::ostream& out, std::ostream& err) {
  TextSink sink(bits);
  try {
    Evaluate(source, sink);
  } catch (const ReadFailure& failure) {
    ReportReadFailure(err, name, failure.reason);
    return kExitUsage;
  } catch (...) {
    // The lines appended before the failure; ExitStatusOf writes its message after them.
    if (!WriteAll(out, sink.Text(), err)) throw OutputRefused{};
    throw;
  }
  return WriteAll(out, sink.Text(), err) ? kExitOk : kExitFailure;
}

}  // namespace

int RunCommand(const std::string& file, bool bits, std::ostream& out, std::ostream& err) {
  if (file.empty()) {
    // Read in place: the evaluator takes the product lines side by side.
    VectorLineView source(TextLines{ProgramScriptText(), ProgramScriptLineStarts()});
    return Evaluated(source, bits, "the built-in script", out, err);
  }
  if (file == "-") {
    StreamSource source(kStandardInput);
    return Evaluated(source, bits, "standard input", out, err);
  }
  const InputFile input(file);
  if (!input.IsOpen()) {
    ReportReadFailure(err, FileName(file), input.Reason());
    return kExitUsage;
  }
  StreamSource source(input.Fd());
  return Evaluated(source, bits, FileName(file), out, err);
}

namespace {

struct RunOptions {
  bool bits = false;
  ValueOption mark;
  std::string file;
};

std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<RunOptions>();
  AddBits(line, given->bits);
  AddDecimalMark(line, given->mark);
  line.Operand("FILE", given->file, {kFileWord});
  return [given, &command = line.App()] {
    SetDecimalMark(given->mark, command);
    return RunCommand(given->file, given->bits, std::cout, std::cerr);
  };
}

}  // namespace

const Command commands::kRun = {
    "run", "run [--bits] [--decimal-mark C] [FILE|-]",
    "evaluate the built-in script, or FILE (\"-\" for standard input), as\n"
    "           the window's button does, and print the result lines",
    "gon65537-cli run --bits", Add};

}  // namespace gon::cli
