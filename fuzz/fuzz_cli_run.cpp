// The companion's `run FILE` and `chain FILE`: any bytes as the script file, read through the
// companion's own reader. The first byte chooses --bits (its low bit) and, for chain, MPFR at
// 64 bits instead (its next bit). Checked against the evaluators run directly over the same
// bytes split into lines as the contract says: the same output, the same status, and the
// failure's displayed message as the last line on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chain_reference.hpp"
#include "commands.hpp"
#include "decimal_mark.hpp"
#include "evaluator.hpp"
#include "exit_status.hpp"
#include "failures.hpp"
#include "fuzz_support.hpp"
#include "io.hpp"
#include "large_block_cache.hpp"
#include "line_vectors.hpp"
#include "memfd_input.hpp"
#include "number_text.hpp"

namespace {

class Sink final : public gon::LineSink {
 public:
  explicit Sink(bool bits) : bits_(bits) {}
  void Clear() override { text.clear(); }
  void Append(const std::string& line, gon::Extended shown) override {
    text += line;
    if (bits_) {
      char hex[24];
      std::snprintf(hex, sizeof hex, "\t%04X%016llX", shown.SignExponent(),
                    static_cast<unsigned long long>(shown.Significand()));
      text += hex;
    }
    text += "\n";
  }
  std::string text;

 private:
  bool bits_;
};

std::string LastLine(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  const std::size_t nl = s.rfind('\n');
  return std::string(nl == std::string_view::npos ? s : s.substr(nl + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool bits = (data[0] & 1) != 0;
  gon::SetDecimalMark('.');
  const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);

  gon::VectorLineSource source(gon::fuzz::SplitLines(script));
  Sink sink(bits);
  int expectedStatus = gon::cli::kExitOk;
  std::string expectedMessage;
  try {
    gon::Evaluate(source, sink);
  } catch (const gon::Exception& e) {
    expectedStatus = gon::cli::kExitFailure;
    expectedMessage = gon::DisplayedMessage(e.Message());
  }

  const gon::fuzz::MemoryFile file(data + 1, size - 1);
  std::ostringstream out;
  std::ostringstream err;
  const int status =
      gon::cli::ExitStatusOf(err, [&] { return gon::cli::RunCommand(file.Path(), bits, out, err); });
  if (status != expectedStatus) {
    gon::fuzz::Finding("status " + std::to_string(status) + ", expected " + std::to_string(expectedStatus) +
                       "; standard error: " + err.str());
  }
  if (out.str() != sink.text) gon::fuzz::Finding("output differs:\n" + out.str() + "expected:\n" + sink.text);
  if (expectedStatus == gon::cli::kExitFailure && LastLine(err.str()) != expectedMessage) {
    gon::fuzz::Finding("message '" + LastLine(err.str()) + "', expected '" + expectedMessage + "'");
  }
  if (expectedStatus == gon::cli::kExitOk && !err.str().empty()) {
    gon::fuzz::Finding("a message without a failure: " + err.str());
  }

  gon::cli::ChainRequest request;
  request.file = file.Path();
  request.precision = (data[0] & 2) != 0 ? 64 : 0;
  request.bits = bits && request.precision == 0;
  gon::test::ChainExpected chained = gon::test::Chained(script, request.precision, request.bits);
  // A script that gives no line at all holds no chain: a failure of its own.
  if (chained.lastErr.empty() && chained.out.empty()) {
    chained.lastErr = "gon65537-cli: " + gon::cli::FileName(file.Path()) + " holds no chain: none of its lines from "
                      "the sixth on is a root line \"aT = (aS + Sqrt[aS^2 - 4*prod])/2\" or a line \"xK = aT/2\"";
  }
  const int chainExpectedStatus = chained.lastErr.empty() ? gon::cli::kExitOk : gon::cli::kExitFailure;
  std::ostringstream chainOut;
  std::ostringstream chainErr;
  const int chainStatus =
      gon::cli::ExitStatusOf(chainErr, [&] { return gon::cli::ChainCommand(request, chainOut, chainErr); });
  if (chainStatus != chainExpectedStatus) {
    gon::fuzz::Finding("chain: status " + std::to_string(chainStatus) + ", expected " +
                       std::to_string(chainExpectedStatus) + "; standard error: " + chainErr.str());
  }
  if (chainOut.str() != chained.out) {
    gon::fuzz::Finding("chain: output differs:\n" + chainOut.str() + "expected:\n" + chained.out);
  }
  // A negative discriminant of a root line: the companion names the node and what to do
  // instead of the evaluator's words.
  const std::string message = LastLine(chainErr.str());
  const std::string advice = "the discriminant of a";
  const std::string at = " is negative at " + std::to_string(request.precision == 0 ? 80 : request.precision) + " bits";
  const bool advised = chained.lastErr == "Invalid floating point operation." && message.starts_with(advice) &&
                       message.find(at, advice.size()) != std::string::npos;
  if (message != chained.lastErr && !advised) {
    gon::fuzz::Finding("chain: message '" + message + "', expected '" + chained.lastErr + "'");
  }
  return 0;
}
