// DecimalDigits, the digits of every MPFR number text, against mpfr_get_str, which it replaces
// where its own integer arithmetic settles the rounding: every 16-bit significand at the
// exponents where its way of working changes, the roundings that are hardest to get right,
// and random values at the chain's precisions.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "chain_evaluator.hpp"
#include "mpfr_number.hpp"
#include "mpfr_text.hpp"

namespace gon {
namespace {

using Digits = std::pair<std::string, mpfr_exp_t>;

Digits Reference(mpfr_srcptr x, std::size_t n) {
  std::string raw(n + 2, '\0');
  mpfr_exp_t e = 0;
  mpfr_get_str(raw.data(), &e, 10, n, x, MPFR_RNDN);
  return {raw.substr(raw[0] == '-' ? 1 : 0, n), e};
}

Digits Ours(mpfr_srcptr x, std::size_t n) {
  std::string digits(n, '?');
  const mpfr_exp_t e = DecimalDigits(x, n, digits.data());
  return {digits, e};
}

// Both ways of DecimalDigits against mpfr_get_str: whether the fast path answered.
bool Agrees(mpfr_srcptr x, std::size_t n) {
  const Digits expected = Reference(x, n);
  EXPECT_EQ(Ours(x, n), expected) << mpfr_get_prec(x) << " bits, " << n << " digits, " << Reference(x, n + 30).first
                                  << " E" << expected.second;
  std::string digits(n, '?');
  const std::optional<mpfr_exp_t> e = FastDecimalDigits(x, n, digits.data());
  if (e) {
    EXPECT_EQ(Digits(digits, *e), expected) << n << " digits of " << Reference(x, n + 30).first;
  }
  return e.has_value();
}

TEST(DecimalDigits, EverySixteenBitSignificand) {
  MpfrNumber x(16);
  std::size_t fast = 0, all = 0;
  // The ends of the fast path (2^-64 and 2^31), the whole part empty, one bit and many.
  for (const long exponent : {-65, -64, -63, -62, -1, 0, 1, 17, 31, 32, 33}) {
    for (unsigned long m = 1ul << 15; m < 1ul << 16; ++m) {
      mpfr_set_ui_2exp(x.get(), m, exponent - 16, MPFR_RNDN);  // in [2^(exponent-1), 2^exponent)
      for (const std::size_t n : {1u, 2u, 3u, 8u}) {
        fast += Agrees(x.get(), n);
        ++all;
      }
      if (HasFailure()) return;
    }
  }
  // Most of them settled without mpfr_get_str (not the exact ties, nor outside the range).
  EXPECT_GT(fast, all / 2);
}

TEST(DecimalDigits, HardRoundings) {
  struct Case {
    const char* decimal;
    mpfr_prec_t bits;
  };
  const Case cases[] = {
      {"0.5", 16}, {"2.5", 16}, {"9.5", 16}, {"99.5", 16}, {"0.125", 16}, {"0.375", 16},  // ties
      {"0.0009765625", 16},                                                                // 2^-10
      {"9.99999999999999999999999999999", 256}, {"0.999999999999999999999999999999999999999999999", 256},
      {"0.0999999999999999999999999999999999999", 256}, {"999999999.999999999999999999999", 256},
      {"0.12499999999999999999999999999999999999999", 256}, {"0.12500000000000000000000000000000000000001", 256},
      {"0.14999999999999999999999999999999999999999", 256}, {"0.15000000000000000000000000000000000000001", 256},
      {"0.1", 256}, {"0.01", 256}, {"1e-19", 256}, {"1e-20", 256}, {"1e-25", 256}, {"1", 256}, {"10", 256},
      {"1e9", 256}, {"1e10", 256}, {"2147483647.5", 256}, {"2147483648", 256}, {"1e-300", 256}, {"1e300", 256},
      {"0.707115255133165854615867464225022129670210758788148221785617359100021983928101", 256},
  };
  MpfrNumber x(16);
  for (const Case& c : cases) {
    mpfr_set_prec(x.get(), c.bits);
    mpfr_set_str(x.get(), c.decimal, 10, MPFR_RNDN);
    for (std::size_t n = 1; n <= 50; ++n) Agrees(x.get(), n);
    mpfr_neg(x.get(), x.get(), MPFR_RNDN);
    Agrees(x.get(), 5);
  }
  // A tie where the digits after the n-th are 5 and zeros: left to mpfr_get_str.
  mpfr_set_prec(x.get(), 16);
  mpfr_set_str(x.get(), "0.125", 10, MPFR_RNDN);
  std::string digits(2, '?');
  EXPECT_FALSE(FastDecimalDigits(x.get(), 2, digits.data()));
  // 2^-64 and 2^31 - 2^-200 are the ends of the fast path, 2^-65 and 2^31 beyond them.
  mpfr_set_prec(x.get(), 256);
  const auto answers = [&](long exponent, bool less) {
    mpfr_set_ui_2exp(x.get(), 1, exponent, MPFR_RNDN);
    if (less) mpfr_nextbelow(x.get());
    Agrees(x.get(), 30);
    std::string out(30, '?');
    return FastDecimalDigits(x.get(), 30, out.data()).has_value();
  };
  EXPECT_TRUE(answers(-64, false));
  EXPECT_FALSE(answers(-64, true));
  EXPECT_TRUE(answers(31, true));
  EXPECT_FALSE(answers(31, false));
  for (const long exponent : {-100000, 100000}) answers(exponent, false);
}

TEST(DecimalDigits, RandomValuesAtTheChainsPrecisions) {
  std::mt19937_64 random(65537);
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 8192);
  std::size_t fast = 0, all = 0;
  for (const int bits : {16, 53, 64, 65, 128, 400, 1000, 4096}) {
    MpfrNumber x(bits);
    for (int i = 0; i < 300; ++i) {
      mpfr_urandomb(x.get(), state);
      if (mpfr_zero_p(x.get())) continue;
      mpfr_mul_2si(x.get(), x.get(), static_cast<long>(random() % 90) - 60, MPFR_RNDN);  // within the fast path
      if (random() % 2 == 1) mpfr_neg(x.get(), x.get(), MPFR_RNDN);
      const int digits = ChainDigits(bits);
      fast += Agrees(x.get(), static_cast<std::size_t>(digits));
      fast += Agrees(x.get(), 1 + static_cast<std::size_t>(random() % static_cast<std::uint64_t>(digits + 5)));
      all += 2;
    }
  }
  gmp_randclear(state);
  EXPECT_GT(fast, all * 99 / 100);
  // The most digits a chain prints (65536 bits), and beyond the fast path's limit.
  MpfrNumber third(65536);
  mpfr_const_pi(third.get(), MPFR_RNDN);
  mpfr_div_ui(third.get(), third.get(), 3, MPFR_RNDN);
  EXPECT_TRUE(Agrees(third.get(), static_cast<std::size_t>(ChainDigits(65536))));
  EXPECT_FALSE(Agrees(third.get(), kFastDecimalDigits + 1));
}

}  // namespace
}  // namespace gon
