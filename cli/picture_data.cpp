#include "picture_data.hpp"

#include <cmath>
#include <limits>

#include "check_text.hpp"
#include "chain_evaluator.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace gon::cli {
namespace {

// The longest value a picture writes out; longer ones (MPFR above 136 bits) are rounded to it.
constexpr int kPictureDigits = 40;

double Log10(mpfr_srcptr v) {
  if (mpfr_zero_p(v)) return -std::numeric_limits<double>::infinity();
  MpfrNumber l(53);
  mpfr_log10(l.get(), v, MPFR_RNDN);
  return mpfr_get_d(l.get(), MPFR_RNDN);
}

}  // namespace

ChainStudy::ChainStudy(const PictureRequest& request, bool evaluate)
    : request_(request),
      chain_(BuildConstructionChain(ProductTables::For(request.prime), request.vertex)),
      script_(BuildCalculationScript(ProductTables::For(request.prime), chain_)) {
  if (!evaluate) return;
  exact_.emplace(ProductTables::For(request.prime), chain_, request.bits, CheckExactDigits(request.bits));
  evaluations_.push_back(MeasureChain(chain_, script_, 0, exact_->periods, exact_->cosine.get(), request.mark));
  if (request.bits > 0) {
    evaluations_.push_back(
        MeasureChain(chain_, script_, request.bits, exact_->periods, exact_->cosine.get(), request.mark));
  }
}

picture::PolygonInput ChainStudy::Polygon() const {
  picture::PolygonInput in;
  in.prime = chain_.prime;
  in.vertex = chain_.vertex;
  // The most precise evaluation that ran through; the exact value when none did.
  const ChainAccuracy* use = nullptr;
  for (const ChainAccuracy& a : evaluations_) {
    if (!a.failure) use = &a;
  }
  if (use == nullptr) {
    in.x = mpfr_get_d(exact_->cosine.get(), MPFR_RNDN);
    in.xText = FormatMpfr(exact_->cosine.get(), kPictureDigits, request_.mark);
    in.xSource = "exact value, since the 80-bit chain fails at node " + std::to_string(evaluations_.front().failedNode);
    return in;
  }
  in.x = mpfr_get_d(use->x.get(), MPFR_RNDN);
  in.xSource = ArithmeticTitle(*use);
  if (use->extended || ChainDigits(use->bits) <= kPictureDigits) {
    in.xText = use->shown;
  } else {
    in.xText = FormatMpfr(use->x.get(), kPictureDigits, request_.mark);
    // Appended piece by piece: gcc 12 (i686, -O3) sees an overlap in "literal" + temporary that is not there.
    in.xSource.append(", rounded to ").append(std::to_string(kPictureDigits));
    in.xSource.append(" of its ").append(std::to_string(ChainDigits(use->bits))).append(" digits");
  }
  return in;
}

picture::TreeInput ChainStudy::Tree() const {
  picture::TreeInput in;
  in.prime = chain_.prime;
  in.vertex = chain_.vertex;
  in.target = chain_.target;
  in.steps.reserve(chain_.blocks.size());
  for (const ChainBlock& b : chain_.blocks) in.steps.push_back({b.target, b.larger});
  return in;
}

picture::ErrorInput ChainStudy::Errors() const {
  picture::ErrorInput in;
  in.prime = chain_.prime;
  in.vertex = chain_.vertex;
  in.target = chain_.target;
  for (const ChainBlock& b : chain_.blocks) in.nodes.push_back(b.target);
  for (const ChainAccuracy& a : evaluations_) {
    picture::ErrorSeries s;
    s.name = ArithmeticTitle(a);
    for (const StepError& e : a.steps) s.points.push_back({e.node, e.level, Log10(e.absError.get())});
    if (a.failure) {
      s.failedNode = a.failedNode;
      s.failure = *a.failure;
    } else {
      s.xLog10Error = Log10(a.absError.get());
      s.xErrorText = ErrorText(a.absError.get(), request_.mark);
    }
    if (!a.steps.empty()) s.worstText = WorstStepText(a, request_.mark);
    in.series.push_back(std::move(s));
  }
  return in;
}

}  // namespace gon::cli
