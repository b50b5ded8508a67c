// FixedSum against MPFR step by step: random product lines (sums of c x v) at precisions around
// limb edges, with the cancellations, ties and carries that rounding gets wrong first, values at
// the ends of the grid and beyond them, and every coefficient kind the scripts hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mpfr_number.hpp"
#include "mpfr_sum.hpp"

namespace gon {
namespace {

// The sum as MPFR rounds it: c x v by mpfr_mul_si, then mpfr_add or mpfr_sub.
void MpfrStep(mpfr_ptr sum, std::int32_t c, mpfr_srcptr v, bool subtract, mpfr_ptr term) {
  mpfr_mul_si(term, v, c, MPFR_RNDN);
  (subtract ? mpfr_sub : mpfr_add)(sum, sum, term, MPFR_RNDN);
}

bool Same(mpfr_srcptr a, mpfr_srcptr b) {
  return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

class Lines {
 public:
  explicit Lines(mpfr_prec_t bits) : bits_(bits), sum_(bits), expected_(bits), term_(bits), got_(bits), random_(static_cast<std::uint64_t>(bits)) {}

  // `count` lines of `terms` terms over `values` values that `make` draws.
  template <typename Make>
  void Run(int count, int terms, int values, Make make) {
    for (int line = 0; line < count; ++line) {
      std::vector<MpfrNumber> v;
      std::vector<FixedSum::Value> kept;
      for (int i = 0; i < values; ++i) {
        v.emplace_back(bits_);
        make(v.back().get(), random_);
        kept.push_back(sum_.New());
        sum_.Set(kept.back(), v.back().get());
      }
      sum_.Reset();
      mpfr_set_zero(expected_.get(), 1);
      for (int t = 0; t < terms; ++t) {
        const auto i = static_cast<std::size_t>(random_() % v.size());
        const std::int32_t c = Coefficient();
        const bool subtract = random_() % 2 == 1;
        // A term that cancels the sum so far now and then: x - x and near it.
        if (random_() % 9 == 0 && !mpfr_zero_p(expected_.get())) {
          mpfr_set(v[i].get(), expected_.get(), MPFR_RNDN);
          if (random_() % 2 == 0) mpfr_nextabove(v[i].get());
          sum_.Set(kept[i], v[i].get());
        }
        MpfrNumber before(bits_);
        sum_.Get(before.get());
        if (!sum_.Add(c, kept[i], subtract)) {
          // Refused: a value off the grid, or a result too large for it; the sum is as before.
          sum_.Get(got_.get());
          EXPECT_TRUE(Same(got_.get(), before.get()));
          ++refused;
          break;
        }
        MpfrStep(expected_.get(), c, v[i].get(), subtract, term_.get());
        sum_.Get(got_.get());
        ++steps;
        if (!Same(got_.get(), expected_.get())) {
          ADD_FAILURE() << bits_ << " bits, line " << line << ", term " << t << ": c = " << c << ", "
                        << (subtract ? "minus" : "plus") << " " << mpfr_get_d(v[i].get(), MPFR_RNDN) << ", expected "
                        << mpfr_get_d(expected_.get(), MPFR_RNDN) << ", got " << mpfr_get_d(got_.get(), MPFR_RNDN);
          return;
        }
      }
    }
  }

  std::int64_t steps = 0, refused = 0;

 private:
  std::int32_t Coefficient() {
    switch (random_() % 8) {
      case 0: return 1;
      case 1: return -1;
      case 2: return 2;
      case 3: return static_cast<std::int32_t>(random_() % 7) - 3;  // 0 now and then
      case 4: return std::int32_t{1} << (random_() % 31);
      case 5: return std::numeric_limits<std::int32_t>::min();
      case 6: return std::numeric_limits<std::int32_t>::max() - static_cast<std::int32_t>(random_() % 3);
      default: return static_cast<std::int32_t>(random_() % 40001) - 20000;
    }
  }

  mpfr_prec_t bits_;
  FixedSum sum_;
  MpfrNumber expected_, term_, got_;
  std::mt19937_64 random_;
};

// A random value of `bits` bits in [2^(e-1), 2^e), e from `lowest` to `highest`, either sign.
void RandomValue(mpfr_ptr v, std::mt19937_64& random, long lowest, long highest) {
  mpfr_set_ui(v, 0, MPFR_RNDN);
  const mpfr_prec_t bits = mpfr_get_prec(v);
  for (mpfr_prec_t filled = 0; filled < bits; filled += 64) {
    mpfr_mul_2ui(v, v, 64, MPFR_RNDN);
    mpfr_add_ui(v, v, static_cast<unsigned long>(random() | 1), MPFR_RNDN);
  }
  const long e = lowest + static_cast<long>(random() % static_cast<std::uint64_t>(highest - lowest + 1));
  mpfr_set_exp(v, e);
  if (random() % 2 == 1) mpfr_neg(v, v, MPFR_RNDN);
}

TEST(FixedSum, RoundsEveryStepAsMpfr) {
  for (const mpfr_prec_t bits : {16, 17, 31, 32, 33, 53, 63, 64, 65, 127, 128, 129, 200, 1000, 4096}) {
    Lines lines(bits);
    // Values of one scale (the chains' periods): long runs of rounded sums.
    lines.Run(200, 60, 12, [](mpfr_ptr v, std::mt19937_64& r) { RandomValue(v, r, -6, 8); });
    // Wide scales: terms far below the sum, lost or only sticky.
    lines.Run(200, 30, 8, [](mpfr_ptr v, std::mt19937_64& r) { RandomValue(v, r, -64, 63); });
    // Small integers and halves: exact sums, and ties at the precision's edge.
    lines.Run(300, 40, 8, [bits](mpfr_ptr v, std::mt19937_64& r) {
      mpfr_set_si(v, static_cast<long>(r() % 2001) - 1000, MPFR_RNDN);
      mpfr_mul_2si(v, v, static_cast<long>(bits) - 12 - static_cast<long>(r() % 3), MPFR_RNDN);
      if (r() % 3 == 0) mpfr_mul_2si(v, v, -static_cast<long>(bits) + 2, MPFR_RNDN);
    });
    EXPECT_GT(lines.steps, 10000) << bits;
  }
}

TEST(FixedSum, RefusesWhatTheGridCannotHold) {
  FixedSum sum(64);
  MpfrNumber v(64), out(64);
  FixedSum::Value value = sum.New();
  const auto onGrid = [&] {
    sum.Set(value, v.get());
    sum.Reset();
    if (!sum.Add(1, value, false)) return false;
    sum.Get(out.get());
    EXPECT_TRUE(mpfr_equal_p(out.get(), v.get()));
    return true;
  };
  // From 2^-65 to 2^64 less an ulp on the grid; below and from 2^64 on, off it.
  mpfr_set_si_2exp(v.get(), -1, -65, MPFR_RNDN);
  EXPECT_TRUE(onGrid());
  mpfr_nextabove(v.get());
  EXPECT_FALSE(onGrid());
  mpfr_set_ui_2exp(v.get(), 1, 64, MPFR_RNDN);
  EXPECT_FALSE(onGrid());
  mpfr_nextbelow(v.get());
  EXPECT_TRUE(onGrid());
  // A zero value and a coefficient 0 leave +0 as it is.
  FixedSum::Value zero = sum.New();
  mpfr_set_zero(v.get(), -1);
  sum.Set(zero, v.get());
  sum.Reset();
  EXPECT_TRUE(sum.Add(-3, zero, true));
  EXPECT_TRUE(sum.Add(0, value, false));
  sum.Get(out.get());
  EXPECT_TRUE(mpfr_zero_p(out.get()) && !mpfr_signbit(out.get()));
}

// TwiceLessOne against mpfr_mul_2ui and mpfr_sub_ui: squares of cosines and any x of (0, 1] at
// precisions around limb edges, with the spare bits, ties and the carry up to 1 that rounding
// meets where 2x - 1 lies near -1; outside (0, 1], MPFR's own steps.
TEST(TwiceLessOne, RoundsAsMpfr) {
  std::mt19937_64 random(7);
  for (const mpfr_prec_t bits : {1, 2, 5, 17, 53, 63, 64, 65, 127, 128, 129, 1000, 4223, 4224}) {
    MpfrNumber x(bits), expected(bits);
    const auto check = [&](const char* what) {
      mpfr_mul_2ui(expected.get(), x.get(), 1, MPFR_RNDN);
      mpfr_sub_ui(expected.get(), expected.get(), 1, MPFR_RNDN);
      const double was = mpfr_get_d(x.get(), MPFR_RNDN);
      TwiceLessOne(x.get());
      ASSERT_TRUE(Same(x.get(), expected.get())) << bits << " bits, " << what << " x = " << was;
    };
    for (int i = 0; i < 3000; ++i) {
      // Every exponent the one pass takes (from 2^-58 with 64-bit limbs, 2^-26 with 32-bit ones, up
      // to 1) and a few beyond it.
      RandomValue(x.get(), random, -60, 0);
      mpfr_abs(x.get(), x.get(), MPFR_RNDN);
      check("random");
      // Few bits set, low ones clear: exact results and ties.
      mpfr_set_ui_2exp(x.get(), static_cast<unsigned long>(random() % 64 + 1), -static_cast<long>(random() % 66) - 1,
                       MPFR_RNDN);
      if (mpfr_cmp_ui(x.get(), 1) <= 0) {
        if (random() % 2 == 0) mpfr_nextabove(x.get());
        check("short");
      }
    }
    for (const double v : {1.0, 0.5, 0.25, 0.75, 0x1p-57, 0x1p-58, 0.0, -0.0, -0.25, 1.5, 3.0}) {
      mpfr_set_d(x.get(), v, MPFR_RNDN);
      check("edge");
      mpfr_set_d(x.get(), v, MPFR_RNDN);
      mpfr_nextbelow(x.get());
      check("below an edge");
      mpfr_set_d(x.get(), v, MPFR_RNDN);
      mpfr_nextabove(x.get());
      check("above an edge");
    }
    // The doubling of an angle, as the exact periods step it: cos 2a from cos a, squared first.
    mpfr_set_ui(x.get(), 1, MPFR_RNDN);
    mpfr_div_ui(x.get(), x.get(), 7, MPFR_RNDN);
    for (int t = 0; t < 40; ++t) {
      mpfr_sqr(x.get(), x.get(), MPFR_RNDN);
      check("square");
    }
  }
}

}  // namespace
}  // namespace gon
