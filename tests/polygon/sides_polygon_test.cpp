// The whole N-gon for N that is no Fermat prime: every coordinate the nearest double of MPFR's
// cos and sin.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <charconv>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "chain_evaluator.hpp"
#include "commands.hpp"
#include "mpfr_number.hpp"
#include "sides_polygon.hpp"

namespace gon {
namespace {

// Reads one whole field as a double; leftover characters or unreadable text record a nonfatal
// failure, and the value then returned is the 0 it started from.
double Parse(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
  return v;
}

// Every line of the N-gon against cos and sin of 2 pi k / N rounded to doubles by MPFR (the
// angle at 400 bits). Returns the number of vertices checked.
std::uint64_t CheckPolygon(std::uint64_t n) {
  std::ostringstream out, err;
  EXPECT_EQ(cli::PolygonSidesCommand(n, 0, out, err), cli::kExitOk);
  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "k\tx\ty");
  // The angle is held at 400 bits so its own rounding lies far below a double's spacing; c and s
  // have 53 bits, so MPFR rounds cos and sin once, straight to double width, and mpfr_get_d
  // changes nothing.
  MpfrNumber angle(400), c(53), s(53);
  std::uint64_t k = 0;
  for (; std::getline(lines, line); ++k) {
    const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    EXPECT_EQ(line.substr(0, tab1), std::to_string(k));
    mpfr_const_pi(angle.get(), MPFR_RNDN);
    // 2k and n pass through double exactly while they stay below 2^53, far above the largest n
    // tried here, 3 << 14 = 49152.
    mpfr_mul_d(angle.get(), angle.get(), static_cast<double>(2 * k), MPFR_RNDN);
    mpfr_div_d(angle.get(), angle.get(), static_cast<double>(n), MPFR_RNDN);
    mpfr_cos(c.get(), angle.get(), MPFR_RNDN);
    mpfr_sin(s.get(), angle.get(), MPFR_RNDN);
    // The exact zeros of quarter and half turns: the angle at 400 bits gives about 1e-120.
    const double x = 4 * k == n || 4 * k == 3 * n ? 0.0 : mpfr_get_d(c.get(), MPFR_RNDN);
    const double y = k == 0 || 2 * k == n ? 0.0 : mpfr_get_d(s.get(), MPFR_RNDN);
    EXPECT_EQ(Parse(std::string_view(line).substr(tab1 + 1, tab2 - tab1 - 1)), x) << "vertex " << k << " of " << n;
    EXPECT_EQ(Parse(std::string_view(line).substr(tab2 + 1)), y) << "vertex " << k << " of " << n;
  }
  // The count of vertex lines read, so the caller can see that one line was written per vertex and
  // none was lost.
  return k;
}

TEST(SidesPolygon, EveryVertexIsTheNearestDouble) {
  // Each N is a power of two times distinct Fermat primes, for example 255 = 3 * 5 * 17 and 65535
  // = 3 * 5 * 17 * 257.
  for (const std::uint64_t n : {4u, 6u, 12u, 96u, 255u, 1020u, 65535u, 3u << 14}) {
    EXPECT_EQ(CheckPolygon(n), n);
  }
}

// With 30 digits asked for, each line must equal ProvenText of the 400-bit cos and sin, given a
// zero second argument, with the same exact zeros at quarter and half turns as above.
TEST(SidesPolygon, ProvenDigitsAreTheExactValuesRounded) {
  constexpr int kDigits = 30;
  for (const std::uint64_t n : {12u, 255u, 3u << 10}) {
    std::ostringstream out, err;
    ASSERT_EQ(cli::PolygonSidesCommand(n, kDigits, out, err), cli::kExitOk);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "k\tx\ty");
    MpfrNumber angle(400), c(400), s(400), zero(64);
    mpfr_set_zero(zero.get(), 1);
    std::uint64_t k = 0;
    for (; std::getline(lines, line); ++k) {
      mpfr_const_pi(angle.get(), MPFR_RNDN);
      mpfr_mul_d(angle.get(), angle.get(), static_cast<double>(2 * k), MPFR_RNDN);
      mpfr_div_d(angle.get(), angle.get(), static_cast<double>(n), MPFR_RNDN);
      mpfr_cos(c.get(), angle.get(), MPFR_RNDN);
      mpfr_sin(s.get(), angle.get(), MPFR_RNDN);
      const std::string x = 4 * k == n || 4 * k == 3 * n ? "0" : ProvenText(c.get(), zero.get(), kDigits, '.').value();
      const std::string y = k == 0 || 2 * k == n ? "0" : ProvenText(s.get(), zero.get(), kDigits, '.').value();
      EXPECT_EQ(line, std::to_string(k) + "\t" + x + "\t" + y) << n;
    }
    // Exactly n vertex lines, one per k from 0 to n - 1.
    EXPECT_EQ(k, n);
  }
}

TEST(SidesPolygon, RefusesWhatItDoesNotWrite) {
  std::ostringstream out, err;
  // 9 repeats the factor 3, 17 is itself a Fermat prime, and the last two lie above 2^24.
  for (const std::uint64_t n : {std::uint64_t{9}, std::uint64_t{17}, (std::uint64_t{1} << 24) + 1, std::uint64_t{3} << 23}) {
    EXPECT_THROW(cli::PolygonSidesCommand(n, 0, out, err), std::invalid_argument) << n;
  }
  // One stream serves all four refusals, so this shows that none of them wrote any text.
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace gon
