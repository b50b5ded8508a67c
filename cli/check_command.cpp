// `check`: how exact the construction is, as text or as one JSON object.
#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_accuracy.hpp"
#include "chain_evaluator.hpp"
#include "check_text.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "decimal_mark.hpp"
#include "io.hpp"
#include "picture_data.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"
#include "progress.hpp"

namespace gon::cli {
namespace {

// An error as the text writes it and its log10 (null for an exact zero): exact at every
// precision, where a double would underflow from about 1100 bits on.
void PutError(nlohmann::json& e, const std::string& key, mpfr_srcptr error) {
  // The error text always uses '.', whatever --decimal-mark says, so that JSON readers get one
  // fixed form; the mark only changes the plain text.
  e[key] = ErrorText(error, '.');
  const std::optional<double> log10 = Log10Of(error);
  // Log10Of gives nothing for an exact zero, written as JSON null rather than a number.
  e["log10_" + key] = log10 ? nlohmann::json(*log10) : nlohmann::json(nullptr);
}

// One evaluation as a JSON object with the same keys in every case: on a failure the result keys
// are present but null, so a reader never has to test whether a key exists.
nlohmann::json Json(const ChainAccuracy& a) {
  nlohmann::json e = {{"arithmetic", a.extended ? "extended80" : "mpfr"}, {"bits", a.bits}};
  e["failure"] = a.failure ? nlohmann::json(*a.failure) : nlohmann::json(nullptr);
  // A failure with a negative failedNode writes null, as a success does.
  e["failed_node"] = a.failure && a.failedNode >= 0 ? nlohmann::json(a.failedNode) : nlohmann::json(nullptr);
  if (a.failure) {
    // The two log10 keys are listed here because PutError would have written them beside each
    // error on success.
    for (const char* key : {"x", "abs_error", "log10_abs_error", "rel_error", "log10_rel_error", "correct_digits"}) {
      e[key] = nullptr;
    }
  } else {
    // 21 digits for the 80-bit arithmetic, at least 21 for MPFR (CheckXDigits), the same count the
    // text report uses.
    e["x"] = FormatMpfr(a.x.get(), CheckXDigits(a), '.');
    PutError(e, "abs_error", a.absError.get());
    PutError(e, "rel_error", a.relError.get());
    e["correct_digits"] = a.correctDigits;
  }
  // a.worst indexes a.steps, so it is read only when steps were recorded; a failure on the first
  // step leaves none.
  if (a.steps.empty()) {
    e["worst_step"] = nullptr;
  } else {
    const StepError& w = a.steps[a.worst];
    e["worst_step"] = {{"node", w.node},
                       {"level", w.level == ExactReference::kJoiningStep ? nlohmann::json(nullptr) : nlohmann::json(w.level)}};
    PutError(e["worst_step"], "abs_error", w.absError.get());
  }
  e["milliseconds"] = a.milliseconds;
  return e;
}

}  // namespace

int CheckCommand(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  Progress progress(Progress::ErrorIsTerminal());
  const Construction& c = options.construction;
  // The study is built whole here, with the progress line on `err`; Done ends that line before
  // anything is written to `out`.
  const ChainStudy study({c.prime, c.vertex, options.bits, options.mark, c.sides}, true,
                         &progress);
  progress.Done();
  const CheckedChain& chain = study.Checked();
  std::string text;
  if (options.json) {
    nlohmann::json report = {{"vertex", chain.vertex},
                             {"target", chain.target},
                             {"steps", chain.steps},
                             {"exact", FormatMpfr(study.Exact().cosine.get(), CheckExactDigits(options.bits), '.')}};
    // A Fermat prime's polygon as "prime", any other N-gon as "sides".
    report[c.prime == kAnySides ? "sides" : "prime"] = chain.sides;
    report["evaluations"] = nlohmann::json::array();
    // One object per evaluation, in the order the study holds them.
    for (const ChainAccuracy& a : study.Evaluations()) report["evaluations"].push_back(Json(a));
    report["exact_milliseconds"] = study.Exact().milliseconds;
    text = report.dump() + "\n";
  } else {
    text = CheckText(chain, study.Exact(), study.Evaluations(), options.mark);
  }
  // The exit status is failure only when writing the output fails; the evaluation results
  // themselves do not change it.
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

namespace {

struct CheckCommandOptions {
  PolygonOptions polygon;
  ValueOption precision;
  bool json = false;
  ValueOption mark;
};

// The options live in a shared_ptr so that the returned function still owns them after Add
// returns; CLI11 fills them while the line is parsed, and the function runs afterwards.
std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<CheckCommandOptions>();
  AddPolygon(line, given->polygon, true);
  line.Value("--precision", "BITS", given->precision);
  line.Flag("--json", given->json);
  AddDecimalMark(line, given->mark);
  // `command` is captured by reference, so the CLI::App must outlive the returned function. Each
  // Of call below may throw UsageFailure; SetDecimalMark must come before DecimalMark() reads the
  // mark.
  return [given, &command = line.App()] {
    CheckOptions options;
    options.construction = ConstructionOf(given->polygon, command);
    options.bits = PrecisionOf(given->precision, command);
    options.json = given->json;
    SetDecimalMark(given->mark, command);
    options.mark = DecimalMark();
    return CheckCommand(options, std::cout, std::cerr);
  };
}

}  // namespace

const Command commands::kCheck = {
    "check", "check [--prime P | --sides N] [--vertex K] [--precision BITS] [--json] [--decimal-mark C]",
    "how exact the chain of vertex K of the P-gon or N-gon is:\n"
    "           cos(2*pi*K/N) to 40 digits (to as many as x at BITS has, when\n"
    "           more), x of the 80-bit chain to 21 digits (and of MPFR at BITS,\n"
    "           to max(21, floor(BITS x log10 2)) digits) with its errors and\n"
    "           correct digits, the step furthest from its exact value, the\n"
    "           times taken",
    "gon65537-cli check --vertex 8192 --precision 128", Add};

}  // namespace gon::cli
