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
#include "check_text.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "picture_data.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace gon::cli {
namespace {

nlohmann::json Json(const ChainAccuracy& a) {
  nlohmann::json e = {{"arithmetic", a.extended ? "extended80" : "mpfr"}, {"bits", a.bits}};
  e["failure"] = a.failure ? nlohmann::json(*a.failure) : nlohmann::json(nullptr);
  e["failed_node"] = a.failure && a.failedNode >= 0 ? nlohmann::json(a.failedNode) : nlohmann::json(nullptr);
  if (a.failure) {
    for (const char* key : {"x", "abs_error", "rel_error", "correct_digits"}) e[key] = nullptr;
  } else {
    e["x"] = FormatMpfr(a.x.get(), CheckXDigits(a), '.');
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
  const ChainStudy study({options.construction.prime, options.construction.vertex, options.bits, options.mark}, true);
  const ConstructionChain& chain = study.Chain();
  std::string text;
  if (options.json) {
    nlohmann::json report = {{"prime", chain.prime},
                             {"vertex", chain.vertex},
                             {"target", chain.target},
                             {"steps", chain.blocks.size()},
                             {"exact", FormatMpfr(study.Exact().cosine.get(), CheckExactDigits(options.bits), '.')}};
    report["evaluations"] = nlohmann::json::array();
    for (const ChainAccuracy& a : study.Evaluations()) report["evaluations"].push_back(Json(a));
    report["exact_milliseconds"] = study.Exact().milliseconds;
    text = report.dump() + "\n";
  } else {
    text = CheckText(chain, study.Exact(), study.Evaluations(), options.mark);
  }
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
