// `gon65537-cli chain`: a construction chain evaluated to its end, in the 80-bit arithmetic
// or with MPFR, printed as it goes.
#include <cstdint>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chain_evaluator.hpp"
#include "commands.hpp"
#include "decimal_mark.hpp"
#include "failures.hpp"
#include "io.hpp"
#include "line_vectors.hpp"
#include "number_text.hpp"

namespace gon::cli {
namespace {

// The lines of a file or standard input, read as the evaluator asks for them.
class StreamedLines final : public gon::LineReader {
 public:
  explicit StreamedLines(int fd) : reader_(fd) {}
  bool Next(std::string& line) override { return reader_.Next(&line) != cli::LineReader::Status::kEnd; }

 private:
  cli::LineReader reader_;
};

// The result lines, written out as they come.
class PrintedLines final : public ChainSink {
 public:
  PrintedLines(bool bits, OutputBuffer& output) : bits_(bits), mark_(DecimalMark()), output_(output) {}
  void Result(std::int32_t node, const ChainValue& value) override { Print(ChainResultLine(node, value, mark_), value); }
  void Coordinate(std::int32_t vertex, const ChainValue& x) override {
    Print(ChainCoordinateLine(vertex, x, mark_), x);
  }

 private:
  void Print(std::string line, const ChainValue& value) {
    if (bits_) {
      char hex[1 + kHexDigits + 1] = {'\t'};
      WriteHex(hex + 1, value.AsExtended());
      hex[kHexDigits + 1] = '\n';
      line.append(hex, sizeof hex);
    } else {
      line += '\n';
    }
    output_.Append(line);
  }

  bool bits_;
  char mark_;
  OutputBuffer& output_;
};

// `name` says which input a read failure concerns. The lines printed before a failure stay.
int Evaluated(gon::LineReader& script, const ChainRequest& request, const std::string& name, std::ostream& out,
              std::ostream& err) {
  OutputBuffer output(out, err);
  PrintedLines sink(request.bits, output);
  ChainOptions options;
  options.prime = request.construction.prime;
  options.bits = request.precision;
  // The message of a failure comes after every line before it. False when the output refused them.
  const auto flushed = [&] {
    try {
      output.Flush();
      return true;
    } catch (const OutputRefused&) {
      return false;
    }
  };
  const auto failed = [&](const std::string& message, int status) {
    if (!flushed()) return kExitFailure;
    err << message << "\n";
    return status;
  };
  try {
    EvaluateChain(script, sink, options);
    output.Flush();
  } catch (const OutputRefused&) {
    return kExitFailure;
  } catch (const ReadFailure& failure) {
    if (!flushed()) return kExitFailure;
    ReportReadFailure(err, name, failure.reason);
    return kExitUsage;
  } catch (const Exception& failure) {
    return failed(DisplayedMessage(failure.Message()), kExitFailure);
  } catch (const std::bad_alloc&) {
    return failed("Out of memory", kExitFailure);
  }
  return kExitOk;
}

}  // namespace

int ChainCommand(const ChainRequest& request, std::ostream& out, std::ostream& err) {
  if (request.file.empty()) {
    VectorLineReader script(ChainScript(request.construction));
    return Evaluated(script, request, "the built-in chain", out, err);
  }
  if (request.file == "-") {
    StreamedLines script(kStandardInput);
    return Evaluated(script, request, "standard input", out, err);
  }
  const InputFile input(request.file);
  if (!input.IsOpen()) {
    ReportReadFailure(err, FileName(request.file), input.Reason());
    return kExitUsage;
  }
  StreamedLines script(input.Fd());
  return Evaluated(script, request, FileName(request.file), out, err);
}

}  // namespace gon::cli
