// The texts of chosen values: the program's own lines, the double rounding, carries,
// the fixed/scientific boundaries, the extremes of the range and the special encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "decimal_mark.hpp"
#include "detail/decimal_split.hpp"
#include "mpfr_support.hpp"
#include "number_text.hpp"
#include "text_reference.hpp"

namespace gon {
namespace {

using test::NearestTo;

// Builds a value straight from the sign/exponent word and the 64-bit significand, so the cases can
// name encodings that arithmetic never produces, such as denormals, unnormals and NaNs.
Extended Bits(std::uint16_t se, std::uint64_t sig) { return Extended::FromBits(se, sig); }

// The quotient num/den rounded to nearest in MPFR, so the expected text does not depend on the
// program's own division.
Extended Ratio(long num, unsigned long den) {
  test::Mpfr64 x;
  mpfr_set_si(x.get(), num, MPFR_RNDN);
  mpfr_div_ui(x.get(), x.get(), den, MPFR_RNDN);
  return ToExtended(x.get());
}

// One expectation: name is streamed into the failure message, and text is the exact string
// FormatValue must return with '.' as the mark.
struct Case {
  const char* name;
  Extended value;
  const char* text;
};

TEST(FormatValueTest, TextsOfChosenValues) {
  // Fixed form covers decimal exponent estimates -3..15, so 0.0001 stays fixed while 0.00009
  // becomes 9E-5, and 999999999999999 stays fixed while 1e15 becomes 1E15. Field 0 always prints
  // "0". With field 7FFF, a clear integer bit or a lone integer bit gives INF, and any other
  // significand gives NAN.
  const std::vector<Case> cases = {
      {"program line a1", NearestTo("127.500976558775"), "127.500976558775"},
      {"a558 double rounding", Bits(0xC001, 0x8181D1AD6EB77708u), "-4.04709705232175"},
      {"a1392 carry through nines", NearestTo("-0.72399918631899980"), "-0.723999186319"},
      {"a63487 trailing zero dropped", NearestTo("1.41423051038510"), "1.4142305103851"},
      {"a508 lowest fixed exponent", NearestTo("-0.000905889891303033"), "-0.000905889891303033"},
      {"a104", NearestTo("0.061135987580934"), "0.061135987580934"},
      {"positive zero", Bits(0x0000, 0), "0"},
      {"negative zero", Bits(0x8000, 0), "0"},
      {"denormal", Bits(0x0000, 0x0000000000000001u), "0"},
      {"negative denormal", Bits(0x8000, 0x7FFFFFFFFFFFFFFFu), "0"},
      {"pseudo-denormal", Bits(0x8000, 0x8000000000000001u), "0"},
      {"100", Bits(0x4005, 0xC800000000000000u), "100"},
      {"-2.5", Bits(0xC000, 0xA000000000000000u), "-2.5"},
      {"1/3", Ratio(1, 3), "0.333333333333333"},
      {"-2/3", Ratio(-2, 3), "-0.666666666666667"},
      {"0.0001", NearestTo("0.0001"), "0.0001"},
      {"0.00009", NearestTo("0.00009"), "9E-5"},
      {"0.000015", NearestTo("0.000015"), "1.5E-5"},
      {"-0.000123", NearestTo("-0.000123"), "-0.000123"},
      {"999999999999999", NearestTo("999999999999999"), "999999999999999"},
      {"1e15", NearestTo("1e15"), "1E15"},
      {"1e16", NearestTo("1e16"), "1E16"},
      {"123456789012345678", NearestTo("123456789012345678"), "1.23456789012346E17"},
      {"carry into a new digit", NearestTo("9.99999999999999999"), "10"},
      {"carry from scientific to fixed", NearestTo("0.000099999999999999999"), "0.0001"},
      {"largest finite", Bits(0x7FFE, 0xFFFFFFFFFFFFFFFFu), "1.18973149535723E4932"},
      {"smallest normal", Bits(0x0001, 0x8000000000000000u), "3.36210314311209E-4932"},
      {"2^-681 estimate one too high", Bits(0x3FFF - 681, 0x8000000000000000u), "0.99671949510976E-205"},
      {"-1e300", NearestTo("-1e300"), "-1E300"},
      {"positive infinity", Bits(0x7FFF, 0x8000000000000000u), "INF"},
      {"negative infinity", Bits(0xFFFF, 0x8000000000000000u), "-INF"},
      {"field 7FFF, integer bit clear", Bits(0xFFFF, 0x0000000000000005u), "-INF"},
      {"field 7FFF, zero significand", Bits(0x7FFF, 0), "INF"},
      {"quiet NaN", Bits(0x7FFF, 0xC000000000000000u), "NAN"},
      {"negative signalling NaN", Bits(0xFFFF, 0x8000000000000001u), "NAN"},
  };
  // The mark is passed explicitly, so these texts do not depend on the process-wide DecimalMark.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatValue(c.value, '.'), c.text) << c.name;
  }
  // The given mark replaces the point in both the fixed and the scientific form and changes
  // nothing else.
  EXPECT_EQ(FormatValue(NearestTo("-0.000905889891303033"), ','), "-0,000905889891303033");
  EXPECT_EQ(FormatValue(Bits(0x3FFF - 681, 0x8000000000000000u), ','), "0,99671949510976E-205");
}

// Unnormals (field 1..0x7FFE, integer bit clear) are read as sig x 2^(field - 16446), but the
// decimal exponent is still estimated from the field, so leading zeros can show. The arithmetic
// is the same integer code on every target, so every target reads them so.
TEST(FormatValueTest, UnnormalsGoThroughTheSameSteps) {
  // The estimate comes from the field alone. For field 0x4010: 17 x 19728 = 335376, and
  // floor(335376 / 65536) + 1 = 6, so the value 4 fills only the last of six integer places and
  // prints as "000004".
  const std::vector<Case> cases = {
      {"2 as field 4001", Bits(0x4001, 0x4000000000000000u), "2"},
      {"4 with estimate 6", Bits(0x4010, 0x0001000000000000u), "000004"},
      {"2^-23 with estimate 1", Bits(0x3FFF, 0x0000010000000000u), "0.00000011920929"},
      {"zero significand", Bits(0xC000, 0), "0"},
      {"vanishes below the 15 digits", Bits(0x8001, 0x0000000000000001u), "0"},
      {"largest field, integer bit clear", Bits(0x7FFE, 0x7FFFFFFFFFFFFFFFu), "5.94865747678616E4931"},
      {"just below the smallest normal", Bits(0x0001, 0x7FFFFFFFFFFFFFFFu), "3.36210314311209E-4932"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatValue(c.value, '.'), c.text) << c.name;
  }
}

// For field 0x3FFF - 681: -681 x 19728 = -13434768, which floors to -205 after division by 65536,
// plus 1 gives -204. That is one above the true exponent, so the 15 digits start with '0'. The
// formatter shows this as 0.99671949510976E-205.
TEST(FormatValueTest, SplitDecimalKeepsTheLeadingZeroOfAHighEstimate) {
  const DecimalParts d = SplitDecimal(Extended::FromBits(0x3FFF - 681, 0x8000000000000000u));
  EXPECT_EQ(d.Exponent, -204);
  EXPECT_FALSE(d.Negative);
  EXPECT_EQ(d.Digits, "099671949510976");
  // Specials carry no digits, and the exponent holds a sentinel. Infinity keeps its sign.
  const DecimalParts inf = SplitDecimal(Extended::FromBits(0xFFFF, 0x8000000000000000u));
  EXPECT_EQ(inf.Exponent, DecimalParts::kInfinity);
  EXPECT_TRUE(inf.Negative);
  EXPECT_TRUE(inf.Digits.empty());
  // The sign bit is set in this pattern, yet NaN reports Negative as false.
  const DecimalParts nan = SplitDecimal(Extended::FromBits(0xFFFF, 0xC000000000000000u));
  EXPECT_EQ(nan.Exponent, DecimalParts::kNaN);
  EXPECT_FALSE(nan.Negative);
}

TEST(FormatValueTest, UsesTheCurrentDecimalMark) {
  const Extended a1 = NearestTo("127.500976558775");
  // DecimalMark is process-wide state, so it is restored at the end for the other tests.
  const char saved = DecimalMark();
  SetDecimalMark(',');
  // The one-argument FormatValue takes the current DecimalMark.
  EXPECT_EQ(FormatValue(a1), "127,500976558775");
  SetDecimalMark('.');
  EXPECT_EQ(FormatValue(NearestTo("-26.5829205783564")), "-26.5829205783564");
  SetDecimalMark(saved);
}

TEST(FormatIndexTest, PlainDecimal) {
  EXPECT_EQ(FormatIndex(1), "1");
  EXPECT_EQ(FormatIndex(63487), "63487");
  EXPECT_EQ(FormatIndex(0), "0");
  EXPECT_EQ(FormatIndex(-5), "-5");
  // Written as -2147483647 - 1 because 2147483648 is not an int literal. The most negative 32-bit
  // int must print in full.
  EXPECT_EQ(FormatIndex(-2147483647 - 1), "-2147483648");
}

}  // namespace
}  // namespace gon
