/*
 * Turns a picture request into what the pictures and the report draw. The constructor builds
 * either a Fermat prime's chain or, when the prime is kAnySides, the N-gon's chain of several
 * primes joined by extra steps, and fills the short summary and the script. With `evaluate` it
 * then computes the exact periods and measures the script in the 80-bit arithmetic and, when bits
 * > 0, with MPFR, announcing stages 0, 1 and 2 to the progress line in that order. Polygon, Errors
 * and Report read the exact reference and the evaluations, so they need a study built with
 * `evaluate`; Trees reads only the chain.
 */
#include "picture_data.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "check_text.hpp"
#include "chain_evaluator.hpp"
#include "commands.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"
#include "right_digits.hpp"

namespace gon::cli {
namespace {

// The most digits of a value a picture writes out; longer ones (MPFR above 136 bits) are cut
// there, and the cosine is written to as many digits as x, at least FormatValue's 15.
constexpr int kPictureDigits = 40;
// FormatValue writes 15 digits, so no exact cosine is shown with fewer.
constexpr int kFewestDigits = 15;

// log10 of an error, correctly rounded: every point of a picture's log scale.
double ErrorLog10(mpfr_srcptr v) {
  // Zero has no logarithm; negative infinity stands for it rather than passing zero to Log10.
  if (mpfr_zero_p(v)) return -std::numeric_limits<double>::infinity();
  return Log10(v);
}

std::string ExactText(mpfr_srcptr cosine, int digits, char mark) {
  // The digit count is kept within 15 to 40: 8 asks for 15 digits, 60 for 40.
  return FormatMpfr(cosine, std::clamp(digits, kFewestDigits, kPictureDigits), mark);
}

// The digits of a chain's x as it writes them, told apart by the exact cosine.
picture::XDigits DigitsOf(const ChainAccuracy& a, mpfr_srcptr cosine, char mark) {
  // The shown text of x is compared with the exact cosine over at most 40 digits.
  const DigitSplit split = SplitRightDigits(a.shown, mark, cosine, kPictureDigits);
  picture::XDigits x;
  x.right = split.right;
  x.wrong = split.wrong;
  x.exponent = split.exponent;
  x.cut = split.cut;
  // Only the written count is capped: a shown x of 45 digits gives writtenDigits 40 and
  // shownDigits 45.
  x.writtenDigits = std::min(split.shownDigits, kPictureDigits);
  x.rightDigits = split.rightDigits;
  x.shownDigits = split.shownDigits;
  x.outside = OutsideUnitInterval(a.x.get());
  return x;
}

// Needs a failed evaluation, since the failure text is dereferenced; gives "fails at <step>:
// <reason>".
std::string FailureText(const ChainAccuracy& a) { return "fails at " + StepPlace(a.failedNode, a.failedLevel) + ": " + *a.failure; }

// Seconds one squaring takes at `bits`, timed here (a few milliseconds at most).
double SquaringSeconds(int bits) {
  MpfrNumber a(bits), b(bits);
  // Pi fills every bit of the mantissa, so the squaring costs what a full-precision one does.
  mpfr_const_pi(a.get(), MPFR_RNDN);
  const auto start = std::chrono::steady_clock::now();
  int n = 0;
  double seconds = 0;
  do {
    mpfr_sqr(b.get(), a.get(), MPFR_RNDN);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (++n < 1000 && seconds < 0.002);
  return seconds / n;
}

// What the study does and the time each part is expected to take: the exact periods, one
// squaring a leaf over the cores; the 80-bit chain, a few microseconds a step; MPFR, about five
// squarings' time a step (a square root, a square and the product's sums).
std::vector<Progress::Stage> Stages(double leaves, std::size_t steps, int bits) {
  // Mirrors the exact reference's precision: at least 64 bits plus the margin, so bits 0 still
  // plans a 64-bit-plus reference.
  const int reference = std::max(64, bits) + kReferenceBitsBeyond;
  // hardware_concurrency may answer 0; the divisor is kept between 1 and 8.
  const double cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const double n = static_cast<double>(steps);
  // The order of the stages is the order of the Begin(0), Begin(1) and Begin(2) calls in the
  // constructor.
  std::vector<Progress::Stage> stages = {
      {"exact periods at " + std::to_string(reference) + " bits", leaves * SquaringSeconds(reference) / cores},
      {"the chain in the 80-bit arithmetic", n * 5e-6}};
  // The MPFR stage exists only when bits > 0, matching the third evaluation.
  if (bits > 0) stages.push_back({"the chain with MPFR at " + std::to_string(bits) + " bits", n * 5 * SquaringSeconds(bits)});
  return stages;
}

// The companion's command line that writes what the report leaves out.
std::string Command(const std::string& command, const PictureRequest& request, int bits) {
  std::string line = "gon65537-cli ";
  line.append(command);
  // Repeats the way the polygon was named: --sides for an N-gon, else --prime.
  if (request.prime == kAnySides) {
    line.append(" --sides ").append(std::to_string(request.sides));
  } else {
    line.append(" --prime ").append(std::to_string(request.prime));
  }
  line.append(" --vertex ").append(std::to_string(request.vertex));
  // The script takes no precision, so it is called with 0 and no --precision is written.
  if (bits > 0) line.append(" --precision ").append(std::to_string(bits));
  return line;
}

}  // namespace

ChainStudy::ChainStudy(const PictureRequest& request, bool evaluate, Progress* progress) : request_(request) {
  double leaves = 0;  // of the exact periods, for the progress
  if (request.prime == kAnySides) {
    sides_.emplace(BuildSidesChain(request.sides, static_cast<std::uint64_t>(request.vertex)));
    script_ = sides_->lines;
    // The steps count the joining steps plus the blocks of every prime's chain.
    std::size_t steps = sides_->steps.size();
    for (const SidesPart& part : sides_->parts) {
      steps += part.chain.blocks.size();
      // Each prime p adds (p - 1) / 2 leaves: 257 gives 128.
      leaves += (part.prime - 1) / 2.0;
    }
    checked_ = {request.sides, static_cast<std::uint64_t>(request.vertex), sides_->twice, steps};
  } else {
    const ProductTables& tables = ProductTables::For(request.prime);
    chain_.emplace(BuildConstructionChain(tables, static_cast<std::int32_t>(request.vertex)));
    script_ = BuildCalculationScript(tables, *chain_);
    leaves = (request.prime - 1) / 2.0;
    checked_ = {static_cast<std::uint64_t>(request.prime), static_cast<std::uint64_t>(request.vertex), chain_->target,
                chain_->blocks.size()};
  }
  // Without evaluation the exact reference and the evaluations stay empty.
  if (!evaluate) return;
  const bool shown = progress != nullptr && progress->Shown();
  if (shown) progress->Plan(Stages(leaves, checked_.steps, request.bits));
  if (shown) progress->Begin(0);
  {
    // The braces keep the hook only while the exact periods are computed, before stage 1 begins.
    const ExactPeriods::ProgressHook hook([&](double f) {
      if (shown) progress->Fraction(f);
    });
    if (sides_) {
      exact_.emplace(*sides_, request.bits, CheckExactDigits(request.bits));
    } else {
      exact_.emplace(ProductTables::For(request.prime), *chain_, request.bits, CheckExactDigits(request.bits));
    }
  }
  if (shown) progress->Begin(1);
  // The 80-bit evaluation comes first, so the evaluations run from least to most precise, which
  // Polygon relies on.
  evaluations_.push_back(MeasureChain(*exact_, script_, 0, request.mark));
  if (request.bits > 0) {
    if (shown) progress->Begin(2);
    evaluations_.push_back(MeasureChain(*exact_, script_, request.bits, request.mark));
  }
}

picture::PolygonInput ChainStudy::Polygon() const {
  picture::PolygonInput in;
  in.sides = checked_.sides;
  in.vertex = checked_.vertex;
  const mpfr_srcptr cosine = exact_->cosine.get();
  // The most precise evaluation that ran through; the exact value when none did.
  const ChainAccuracy* use = nullptr;
  // Keeps the last evaluation that did not fail, so MPFR is preferred over the 80-bit one when
  // both ran through.
  for (const ChainAccuracy& a : evaluations_) {
    if (!a.failure) use = &a;
  }
  // When every evaluation failed, the exact cosine becomes the point drawn, and the text names
  // each failure, joined by "; ".
  if (use == nullptr) {
    const ChainAccuracy& last = evaluations_.back();
    in.x = mpfr_get_d(cosine, MPFR_RNDN);
    // Digits follow the last evaluation: 15 for the extended arithmetic, else as many as its bits
    // give.
    in.exactText = ExactText(cosine, last.extended ? kFewestDigits : ChainDigits(last.bits), request_.mark);
    for (const ChainAccuracy& a : evaluations_) {
      if (!in.xSource.empty()) in.xSource += "; ";
      in.xSource.append(a.extended ? "the " : "").append(ArithmeticTitle(a)).append(" fails at ");
      in.xSource.append(StepPlace(a.failedNode, a.failedLevel));
    }
    return in;
  }
  in.x = mpfr_get_d(use->x.get(), MPFR_RNDN);
  in.computed = DigitsOf(*use, cosine, request_.mark);
  // The exact cosine is written to as many digits as the computed x, so the two line up digit by
  // digit.
  in.exactText = ExactText(cosine, in.computed->writtenDigits, request_.mark);
  in.xSource = ArithmeticTitle(*use);
  return in;
}

picture::TreesInput ChainStudy::Trees() const {
  picture::TreesInput in;
  in.sides = checked_.sides;
  in.vertex = checked_.vertex;
  // Turns one prime's chain into a tree, each block giving its target and its `larger` flag.
  const auto add = [&in](const ConstructionChain& chain) {
    picture::TreeInput tree;
    tree.prime = chain.prime;
    tree.vertex = chain.vertex;
    tree.target = chain.target;
    tree.steps.reserve(chain.blocks.size());
    for (const ChainBlock& b : chain.blocks) tree.steps.push_back({b.target, b.larger});
    in.trees.push_back(std::move(tree));
  };
  // A Fermat prime has one tree and no joining steps.
  if (chain_) {
    add(*chain_);
    return in;
  }
  for (const SidesPart& part : sides_->parts) add(part.chain);
  if (sides_->twoExponent > 0) {
    // The power-of-two part of the angle as a fraction: a residue of 3 with exponent 4 gives
    // "3/16".
    in.twoPart = std::to_string(sides_->twoResidue) + "/" + std::to_string(std::uint64_t{1} << sides_->twoExponent);
  }
  in.joiningSteps = sides_->steps.size();
  return in;
}

picture::ErrorInput ChainStudy::Errors() const {
  picture::ErrorInput in;
  in.sides = checked_.sides;
  in.vertex = checked_.vertex;
  in.target = checked_.target;
  for (const ExactReference::Node& n : exact_->order) {
    in.nodes.push_back(n.node);
    // Joining steps between primes have no level in a tree; they get the picture's own joining
    // level.
    in.levels.push_back(n.level == ExactReference::kJoiningStep ? picture::kJoiningLevel : n.level);
  }
  for (const ChainAccuracy& a : evaluations_) {
    picture::ErrorSeries s;
    s.name = ArithmeticTitle(a);
    s.bits = a.bits;
    for (const StepError& e : a.steps) {
      s.points.push_back({e.node, e.level == ExactReference::kJoiningStep ? picture::kJoiningLevel : e.level,
                          ErrorLog10(e.absError.get())});
    }
    // A failed series keeps where and why it failed; one that ran through keeps the final error of
    // x.
    if (a.failure) {
      s.failedNode = a.failedNode;
      s.failedAt = StepPlace(a.failedNode, a.failedLevel);
      s.failure = *a.failure;
    } else {
      s.xLog10Error = ErrorLog10(a.absError.get());
      s.xErrorText = ErrorText(a.absError.get(), request_.mark);
    }
    // The worst step is written only when there were steps to judge.
    if (!a.steps.empty()) s.worstText = WorstStepText(a, request_.mark);
    in.series.push_back(std::move(s));
  }
  return in;
}

picture::ReportInput ChainStudy::Report() const {
  picture::ReportInput in;
  in.sides = checked_.sides;
  in.vertex = checked_.vertex;
  const mpfr_srcptr cosine = exact_->cosine.get();
  // Starts at 15 and grows to the widest x written, so the exact cosine is never shorter than any
  // x beside it; ExactText caps it at 40.
  int digits = kFewestDigits;
  for (const ChainAccuracy& a : evaluations_) {
    picture::ReportX x;
    x.source = ArithmeticTitle(a);
    if (a.failure) {
      x.failure = FailureText(a);
    } else {
      x.x = DigitsOf(a, cosine, request_.mark);
      digits = std::max(digits, x.x->writtenDigits);
    }
    in.xs.push_back(std::move(x));
  }
  in.exactText = ExactText(cosine, digits, request_.mark);
  // The same check text as `check` gives, for the same chain and evaluations.
  const CheckReport check = CheckParts(checked_, *exact_, evaluations_, request_.mark);
  in.heading = check.heading;
  // The first section has no title and holds the cosine and the time of the exact values.
  in.summary.push_back({"", {{check.cosine.label, check.cosine.value}, {"exact values", check.exactTime}}});
  for (const CheckSection& section : check.sections) {
    picture::SummarySection s{section.title, {}};
    for (const CheckRow& row : section.rows) s.rows.push_back({row.label, row.value});
    in.summary.push_back(std::move(s));
  }
  // The check command keeps --precision; the script command takes none.
  in.checkCommand = Command("check", request_, request_.bits);
  in.scriptCommand = Command("script", request_, 0);
  // Each picture input is built again here from the same study.
  in.polygonSvg = picture::PolygonPicture(Polygon(), false);
  in.treeSvg = picture::TreePicture(Trees(), false);
  in.errorSvg = picture::ErrorPicture(Errors(), false);
  in.chain = script_;
  return in;
}

}  // namespace gon::cli
