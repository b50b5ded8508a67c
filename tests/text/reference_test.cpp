// FormatValue against a reference computed here with MPFR and GMP: the same scaling steps in
// exact arithmetic rounded to 64 bits at each step, with power-of-ten tables derived from the
// exact powers, and the 15-digit rounding done on the digit string.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "mpfr_extended.hpp"
#include "number_text.hpp"

namespace gon {
namespace {

using testing::Mpfr;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomValues = 60'000;
#else
constexpr int kRandomValues = 1'200'000;
#endif

// Sets x to the 64-bit number nearest to 10^n.
void NearestPowerOfTen(mpfr_ptr x, unsigned long n) {
  mpz_t z;
  mpz_init(z);
  mpz_ui_pow_ui(z, 10, n);
  mpfr_set_z(x, z, MPFR_RNDN);
  mpz_clear(z);
}

void ExpectNearestPowerOfTen(Extended entry, unsigned long n) {
  Mpfr x;
  NearestPowerOfTen(x.get(), n);
  EXPECT_EQ(entry, testing::ToExtended(x.get())) << "10^" << n;
}

TEST(TenPowersTest, EachEntryIsTheExtendedValueNearestItsPower) {
  for (unsigned long i = 0; i < 32; ++i) ExpectNearestPowerOfTen(TenPowersLow[i], i);
  for (unsigned long j = 1; j <= 15; ++j) ExpectNearestPowerOfTen(TenPowersMid[j - 1], 32 * j);
  for (unsigned long k = 1; k <= 9; ++k) ExpectNearestPowerOfTen(TenPowersHigh[k - 1], 512 * k);
}

// The reference, in MPFR with the exponent range of the 80-bit format.
class Reference {
 public:
  Reference() : savedEmin_(mpfr_get_emin()), savedEmax_(mpfr_get_emax()) {
    mpfr_set_emin(-16444);  // 2^-16445, the smallest denormal, is 0.5 x 2^-16444
    mpfr_set_emax(16384);
    for (unsigned long i = 0; i < 32; ++i) NearestPowerOfTen(low_[i].get(), i);
    for (unsigned long j = 1; j < 16; ++j) NearestPowerOfTen(mid_[j].get(), 32 * j);
    for (unsigned long k = 1; k < 10; ++k) NearestPowerOfTen(high_[k].get(), 512 * k);
    mpfr_set_ui(ten_.get(), 10, MPFR_RNDN);
    NearestPowerOfTen(limit_.get(), 18);
  }
  ~Reference() {
    mpfr_set_emin(savedEmin_);
    mpfr_set_emax(savedEmax_);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  std::string Text(std::uint16_t se, std::uint64_t sig) {
    const long field = se & 0x7FFF;
    const bool negative = (se & 0x8000) != 0;
    if (field == 0) return "0";
    if (field == 0x7FFF) {
      const bool infinity = (sig >> 63) == 0 || sig == (std::uint64_t{1} << 63);
      return infinity ? (negative ? "-INF" : "INF") : "NAN";
    }
    // floor((field - 16383) * 0.301025390625) + 1, exactly, by floor division.
    const long product = (field - 16383) * 19728;
    long e = (product >= 0 ? product / 65536 : -((-product + 65535) / 65536)) + 1;

    mpfr_ptr s = s_.get();
    testing::SetFromBits(s, static_cast<std::uint16_t>(field), sig);
    const long p = 18 - e;
    if (p != 0) {
      const unsigned long q = static_cast<unsigned long>(p > 0 ? p : -p);
      Step(s, low_[q % 32].get(), p > 0);
      if ((q / 32) % 16 != 0) Step(s, mid_[(q / 32) % 16].get(), p > 0);
      if (q / 512 != 0) Step(s, high_[q / 512].get(), p > 0);
    }
    mpfr_rint(s, s, MPFR_RNDN);
    if (mpfr_cmp(s, limit_.get()) >= 0) {
      Step(s, ten_.get(), false);
      mpfr_rint(s, s, MPFR_RNDN);
      ++e;
    }
    char work[32];
    std::snprintf(work, sizeof work, "%018ju", mpfr_get_uj(s, MPFR_RNDN));
    std::string digits(work);
    if (digits.size() != 18) return "(19 digits)";

    // Half up at the 16th digit, the carry running left through nines.
    const bool roundUp = digits[15] >= '5';
    digits.resize(15);
    if (roundUp) {
      while (!digits.empty() && digits.back() == '9') digits.pop_back();
      if (digits.empty()) {
        digits.push_back('1');
        ++e;
      } else {
        ++digits.back();
      }
    } else {
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
    if (digits.empty()) return "0";

    std::string text = negative ? "-" : "";
    const auto appendFraction = [&](std::size_t from) {
      if (digits.size() <= from) return;
      text.push_back('.');
      text.append(digits, from, std::string::npos);
    };
    if (e > 15 || e < -3) {
      text.push_back(digits[0]);
      appendFraction(1);
      text.push_back('E');
      text.append(std::to_string(e - 1));
    } else if (e <= 0) {
      text.append("0");
      if (!digits.empty()) {
        text.push_back('.');
        text.append(static_cast<std::size_t>(-e), '0');
        text.append(digits);
      }
    } else {
      const auto whole = static_cast<std::size_t>(e);
      for (std::size_t k = 0; k < whole; ++k) text.push_back(k < digits.size() ? digits[k] : '0');
      appendFraction(whole);
    }
    return text;
  }

 private:
  static void Step(mpfr_ptr x, mpfr_srcptr factor, bool multiply) {
    const int t = multiply ? mpfr_mul(x, x, factor, MPFR_RNDN) : mpfr_div(x, x, factor, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
  }

  mpfr_exp_t savedEmin_;
  mpfr_exp_t savedEmax_;
  Mpfr low_[32];
  Mpfr mid_[16];
  Mpfr high_[10];
  Mpfr ten_;
  Mpfr limit_;
  Mpfr s_;
};

TEST(FormatValueReferenceTest, ReferenceAgreesWithKnownTexts) {
  Reference ref;
  EXPECT_EQ(ref.Text(0xC001, 0x8181D1AD6EB77708u), "-4.04709705232175");
  EXPECT_EQ(ref.Text(0x3FFF - 681, 0x8000000000000000u), "0.99671949510976E-205");
  EXPECT_EQ(ref.Text(0x7FFE, 0xFFFFFFFFFFFFFFFFu), "1.18973149535723E4932");
}

// Random 80-bit patterns of every class, plus values built to sit on the roundings: digit
// strings ending in 500 (ties of the 15-digit rounding) and values within a few units in the
// last place of a power of ten (the estimate and the division by ten).
TEST(FormatValueReferenceTest, MatchesTheReferenceOnRandomPatterns) {
  const bool unnormals = testing::ArithmeticReadsUnnormals();
  if (!unnormals) std::printf("note: the extended arithmetic rejects unnormals; they are left out\n");
  Reference ref;
  std::mt19937_64 rng(20261215);
  Mpfr tie;
  int mismatches = 0;
  int checked = 0;
  for (int i = 0; i < kRandomValues && mismatches < 20; ++i) {
    const std::uint64_t r = rng();
    std::uint64_t sig = rng();
    auto field = static_cast<std::uint16_t>(r & 0x7FFF);
    const auto sign = static_cast<std::uint16_t>((r >> 15) & 1 ? 0x8000 : 0);
    switch ((r >> 16) % 10) {
      case 0:  // anything at all
        break;
      case 1:  // normals across the whole range
        field = static_cast<std::uint16_t>(1 + (r >> 20) % 0x7FFE);
        sig |= std::uint64_t{1} << 63;
        break;
      case 2:  // normals of the program's magnitudes
      case 3:
        field = static_cast<std::uint16_t>(0x3FF0 + (r >> 20) % 0x20);
        sig |= std::uint64_t{1} << 63;
        break;
      case 4:  // denormals and pseudo-denormals
        field = 0;
        break;
      case 5:  // unnormals, with any number of leading zeros
        field = static_cast<std::uint16_t>(1 + (r >> 20) % 0x7FFE);
        sig = (sig & ~(std::uint64_t{1} << 63)) >> ((r >> 40) % 64);
        break;
      case 6:  // exponent field 0x7FFF
        field = 0x7FFF;
        if ((r >> 20) % 4 == 0) sig &= std::uint64_t{1} << 63;
        break;
      case 7: {  // near a power of ten
        const Extended p = TenPowersLow[(r >> 20) % 32];
        const Extended q = (r >> 25) % 2 ? p : TenPowersMid[(r >> 26) % 15];
        field = static_cast<std::uint16_t>(q.ExponentField());
        sig = q.Significand() + static_cast<std::uint64_t>(static_cast<std::int64_t>((r >> 32) % 9) - 4);
        if ((sig >> 63) == 0) sig = q.Significand();
        break;
      }
      default: {  // an 18-digit string ending in 500 at a random decimal exponent
        const std::uint64_t head = 100000000000000u + (sig % 900000000000000u);
        const long exponent = static_cast<long>((r >> 20) % 80) - 40;
        char text[40];
        std::snprintf(text, sizeof text, "%ju500e%ld", head, exponent);
        mpfr_set_str(tie.get(), text, 10, MPFR_RNDN);
        const Extended v = testing::ToExtended(tie.get());
        field = static_cast<std::uint16_t>(v.ExponentField());
        sig = v.Significand();
        break;
      }
    }
    if (!unnormals && field != 0 && field != 0x7FFF && (sig >> 63) == 0) continue;
    const auto se = static_cast<std::uint16_t>(sign | field);
    const std::string expected = ref.Text(se, sig);
    const std::string actual = FormatValue(Extended::FromBits(se, sig), '.');
    ++checked;
    if (actual != expected) {
      ++mismatches;
      char bits[32];
      std::snprintf(bits, sizeof bits, "%04X%016jX", se, sig);
      ADD_FAILURE() << bits << ": got " << actual << ", expected " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GE(checked, kRandomValues / 2);
}

}  // namespace
}  // namespace gon
