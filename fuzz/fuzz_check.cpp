// The companion's `check`: any polygon, vertex, precision and decimal mark, as text and as
// JSON. Byte 0 chooses the prime (mod 5), bytes 1-2 the vertex, bytes 3-4 the precision (0: the
// 80-bit arithmetic alone; the 65537-gon only up to 256 bits, the others up to 2048, so that
// one input stays well under a second), byte 5 the decimal mark. Both reports must be complete
// (status 0, nothing on standard error) and say the same: the JSON parses, names the chain,
// has one evaluation per arithmetic, and every number it gives stands in the text with the
// mark; x lies as far from the exact cosine as the absolute error says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>

#include "commands.hpp"
#include "decimal_mark.hpp"
#include "exit_status.hpp"
#include "fuzz_support.hpp"
#include "period_tree.hpp"

namespace {

using gon::fuzz::Finding;

// A decimal mark that `check` accepts: no digit, "+", "-", "E" or control character.
char MarkOf(std::uint8_t byte) {
  static constexpr std::string_view kMarks = ".,;:/_'x| ~!#";
  return kMarks[byte % kMarks.size()];
}

std::string WithMark(std::string text, char mark) {
  for (char& c : text) {
    if (c == '.') c = mark;
  }
  return text;
}

// The text's row "  <label><blanks><value>", or "" when there is none.
std::string Row(const std::string& text, std::string_view label, std::size_t from) {
  const std::size_t at = text.find("\n  " + std::string(label), from);
  if (at == std::string::npos) return "";
  const std::size_t start = text.find_first_not_of(' ', at + 3 + label.size());
  return text.substr(start, text.find('\n', start) - start);
}

// The nearest double (0 for an error below the doubles' range, as at thousands of bits).
double Number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size()) Finding("not a number: '" + text + "'");
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  gon::cli::CheckOptions options;
  const std::int32_t prime = gon::kFermatPrimes[data[0] % gon::kFermatPrimes.size()];
  options.construction.prime = prime;
  const auto word = [data](std::size_t i) { return static_cast<unsigned>(data[i]) | static_cast<unsigned>(data[i + 1]) << 8; };
  options.construction.vertex = 1 + static_cast<std::int32_t>(word(1) % static_cast<unsigned>(prime - 1));
  const unsigned raw = word(3);
  const int most = prime == gon::kPrime ? 256 : 2048;
  options.bits = raw % 4 == 0 ? 0 : 16 + static_cast<int>(raw / 4 % static_cast<unsigned>(most - 15));
  options.mark = MarkOf(data[5]);
  gon::SetDecimalMark(options.mark);

  const auto run = [&](bool json) {
    options.json = json;
    std::ostringstream out, err;
    const int status = gon::cli::ExitStatusOf(err, [&] { return gon::cli::CheckCommand(options, out, err); });
    if (status != 0 || !err.str().empty()) {
      Finding("status " + std::to_string(status) + " for " + std::to_string(options.construction.vertex) + " of " +
              std::to_string(prime) + " at " + std::to_string(options.bits) + " bits: " + err.str());
    }
    return out.str();
  };
  const std::string text = run(false);
  const std::string jsonText = run(true);

  const nlohmann::json report = nlohmann::json::parse(jsonText, nullptr, false);
  if (report.is_discarded()) Finding("no JSON: " + jsonText);
  if (report["prime"] != prime || report["vertex"] != options.construction.vertex) Finding("another chain: " + jsonText);
  const std::int32_t target = report["target"];
  if (target < 0 || target > prime - 3 || report["steps"] > target) Finding("target or steps: " + jsonText);
  const std::string exact = report["exact"];
  if (text.find(") = " + WithMark(exact, options.mark) + "\n") == std::string::npos) {
    Finding("exact cosine " + exact + " is not in the text:\n" + text);
  }
  const double cosine = std::cos(2 * std::numbers::pi * static_cast<double>(options.construction.vertex) / prime);
  if (std::fabs(Number(exact) - cosine) > 1e-12) Finding("exact cosine " + exact);

  const nlohmann::json& evaluations = report["evaluations"];
  if (evaluations.size() != (options.bits == 0 ? 1u : 2u)) Finding("evaluations: " + jsonText);
  std::size_t from = 0;
  for (const nlohmann::json& e : evaluations) {
    const bool extended = e["arithmetic"] == "extended80";
    if (extended != (&e == &evaluations[0]) || e["bits"] != (extended ? 64 : options.bits)) {
      Finding("arithmetic: " + e.dump());
    }
    const std::string title =
        extended ? "\n80-bit extended arithmetic:\n" : "\nMPFR at " + std::to_string(options.bits) + " bits:\n";
    from = text.find(title, from);
    if (from == std::string::npos) Finding("no section " + title + " in the text:\n" + text);
    if (!e["failure"].is_null()) {
      const std::int32_t node = e["failed_node"].is_null() ? -1 : static_cast<std::int32_t>(e["failed_node"]);
      if (node < 0 || node > target || !e["x"].is_null()) Finding("failure: " + e.dump());
      if (Row(text, "failed", from).find(std::string(e["failure"])) == std::string::npos) {
        Finding("failure not in the text: " + e.dump());
      }
      continue;
    }
    const std::string x = e["x"];
    if (!Row(text, "x to ", from).ends_with(" " + WithMark(x, options.mark))) {
      Finding("x " + x + " is not in the text:\n" + text);
    }
    const std::string correct = std::to_string(static_cast<int>(e["correct_digits"]));
    if (Row(text, "correct digits", from) != correct) Finding("correct digits " + correct + " differ in the text");
    const std::string absError = e["abs_error"];
    if (Row(text, "absolute error", from) != WithMark(absError, options.mark)) {
      Finding("absolute error " + absError + " differs in the text");
    }
    // As far as doubles can tell: the error's three digits against |x - cos|.
    const double error = Number(absError);
    const double distance = std::fabs(Number(x) - cosine);
    if (error > 1e-9 && std::fabs(distance - error) > 0.01 * error) {
      Finding("x " + x + " lies " + std::to_string(distance) + " from the cosine, the error says " + absError);
    }
    // No more correct digits than the relative error leaves room for (an exact x has no bound).
    const int correctDigits = e["correct_digits"];
    if (correctDigits < 0 || (!e["log10_rel_error"].is_null() &&
                              correctDigits > std::floor(-static_cast<double>(e["log10_rel_error"])) + 1)) {
      Finding("correct digits: " + e.dump());
    }
  }
  return 0;
}
