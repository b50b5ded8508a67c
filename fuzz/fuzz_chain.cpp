// The chain evaluator over arbitrary lines at positions 5 onwards (positions 0 to 4 are
// empty). The first byte chooses the prime's tree (its value mod 5) and the arithmetic
// (its value / 5 mod 4): the extended arithmetic, or MPFR at 16, 113 or 400 bits.
// Every input also runs with MPFR at 64 bits in the extended exponent range, which must
// give what the extended arithmetic gives: the same values to the last bit, the same
// failure and message; and MPFR above two limbs, whose product lines are summed on a grid of
// limbs of our own, must give what it gives with error bounds, where MPFR does every step. The evaluator's own failures are expected; any other exception, a
// crash, a hang or undefined behaviour is a finding, and so is a line that does not end in
// the text of its value.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "chain_evaluator.hpp"
#include "failures.hpp"
#include "fuzz_support.hpp"
#include "line_vectors.hpp"
#include "mpfr_number.hpp"
#include "period_tree.hpp"

namespace {

class Sink final : public gon::ChainSink {
 public:
  void Result(std::int32_t node, const gon::ChainValue& value) override {
    Keep(gon::ChainResultLine(node, value, '.'), value);
  }
  void Coordinate(std::int64_t vertex, const gon::ChainValue& x) override {
    if (coordinates_ != 0) gon::fuzz::Finding("a second coordinate");
    ++coordinates_;
    Keep(gon::ChainCoordinateLine(vertex, x, '.'), x);
  }
  std::vector<std::string> lines_;
  std::vector<gon::Extended> bits_;
  std::vector<std::string> exact_;  // MPFR's values to the last bit, in hexadecimal

 private:
  void Keep(std::string line, const gon::ChainValue& value) {
    if (coordinates_ != 0 && !line.starts_with("x-Koordinate P")) gon::fuzz::Finding("a result after the coordinate");
    const std::string text = value.Text('.');
    if (line.size() < text.size() || line.compare(line.size() - text.size(), text.size(), text) != 0) {
      gon::fuzz::Finding("line '" + line + "' does not end in the text of its value '" + text + "'");
    }
    if (value.IsExtended()) {
      bits_.push_back(value.AsExtended());
    } else {
      gon::MpfrNumber x(value.Precision());
      value.CopyTo(x.get());
      bits_.push_back(gon::ToExtended(x.get()));
      mpfr_exp_t e = 0;
      char* hex = mpfr_get_str(nullptr, &e, 16, 0, x.get(), MPFR_RNDN);
      exact_.push_back(std::string(hex) + "p" + std::to_string(e));
      mpfr_free_str(hex);
    }
    lines_.push_back(std::move(line));
  }
  int coordinates_ = 0;
};

struct Outcome {
  std::vector<gon::Extended> bits;
  std::vector<std::string> exact;
  std::string failure;
  std::string message;
};

Outcome Run(const std::vector<std::string>& lines, const gon::ChainOptions& options) {
  gon::VectorLineStream reader(lines);
  Sink sink;
  Outcome out;
  try {
    gon::EvaluateChain(reader, sink, options);
  } catch (const gon::Exception& e) {
    if (e.Message().empty()) gon::fuzz::Finding(std::string(e.ClassName()) + " without a message");
    out.failure = e.ClassName();
    out.message = e.Message();
  } catch (const std::exception& e) {
    gon::fuzz::Finding(std::string("unexpected ") + typeid(e).name() + ": " + e.what());
  }
  out.bits = sink.bits_;
  out.exact = sink.exact_;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr int kBits[] = {0, 16, 113, 400};
  constexpr std::size_t kPrimes = gon::kFermatPrimes.size();
  const std::int32_t prime = gon::kFermatPrimes[data[0] % kPrimes];
  const int bits = kBits[(data[0] / kPrimes) % 4];
  std::vector<std::string> lines(5);  // positions 0 to 4, not read
  for (std::string& line : gon::fuzz::SplitLines({reinterpret_cast<const char*>(data + 1), size - 1})) {
    lines.push_back(std::move(line));
  }

  const Outcome extended = Run(lines, {.prime = prime});
  const Outcome mpfr64 = Run(lines, {.prime = prime, .bits = 64, .extendedRange = true});
  if (mpfr64.failure != extended.failure || mpfr64.message != extended.message) {
    gon::fuzz::Finding("MPFR at 64 bits fails with " + mpfr64.failure + " '" + mpfr64.message + "', extended with " +
                       extended.failure + " '" + extended.message + "'");
  }
  if (mpfr64.bits != extended.bits) gon::fuzz::Finding("MPFR at 64 bits gives other bits than the extended arithmetic");
  if (bits != 0) {
    // Another precision may fail elsewhere (a discriminant may round to either side of zero,
    // the exponent range is wider); the scanner's failures are the same.
    const Outcome other = Run(lines, {.prime = prime, .bits = bits});
    const auto isArithmetic = [](const std::string& failure) { return failure == "EInvalidOp" || failure == "EOverflow"; };
    const bool arithmetic = isArithmetic(other.failure) || isArithmetic(extended.failure);
    if (!arithmetic && (other.failure != extended.failure || other.message != extended.message)) {
      gon::fuzz::Finding("MPFR at " + std::to_string(bits) + " bits fails with " + other.failure + " '" +
                         other.message + "', extended with " + extended.failure + " '" + extended.message + "'");
    }
    if (bits > 2 * GMP_NUMB_BITS) {
      const Outcome bounded = Run(lines, {.prime = prime, .bits = bits, .errorBounds = true});
      if (bounded.exact != other.exact || bounded.failure != other.failure || bounded.message != other.message) {
        gon::fuzz::Finding("MPFR at " + std::to_string(bits) + " bits gives other values than with error bounds");
      }
    }
  }
  return 0;
}
