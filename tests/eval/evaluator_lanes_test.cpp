// The evaluator's product lines side by side (evaluator_lanes.hpp) against the steps one after
// the other (evaluator_steps.hpp, as the chain evaluator takes them): the same lines, values and
// failure, read in place and line by line, on scripts whose lines read what the line just
// before them wrote, fail anywhere in a batch, and break the script's shape.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "evaluator.hpp"
#include "detail/evaluator_lanes.hpp"
#include "detail/evaluator_steps.hpp"
#include "failures.hpp"
#include "line_scanner.hpp"
#include "line_vectors.hpp"
#include "decimal_mark.hpp"
#include "result_lines.hpp"
#include "script_fixture.hpp"

namespace gon {
namespace {

struct Outcome {
  std::vector<std::string> lines;
  std::vector<Extended> shown;
  std::string failure;
  std::string message;
};

// The evaluation one step after the other, each line scanned and computed before the next.
Outcome StepByStep(const std::vector<std::string>& script) {
  Outcome out;
  evaluator_steps::ExtendedMachine machine(63490, [&out](std::int32_t target, Extended value) {
    out.lines.push_back(ResultLine(target, value, DecimalMark()));
    out.shown.push_back(value);
  });
  try {
    for (int position = 5; position <= 6087; ++position) {
      if (static_cast<std::size_t>(position) >= script.size()) ThrowListIndexOutOfBounds(position);
      line_scanner::ScanLine(script[static_cast<std::size_t>(position)], machine, position);
    }
    const Extended x = evaluator_steps::Half(machine.At(63487));
    out.lines.push_back(CoordinateLine(kVertex, x, DecimalMark()));
    out.shown.push_back(x);
  } catch (const Exception& e) {
    out.failure = e.ClassName();
    out.message = e.Message();
  }
  return out;
}

Outcome Evaluated(LineSource& source) {
  test::RecordingSink sink;
  Outcome out;
  try {
    Evaluate(source, sink);
  } catch (const Exception& e) {
    out.failure = e.ClassName();
    out.message = e.Message();
  }
  out.lines = sink.lines;
  out.shown = sink.shown;
  return out;
}

// A script of `steps` product and root lines. Product lines read node 0 and nodes written
// before, often the one written just before (which ends a batch); now and then a line of
// another kind: empty, "prod" alone, a product line that no root line takes, two root lines
// on one product line. At step `breakAt` (if any) the script breaks: a negative discriminant,
// a node beyond the table, a stray character, or the script's end.
std::vector<std::string> RandomScript(std::mt19937& random, int steps, int breakAt) {
  std::vector<std::string> lines(5);
  std::vector<int> written = {0};
  auto pick = [&](std::size_t fromEnd) {
    const std::size_t n = written.size();
    return written[fromEnd < n && random() % 3 == 0 ? n - 1 - fromEnd : random() % n];
  };
  const int coefficients[] = {1, 1, 1, 2, 2, 3, 4, 5};
  int next = 1;
  for (int s = 0; s < steps; ++s) {
    std::string prod = "prod =  ";
    const int terms = 1 + static_cast<int>(random() % 12);
    for (int t = 0; t < terms; ++t) {
      if (t != 0) prod += ' ';
      prod += random() % 2 == 0 ? "+ " : "- ";
      prod += std::to_string(coefficients[random() % std::size(coefficients)]);
      prod += "*a";
      prod += std::to_string(pick(random() % 3));
    }
    if (s == breakAt) {
      switch (random() % 4) {
        case 0: prod += " + 16384*a0 + 16384*a0 - 65536*a0"; break;  // a0 = -1: prod >= 32768 - ...
        case 1: prod += " + 1*a63491"; break;
        case 2: prod += " ? 1*a1"; break;
        default: return lines;  // the script ends here: the next position is missing
      }
    } else {
      prod += " + 16384*a0";  // a0 = -1: keeps the discriminant positive
    }
    switch (random() % 30) {
      case 0: lines.emplace_back(""); break;
      case 1: lines.emplace_back("prod"); break;
      case 2: lines.push_back(prod); break;
      default: break;
    }
    lines.push_back(prod);
    const int target = random() % 10 == 0 ? pick(0) : next++;
    const int source = pick(1);
    std::string root = "a";
    root += std::to_string(target);
    root += " = (a";
    root += std::to_string(source);
    root += random() % 2 == 0 ? " + " : " - ";
    root += "Sqrt[a";
    root += std::to_string(source);
    root += "^2 - 4*prod])/2";
    lines.push_back(root);
    if (random() % 25 == 0) lines.push_back(root);
    written.push_back(target);
  }
  lines.push_back("a63487 = (a" + std::to_string(pick(0)) + " + Sqrt[a0^2 - 4*prod])/2");
  lines.resize(6088);
  return lines;
}

TEST(EvaluatorLanes, SameAsStepByStep) {
  std::mt19937 random(2029);
  std::map<std::string, int> endings;
  for (int i = 0; i < 300; ++i) {
    const int steps = 1 + static_cast<int>(random() % 60);
    const std::vector<std::string> script = RandomScript(random, steps, static_cast<int>(random() % (2u * static_cast<unsigned>(steps))));
    SCOPED_TRACE("script " + std::to_string(i));
    const Outcome expected = StepByStep(script);
    test::VectorSource byLine(script);
    VectorLineView inPlace(script);
    for (LineSource* source : {static_cast<LineSource*>(&byLine), static_cast<LineSource*>(&inPlace)}) {
      const Outcome actual = Evaluated(*source);
      ASSERT_EQ(actual.failure, expected.failure);
      ASSERT_EQ(actual.message, expected.message);
      ASSERT_EQ(actual.lines, expected.lines);
      ASSERT_EQ(actual.shown, expected.shown);
    }
    ++endings[expected.failure];
  }
  // Every kind of ending is exercised.
  for (const char* ending : {"", "EInvalidOp", "EScriptError", "EStringListError"}) EXPECT_GT(endings[ending], 10) << ending;
}

// Product lines of odd shapes, where the scanner's quick reading of terms hands over to its
// careful one: the same terms, values and failures as the steps one after the other. Each
// shape also after terms of the script's shape, at places that move along the line, and
// before more of them, so that the quick reading meets it wherever it may.
TEST(EvaluatorLanes, ProductLinesOfAnyShape) {
  const std::string products[] = {
      "+ 1*a0 - 2*a0 + 3*a0 - 1*a0 - 1*a0 + 1*a0 - 2*a0 + 1*a0",
      "+ 1*a0  + 1*a0   - 1*a0",                 // more than one blank
      "+ 1*a0+ 1*a0-1*a0",                       // none
      "+ 007*a00 - 1*a0 + 0002*a0",              // leading zeros
      "+x1yza0 -+2--a0 - 1*a0",                  // any characters where none is looked at
      "+ 1*a0 + 12345678901*a0 + 1*a0",          // a run too long
      "+ 1*a0 + 1*a0 + 1*",                      // a term cut short
      "+ 1*a0 + 1*a0 x + 1*a0",                  // a stray character
      "+ 1*a0 + 1*a0 7",
      "+ 1*a0 + 1*a99999 + 1*a0",                // beyond the table
      "+ 1*a0 + 1*a63491 + 1*a0",
      "+ 1*a0 - 1*a0 + 1*a0123",                 // the line ends in digits
      "+ 1*a0 - 1*a0 + 1*a0 12",
      "+ 1234567*a0 - 7654321*a0 + 9999999*a0",  // long runs
      "+ 1234567890*a0 - 1*a00000000 + 1*a0",
      "+ *a0 + 1*a0",                            // no digits
      "+ 1*a0 / 1*a0",                           // a character that is almost a sign
      "+ 1*a0 ) 1*a0",
      "+ 1*a0 + 1\xB1*a0 + 1\xB0*a0",           // a digit with the top bit set is none
      "- 0*a0 + 1*a63490 + 3*a0",
  };
  std::string padding;  // terms of the script's shape, seven bytes each
  for (int i = 0; i < 11; ++i) padding += i % 2 == 0 ? "+ 2*a0 " : "- 1*a0 ";
  for (const std::string& product : products) {
    for (std::size_t before = 0; before <= padding.size(); before += 7) {
      for (const char* after : {"", " - 1*a0 + 2*a0 - 1*a0 + 2*a0 - 1*a0 + 2*a0 - 1*a0 + 2*a0 - 1*a0 + 2*a0"}) {
        const std::string text = "prod =  " + padding.substr(0, before) + product + after;
        SCOPED_TRACE(text);
        std::vector<std::string> script(5);
        script.push_back(text);
        script.emplace_back("a1 = (a0 + Sqrt[a0^2 - 4*prod])/2");
        script.resize(6088);
        const Outcome expected = StepByStep(script);
        VectorLineView inPlace(script);
        const Outcome actual = Evaluated(inPlace);
        EXPECT_EQ(actual.failure, expected.failure);
        EXPECT_EQ(actual.message, expected.message);
        EXPECT_EQ(actual.lines, expected.lines);
        EXPECT_EQ(actual.shown, expected.shown);
      }
    }
  }
}

// Product lines that leave the lanes' grids, in one batch with lines that stay on them: a
// zero first term, a zero product of a coefficient above 2, sums that cancel to zero on the
// way, denormal terms, terms too far apart and too small for a grid. Each
// root's value is its line's sum made visible (+0 as source: sqrt(-4 x sum) / 2).
TEST(EvaluatorLanes, LinesOffTheShortPath) {
  struct Term {
    std::int32_t c, k;
    bool minus;
  };
  const std::vector<std::vector<Term>> products = {
      {{1, 9, false}, {1, 0, false}},                   // +0 first
      {{1, 0, false}, {1, 0, true}, {2, 0, false}},     // -1 + 1 = +0, then on
      {{1, 10, true}, {1, 11, true}},                   // the smallest normal and a denormal
      {{3, 9, false}, {1, 0, false}},                   // 3 x +0
      {{1, 12, false}, {1, 12, true}},                  // ends at +0
      {{1, 10, true}, {1, 11, false}, {1, 10, true}},
      {{2, 12, true}, {1, 0, false}},
      {{1, 12, true}, {1, 13, true}, {1, 12, false}},   // 100 binades apart: wider than a grid
      {{1, 14, true}, {1, 10, false}},                  // normals whose difference is denormal
      {{1, 15, true}, {1, 12, false}},                  // cancels to one last place, on the grid
  };
  evaluator_lanes::Workspace workspace(63490);
  workspace.Reset();
  workspace.table[10] = Extended::FromBits(0x0001, 0x8000000000000000u);
  workspace.table[11] = Extended::FromBits(0x0000, 0x4000000000000001u);
  workspace.table[12] = Extended::FromBits(0x3FFF, 0xC000000000000000u);  // 1.5
  workspace.table[13] = Extended::FromBits(0x3FFF + 100, 0x8000000000000001u);
  workspace.table[14] = Extended::FromBits(0x0001, 0x8000000000000001u);
  workspace.table[15] = Extended::FromBits(0x3FFF, 0xC000000000000001u);
  std::vector<Extended> expected, emitted;
  for (const std::vector<Term>& terms : products) {
    Extended sum;
    for (const Term& t : terms) {
      const Extended term = evaluator_steps::Product(t.c, workspace.table[static_cast<std::size_t>(t.k)]);
      sum = t.minus ? evaluator_steps::Difference(sum, term) : evaluator_steps::Sum(sum, term);
    }
    expected.push_back(evaluator_steps::RootFormula(Extended(), sum, evaluator_steps::kPlusOne));
  }
  evaluator_lanes::LaneMachine machine(workspace, [&emitted](std::int32_t, Extended value) { emitted.push_back(value); });
  std::int32_t target = 100;
  for (const std::vector<Term>& terms : products) {
    machine.ResetAccumulator();
    for (const Term& t : terms) machine.Term(t.c, t.k, t.minus);
    machine.Root(target++, 9, '+');
  }
  machine.Flush();
  EXPECT_EQ(emitted, expected);
}

// A product line that overflows (no script can: the table is set by hand) ends the evaluation
// at that line: the root lines before it in the batch are emitted, those after it are not.
TEST(EvaluatorLanes, FaultInABatchComesInScriptOrder) {
  const Extended largest = Extended::FromBits(0x7FFE, 0xFFFFFFFFFFFFFFFFu);
  for (std::int32_t faulty = 0; faulty < 8; ++faulty) {
    SCOPED_TRACE("product line " + std::to_string(faulty));
    evaluator_lanes::Workspace workspace(63490);
    workspace.Reset();
    workspace.table[9] = largest;
    std::vector<std::int32_t> emitted;
    evaluator_lanes::LaneMachine machine(workspace, [&emitted](std::int32_t target, Extended) { emitted.push_back(target); });
    std::string failure;
    try {
      for (std::int32_t p = 0; p < 8; ++p) {
        machine.ResetAccumulator();
        machine.Term(16, 0, false);
        if (p == faulty) machine.Term(3, 9, true);  // -3 x largest: overflows
        machine.Root(100 + p, 0, '+');
      }
      machine.Flush();
    } catch (const Exception& e) {
      failure = e.ClassName();
    }
    EXPECT_EQ(failure, "EOverflow");
    std::vector<std::int32_t> before;
    for (std::int32_t p = 0; p < faulty; ++p) before.push_back(100 + p);
    EXPECT_EQ(emitted, before);
  }
}

}  // namespace
}  // namespace gon
