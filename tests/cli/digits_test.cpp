// Proven digits: the chain evaluator's error bounds held against the exact periods over the whole
// tree, and `chain --digits` / `polygon --digits` run as processes, every printed digit held
// against the correctly rounded exact value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "cli_process.hpp"
#include "exact_periods.hpp"
#include "failures.hpp"
#include "line_vectors.hpp"
#include "mpfr_number.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace {

using namespace gon::test;

// Every value with its bound, by node.
class Bounded final : public gon::ChainSink {
 public:
  explicit Bounded(std::int32_t nodes) : values(static_cast<std::size_t>(nodes)), bounds(values.size(), -1) {}
  void Result(std::int32_t node, const gon::ChainValue& value) override {
    auto& v = values[static_cast<std::size_t>(node)];
    v.emplace(value.Precision());
    value.CopyTo(v->get());
    bounds[static_cast<std::size_t>(node)] = value.ErrorBound();
  }
  void Coordinate(std::int64_t, const gon::ChainValue&) override {}

  std::vector<std::optional<gon::MpfrNumber>> values;
  std::vector<double> bounds;
};

// The whole tree of `prime` as one script, every node in ascending order (each node's step is
// the same in every chain that holds it), the larger root told by the exact periods.
std::vector<std::string> TreeScript(std::int32_t prime, const gon::ExactPeriods& exact) {
  const gon::ProductTables& tables = gon::ProductTables::For(prime);
  const std::int32_t last = gon::LastTreeNode(prime);
  gon::ConstructionChain chain{prime, 1, gon::TargetNode(prime, 1), {}};
  for (std::int32_t t = 1; t <= last; ++t) {
    chain.blocks.push_back({t, gon::Parent(t), mpfr_greater_p(exact.Value(t), exact.Value(gon::Sibling(t))) != 0});
  }
  return gon::BuildCalculationScript(tables, chain);
}

std::vector<std::int32_t> AllNodes(std::int32_t prime) {
  std::vector<std::int32_t> nodes;
  for (std::int32_t k = 0; k <= gon::LastTreeNode(prime); ++k) nodes.push_back(k);
  return nodes;
}

// Every node of every tree: the bound holds (the exact period lies within it), and it is not
// far above the true error. Prints the most the bound lies above each value's own scale, the
// figure behind ChainBitsForDigits.
TEST(ChainErrorBounds, HoldForEveryNodeOfEveryTree) {
  for (const std::int32_t prime : {5, 17, 257, 65537}) {
    for (const int bits : {128, 1024}) {
      SCOPED_TRACE(std::to_string(prime) + " at " + std::to_string(bits) + " bits");
      const gon::ExactPeriods exact(prime, gon::ProductTables::For(prime).Powers(), AllNodes(prime), bits + 64);
      gon::VectorLineStream reader(TreeScript(prime, exact));
      Bounded sink(gon::LastTreeNode(prime) + 1);
      gon::ChainDiagnostics diagnostics;
      gon::ChainOptions options;
      options.prime = prime;
      options.bits = bits;
      options.errorBounds = true;
      options.diagnostics = &diagnostics;
      ASSERT_NO_THROW(gon::EvaluateChain(reader, sink, options));
      EXPECT_EQ(diagnostics.unsettled, 0);
      double worstLoss = 0, worstSlack = 1e300;
      std::int32_t worstNode = 0;
      gon::MpfrNumber error(64), bound(64);
      for (std::int32_t k = 1; k <= gon::LastTreeNode(prime); ++k) {
        const auto& v = sink.values[static_cast<std::size_t>(k)];
        ASSERT_TRUE(v.has_value()) << k;
        const double b = sink.bounds[static_cast<std::size_t>(k)];
        ASSERT_TRUE(std::isfinite(b) && b >= 0) << k;
        mpfr_sub(error.get(), v->get(), exact.Value(k), MPFR_RNDN);
        mpfr_abs(error.get(), error.get(), MPFR_RNDN);
        mpfr_set_d(bound.get(), b, MPFR_RNDN);
        mpfr_mul_2si(bound.get(), bound.get(), -bits, MPFR_RNDN);
        ASSERT_LE(mpfr_cmp(error.get(), bound.get()), 0) << "node " << k;
        const double loss = std::log2(b) - static_cast<double>(mpfr_get_exp(v->get()));
        if (loss > worstLoss) {
          worstLoss = loss;
          worstNode = k;
        }
        if (!mpfr_zero_p(error.get())) {
          mpfr_div(bound.get(), bound.get(), error.get(), MPFR_RNDN);
          worstSlack = std::min(worstSlack, mpfr_get_d(bound.get(), MPFR_RNDN));
        }
      }
      std::printf("%d at %d bits: bound at most 2^%.1f above the value's scale (node %d); bound / error >= %.3g\n",
                  prime, bits, worstLoss, worstNode, worstSlack);
    }
  }
}

// A number text split as MPFR writes a decimal: sign, the digits, and e with the value
// 0.d1 d2 ... x 10^e; from the fixed form ("-0.00123", "12.5") or the form with "E" ("1.5E-5").
struct Decimal {
  bool negative = false;
  std::string digits;
  long exponent = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

std::ostream& operator<<(std::ostream& out, const Decimal& d) {
  return out << (d.negative ? "-" : "") << "0." << d.digits << "e" << d.exponent;
}

Decimal FromText(std::string text, char mark = '.') {
  Decimal d;
  if (!text.empty() && text[0] == '-') {
    d.negative = true;
    text.erase(0, 1);
  }
  const std::size_t e = text.find('E');
  if (e != std::string::npos) {
    d.exponent = std::stol(text.substr(e + 1)) + 1;
    text.resize(e);
    d.digits = text.substr(0, 1) + (text.size() > 2 ? text.substr(2) : "");
    return d;
  }
  const std::size_t m = text.find(mark);
  const std::string whole = text.substr(0, m), fraction = m == std::string::npos ? "" : text.substr(m + 1);
  if (whole == "0") {
    const std::size_t first = fraction.find_first_not_of('0');
    d.exponent = -static_cast<long>(first);
    d.digits = fraction.substr(first);
  } else {
    d.exponent = static_cast<long>(whole.size());
    d.digits = whole + fraction;
  }
  return d;
}

// The exact value rounded to `digits` significant digits, as a Decimal.
Decimal Rounded(mpfr_srcptr exact, int digits) {
  std::string raw(static_cast<std::size_t>(digits) + 2, '\0');
  mpfr_exp_t e = 0;
  mpfr_get_str(raw.data(), &e, 10, static_cast<std::size_t>(digits), exact, MPFR_RNDN);
  raw.resize(raw.find('\0'));
  Decimal d;
  d.negative = raw[0] == '-';
  d.digits = raw.substr(d.negative ? 1 : 0);
  d.exponent = e;
  return d;
}

mpfr_prec_t BitsFor(int digits) { return static_cast<mpfr_prec_t>(digits * 3.33) + 64; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// `chain --digits D` over every vertex of 17 and 257 and a spread of 65537 (1785 and 27796 fail
// in the 80-bit arithmetic): the printed x is the cosine correctly rounded to D digits, no more
// and no fewer.
TEST(CliChainDigits, EveryXIsTheCosineCorrectlyRounded) {
  std::vector<std::pair<std::int32_t, std::int32_t>> chains;
  for (const std::int32_t prime : {17, 257}) {
    for (std::int32_t k = 1; k < prime; ++k) chains.emplace_back(prime, k);
  }
  for (const std::int32_t k : {1, 1785, 8192, 14636, 27796, 32768, 65536}) chains.emplace_back(65537, k);
  for (std::int32_t k = 3001; k < 65537; k += 6007) chains.emplace_back(65537, k);
  for (const int digits : {15, 50, 300}) {
    for (const auto& [prime, vertex] : chains) {
      SCOPED_TRACE("vertex " + std::to_string(vertex) + " of " + std::to_string(prime) + ", " +
                   std::to_string(digits) + " digits");
      const Outcome o = Start(Invocation({"chain", "--prime", std::to_string(prime), "--vertex", std::to_string(vertex),
                                          "--digits", std::to_string(digits)}));
      ASSERT_TRUE(o.Exited(0)) << Describe(o);
      const std::string last = LastLine(o.out);
      const std::string prefix = "x-Koordinate P" + std::to_string(vertex) + " = ";
      ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
      const gon::MpfrNumber exact = gon::ExactCosine(vertex, prime, BitsFor(digits));
      ASSERT_EQ(FromText(last.substr(prefix.size())), Rounded(exact.get(), digits));
    }
  }
}

// Every line, not only x: the periods of the chain's steps in its order, each correctly
// rounded; the decimal mark as asked.
TEST(CliChainDigits, EveryPeriodIsCorrectlyRounded) {
  const struct {
    std::int32_t prime, vertex;
    int digits;
  } cases[] = {{257, 3, 300}, {65537, 1785, 40}, {65537, 8192, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE("vertex " + std::to_string(c.vertex) + " of " + std::to_string(c.prime));
    const Outcome o = Start(Invocation({"chain", "--prime", std::to_string(c.prime), "--vertex",
                                        std::to_string(c.vertex), "--digits", std::to_string(c.digits),
                                        "--decimal-mark", ","}));
    ASSERT_TRUE(o.Exited(0)) << Describe(o);
    const gon::ConstructionChain chain = gon::BuildConstructionChain(gon::ProductTables::For(c.prime), c.vertex);
    std::vector<std::int32_t> nodes;
    for (const gon::ChainBlock& b : chain.blocks) nodes.push_back(b.target);
    const gon::ExactPeriods exact(c.prime, gon::ProductTables::For(c.prime).Powers(), nodes, BitsFor(c.digits));
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), nodes.size() + 1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::string head = "a " + std::to_string(nodes[i]) + " = ";
      ASSERT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
      ASSERT_EQ(FromText(lines[i].substr(head.size()), ','), Rounded(exact.Value(nodes[i]), c.digits)) << lines[i];
    }
  }
}

// The chain from a file or standard input gives what the built-in chain gives. A step that is
// negative exactly fails with the proven lines before it; a value that is exactly zero cannot
// be proven to any digits, which the message says after the last precision tried.
TEST(CliChainDigits, FromAFileOrStandardInput) {
  const TempDir dir;
  const std::string file = dir.File("1785");
  WriteFile(file, Start(Invocation({"script", "--vertex", "1785"})).out);
  const Outcome builtIn = Start(Invocation({"chain", "--vertex", "1785", "--digits", "30"}));
  ASSERT_TRUE(builtIn.Exited(0)) << Describe(builtIn);
  const int in = ::open(file.c_str(), O_RDONLY);
  const Outcome piped = Start(Invocation({"chain", "--digits", "30", "-"}).In(Stream::Fd(in)));
  ::close(in);
  const Outcome named = Start(Invocation({"chain", "--digits", "30", file}));
  for (const Outcome* o : {&piped, &named}) {
    EXPECT_TRUE(o->Exited(0)) << Describe(*o);
    EXPECT_TRUE(o->out == builtIn.out) << LastLine(o->out);
  }

  const std::string head = "(* *)\n\n\n\n\nprod =  + 1*a0\na1 = (a0 + Sqrt[a0^2 - 4*prod])/2\n";
  const struct {
    std::string script;
    std::string says;
  } failures[] = {
      {head + "prod =  + 1000*a1\na3 = (a1 + Sqrt[a1^2 - 4*prod])/2\n",
       "the discriminant of a3 is negative exactly, beyond every rounding error: that step has no real root"},
      // a2 = (a1 - |a1|)/2 = 0
      {head + "prod =  + 0*a0\na2 = (a1 - Sqrt[a1^2 - 4*prod])/2\n",
       "gon65537-cli: 20 digits of a2 are not proven even at 65536 bits, the most there is (a value that is "
       "exactly zero has no digits to prove)"},
  };
  for (const auto& f : failures) {
    WriteFile(file, f.script);
    const Outcome o = Start(Invocation({"chain", "--prime", "17", "--digits", "20", file}));
    EXPECT_TRUE(o.Exited(1)) << Describe(o);
    EXPECT_EQ(o.out, "a 1 = 0.61803398874989484820\n");  // (sqrt(5) - 1) / 2
    EXPECT_EQ(o.err, f.says + "\n");
  }
}

TEST(CliDigits, UsageErrorsNameTheOptionAndTheAllowed) {
  const std::string chain = "usage: gon65537-cli chain [--prime P | --sides N] [--vertex K] [--precision BITS | --digits D] "
                            "[--bits] [--decimal-mark C] [FILE|-]";
  const std::string polygon = "usage: gon65537-cli polygon [--prime P | --sides N] [--digits D]";
  const struct {
    std::vector<std::string> args;
    std::string message;
    std::string usage;
  } cases[] = {
      {{"chain", "--digits", "0"}, "invalid value '0' for --digits: D is an integer from 1 to 10000", chain},
      {{"chain", "--digits=10001"}, "invalid value '10001' for --digits: D is an integer from 1 to 10000", chain},
      {{"chain", "--digits"}, "option --digits needs a value: D is an integer from 1 to 10000", chain},
      {{"chain", "--digits", "50", "--precision", "200"},
       "--digits and --precision do not go together: with --digits the program chooses the precision", chain},
      {{"chain", "--bits", "--digits", "20"},
       "--bits and --digits do not go together: the bits are those of the 80-bit values", chain},
      {{"polygon", "--digits", "1001"}, "invalid value '1001' for --digits: D is an integer from 1 to 1000", polygon},
      {{"polygon", "--digits", "x"}, "invalid value 'x' for --digits: D is an integer from 1 to 1000", polygon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome o = Start(Invocation(c.args));
    EXPECT_TRUE(o.Exited(2)) << Describe(o);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "gon65537-cli: " + c.message);
    EXPECT_EQ(LastLine(o.err.substr(0, o.err.find("\nRun"))), c.usage);
  }
}

// `polygon --digits D`: x and y of every vertex of the small polygons and a spread of 65537's,
// correctly rounded to D digits; vertex 0 exactly (1, 0); y negative past the half.
TEST(CliPolygonDigits, EveryCoordinateIsCorrectlyRounded) {
  const struct {
    std::int32_t prime;
    int digits;
    std::int32_t step;
  } cases[] = {{3, 7, 1}, {17, 200, 1}, {257, 30, 1}, {65537, 25, 331}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prime);
    const Outcome o = Start(Invocation({"polygon", "--prime", std::to_string(c.prime), "--digits",
                                        std::to_string(c.digits)}));
    ASSERT_TRUE(o.Exited(0)) << Describe(o);
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.prime) + 1);
    EXPECT_EQ(lines[0], "k\tx\ty");
    EXPECT_EQ(lines[1], "0\t1." + std::string(static_cast<std::size_t>(c.digits) - 1, '0') + "\t0");
    for (std::int32_t k = 1; k < c.prime; k += c.step) {
      const std::string& line = lines[static_cast<std::size_t>(k) + 1];
      const std::size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
      ASSERT_EQ(line.substr(0, tab), std::to_string(k));
      const gon::MpfrNumber x = gon::ExactCosine(k, c.prime, BitsFor(c.digits));
      // sin(2 pi k / P) = cos(2 pi (4k - P) / (4P))
      const gon::MpfrNumber y = gon::ExactCosine(4 * std::int64_t{k} - c.prime, 4 * std::int64_t{c.prime}, BitsFor(c.digits));
      EXPECT_EQ(FromText(line.substr(tab + 1, tab2 - tab - 1)), Rounded(x.get(), c.digits)) << line;
      EXPECT_EQ(FromText(line.substr(tab2 + 1)), Rounded(y.get(), c.digits)) << line;
    }
  }
}

}  // namespace
