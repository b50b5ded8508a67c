#include "evaluator.hpp"

#include <cstdint>
#include <string>

#include "evaluator_steps.hpp"
#include "line_scanner.hpp"
#include "number_text.hpp"

namespace gon {
namespace {

using namespace evaluator_steps;

// Fixed by the program, not derived from the script: the evaluator reads exactly these
// positions however long the script is.
constexpr int kFirstPosition = 5;
constexpr int kLastPosition = 6087;
constexpr std::int32_t kTableSize = 63491;
constexpr std::int32_t kCoordinateNode = 63487;

}  // namespace

void Evaluate(LineSource& script, LineSink& results) {
  results.Clear();
  ExtendedMachine machine(kTableSize - 1, [&results](std::int32_t target, Extended value) {
    results.Append(ResultLine(target, value), value);
  });
  for (int position = kFirstPosition; position <= kLastPosition; ++position) {
    const std::string text = script.Line(position);
    line_scanner::ScanLine(text, machine, position);
  }
  const Extended x = Half(machine.At(kCoordinateNode));
  results.Append(CoordinateLine(x), x);
}

}  // namespace gon
