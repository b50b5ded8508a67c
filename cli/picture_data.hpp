#pragma once
// What the pictures and the report draw, taken from the same core as `chain` and `check`:
// the construction chain, its script, the exact reference and the evaluations judged by it,
// each x with its digits told apart by the exact cosine (right_digits.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_accuracy.hpp"
#include "check_text.hpp"
#include "period_tree.hpp"
#include "pictures.hpp"
#include "progress.hpp"
#include "report_page.hpp"
#include "sides_script.hpp"

namespace gon::cli {

struct PictureRequest {
  std::int32_t prime = kPrime;  // a Fermat prime, or kAnySides for the N-gon of `sides`
  std::int64_t vertex = kVertex;
  int bits = 0;     // 0: the 80-bit chain only; else also MPFR at these bits
  char mark = '.';  // the decimal mark of the numbers shown
  std::uint64_t sides = 0;
};

class ChainStudy {
 public:
  // Builds the chain; `evaluate` also computes the exact reference and evaluates the chain in
  // the 80-bit arithmetic (and at BITS), as `check` does, showing how far it is on `progress`.
  ChainStudy(const PictureRequest& request, bool evaluate, Progress* progress = nullptr);

  const PictureRequest& Request() const { return request_; }
  // The chain in short: its polygon, vertex, last node and number of steps.
  const CheckedChain& Checked() const { return checked_; }
  const std::vector<std::string>& Script() const { return script_; }
  const ExactReference& Exact() const { return *exact_; }
  const std::vector<ChainAccuracy>& Evaluations() const { return evaluations_; }

  picture::PolygonInput Polygon() const;
  // The period tree of the prime with the chain; for an N-gon one per prime of its angle.
  picture::TreesInput Trees() const;
  picture::ErrorInput Errors() const;
  // The report: the check text, each x beside the cosine, the three pictures and the chain.
  picture::ReportInput Report() const;

 private:
  PictureRequest request_;
  std::optional<ConstructionChain> chain_;  // a Fermat prime's
  std::optional<SidesChain> sides_;         // else the N-gon's
  CheckedChain checked_;
  std::vector<std::string> script_;
  std::optional<ExactReference> exact_;
  std::vector<ChainAccuracy> evaluations_;
};

}  // namespace gon::cli
