// `gon65537-cli chain`: a construction chain evaluated to its end, in the 80-bit arithmetic
// or with MPFR, printed as it goes; or with proven digits at a precision of its own choosing.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chain_evaluator.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "decimal_mark.hpp"
#include "failures.hpp"
#include "io.hpp"
#include "line_scanner.hpp"
#include "number_text.hpp"
#include "result_lines.hpp"

namespace gon::cli {
namespace {

// The lines of the built-in chain, read front to back without a copy.
class BuiltInLines final : public gon::LineStream {
 public:
  explicit BuiltInLines(const std::vector<std::string_view>& lines) : lines_(lines) {}
  bool Next(std::string& line) override {
    if (next_ == lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }

 private:
  const std::vector<std::string_view>& lines_;
  std::size_t next_ = 0;
};

// The lines of a script that the evaluator acts on (from the sixth on: product and root lines,
// the step lines of an N-gon's chain and the coordinate line), by position; the others count
// but are not kept, so that an input of millions of empty lines takes no memory. Replays as the
// same script. Beyond kLimit bytes nothing is kept any more (the program's script has 1.1 MB):
// an input of any size still streams through the evaluator, only not twice.
class KeptLines {
 public:
  static constexpr std::size_t kLimit = std::size_t{256} << 20;

  void Keep(std::int64_t position, const std::string& line) {
    if (!complete_) return;
    if (position >= 5 && (line.starts_with("prod") || line.starts_with('x') || line.starts_with('a') ||
                          line.find("4*prod") != std::string::npos)) {
      bytes_ += line.size() + sizeof(lines_.front());
      if (bytes_ > kLimit) {
        complete_ = false;
        std::vector<std::pair<std::int64_t, std::string>>().swap(lines_);
        return;
      }
      lines_.emplace_back(position, line);
    }
    count_ = position + 1;
  }
  bool Complete() const { return complete_; }

  class Replay final : public gon::LineStream {
   public:
    explicit Replay(const KeptLines& kept) : kept_(kept) {}
    bool Next(std::string& line) override {
      if (position_ == kept_.count_) return false;
      if (next_ < kept_.lines_.size() && kept_.lines_[next_].first == position_) {
        line = kept_.lines_[next_++].second;
      } else {
        line.clear();
      }
      ++position_;
      return true;
    }

   private:
    const KeptLines& kept_;
    std::size_t next_ = 0;
    std::int64_t position_ = 0;
  };

 private:
  std::vector<std::pair<std::int64_t, std::string>> lines_;
  std::int64_t count_ = 0;
  std::size_t bytes_ = 0;
  bool complete_ = true;
};

// The lines of a file or standard input, read as the evaluator asks for them and kept as
// KeptLines says, for a second look after a failure. The evaluator skips the first five lines
// unread: they are not held, whatever their length; a later line longer than any script line
// can be is refused once read through.
class StreamedLines final : public gon::LineStream {
 public:
  StreamedLines(int fd, KeptLines& kept) : reader_(fd, line_scanner::kMaxLineLength), kept_(kept) {}
  bool Next(std::string& line) override {
    constexpr std::int64_t kFirstRead = 5;
    if (position_ < kFirstRead) line.clear();
    const cli::LineReader::Status status = reader_.Next(position_ < kFirstRead ? nullptr : &line);
    if (status == cli::LineReader::Status::kEnd) return false;
    if (status == cli::LineReader::Status::kTooLong) {
      const std::string start = std::move(line);
      line.clear();
      line_scanner::ThrowLineTooLong(position_, reader_.Length(), start);
    }
    kept_.Keep(position_++, line);
    return true;
  }

 private:
  cli::LineReader reader_;
  KeptLines& kept_;
  std::int64_t position_ = 0;
};

// Where the chain comes from, and how to read it again.
class ChainSource {
 public:
  // The built-in chain of the construction.
  explicit ChainSource(const Construction& construction)
      : name_("the built-in chain"), builtIn_(ChainScriptLines(construction, built_)) {}
  // Standard input (fd 0) or an open file; `name` for messages.
  ChainSource(int fd, std::string name) : name_(std::move(name)), fd_(fd) {}
  // builtIn_ may view built_: a copy would view the original's lines.
  ChainSource(const ChainSource&) = delete;
  ChainSource& operator=(const ChainSource&) = delete;

  const std::string& Name() const { return name_; }
  bool IsBuiltIn() const { return fd_ < 0; }
  // The first reading: from the file as it comes (keeping what a replay needs).
  std::unique_ptr<gon::LineStream> First() {
    if (IsBuiltIn()) return std::make_unique<BuiltInLines>(builtIn_);
    return std::make_unique<StreamedLines>(fd_, kept_);
  }
  // Reads the whole input now (ReadFailure passes through), for evaluations that replay it.
  void ReadAll() {
    if (IsBuiltIn()) return;
    StreamedLines lines(fd_, kept_);
    std::string line;
    while (lines.Next(line)) {
    }
  }
  // Whether Replay gives the script as far as it was read (not for an input beyond KeptLines::kLimit).
  bool CanReplay() const { return IsBuiltIn() || kept_.Complete(); }
  // The script again, as far as it was read.
  std::unique_ptr<gon::LineStream> Replay() const {
    if (IsBuiltIn()) return std::make_unique<BuiltInLines>(builtIn_);
    return std::make_unique<KeptLines::Replay>(kept_);
  }

 private:
  std::string name_;
  std::vector<std::string> built_;  // the lines of a chain that was built, which builtIn_ views
  std::vector<std::string_view> builtIn_;
  int fd_ = -1;
  KeptLines kept_;
};

// MPFR at `bits` with error bounds, failures located in `diagnostics`.
ChainOptions WithErrorBounds(std::int32_t prime, int bits, ChainDiagnostics& diagnostics) {
  ChainOptions options;
  options.prime = prime;
  options.bits = bits;
  options.errorBounds = true;
  options.diagnostics = &diagnostics;
  return options;
}

std::string AtBits(int bits) { return std::to_string(bits == 0 ? 80 : bits) + " bits"; }

// What a negative discriminant at `node`, met at `bits` (0: the 80-bit arithmetic), means and
// what to do: the least of a few precisions at which the chain up to that step runs through with
// every discriminant's sign settled by its error bound; or that the step is negative exactly.
std::string DiscriminantAdvice(const ChainSource& source, std::int32_t prime, int bits, std::int32_t node) {
  const std::string what = "the discriminant of a" + FormatIndex(node) + " is negative at " + AtBits(bits);
#ifndef GON_WITH_MPFR
  return what + ": more precision may help, with MPFR, which this build of gon65537-cli leaves out";
#endif
  if (!source.CanReplay()) {
    return what + ": more precision may help (the input is too long to try it again here); --digits chooses it";
  }
  const int failedAt = bits == 0 ? 64 : bits;
  std::vector<int> tries;
  for (const int w : {96, 128, 160, 192, 256, 384, 512, 768, 1024, 2048, 4096}) {
    if (w > failedAt) tries.push_back(w);
  }
  if (tries.empty() && failedAt < kChainMaxBits) tries.push_back(std::min(2 * failedAt, kChainMaxBits));
  for (const int w : tries) {
    class Nothing final : public ChainSink {
      void Result(std::int32_t, const ChainValue&) override {}
      void Coordinate(std::int64_t, const ChainValue&) override {}
    } nothing;
    ChainDiagnostics diagnostics;
    try {
      EvaluateChain(*source.Replay(), nothing, WithErrorBounds(prime, w, diagnostics));
      if (diagnostics.unsettled == 0) return what + ": the chain needs more precision, e.g. --precision " + std::to_string(w);
    } catch (const EInvalidOp&) {
      if (diagnostics.provenNegative && diagnostics.failedNode == node) {
        return what + " and negative exactly, beyond every rounding error: that step has no real root at any "
                      "precision";
      }
    } catch (const Exception&) {
      // Another failure at this precision (further on in the chain): no advice from it.
    }
  }
  if (tries.empty()) return what + ", the most there is";
  return what + ": it lies too near zero for its sign to be settled at any precision up to " +
         std::to_string(tries.back()) + " bits";
}

// The message of a failure: for a negative discriminant, where and what to do; else the
// evaluator's own message as the window shows it.
std::string FailureMessage(const Exception& failure, const ChainDiagnostics& diagnostics, const ChainSource& source,
                           std::int32_t prime, int bits) {
  if (dynamic_cast<const EInvalidOp*>(&failure) != nullptr && diagnostics.failedNode >= 0) {
    return DiscriminantAdvice(source, prime, bits, diagnostics.failedNode);
  }
  return DisplayedMessage(failure.Message());
}

std::string NoChain(const std::string& name) {
  return "gon65537-cli: " + name +
         " holds no chain: none of its lines from the sixth on is a root line \"aT = (aS + Sqrt[aS^2 - 4*prod])/2\" "
         "or a line \"xK = aT/2\"";
}

// The result lines, written out as they come.
class PrintedLines final : public ChainSink {
 public:
  PrintedLines(bool bits, OutputBuffer& output) : bits_(bits), mark_(DecimalMark()), output_(output) {}
  void Result(std::int32_t node, const ChainValue& value) override { Print(ChainResultLine(node, value, mark_), value); }
  void Coordinate(std::int64_t vertex, const ChainValue& x) override {
    Print(ChainCoordinateLine(vertex, x, mark_), x);
  }
  bool Any() const { return any_; }

 private:
  void Print(std::string line, const ChainValue& value) {
    any_ = true;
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
  bool any_ = false;
};

// The 80-bit arithmetic or MPFR at the precision asked for, printed as it goes. The lines
// printed before a failure stay.
int Streamed(ChainSource& source, const ChainRequest& request, std::ostream& out, std::ostream& err) {
  OutputBuffer output(out, err);
  PrintedLines sink(request.bits, output);
  ChainDiagnostics diagnostics;
  ChainOptions options;
  options.prime = request.construction.prime;
  options.bits = request.precision;
  options.diagnostics = &diagnostics;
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
    EvaluateChain(*source.First(), sink, options);
    output.Flush();
  } catch (const OutputRefused&) {
    return kExitFailure;
  } catch (const ReadFailure& failure) {
    if (!flushed()) return kExitFailure;
    ReportReadFailure(err, source.Name(), failure.reason);
    return kExitUsage;
  } catch (const Exception& failure) {
    return failed(FailureMessage(failure, diagnostics, source, options.prime, options.bits), kExitFailure);
  } catch (const std::bad_alloc&) {
    // The lines before it; ExitStatusOf says why it ended.
    if (!flushed()) throw OutputRefused{};
    throw;
  }
  if (!sink.Any()) return failed(NoChain(source.Name()), kExitFailure);
  return kExitOk;
}

// Every value's proven text, collected; a value whose bound leaves its digits open ends the
// attempt.
class ProvenLines final : public ChainSink {
 public:
  struct Unsettled {
    std::int32_t node;  // -1: the coordinate
  };

  ProvenLines(int digits, char mark) : digits_(digits), mark_(mark) {}
  void Result(std::int32_t node, const ChainValue& value) override {
    text_ += ResultLine(node, Proven(value, node)) + "\n";
  }
  void Coordinate(std::int64_t vertex, const ChainValue& x) override {
    text_ += CoordinateLine(vertex, Proven(x, -1)) + "\n";
  }
  const std::string& Text() const { return text_; }

 private:
  std::string Proven(const ChainValue& value, std::int32_t node) {
    std::optional<std::string> text = value.ProvenText(digits_, mark_);
    if (!text) throw Unsettled{node};
    return std::move(*text);
  }

  int digits_;
  char mark_;
  std::string text_;
};

// Ziv's way: evaluate with error bounds at the precision the chain's measured loss asks for, and
// should any value's bound leave its rounding open, again with more bits. Nothing is printed
// before every line is proven.
int ProvenDigits(ChainSource& source, const ChainRequest& request, std::ostream& out, std::ostream& err) {
  try {
    source.ReadAll();
  } catch (const ReadFailure& failure) {
    ReportReadFailure(err, source.Name(), failure.reason);
    return kExitUsage;
  }
  if (!source.CanReplay()) {
    err << "gon65537-cli: " << source.Name() << " is too long for --digits: more than "
        << (KeptLines::kLimit >> 20) << " MiB of chain lines to hold\n";
    return kExitFailure;
  }
  const std::int32_t prime = request.construction.prime;
  const char mark = DecimalMark();
  int bits = ChainBitsForDigits(prime, request.digits);
  for (;;) {
    ProvenLines sink(request.digits, mark);
    ChainDiagnostics diagnostics;
    std::string open;  // what is left open, for the message should no precision settle it
    try {
      EvaluateChain(*source.Replay(), sink, WithErrorBounds(prime, bits, diagnostics));
      if (sink.Text().empty()) {
        err << NoChain(source.Name()) << "\n";
        return kExitFailure;
      }
      return WriteAll(out, sink.Text(), err) ? kExitOk : kExitFailure;
    } catch (const ProvenLines::Unsettled& unsettled) {
      open = std::to_string(request.digits) + " digits of " +
             (unsettled.node < 0 ? "the x-coordinate" : "a" + FormatIndex(unsettled.node)) +
             " are not proven even at " + std::to_string(kChainMaxBits) +
             " bits, the most there is (a value that is exactly zero has no digits to prove)";
    } catch (const EInvalidOp& failure) {
      // Negative within its bound: more bits may show the exact discriminant positive.
      if (diagnostics.provenNegative || diagnostics.failedNode < 0) {
        const std::string message =
            diagnostics.failedNode < 0
                ? DisplayedMessage(failure.Message())
                : "the discriminant of a" + FormatIndex(diagnostics.failedNode) +
                      " is negative exactly, beyond every rounding error: that step has no real root";
        if (!WriteAll(out, sink.Text(), err)) return kExitFailure;
        err << message << "\n";
        return kExitFailure;
      }
      open = "the sign of the discriminant of a" + FormatIndex(diagnostics.failedNode) + " is not settled even at " +
             std::to_string(kChainMaxBits) + " bits, the most there is (it may be exactly zero)";
    } catch (const Exception& failure) {
      if (!WriteAll(out, sink.Text(), err)) return kExitFailure;
      err << DisplayedMessage(failure.Message()) << "\n";
      return kExitFailure;
    }
    if (bits >= kChainMaxBits) {
      if (!WriteAll(out, sink.Text(), err)) return kExitFailure;
      err << "gon65537-cli: " << open << "\n";
      return kExitFailure;
    }
    // Half as many bits again, in whole limbs.
    bits = std::min(kChainMaxBits, (bits + bits / 2 + 63) / 64 * 64);
  }
}

int Evaluated(ChainSource& source, const ChainRequest& request, std::ostream& out, std::ostream& err) {
  return request.digits > 0 ? ProvenDigits(source, request, out, err) : Streamed(source, request, out, err);
}

}  // namespace

int ChainCommand(const ChainRequest& request, std::ostream& out, std::ostream& err) {
  if (request.file.empty()) {
    ChainSource source(request.construction);
    return Evaluated(source, request, out, err);
  }
  if (request.file == "-") {
    ChainSource source(kStandardInput, "standard input");
    return Evaluated(source, request, out, err);
  }
  const InputFile input(request.file);
  if (!input.IsOpen()) {
    ReportReadFailure(err, FileName(request.file), input.Reason());
    return kExitUsage;
  }
  ChainSource source(input.Fd(), FileName(request.file));
  return Evaluated(source, request, out, err);
}

namespace {

struct ChainOptions {
  PolygonOptions polygon;
  ValueOption precision;
  ValueOption digits;
  bool bits = false;
  ValueOption mark;
  std::string file;
};

int Run(const ChainOptions& given, const CLI::App& command) {
  ChainRequest request;
  request.file = given.file;
  request.construction = ConstructionOf(given.polygon, command);
  if (!request.file.empty() && given.polygon.vertex.Given()) {
    throw UsageFailure{"--vertex is for the built-in chains; the chain in FILE names its vertex in its line "
                       "\"xK = aT/2\"",
                       &command};
  }
  request.precision = PrecisionOf(given.precision, command);
  request.digits = DigitsOf(given.digits, kMaxChainDigits, command);
  request.bits = given.bits;
  if (request.digits != 0 && request.precision != 0) {
    throw UsageFailure{"--digits and --precision do not go together: with --digits the program chooses the "
                       "precision",
                       &command};
  }
  if (request.bits && (request.precision != 0 || request.digits != 0)) {
    throw UsageFailure{std::string(request.precision != 0 ? "--bits and --precision" : "--bits and --digits") +
                           " do not go together: the bits are those of the 80-bit values",
                       &command};
  }
  SetDecimalMark(given.mark, command);
  return ChainCommand(request, std::cout, std::cerr);
}

std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<ChainOptions>();
  AddPolygon(line, given->polygon, true);
  line.Value("--precision", "BITS", given->precision);
  line.Value("--digits", "D", given->digits);
  AddBits(line, given->bits);
  AddDecimalMark(line, given->mark);
  line.Operand("FILE", given->file, {kFileWord});
  return [given, &command = line.App()] { return Run(*given, command); };
}

}  // namespace

const Command commands::kChain = {
    "chain",
    "chain [--prime P | --sides N] [--vertex K] [--precision BITS | --digits D] [--bits] [--decimal-mark C] [FILE|-]",
    "evaluate the program's chain, the chain of vertex K of the regular\n"
    "           P-gon or N-gon, or the chain in FILE (\"-\" for standard input) to its end,\n"
    "           in the 80-bit arithmetic, with MPFR at BITS bits, or to D proven\n"
    "           digits at a precision the program chooses",
    "gon65537-cli chain --prime 65537 --vertex 1785 --digits 50", Add};

}  // namespace gon::cli
