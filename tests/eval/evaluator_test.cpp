// The scanner and the failures of the evaluator, on small scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "evaluator.hpp"
#include "extended.hpp"
#include "failures.hpp"
#include "script_fixture.hpp"

namespace gon {
namespace {

using test::Fixture;
using test::RecordingSink;
using test::VectorSource;

constexpr const char* kNoX = "x-Koordinate P8192 = 0";  // entry 63487 never written
// A root line on a node that no line writes (value +0): a1 = sqrt(-4 prod) / 2.
constexpr const char* kRootOnZero = "a1 = (a7 + Sqrt[a7^2 - 4*prod])/2";

struct Case {
  const char* name;
  std::vector<std::string> body;                   // from position 5 on
  std::vector<std::string> expected;               // result lines appended, in order
  std::string failure = {};                        // class name; empty when none
  std::string message = {};
  std::size_t size = 6088;                         // lines in the script
};

std::vector<Case> Cases() {
  const std::string nines(5000, '9');
  const std::string zeros(5000, '0');
  return {
      {"first product line", {"prod =  + 16384*a0", kRootOnZero}, {"a 1 = 128", kNoX}},
      {"prod alone resets", {"prod =  + 16384*a0", "prod", kRootOnZero}, {"a 1 = 0", kNoX}},
      {"sign without blank, one digit", {"prod =  +4*a0", kRootOnZero}, {},
       "EConvertError", "'' is not a valid integer value"},
      {"sign without blank, two digits", {"prod =  +64*a0", kRootOnZero}, {"a 1 = 2", kNoX}},
      {"several blanks", {"prod =  + 20*a0   - 4*a0", kRootOnZero}, {"a 1 = 4", kNoX}},
      {"plus after minus", {"prod =  - 4*a0 + 20*a0", kRootOnZero}, {"a 1 = 4", kNoX}},
      {"leading zeros", {"prod =  + 0016*a00", "a001 = (a0007 + Sqrt[a7^2 - 4*prod])/2"}, {"a 1 = 4", kNoX}},
      {"five thousand leading zeros", {"prod =  + " + zeros + "16*a0", kRootOnZero}, {"a 1 = 4", kNoX}},
      {"second source ignored", {"prod =  + 16*a0", "a1 = (a7 + Sqrt[a0^2 - 4*prod])/2"}, {"a 1 = 4", kNoX}},
      {"other lines change nothing", {"prod =  + 16*a0", "", "a7 = 5", "(* prod *)", kRootOnZero},
       {"a 1 = 4", kNoX}},
      {"odd sign first gives factor +0", {"prod =  + 16*a0", "a1 = (a0 * Sqrt[a0^2 - 4*prod])/2"},
       {"a 1 = -0.5", kNoX}},
      {"odd sign later keeps the last",
       {"prod =  + 16*a0", "a1 = (a7 - Sqrt[a7^2 - 4*prod])/2", "prod =  + 16*a0",
        "a2 = (a7 ? Sqrt[a7^2 - 4*prod])/2"},
       {"a 1 = -4", "a 2 = -4", kNoX}},
      {"prod and 4*prod is a product line", {"prod =  + 16*a0 - 1*a4*prod"}, {},
       "EScriptError", "Line 5: unexpected character '*' between terms"},
      {"4*prod alone", {"prod =  + 16*a0", "4*prod"}, {}, "EConvertError", "'' is not a valid integer value"},
      {"largest integer", {"prod =  + 2147483647*a0 - 2147483631*a0", kRootOnZero}, {"a 1 = 4", kNoX}},
      {"integer too large", {"prod =  + 2147483648*a0"}, {},
       "EConvertError", "'2147483648' is not a valid integer value"},
      {"five thousand digits", {"prod =  + " + nines + "*a0"}, {},
       "EConvertError", "'" + nines + "' is not a valid integer value"},
      {"negative discriminant", {"prod =  + 16*a0", kRootOnZero, "prod =  - 16*a0", "a2 = (a7 + Sqrt[a7^2 - 4*prod])/2"},
       {"a 1 = 4"}, "EInvalidOp", "Invalid floating point operation"},
      {"short script", {"prod =  + 16*a0", kRootOnZero}, {"a 1 = 4"},
       "EStringListError", "List index out of bounds (7)", 7},
      {"x from entry 63487", {"prod =  + 16*a0", "a63487 = (a7 + Sqrt[a7^2 - 4*prod])/2"},
       {"a 63487 = 4", "x-Koordinate P8192 = 2"}},
      {"no progress", {"prod =  + 16*a0 x - 4*a0"}, {},
       "EScriptError", "Line 5: unexpected character 'x' between terms"},
      {"no progress, control character, later line", {"", "", "prod =  + 16*a0\t- 4*a0"}, {},
       "EScriptError", "Line 7: unexpected character 0x09 between terms"},
      {"highest node", {"prod =  + 16*a63490 + 16*a0", kRootOnZero}, {"a 1 = 4", kNoX}},
      {"term node beyond the table", {"prod =  + 1*a63491"}, {},
       "EScriptError", "Line 5: node number 63491 is outside the value table (0 to 63490)"},
      {"target beyond the table", {"prod =  + 16*a0", "a63491 = (a0 + Sqrt[a0^2 - 4*prod])/2"}, {},
       "EScriptError", "Line 6: node number 63491 is outside the value table (0 to 63490)"},
      {"source far beyond the table", {"prod =  + 16*a0", "a1 = (a2147483647 + Sqrt[a0^2 - 4*prod])/2"}, {},
       "EScriptError", "Line 6: node number 2147483647 is outside the value table (0 to 63490)"},
  };
}

// One sink for every case, so that state kept from one evaluation to the next would show.
// Each script read line by line, then in place (read ahead of the arithmetic).
TEST(Evaluator, SmallScripts) {
  RecordingSink sink;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = Fixture(c.body, c.size);
    VectorSource byLine(lines);
    VectorLineView inPlace(lines);
    for (LineSource* source : {static_cast<LineSource*>(&byLine), static_cast<LineSource*>(&inPlace)}) {
      SCOPED_TRACE(source == &byLine ? "line by line" : "in place");
      std::string failure;
      std::string message;
      try {
        Evaluate(*source, sink);
      } catch (const Exception& e) {
        failure = e.ClassName();
        message = e.Message();
      }
      EXPECT_EQ(failure, c.failure);
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(sink.lines, c.expected);
    }
  }
}

// A digit run ends at the first byte outside "0".."9", whatever its length, its neighbours
// and the bytes left in the line. The node number's value shows in the failure message.
TEST(Evaluator, DigitRunsEndAtTheFirstNonDigit) {
  std::mt19937 random(65537);
  const std::string after[] = {"", " ", ":", "/", "x", "\x80", "\xB3", "\xC9", "0"};
  RecordingSink sink;
  for (int i = 0; i < 500; ++i) {
    // 1 to 12 digits, sometimes with leading zeros, then one of the bytes above, then 0 to 9
    // further characters.
    std::string run(random() % 3 == 0 ? random() % 4 : 0, '0');
    const std::size_t digits = 1 + random() % 12;
    run += std::to_string(1 + random() % 9);
    for (std::size_t d = 1; d < digits; ++d) run += static_cast<char>('0' + random() % 10);
    std::string next = after[random() % std::size(after)];
    if (next == "0") next.clear();  // the run goes to the end of the line
    const std::string tail = next.empty() ? "" : next + std::string(random() % 10, 'y');
    SCOPED_TRACE(run + tail);

    const unsigned long long value = std::stoull(run.size() > 19 ? run.substr(run.size() - 19) : run);
    std::string expected = "List index out of bounds (6)";  // the script ends after the line
    if (value > 2147483647u) {
      expected = "'" + run + "' is not a valid integer value";
    } else if (value > 63490) {
      expected = "Line 5: node number " + std::to_string(value) + " is outside the value table (0 to 63490)";
    } else if (!tail.empty() && tail[0] != ' ') {
      const auto code = static_cast<unsigned char>(tail[0]);
      char shown[8];
      std::snprintf(shown, sizeof shown, code < 0x7F ? "'%c'" : "0x%02X", code);
      expected = std::string("Line 5: unexpected character ") + shown + " between terms";
    } else if (tail.size() > 1) {
      expected = "Line 5: unexpected character 'y' between terms";
    }
    VectorSource source(Fixture({"prod =  + 1*a" + run + tail}, 6));
    std::string message;
    try {
      Evaluate(source, sink);
    } catch (const Exception& e) {
      message = e.Message();
    }
    ASSERT_EQ(message, expected);
  }
}

TEST(Evaluator, ReadsPositions5To6087InOrder) {
  VectorSource source(Fixture({}, 7000));
  RecordingSink sink;
  Evaluate(source, sink);
  ASSERT_EQ(source.read.size(), 6083u);
  for (std::size_t i = 0; i < source.read.size(); ++i) ASSERT_EQ(source.read[i], static_cast<int>(i) + 5);
}

TEST(Evaluator, NextEvaluationStartsClean) {
  // Leaves a7 = -4, the sign factor -1 and the accumulator -20 behind, then fails.
  VectorSource dirty(Fixture({"prod =  + 16*a0", "a7 = (a7 - Sqrt[a7^2 - 4*prod])/2", "prod =  + 20*a0", "4*prod"}));
  // From a clean start: accumulator +0, sign factor +0, a7 = +0, so a1 = +0.
  VectorSource clean(Fixture({"a1 = (a7 ? Sqrt[a7^2 - 4*prod])/2"}));
  RecordingSink sink;
  EXPECT_THROW(Evaluate(dirty, sink), EConvertError);
  EXPECT_EQ(sink.lines, std::vector<std::string>{"a 7 = -4"});
  Evaluate(clean, sink);
  EXPECT_EQ(sink.clears, 2);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"a 1 = 0", kNoX}));
  ASSERT_EQ(sink.shown.size(), 2u);
  EXPECT_EQ(sink.shown[0], Extended());  // +0, not -0
}

TEST(Evaluator, SinkFailurePropagates) {
  class RefusingSink : public RecordingSink {
   public:
    void Append(const std::string& line, Extended value) override {
      if (lines.size() == 1) throw EOutOfResources("Unable to insert a line");
      RecordingSink::Append(line, value);
    }
  };
  VectorSource source(Fixture({"prod =  + 16*a0", kRootOnZero, "a2 = (a7 + Sqrt[a7^2 - 4*prod])/2", kRootOnZero}));
  RefusingSink sink;
  try {
    Evaluate(source, sink);
    FAIL() << "no failure";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), "Unable to insert a line");
  }
  EXPECT_EQ(sink.lines, std::vector<std::string>{"a 1 = 4"});
  EXPECT_EQ(source.read.back(), 7);  // nothing read after the refused line
}

// No script can reach an overflow: root lines grow a value by little more than the square
// root of a product line's sum. So the mapping from the arithmetic's flags is tested here.
TEST(Evaluator, ArithmeticFaults) {
  struct Fault {
    unsigned flags;
    const char* failure;
    const char* message;
  };
  const Fault faults[] = {
      {kFlagInvalid, "EInvalidOp", "Invalid floating point operation"},
      {kFlagOverflow, "EOverflow", "Floating point overflow"},
      {kFlagOverflow | kFlagInexact, "EOverflow", "Floating point overflow"},
      {kFlagInexact | kFlagUnderflow, "", ""},
      {0, "", ""},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.flags);
    std::string failure;
    std::string message;
    try {
      ThrowOnArithmeticFault(f.flags);
    } catch (const Exception& e) {
      failure = e.ClassName();
      message = e.Message();
    }
    EXPECT_EQ(failure, f.failure);
    EXPECT_EQ(message, f.message);
  }
}

TEST(Failures, DisplayedMessageAppendsFullStopAboveItsCode) {
  const std::pair<std::string, std::string> cases[] = {
      {"Invalid floating point operation", "Invalid floating point operation."},
      {"List index out of bounds (9)", "List index out of bounds (9)"},
      {"Already ends.", "Already ends."},
      {"", ""},
      {"ends in a blank ", "ends in a blank "},
      {"slash/", "slash/."},
      {"high \xE9", "high \xE9."},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(DisplayedMessage(message), shown) << message;
}

}  // namespace
}  // namespace gon
