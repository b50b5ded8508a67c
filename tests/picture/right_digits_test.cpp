// Which digits of a number text are right: the split of texts against exact values made here
// with MPFR's own cosine, and the window's judgement of its x-coordinate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "line_vectors.hpp"
#include "mpfr_cosine.hpp"
#include "mpfr_number.hpp"
#include "right_digits.hpp"

namespace gon {
namespace {

MpfrNumber Decimal(const char* text) {
  // Parses at 400 bits with round-to-nearest, so decimal exact values in the cases keep every
  // digit they are written with.
  MpfrNumber v(400);
  mpfr_set_str(v.get(), text, 10, MPFR_RNDN);
  return v;
}

// One expectation for SplitRightDigits: the text as printed, its decimal mark, the exact value, a
// digit limit (0 in every uncut case) and the expected split.
struct Case {
  const char* what;
  const char* text;
  char mark;
  MpfrNumber exact;
  int maxDigits;
  const char* right;
  const char* wrong;
  const char* exponent;
  int rightDigits, shownDigits;
  bool cut;
};

// The expectations show that rightDigits and shownDigits count the whole text, while right and
// wrong hold the cut text; for example "0.12345678901234567" cut at 5 keeps "0.12345" and both
// counts stay 17.
TEST(RightDigits, SplitsTextsByTheExactValue) {
  // Worked case: against cos(2π·8192/65537) = 0.707115255133166…, the digits 7071152551 agree and
  // the next is 9 against 3, so "0.7071152551" is right, "92549" wrong, 10 of 15.
  const Case cases[] = {
      {"the program's x", "0.707115255192549", '.', test::MpfrCosine(8192, 65537), 0, "0.7071152551", "92549", "", 10, 15, false},
      {"above 1, right when rounded", "1.00000000065294", '.', test::MpfrCosine(2, 65537), 0, "1.0000000", "0065294", "", 8, 15,
       false},
      {"last digit rounded up", "0.999701157843094", '.', test::MpfrCosine(1, 257), 0, "0.999701157843094", "", "", 15, 15, false},
      {"the upper neighbour is not the rounding", "0.9999937085", '.', Decimal("0.99999370842150"), 0, "0.999993708", "5",
       "", 9, 10, false},
      {"negative, comma", "-0,2500001", ',', Decimal("-0.25"), 0, "-0,250000", "1", "", 6, 7, false},
      {"sign differs", "1E-6", '.', Decimal("-1e-6"), 0, "", "1", "E-6", 0, 1, false},
      {"scientific form", "2.3961E-5", '.', Decimal("2.3968e-5"), 0, "2.396", "1", "E-5", 4, 5, false},
      {"mark after the right digits", "123.456", '.', Decimal("123.999"), 0, "123", ".456", "", 3, 6, false},
      {"leading zero of the scientific form", "0.99671949510976E-205", '.', Decimal("0.99671949510976e-205"), 0,
       "0.99671949510976", "", "E-205", 14, 14, false},
      {"small value", "-0.000905889891303033", '.', Decimal("-0.000905889891303033"), 0, "-0.000905889891303033", "", "",
       15, 15, false},
      {"cut among wrong digits", "0.70711525519254869", '.', test::MpfrCosine(8192, 65537), 12, "0.7071152551", "92", "", 10, 17,
       true},
      {"cut among right digits", "0.12345678901234567", '.', Decimal("0.123456789012345678"), 5, "0.12345", "", "", 17,
       17, true},
      {"no cut inside the integer part", "123456.78", '.', Decimal("123456.78"), 3, "123456", "", "", 8, 8, true},
      {"zero for a value", "0", '.', Decimal("0.5"), 0, "", "0", "", 0, 0, false},
      {"zero for zero", "0", '.', Decimal("0"), 0, "0", "", "", 0, 0, false},
      {"infinity", "INF", '.', Decimal("1"), 0, "", "INF", "", 0, 0, false},
  };
  // Each field is checked separately with the case name streamed, so a failure names its case and
  // the others still run.
  for (const Case& c : cases) {
    const DigitSplit s = SplitRightDigits(c.text, c.mark, c.exact.get(), c.maxDigits);
    EXPECT_EQ(s.right, c.right) << c.what;
    EXPECT_EQ(s.wrong, c.wrong) << c.what;
    EXPECT_EQ(s.exponent, c.exponent) << c.what;
    EXPECT_EQ(s.rightDigits, c.rightDigits) << c.what;
    EXPECT_EQ(s.shownDigits, c.shownDigits) << c.what;
    EXPECT_EQ(s.cut, c.cut) << c.what;
  }
}

// Exactly ±1 counts as inside, and only the side is reported (+1 above, -1 below); "@NaN@" is
// MPFR's NaN and gives 0.
TEST(RightDigits, OutsideTheUnitInterval) {
  const struct {
    const char* value;
    int outside;
  } cases[] = {{"1", 0}, {"1.0000000000000000001", 1}, {"-1", 0}, {"-1.0000001", -1}, {"0.5", 0}, {"@NaN@", 0}};
  for (const auto& c : cases) EXPECT_EQ(OutsideUnitInterval(Decimal(c.value).get()), c.outside) << c.value;
}

// x of a chain in the 80-bit arithmetic, every bit.
class XSink final : public ChainSink {
 public:
  // Results are ignored; each coordinate overwrites x, so x ends as the last one the chain
  // reports, or 0 if it reports none.
  void Result(std::int32_t, const ChainValue&) override {}
  void Coordinate(std::int64_t, const ChainValue& value) override { x = value.AsExtended(); }
  Extended x{};
};
// Takes prime before vertex, the reverse of JudgeCoordinate's order below.
Extended ChainX(std::int32_t prime, std::int32_t vertex) {
  const std::vector<std::string> script = BuildCalculationScript(prime, vertex);
  VectorLineStream reader(script);
  XSink sink;
  ChainOptions options;
  options.prime = prime;
  EvaluateChain(reader, sink, options);
  return sink.x;
}

TEST(RightDigits, JudgesTheWindowsCoordinate) {
  // Vertex 8192 of 65537 with a comma mark: the split matches the first case, and the exact cosine
  // is printed with the same mark.
  const CoordinateTruth own = JudgeCoordinate(8192, 65537, ChainX(65537, 8192), ',');
  EXPECT_EQ(own.exact, "0,707115255133166");
  EXPECT_EQ(own.x.right, "0,7071152551");
  EXPECT_EQ(own.x.wrong, "92549");
  EXPECT_EQ(own.x.rightDigits, 10);
  EXPECT_EQ(own.outside, 0);
  // Vertex 2: the 80-bit x is above 1.
  const CoordinateTruth two = JudgeCoordinate(2, 65537, ChainX(65537, 2), '.');
  EXPECT_EQ(two.exact, "0.99999998161699");
  // Right and wrong together give back the whole printed x wherever the split falls, so this pins
  // the 80-bit value above 1.
  EXPECT_EQ(two.x.right + two.x.wrong, "1.00000000065294");
  EXPECT_EQ(two.outside, 1);
}

}  // namespace
}  // namespace gon
