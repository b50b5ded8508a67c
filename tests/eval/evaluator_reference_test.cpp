// The built calculation script, evaluated: the reference values to the last bit and the
// reference lines to the last character.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "decimal_mark.hpp"
#include "evaluator.hpp"
#include "extended.hpp"
#include "line_vectors.hpp"
#include "number_text.hpp"
#include "script_fixture.hpp"

namespace gon {
namespace {

using test::RecordingSink;
using test::VectorSource;

class BuiltScript : public ::testing::Test {
 protected:
  // Sets the decimal mark to '.' before evaluating, because the reference lines below are written
  // with '.'. Evaluate fills the sink's `lines` and `shown` side by side, one entry per result
  // line.
  static void SetUpTestSuite() {
    SetDecimalMark('.');
    VectorSource source(BuildCalculationScript());
    sink_ = new RecordingSink;
    Evaluate(source, *sink_);
  }
  static void TearDownTestSuite() {
    delete sink_;
    sink_ = nullptr;
  }

  // The value shown by the result line of node `target`.
  static Extended Node(int target) {
    // The prefix ends in " = " so that node 1 does not match a line such as "a 17407 = …". The
    // value comes from `shown` at the index where `lines` matched.
    const std::string prefix = "a " + std::to_string(target) + " = ";
    for (std::size_t i = 0; i < sink_->lines.size(); ++i) {
      if (sink_->lines[i].starts_with(prefix)) return sink_->shown[i];
    }
    // Records a failure but lets the test go on, returning a default Extended.
    ADD_FAILURE() << "no line for node " << target;
    return Extended();
  }
  static std::string LineFor(int target) {
    const std::string prefix = "a " + std::to_string(target) + " = ";
    for (const std::string& line : sink_->lines) {
      if (line.starts_with(prefix)) return line;
    }
    // Returns a text that no expected line equals, so the comparison fails and shows which node
    // was missing.
    return "no line for node " + std::to_string(target);
  }

  // Static, so that all tests in the suite share one evaluation. Created in SetUpTestSuite and
  // deleted in TearDownTestSuite.
  static RecordingSink* sink_;
};

RecordingSink* BuiltScript::sink_ = nullptr;

TEST_F(BuiltScript, ReferenceValuesToTheLastBit) {
  // 2029 lines: one per root block (2028), then the x line.
  ASSERT_EQ(sink_->lines.size(), 2029u);
  const struct {
    int node;
    Extended value;
  } reference[] = {
      // The first discriminant is 65537, its root 0x4007 80003FFFF0000800; a1 = (root - 1) / 2
      // with an exact subtraction, so a1 pins the root down to the last bit.
      {1, Extended::FromBits(0x4005, 0xFF007FFFE0001000)},
      {2, Extended::FromBits(0xC006, 0x80803FFFF0000800)},
      {3, Extended::FromBits(0xC003, 0xD4A9D243A1A677D0)},
      {17407, Extended::FromBits(0x4000, 0xB505498ADAC4887C)},
      {63487, Extended::FromBits(0x3FFF, 0xB505815F8E004D2A)},
  };
  for (const auto& r : reference) EXPECT_EQ(Node(r.node), r.value) << "node " << r.node;

  unsigned flags = 0;
  // a1 + a2 must come out as exactly -1: 127.500976… plus -128.500976…. The flags are not checked.
  EXPECT_EQ(Add(Node(1), Node(2), flags), Extended::FromBits(0xBFFF, 0x8000000000000000));  // -1
  // The last shown value is x. It has the same significand as node 63487 with the exponent one
  // lower, so it is exactly half of that node.
  EXPECT_EQ(sink_->shown.back(), Extended::FromBits(0x3FFE, 0xB505815F8E004D2A));           // x
}

TEST_F(BuiltScript, ReferenceLines) {
  ASSERT_EQ(sink_->lines.size(), 2029u);
  const std::vector<std::string>& lines = sink_->lines;
  const std::vector<std::pair<std::size_t, std::string>> byIndex = {
      {0, "a 1 = 127.500976558775"},       {1, "a 2 = -128.500976558775"},
      {2, "a 3 = -26.5829205783564"},      {3, "a 4 = -154.937451202068"},
      {4, "a 5 = 154.083897137131"},       {1009, "a 1010 = 2.35609521914297"},
      {1010, "a 1011 = -13.1901393824164"}, {1011, "a 1012 = 10.5664337274984"},
      {1012, "a 1013 = 24.5982069694602"},  {1013, "a 1014 = -3.83204515685306"},
      {2027, "a 63487 = 1.4142305103851"},  {2028, "x-Koordinate P8192 = 0.707115255192549"},
  };
  // The message counts lines from 1.
  for (const auto& [index, text] : byIndex) EXPECT_EQ(lines[index], text) << "line " << index + 1;

  const std::vector<std::string> byNode = {
      "a 9 = 195.135818742128",          "a 558 = -4.04709705232175",       "a 1392 = -0.723999186319",
      "a 508 = -0.000905889891303033",   "a 104 = 0.061135987580934",       "a 2014 = -0.00208965425735158",
      "a 10147 = 0.00452713985569646",
  };
  for (const std::string& text : byNode) {
    // Skips "a ", so stoi reads the node number up to the blank.
    const int node = std::stoi(text.substr(2));
    EXPECT_EQ(LineFor(node), text);
  }
}

TEST_F(BuiltScript, TargetsInScriptOrder) {
  ASSERT_EQ(sink_->lines.size(), 2029u);
  const std::vector<std::string> script = BuildCalculationScript();
  for (std::size_t b = 0; b < 2028; ++b) {
    // Root lines sit at positions 6, 9, 12, …; for block b, that is 6 + 3b. The target is the text
    // between the leading 'a' and the first blank, so "a1 = …" gives "1".
    const std::string& root = script[6 + 3 * b];
    const std::string target = root.substr(1, root.find(' ') - 1);
    ASSERT_TRUE(sink_->lines[b].starts_with("a " + target + " = ")) << sink_->lines[b] << " for " << root;
  }
  EXPECT_TRUE(sink_->lines[2027].starts_with("a 63487 = "));
}

// A fresh sink must get the same lines and bits, which shows that no state carries over from the
// first evaluation.
TEST_F(BuiltScript, SecondEvaluationGivesTheSameLines) {
  VectorSource source(BuildCalculationScript());
  RecordingSink again;
  Evaluate(source, again);
  EXPECT_EQ(again.lines, sink_->lines);
  EXPECT_EQ(again.shown, sink_->shown);
}

// Read in place, the product lines evaluated side by side: the same lines and bits.
TEST_F(BuiltScript, InPlaceGivesTheSameLines) {
  const std::vector<std::string> script = BuildCalculationScript();
  // Reads the script's lines in place rather than one at a time.
  VectorLineView source(script);
  RecordingSink inPlace;
  Evaluate(source, inPlace);
  EXPECT_EQ(inPlace.lines, sink_->lines);
  EXPECT_EQ(inPlace.shown, sink_->shown);
}

}  // namespace
}  // namespace gon
