// The chain evaluator: the program's chain line for line, both arithmetics on small scripts,
// MPFR at 64 bits against the extended arithmetic, and the text of values at any precision.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "decimal_mark.hpp"
#include "evaluator.hpp"
#include "extended.hpp"
#include "failures.hpp"
#include "line_vectors.hpp"
#include "mpfr_number.hpp"
#include "number_text.hpp"
#include "script_fixture.hpp"

namespace gon {
namespace {

// Keeps every line with the mark "." and every value's extended bits, when it has them.
class ChainRecorder final : public ChainSink {
 public:
  // Each result line is written with the mark '.' passed in directly, so the recorded text is the
  // same whatever decimal mark is set globally.
  void Result(std::int32_t node, const ChainValue& value) override { Keep(ChainResultLine(node, value, '.'), value); }
  // Coordinate lines go into the same two vectors as result lines, so the coordinate takes its
  // place in the order in which the evaluator calls the sink.
  void Coordinate(std::int64_t vertex, const ChainValue& x) override {
    Keep(ChainCoordinateLine(vertex, x, '.'), x);
  }
  std::vector<std::string> lines;
  std::vector<Extended> bits;  // the extended value, or the MPFR value rounded to it

 private:
  // Pushes one line and one value per call, so lines[i] and bits[i] always come from the same sink
  // call.
  void Keep(std::string line, const ChainValue& value) {
    lines.push_back(std::move(line));
    if (value.IsExtended()) {
      bits.push_back(value.AsExtended());
    } else {
      // The temporary takes the value's own precision, so CopyTo loses nothing and the only
      // rounding is in ToExtended.
      MpfrNumber x(value.Precision());
      value.CopyTo(x.get());
      bits.push_back(ToExtended(x.get()));
    }
  }
};

// failure and message stay empty when no Exception escapes; lines and bits keep whatever the sink
// received before a failure.
struct Outcome {
  std::vector<std::string> lines;
  std::vector<Extended> bits;
  std::string failure;
  std::string message;
};

// Catches only gon's Exception, so a std::invalid_argument from refused options passes straight
// through to the caller, which the options test relies on.
Outcome Chain(const std::vector<std::string>& script, const ChainOptions& options) {
  VectorLineStream reader(script);
  ChainRecorder sink;
  Outcome out;
  try {
    EvaluateChain(reader, sink, options);
  } catch (const Exception& e) {
    out.failure = e.ClassName();
    out.message = e.Message();
  }
  // Copied after the try, so the lines emitted before a failure are part of the outcome.
  out.lines = sink.lines;
  out.bits = sink.bits;
  return out;
}

// The function-local static builds the program's script once, and every test here shares it; C++
// makes its first initialisation thread-safe.
const std::vector<std::string>& ProgramScript() {
  static const std::vector<std::string> script = BuildCalculationScript();
  return script;
}

TEST(ChainEvaluator, ExtendedEqualsTheProgramsEvaluatorOnItsChain) {
  // The program's evaluator writes with the global mark, while the chain's lines always use '.';
  // setting it here makes the two line lists comparable.
  SetDecimalMark('.');
  test::VectorSource source(ProgramScript());
  test::RecordingSink program;
  Evaluate(source, program);
  const Outcome chain = Chain(ProgramScript(), {});
  EXPECT_EQ(chain.failure, "");
  EXPECT_EQ(chain.lines, program.lines);
  EXPECT_EQ(chain.bits, program.shown);
}

// MPFR at 64 bits with the extended exponent range rounds every step as the extended
// arithmetic does, so it gives the same bits, and fails where it fails.
TEST(ChainEvaluator, Mpfr64GivesTheExtendedBitsOnTheChainsOfEveryPrime) {
  // vertices lists the vertices tried for one prime.
  struct Chosen {
    std::int32_t prime;
    std::vector<std::int32_t> vertices;  // empty: every vertex
  };
  const Chosen chosen[] = {
      {3, {}}, {5, {}}, {17, {}}, {257, {}},
      // 1785: a discriminant rounds below zero at 64 bits.
      {65537, {1, 2, 3, 1785, 8192, 12345, 32768, 40000, 65535, 65536}},
  };
  for (const Chosen& c : chosen) {
    std::vector<std::int32_t> vertices = c.vertices;
    if (vertices.empty()) {
      // For prime 3 this gives vertices 1 and 2; for 257 it gives 1 through 256.
      for (std::int32_t k = 1; k < c.prime; ++k) vertices.push_back(k);
    }
    for (const std::int32_t k : vertices) {
      SCOPED_TRACE(std::to_string(c.prime) + "-gon, vertex " + std::to_string(k));
      const std::vector<std::string> script = BuildCalculationScript(c.prime, k);
      // Default options run the extended arithmetic; the next line runs MPFR on the same script.
      const Outcome extended = Chain(script, {.prime = c.prime});
      const Outcome mpfr = Chain(script, {.prime = c.prime, .bits = 64, .extendedRange = true});
      EXPECT_EQ(mpfr.failure, extended.failure);
      EXPECT_EQ(mpfr.bits, extended.bits);
      // Only vertex 1785 is expected to fail, and only with EInvalidOp; none of the smaller primes
      // reaches that vertex.
      EXPECT_EQ(extended.failure, k == 1785 ? "EInvalidOp" : "");
      if (extended.failure.empty()) {
        ASSERT_FALSE(extended.lines.empty());
        // rfind with start 0 is a prefix test: the last line must be the coordinate of vertex k.
        EXPECT_EQ(extended.lines.back().rfind("x-Koordinate P" + std::to_string(k) + " = ", 0), 0u);
      }
    }
  }
  // The program's chain, with its last line at 19 digits; the exact x is 0.7071152551925489910264813...
  const Outcome mpfr = Chain(ProgramScript(), {.bits = 64, .extendedRange = true});
  // 2029 values: one per root line of the program's script, plus the coordinate.
  ASSERT_EQ(mpfr.bits.size(), 2029u);
  EXPECT_EQ(mpfr.bits, Chain(ProgramScript(), {}).bits);
  EXPECT_EQ(mpfr.lines.back(), "x-Koordinate P8192 = 0.707115255192548991");
}

// At 128 bits the last line matches the cosine to 20 digits, while the 64-bit chain drifts from
// the 11th digit (0.70711525519... against 0.70711525513...).
TEST(ChainEvaluator, MorePrecisionComesCloserToTheExactCoordinate) {
  // cos(2 pi 8192 / 65537) = 0.7071152551331658546158674...
  const Outcome mpfr = Chain(ProgramScript(), {.bits = 128});
  EXPECT_EQ(mpfr.failure, "");
  ASSERT_EQ(mpfr.lines.size(), 2029u);
  // starts_with only checks a prefix, so any extra digits written at 128 bits are allowed; on
  // failure the whole line is printed.
  EXPECT_TRUE(mpfr.lines.back().starts_with("x-Koordinate P8192 = 0.70711525513316585461")) << mpfr.lines.back();
}

// An empty failure and message mean the script must end without an Exception; prime defaults to
// the program's 65537.
struct Case {
  const char* name;
  std::vector<std::string> body;      // from position 5 on
  std::vector<std::string> expected;  // lines given, in order, in both arithmetics
  std::string failure = {};
  std::string message = {};
  std::int32_t prime = 65537;
};

// A root line on a node that no line writes (value +0): a1 = sqrt(-4 prod) / 2.
constexpr const char* kRootOnZero = "a1 = (a7 + Sqrt[a7^2 - 4*prod])/2";

// With a0 = -1 and prod = 16·a0 = -16, kRootOnZero gives sqrt(0 + 64)/2 = 4. With 64·a0 it gives
// sqrt(256)/2 = 8, yet the trailer x3 = a1/2 read in between yields 2. So x is taken when the
// trailer line is read. The value table runs from 0 to prime - 3: 65534, 254, 14 and 0.
TEST(ChainEvaluator, SmallScriptsInBothArithmetics) {
  const Case cases[] = {
      {"no trailer, no coordinate", {"prod =  + 16*a0", kRootOnZero}, {"a 1 = 4"}},
      {"trailer names vertex and node", {"prod =  + 16*a0", kRootOnZero, "", "x5 = a1/2", "Print[x5]"},
       {"a 1 = 4", "x-Koordinate P5 = 2"}},
      {"x as the trailer line finds it", {"prod =  + 16*a0", kRootOnZero, "x3 = a1/2", "prod =  + 64*a0", kRootOnZero},
       {"a 1 = 4", "a 1 = 8", "x-Koordinate P3 = 2"}},
      {"first trailer line counts", {"x1 = a0/2", "x2 = a0/2"}, {"x-Koordinate P1 = -0.5"}},
      {"other x lines are no trailer", {"x1 = a0/3", "x1 = a0/2 ", "x = a0/2", "x1 = a/2"}, {}},
      {"no fixed end", {std::vector<std::string>(7000, "")}, {}},
      {"lines before position 5 are not read", {}, {}},
      {"odd sign first gives factor +0", {"prod =  + 16*a0", "a1 = (a0 * Sqrt[a0^2 - 4*prod])/2"}, {"a 1 = -0.5"}},
      {"negative discriminant", {"prod =  + 16*a0", kRootOnZero, "prod =  - 16*a0", kRootOnZero, "x1 = a1/2"},
       {"a 1 = 4"}, "EInvalidOp", "Invalid floating point operation"},
      {"integer too large", {"prod =  + 2147483648*a0"}, {}, "EConvertError",
       "'2147483648' is not a valid integer value"},
      {"no progress", {"prod =  + 16*a0 x - 4*a0"}, {}, "EScriptError",
       "Line 5: unexpected character 'x' between terms"},
      {"highest node of 65537", {"prod =  + 16*a65534 + 16*a0", "a65534 = (a7 + Sqrt[a7^2 - 4*prod])/2"},
       {"a 65534 = 4"}},
      {"node beyond the tree of 65537", {"prod =  + 1*a65535"}, {}, "EScriptError",
       "Line 5: node number 65535 is outside the value table (0 to 65534)"},
      {"target beyond the tree of 257", {"prod =  + 16*a0", "a255 = (a0 + Sqrt[a0^2 - 4*prod])/2"}, {},
       "EScriptError", "Line 6: node number 255 is outside the value table (0 to 254)", 257},
      {"trailer node beyond the tree of 17", {"x1 = a15/2"}, {}, "EScriptError",
       "Line 5: node number 15 is outside the value table (0 to 14)", 17},
      {"far node, no memory taken for it", {"prod =  + 1*a2147483647"}, {}, "EScriptError",
       "Line 5: node number 2147483647 is outside the value table (0 to 0)", 3},
  };
  // Bits 0 is the extended arithmetic, and 64 and 200 are MPFR; every case must give the same
  // lines and failure in all three.
  for (const int bits : {0, 64, 200}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", bits " + std::to_string(bits));
      std::vector<std::string> script(5, "a0 = -1.000000000000000");  // not read
      // The body starts at index 5, the first position the evaluator reads.
      script.insert(script.end(), c.body.begin(), c.body.end());
      const Outcome out = Chain(script, {.prime = c.prime, .bits = bits});
      EXPECT_EQ(out.lines, c.expected);
      EXPECT_EQ(out.failure, c.failure);
      EXPECT_EQ(out.message, c.message);
    }
  }
}

// Bits -1, 15 and 65537 are refused, while 16 and 65536 are accepted. Of the primes, 7 and 65539
// are refused, and 3 is accepted.
TEST(ChainEvaluator, OptionsOutsideTheirRangesAreRefused) {
  const std::vector<std::string> script;
  for (const ChainOptions& options : {ChainOptions{.bits = 15}, ChainOptions{.bits = 65537}, ChainOptions{.bits = -1},
                                      ChainOptions{.prime = 7}, ChainOptions{.prime = 65539}}) {
    EXPECT_THROW(Chain(script, options), std::invalid_argument);
  }
  // Chain catches gon's Exception, so EXPECT_NO_THROW here only shows that no
  // std::invalid_argument escapes.
  EXPECT_NO_THROW(Chain(script, {.prime = 3, .bits = 16}));
  EXPECT_NO_THROW(Chain(script, {.bits = 65536}));
}

// prod = 16384·a0 = -16384, so the discriminant is 1 + 65536 = 65537 and a1 = (-1 + sqrt 65537)/2.
// The expected value below is built the same way at 300 bits.
TEST(ChainEvaluator, ValuesCarryTheirPrecisionExactly) {
  // a1 = (-1 + sqrt(65537)) / 2 at 300 bits: the value read back is the one MPFR computes.
  const std::vector<std::string> script = {"", "", "", "", "", "prod =  + 16384*a0",
                                           "a1 = (a0 + Sqrt[a0^2 - 4*prod])/2"};
  struct Keep final : ChainSink {
    void Result(std::int32_t, const ChainValue& value) override {
      precision = value.Precision();
      value.CopyTo(x.get());
      // An MPFR-backed value must refuse AsExtended with std::logic_error.
      EXPECT_THROW(value.AsExtended(), std::logic_error);
    }
    void Coordinate(std::int64_t, const ChainValue&) override {}
    // x already has 300 bits, so CopyTo keeps every bit of the result.
    MpfrNumber x{300};
    mpfr_prec_t precision = 0;
  } sink;
  VectorLineStream reader(script);
  EvaluateChain(reader, sink, {.bits = 300});
  MpfrNumber expected(300);
  mpfr_sqrt_ui(expected.get(), 65537, MPFR_RNDN);
  mpfr_sub_ui(expected.get(), expected.get(), 1, MPFR_RNDN);
  mpfr_div_2ui(expected.get(), expected.get(), 1, MPFR_RNDN);
  EXPECT_EQ(sink.precision, 300);
  EXPECT_TRUE(mpfr_equal_p(sink.x.get(), expected.get()));
}

// Odd contents end cleanly: the failure and message the extended arithmetic gives, and the
// same in MPFR at 64 bits in the extended range (bit for bit) and at 400 bits.
TEST(ChainEvaluator, HostileContents) {
  const std::vector<std::string>& real = ProgramScript();
  // Takes the program's first 100 lines and replaces the one at the given position.
  const auto with = [&real](std::size_t position, const std::string& line) {
    std::vector<std::string> lines(real.begin(), real.begin() + 100);
    lines[position] = line;
    return lines;
  };
  // The fixed seed makes the 64 KiB of random bytes the same on each run. They are split into 1024
  // lines of 64 bytes, after the five lines that are not read.
  std::mt19937 random(257);
  std::string bytes(1 << 16, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  std::vector<std::string> binary(5);
  for (std::size_t i = 0; i < bytes.size(); i += 64) binary.push_back(bytes.substr(i, 64));
  const std::string root6 = real[6];
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* failure;  // nullptr: whatever it is, the same in both arithmetics
    std::string message;
  } cases[] = {
      {"binary bytes", binary, nullptr, ""},
      {"NUL inside a root line", with(6, root6.substr(0, 10) + '\0' + root6.substr(10)), "", ""},
      {"NUL between terms", with(5, real[5] + '\0' + " - 1*a0"), "EScriptError",
       "Line 5: unexpected character 0x00 between terms"},
      {"4 MB of blanks between two terms", with(5, real[5] + std::string(4 << 20, ' ') + "+ 0*a0"), "", ""},
      {"4 MB line of letters", with(5, "prod" + std::string(4 << 20, 'x')), "EScriptError",
       "Line 5: unexpected character 'x' between terms"},
      {"4 MB digit run", with(6, "a" + std::string(4 << 20, '1') + " 4*prod"), "EConvertError", ""},
      {"node beyond the tree", with(8, "prod =  + 1*a65535"), "EScriptError",
       "Line 8: node number 65535 is outside the value table (0 to 65534)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome extended = Chain(c.lines, {});
    const Outcome mpfr64 = Chain(c.lines, {.bits = 64, .extendedRange = true});
    const Outcome mpfr400 = Chain(c.lines, {.bits = 400});
    // When the expected failure is nullptr, the failure is only compared across the arithmetics;
    // an empty message is not checked at all.
    if (c.failure != nullptr) {
      EXPECT_EQ(extended.failure, c.failure);
    }
    if (!c.message.empty()) {
      EXPECT_EQ(extended.message, c.message);
    }
    // MPFR at 64 bits in the extended range must agree on the failure, the message and every value
    // bit.
    EXPECT_EQ(mpfr64.failure, extended.failure);
    EXPECT_EQ(mpfr64.message, extended.message);
    EXPECT_EQ(mpfr64.bits, extended.bits);
    EXPECT_EQ(mpfr400.failure, extended.failure);
    // At 400 bits the values are not compared bit for bit; only the failure and the number of
    // lines are.
    EXPECT_EQ(mpfr400.lines.size(), extended.lines.size());
  }
}

// The script is streamed: ten million lines pass through one line buffer.
TEST(ChainEvaluator, EndlessInputIsStreamed) {
  class Endless final : public LineStream {
   public:
    // count_ is incremented before the comparison, so the 9,000,000th call returns the trailer
    // line and every other call returns an empty one. The stream ends after 10,000,000 lines.
    bool Next(std::string& line) override {
      if (count_ == 10'000'000) return false;
      line = ++count_ == 9'000'000 ? "x9 = a0/2" : "";
      return true;
    }

   private:
    int count_ = 0;
  } reader;
  ChainRecorder sink;
  EvaluateChain(reader, sink, {.bits = 100});
  // x9 = a0/2 = -1/2 is the only line that comes out.
  EXPECT_EQ(sink.lines, std::vector<std::string>{"x-Koordinate P9 = -0.5"});
}

TEST(ChainText, DigitsFollowThePrecision) {
  // Each pair fits floor(bits × log10 2), with 15 as the least. For example, 64 × 0.30103 = 19.27
  // gives 19, and 53 gives 15.95, which is raised to 15.
  const std::pair<int, int> cases[] = {{16, 15}, {49, 15}, {53, 15}, {56, 16}, {64, 19}, {400, 120}, {65536, 19728}};
  for (const auto& [bits, digits] : cases) EXPECT_EQ(ChainDigits(bits), digits) << bits;
}

// At 15 digits the text has the shape of the program's number text, and its digits agree
// wherever the program's double rounding does not change them.
TEST(ChainText, FifteenDigitsInTheShapeOfTheProgramsText) {
  const Extended cases[] = {
      Extended::FromBits(0x4005, 0xC800000000000000u),  // 100
      Extended::FromBits(0xC000, 0xA000000000000000u),  // -2.5
      Extended::FromBits(0x3FFD, 0xAAAAAAAAAAAAAAABu),  // nearest 1/3
      Extended::FromBits(0xBFFE, 0xAAAAAAAAAAAAAAABu),  // nearest -2/3
      Extended::FromBits(0x3FF1, 0xD1B71758E219652Cu),  // nearest 0.0001
      Extended::FromBits(0x3FF1, 0xBCBE61CFFEB074A7u),  // nearest 0.00009: scientific
      Extended::FromBits(0x3FEE, 0xFBA8826AA8EB4635u),  // nearest 0.000015
      Extended::FromBits(0x3FF1, 0xD1B71758E2196495u),  // nearest 0.000099999999999999999
      Extended::FromBits(0x4030, 0xE35FA9319FFFC000u),  // 999999999999999
      Extended::FromBits(0x4030, 0xE35FA931A0000000u),  // 1e15
      Extended::FromBits(0x4034, 0x8E1BC9BF04000000u),  // 1e16
      Extended::FromBits(0x4037, 0xDB4DA5D31879A700u),  // 123456789012345678
      Extended::FromBits(0x4002, 0x9FFFFFFFFFFFFFF4u),  // nearest 9.99999999999999999: carries to 10
      Extended::FromBits(0x7FFE, 0xFFFFFFFFFFFFFFFFu),  // largest finite
      Extended::FromBits(0x0001, 0x8000000000000000u),  // smallest normal
      Extended::FromBits(0x4005, 0xFF007FFFE0001000u),  // a1
      Extended::FromBits(0xC003, 0xD4A9D243A1A677D0u),  // a3
      Extended::FromBits(0x3FFE, 0xB505815F8E004D2Au),  // x of the program
      Extended(),                                       // +0
      Extended::FromBits(0x8000, 0),                    // -0
      Extended::FromBits(0x7FFF, 0x8000000000000000u),  // +inf
      Extended::FromBits(0xFFFF, 0x8000000000000000u),  // -inf
      Extended::FromBits(0xFFFF, 0xC000000000000000u),  // NaN
  };
  for (const Extended v : cases) {
    // 64 bits hold an extended significand whole, so SetExtended carries each case over exactly
    // before both formatters see it.
    MpfrNumber x(64);
    SetExtended(x.get(), v);
    // Each case is checked with both the '.' and the ',' mark.
    for (const char mark : {'.', ','}) EXPECT_EQ(FormatMpfr(x.get(), 15, mark), FormatValue(v, mark));
  }
  // Where the two differ: a558 = -4.04709705232174499559..., which the program's double
  // rounding writes ending in 5; correctly rounded it ends in 4.
  MpfrNumber a558(64);
  SetExtended(a558.get(), Extended::FromBits(0xC001, 0x8181D1AD6EB77708u));
  EXPECT_EQ(FormatMpfr(a558.get(), 15, '.'), "-4.04709705232174");
}

TEST(ChainText, MoreDigits) {
  MpfrNumber x(200);
  // Reads the decimal string at 200 bits, rounding to nearest, and formats it with ','.
  const auto text = [&x](const char* decimal, int digits) {
    mpfr_set_str(x.get(), decimal, 10, MPFR_RNDN);
    return FormatMpfr(x.get(), digits, ',');
  };
  EXPECT_EQ(text("1", 60), "1");
  EXPECT_EQ(text("-0.125", 60), "-0,125");
  EXPECT_EQ(text("0.3333333333333333333333333333333333333", 30), "0,333333333333333333333333333333");
  EXPECT_EQ(text("123456789012345.678", 20), "123456789012345,678");
  // Sixteen integer digits switch to the scientific form, while fifteen stay positional.
  EXPECT_EQ(text("1234567890123456.78", 20), "1,23456789012345678E15");
  EXPECT_EQ(text("0.000123456789012345678901", 20), "0,0001234567890123456789");  // trailing zero dropped
  // Rounding to 20 digits carries all the nines over into 0,0001.
  EXPECT_EQ(text("0.0000999999999999999999999999", 20), "0,0001");
  EXPECT_EQ(text("1e-100", 20), "1E-100");
  // 2^100000000 has the decimal exponent floor(10^8 × log10 2) = 30102999.
  mpfr_set_ui_2exp(x.get(), 1, 100000000, MPFR_RNDN);  // beyond any extended value
  EXPECT_EQ(FormatMpfr(x.get(), 20, '.'), "3.6846659369804587632E30102999");
}

}  // namespace
}  // namespace gon
