// `check`: how exact the construction is, as text or as one JSON object.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_accuracy.hpp"
#include "chain_evaluator.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace gon::cli {
namespace {

constexpr int kExactDigits = 40;
constexpr int kXDigits = 21;

// Digits of x: 21, or as many as the arithmetic's own text has.
int XDigits(const ChainAccuracy& a) { return a.extended ? kXDigits : std::max(kXDigits, ChainDigits(a.bits)); }

// An error in the scientific form, three significant digits.
std::string ErrorText(mpfr_srcptr e, char mark) {
  char buffer[64];
  mpfr_snprintf(buffer, sizeof buffer, "%.2Re", e);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), '.', mark);
  return text;
}

std::string Milliseconds(double ms, char mark) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f ms", ms);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), '.', mark);
  return text;
}

std::string Title(const ChainAccuracy& a) {
  return a.extended ? "80-bit extended arithmetic" : "MPFR at " + std::to_string(a.bits) + " bits";
}

void AppendText(std::string& text, const ChainAccuracy& a, char mark) {
  const auto row = [&](std::string_view label, const std::string& value) {
    text += "  ";
    text += label;
    text += std::string(18 - label.size(), ' ');
    text += value;
    text += '\n';
  };
  text += '\n' + Title(a) + ":\n";
  if (a.failure) {
    row("failed", "at node " + std::to_string(a.failedNode) + " (level " + std::to_string(LevelOf(a.failedNode)) +
                      "): " + *a.failure);
  } else {
    row("x as shown", a.shown);
    row("x to " + std::to_string(XDigits(a)) + " digits", FormatMpfr(a.x.get(), XDigits(a), mark));
    row("absolute error", ErrorText(a.absError.get(), mark));
    row("relative error", ErrorText(a.relError.get(), mark));
    row("correct digits", std::to_string(a.correctDigits));
  }
  if (!a.steps.empty()) {
    const StepError& w = a.steps[a.worst];
    std::string worst = "node " + std::to_string(w.node) + " (level " + std::to_string(w.level) +
                        "), absolute error " + ErrorText(w.absError.get(), mark);
    if (a.failure) worst += ", of the " + std::to_string(a.steps.size()) + " steps before the failure";
    row("worst step", worst);
  }
  row("time", Milliseconds(a.milliseconds, mark));
}

nlohmann::json Json(const ChainAccuracy& a) {
  nlohmann::json e = {{"arithmetic", a.extended ? "extended80" : "mpfr"}, {"bits", a.bits}};
  e["failure"] = a.failure ? nlohmann::json(*a.failure) : nlohmann::json(nullptr);
  e["failed_node"] = a.failure && a.failedNode >= 0 ? nlohmann::json(a.failedNode) : nlohmann::json(nullptr);
  if (a.failure) {
    for (const char* key : {"x", "abs_error", "rel_error", "correct_digits"}) e[key] = nullptr;
  } else {
    e["x"] = FormatMpfr(a.x.get(), XDigits(a), '.');
    e["abs_error"] = mpfr_get_d(a.absError.get(), MPFR_RNDN);
    e["rel_error"] = mpfr_get_d(a.relError.get(), MPFR_RNDN);
    e["correct_digits"] = a.correctDigits;
  }
  if (a.steps.empty()) {
    e["worst_step"] = nullptr;
  } else {
    const StepError& w = a.steps[a.worst];
    e["worst_step"] = {{"node", w.node}, {"level", w.level}, {"abs_error", mpfr_get_d(w.absError.get(), MPFR_RNDN)}};
  }
  e["milliseconds"] = a.milliseconds;
  return e;
}

}  // namespace

int CheckCommand(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  const ProductTables& tables = ProductTables::For(options.construction.prime);
  const ConstructionChain chain = BuildConstructionChain(tables, options.construction.vertex);
  const std::vector<std::string> script = BuildCalculationScript(tables, chain);
  const int exactDigits = std::max(kExactDigits, options.bits > 0 ? std::max(kXDigits, ChainDigits(options.bits)) : 0);
  const ExactReference exact(tables, chain, options.bits, exactDigits);
  std::vector<ChainAccuracy> evaluations;
  evaluations.push_back(MeasureChain(chain, script, 0, exact.periods, exact.cosine.get(), options.mark));
  if (options.bits > 0) evaluations.push_back(MeasureChain(chain, script, options.bits, exact.periods, exact.cosine.get(), options.mark));

  std::string text;
  if (options.json) {
    nlohmann::json report = {{"prime", chain.prime},
                             {"vertex", chain.vertex},
                             {"target", chain.target},
                             {"steps", chain.blocks.size()},
                             {"exact", FormatMpfr(exact.cosine.get(), exactDigits, '.')}};
    report["evaluations"] = nlohmann::json::array();
    for (const ChainAccuracy& a : evaluations) report["evaluations"].push_back(Json(a));
    report["exact_milliseconds"] = exact.milliseconds;
    text = report.dump() + "\n";
  } else {
    text = "Vertex " + std::to_string(chain.vertex) + " of the regular " + std::to_string(chain.prime) +
           "-gon: target node " + std::to_string(chain.target) + ", " + std::to_string(chain.blocks.size()) +
           " steps\n";
    text += "cos(2*pi*" + std::to_string(chain.vertex) + "/" + std::to_string(chain.prime) +
            ") = " + FormatMpfr(exact.cosine.get(), exactDigits, options.mark) + "\n";
    text += "exact values: " + Milliseconds(exact.milliseconds, options.mark) + " (every period of the chain within 2^-" +
            std::to_string(exact.bits) + ")\n";
    for (const ChainAccuracy& a : evaluations) AppendText(text, a, options.mark);
  }
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
