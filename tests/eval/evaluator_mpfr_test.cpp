// Every value of the built script, cross-checked bit for bit against an independent
// evaluation with MPFR at a 64-bit significand and the extended exponent range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "evaluator.hpp"
#include "extended.hpp"
#include "mpfr_support.hpp"
#include "script_fixture.hpp"

namespace gon {
namespace {

using test::Mpfr64;

// mpfr_subnormalize uses the ternary of the step just done to round results below the normal range
// once more onto the extended format's denormal grid.
void Round(mpfr_ptr x, int ternary) { mpfr_subnormalize(x, ternary, MPFR_RNDN); }

// The 80 bits of an MPFR result, which must be a normal extended value.
Extended Bits(mpfr_srcptr x) {
  const Extended v = ToExtended(x);  // exact: x is on the extended grid
  // A normal value has an exponent field from 1 to 0x7FFE and the top significand bit set.
  if (v.ExponentField() < 1 || v.ExponentField() > 0x7FFE || (v.Significand() >> 63) == 0) {
    ADD_FAILURE() << "not a normal extended value";
  }
  return v;
}

TEST(EvaluatorCrossCheck, EveryValueMatchesMpfr) {
  const std::vector<std::string> script = BuildCalculationScript();
  // The range object lives for the whole test, so every MPFR step below runs while it exists.
  const ExtendedExponentRange range;
  // 63491 entries, indices 0 to 63490; the parsed node numbers are checked against this bound.
  const auto table = std::make_unique<Mpfr64[]>(63491);
  const auto a = [&table](int k) -> mpfr_ptr { return table[static_cast<std::size_t>(k)].get(); };
  // Node 0 starts at -1, and no line of the script sets it.
  mpfr_set_si(a(0), -1, MPFR_RNDN);
  Mpfr64 prod, term, p, q, d, r, u;
  std::vector<Extended> expected;

  // The blocks, parsed by their grammar: "prod =  + c*aK - c*aK ..." and
  // "aT = (aS ± Sqrt[aS^2 - 4*prod])/2".
  for (std::size_t i = 5; i <= 6087; ++i) {
    const std::string& line = script[i];
    if (line.empty()) continue;
    if (line.starts_with("prod = ")) {
      // prod restarts at +0 on each product line, and each term is rounded once for the product
      // and once for the sum.
      mpfr_set_zero(prod.get(), 1);
      std::istringstream in(line.substr(7));
      std::string sign, factor;
      while (in >> sign >> factor) {
        long c = 0;
        int k = 0;
        ASSERT_EQ(std::sscanf(factor.c_str(), "%ld*a%d", &c, &k), 2) << line;
        ASSERT_TRUE(k >= 0 && k < 63491) << line;
        Round(term.get(), mpfr_mul_si(term.get(), a(k), c, MPFR_RNDN));
        if (sign == "+") {
          Round(prod.get(), mpfr_add(prod.get(), prod.get(), term.get(), MPFR_RNDN));
        } else {
          ASSERT_EQ(sign, "-") << line;
          Round(prod.get(), mpfr_sub(prod.get(), prod.get(), term.get(), MPFR_RNDN));
        }
      }
      continue;
    }
    int t = 0, s = 0, s2 = 0;
    char sign = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "a%d = (a%d %c Sqrt[a%d^2 - 4*prod])/2", &t, &s, &sign, &s2), 4) << line;
    ASSERT_EQ(s, s2) << line;
    ASSERT_TRUE(t >= 0 && t < 63491 && s >= 0 && s < 63491) << line;
    Round(p.get(), mpfr_mul(p.get(), a(s), a(s), MPFR_RNDN));
    Round(q.get(), mpfr_mul_ui(q.get(), prod.get(), 4, MPFR_RNDN));
    Round(d.get(), mpfr_sub(d.get(), p.get(), q.get(), MPFR_RNDN));
    // The discriminant must be strictly positive; a zero or negative one fails the test.
    ASSERT_GT(mpfr_sgn(d.get()), 0) << line;
    Round(r.get(), mpfr_sqrt(r.get(), d.get(), MPFR_RNDN));
    // For the '-' form the root is negated before the source node is added, so both forms share
    // one addition.
    if (sign == '-') mpfr_neg(r.get(), r.get(), MPFR_RNDN);
    Round(u.get(), mpfr_add(u.get(), r.get(), a(s), MPFR_RNDN));
    Round(a(t), mpfr_div_2ui(a(t), u.get(), 1, MPFR_RNDN));
    expected.push_back(Bits(a(t)));
  }
  Mpfr64 x;
  // The coordinate is node 63487 halved, the last of the 2029 values.
  Round(x.get(), mpfr_div_2ui(x.get(), a(63487), 1, MPFR_RNDN));
  expected.push_back(Bits(x.get()));
  ASSERT_EQ(expected.size(), 2029u);

  test::VectorSource source(script);
  test::RecordingSink sink;
  Evaluate(source, sink);
  ASSERT_EQ(sink.shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // i + 1 counts the emitted values from 1, not the script's lines.
    ASSERT_EQ(sink.shown[i], expected[i]) << "line " << i + 1 << ": " << sink.lines[i];
  }
}

}  // namespace
}  // namespace gon
