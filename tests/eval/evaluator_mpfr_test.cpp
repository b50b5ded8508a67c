// Every value of the built script, cross-checked bit for bit against an independent
// evaluation with MPFR at a 64-bit significand and the extended exponent range.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "evaluator.hpp"
#include "extended.hpp"
#include "script_fixture.hpp"

namespace gon {
namespace {

// One MPFR number of the extended format.
struct Mp {
  Mp() {
    mpfr_init2(v, 64);
    mpfr_set_zero(v, 1);
  }
  ~Mp() { mpfr_clear(v); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  mpfr_t v;
};

// The extended format's exponent range, with gradual underflow through subnormalize:
// largest (2 - 2^-63) 2^16383 = 0.1...1 x 2^16384, smallest denormal 2^-16445 = 0.1 x 2^-16444.
class ExtendedRange {
 public:
  ExtendedRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
  }
  ~ExtendedRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }

 private:
  mpfr_exp_t emin_, emax_;
};

void Round(mpfr_t x, int ternary) { mpfr_subnormalize(x, ternary, MPFR_RNDN); }

Extended Bits(const mpfr_t x) {
  if (mpfr_zero_p(x)) return Extended::FromBits(mpfr_signbit(x) ? std::uint16_t{0x8000} : std::uint16_t{0}, 0);
  mpz_t z;
  mpz_init(z);
  const mpfr_exp_t e = mpfr_get_z_2exp(z, x);  // x = z 2^e
  const bool negative = mpz_sgn(z) < 0;
  mpz_abs(z, z);
  const long biased = static_cast<long>(e) + 63 + 16383;
  Extended result;
  if (mpz_sizeinbase(z, 2) != 64 || biased < 1 || biased > 0x7FFE) {
    ADD_FAILURE() << "not a normal extended value";
  } else {
    result = Extended::FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), mpz_get_ui(z));
  }
  mpz_clear(z);
  return result;
}

TEST(EvaluatorCrossCheck, EveryValueMatchesMpfr) {
  const std::vector<std::string> script = BuildCalculationScript();
  const ExtendedRange range;
  const auto table = std::make_unique<Mp[]>(63491);
  const auto a = [&table](int k) -> mpfr_ptr { return table[static_cast<std::size_t>(k)].v; };
  mpfr_set_si(a(0), -1, MPFR_RNDN);
  Mp prod, term, p, q, d, r, u;
  std::vector<Extended> expected;

  // The blocks, parsed by their grammar: "prod =  + c*aK - c*aK ..." and
  // "aT = (aS ± Sqrt[aS^2 - 4*prod])/2".
  for (std::size_t i = 5; i <= 6087; ++i) {
    const std::string& line = script[i];
    if (line.empty()) continue;
    if (line.starts_with("prod = ")) {
      mpfr_set_zero(prod.v, 1);
      std::istringstream in(line.substr(7));
      std::string sign, factor;
      while (in >> sign >> factor) {
        long c = 0;
        int k = 0;
        ASSERT_EQ(std::sscanf(factor.c_str(), "%ld*a%d", &c, &k), 2) << line;
        ASSERT_TRUE(k >= 0 && k < 63491) << line;
        Round(term.v, mpfr_mul_si(term.v, a(k), c, MPFR_RNDN));
        if (sign == "+") {
          Round(prod.v, mpfr_add(prod.v, prod.v, term.v, MPFR_RNDN));
        } else {
          ASSERT_EQ(sign, "-") << line;
          Round(prod.v, mpfr_sub(prod.v, prod.v, term.v, MPFR_RNDN));
        }
      }
      continue;
    }
    int t = 0, s = 0, s2 = 0;
    char sign = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "a%d = (a%d %c Sqrt[a%d^2 - 4*prod])/2", &t, &s, &sign, &s2), 4) << line;
    ASSERT_EQ(s, s2) << line;
    ASSERT_TRUE(t >= 0 && t < 63491 && s >= 0 && s < 63491) << line;
    Round(p.v, mpfr_mul(p.v, a(s), a(s), MPFR_RNDN));
    Round(q.v, mpfr_mul_ui(q.v, prod.v, 4, MPFR_RNDN));
    Round(d.v, mpfr_sub(d.v, p.v, q.v, MPFR_RNDN));
    ASSERT_GT(mpfr_sgn(d.v), 0) << line;
    Round(r.v, mpfr_sqrt(r.v, d.v, MPFR_RNDN));
    if (sign == '-') mpfr_neg(r.v, r.v, MPFR_RNDN);
    Round(u.v, mpfr_add(u.v, r.v, a(s), MPFR_RNDN));
    Round(a(t), mpfr_div_2ui(a(t), u.v, 1, MPFR_RNDN));
    expected.push_back(Bits(a(t)));
  }
  Mp x;
  Round(x.v, mpfr_div_2ui(x.v, a(63487), 1, MPFR_RNDN));
  expected.push_back(Bits(x.v));
  ASSERT_EQ(expected.size(), 2029u);

  test::VectorSource source(script);
  test::RecordingSink sink;
  Evaluate(source, sink);
  ASSERT_EQ(sink.shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(sink.shown[i], expected[i]) << "line " << i + 1 << ": " << sink.lines[i];
  }
}

}  // namespace
}  // namespace gon
