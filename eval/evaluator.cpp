#include "evaluator.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calculation_script.hpp"
#include "decimal_mark.hpp"
#include "detail/evaluator_lanes.hpp"
#include "failures.hpp"
#include "line_scanner.hpp"
#include "result_lines.hpp"

namespace gon {
namespace {

// Fixed by the program, not derived from the script: the evaluator reads exactly these
// positions however long the script is.
constexpr int kFirstPosition = 5;
constexpr int kLastPosition = 6087;
constexpr std::int32_t kTableSize = 63491;
constexpr std::int32_t kCoordinateNode = 63487;

// One per thread, kept from one evaluation to the next: the table of a megabyte is reset
// where the last evaluation wrote it instead of being allocated and cleared anew. (So a sink
// must not start another evaluation on the same thread from inside Append.)
evaluator_lanes::Workspace& ThreadWorkspace() {
  thread_local evaluator_lanes::Workspace workspace(kTableSize - 1);
  workspace.Reset();
  return workspace;
}

}  // namespace

void Evaluate(LineSource& script, LineSink& results) {
  results.Clear();
  const char mark = DecimalMark();
  std::string line;  // each result line in turn, in one allocation
  evaluator_lanes::LaneMachine machine(ThreadWorkspace(), [&results, &line, mark](std::int32_t target, Extended value) {
    AssignResultLine(line, target, value, mark);
    results.Append(line, value);
  });
  if (const TextLines* lines = script.InPlace()) {
    // Read ahead: a failure while reading or scanning a line comes after everything before it.
    for (int position = kFirstPosition; position <= kLastPosition; ++position) {
      try {
        if (static_cast<std::size_t>(position) >= lines->Count()) ThrowListIndexOutOfBounds(position);
        line_scanner::ScanLine(lines->Line(static_cast<std::size_t>(position)), machine, position);
      } catch (...) {
        machine.Flush();
        throw;
      }
    }
  } else {
    std::string text;
    for (int position = kFirstPosition; position <= kLastPosition; ++position) {
      text = script.Line(position);
      try {
        line_scanner::ScanLine(text, machine, position);
      } catch (...) {
        machine.Flush();
        throw;
      }
      machine.Flush();
    }
  }
  machine.Flush();
  const Extended x = evaluator_steps::Half(machine.At(kCoordinateNode));
  results.Append(CoordinateLine(kVertex, x, mark), x);
}

}  // namespace gon
