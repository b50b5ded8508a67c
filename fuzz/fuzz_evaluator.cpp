// The evaluator over arbitrary lines at positions 5 onwards (positions 0 to 4 are empty, as
// the evaluator never reads them). A short input is a short script, so running off its end
// is reached as well. The evaluator's own failures are expected; any other exception, a
// crash, a hang or undefined behaviour is a finding, and so is any difference from a plain
// step-by-step evaluator (reference_evaluator.hpp): other lines, other bits, another
// failure or another message. The lines read in place (VectorLineView) give the same.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "decimal_mark.hpp"
#include "evaluator.hpp"
#include "failures.hpp"
#include "fuzz_support.hpp"
#include "large_block_cache.hpp"
#include "line_vectors.hpp"
#include "number_text.hpp"
#include "reference_evaluator.hpp"

namespace {

constexpr int kFirst = 5;

// Records the last position read.
class Source final : public gon::VectorLineSource {
 public:
  explicit Source(const std::vector<std::string>& lines) : VectorLineSource(lines, kFirst) {}
  std::string Line(int position) override {
    std::string line = VectorLineSource::Line(position);
    last_ = position;
    return line;
  }
  int last_ = -1;
};

class Sink final : public gon::VectorLineSink {
 public:
  void Append(const std::string& line, gon::Extended shown) override {
    // Each line ends in the text of the value it carries.
    const std::string text = gon::FormatValue(shown, '.');
    if (line.size() < text.size() || line.compare(line.size() - text.size(), text.size(), text) != 0) {
      gon::fuzz::Finding("line '" + line + "' does not end in the text of its value '" + text + "'");
    }
    VectorLineSink::Append(line, shown);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gon::SetDecimalMark('.');
  const std::vector<std::string> lines = gon::fuzz::SplitLines({reinterpret_cast<const char*>(data), size});
  Source source(lines);
  Sink sink;
  bool completed = false;
  std::string failure;
  std::string message;
  try {
    gon::Evaluate(source, sink);
    completed = true;
  } catch (const gon::Exception& e) {
    if (e.Message().empty()) gon::fuzz::Finding(std::string(e.ClassName()) + " without a message");
    failure = e.ClassName();
    message = e.Message();
  } catch (const std::exception& e) {
    gon::fuzz::Finding(std::string("unexpected ") + typeid(e).name() + ": " + e.what());
  }
  // A completed evaluation read every position to the last and closed with the coordinate.
  if (completed) {
    if (source.last_ != 6087) gon::fuzz::Finding("completed after position " + std::to_string(source.last_));
    if (sink.lines.empty() || sink.lines.back().rfind("x-Koordinate P8192 = ", 0) != 0) {
      gon::fuzz::Finding("completed without the x-coordinate line");
    }
  }

  static gon::fuzz::ReferenceEvaluator reference;
  const gon::fuzz::ReferenceOutcome expected = reference.Run([&](int position, bool& missing) {
    const auto i = static_cast<std::size_t>(position - kFirst);
    missing = i >= lines.size();
    return missing ? std::string() : lines[i];
  });
  if (failure != expected.failure) gon::fuzz::Finding("failure " + failure + ", expected " + expected.failure);
  if (failure != "EScriptError" && message != expected.message) {
    gon::fuzz::Finding("message '" + message + "', expected '" + expected.message + "'");
  }
  if (sink.lines != expected.lines || sink.shown != expected.shown) {
    gon::fuzz::Finding("result lines differ from the step-by-step evaluator's (" + std::to_string(sink.lines.size()) +
                       " against " + std::to_string(expected.lines.size()) + ")");
  }

  // The same lines read in place, ahead of the arithmetic: the same outcome.
  std::vector<std::string> positioned(kFirst);
  positioned.insert(positioned.end(), lines.begin(), lines.end());
  gon::VectorLineView inPlace(positioned);
  gon::VectorLineSink inPlaceSink;
  std::string inPlaceFailure;
  std::string inPlaceMessage;
  try {
    gon::Evaluate(inPlace, inPlaceSink);
  } catch (const gon::Exception& e) {
    inPlaceFailure = e.ClassName();
    inPlaceMessage = e.Message();
  }
  if (inPlaceFailure != failure || inPlaceMessage != message || inPlaceSink.lines != sink.lines ||
      inPlaceSink.shown != sink.shown) {
    gon::fuzz::Finding("read in place: failure " + inPlaceFailure + " '" + inPlaceMessage + "' after " +
                       std::to_string(inPlaceSink.lines.size()) + " lines, line by line: " + failure + " '" + message +
                       "' after " + std::to_string(sink.lines.size()));
  }
  return 0;
}
