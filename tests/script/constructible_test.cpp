/*
 * Checks the constructible-polygon routines against independent references. IsConstructible and
 * WhyNotConstructible are compared with Euler's phi up to 1000. ConstructibleBelow and
 * ConstructibleAbove are compared with a scan, and factors and neighbours are checked near 2^32.
 * The explanation texts are checked word for word. SplitAngle is checked exactly modulo n and, for
 * large n, numerically through a cosine.
 */
#include "constructible.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace gon {
namespace {

// Euler's phi by counting: N >= 3 is constructible exactly when phi(N) is a power of two, a
// criterion that shares nothing with the factor test under trial.
std::uint64_t Phi(std::uint64_t n) {
  // Counts the i in 1..n coprime to n with one gcd each, O(n log n), which is cheap at the sizes
  // used here (below 1100).
  std::uint64_t count = 0;
  for (std::uint64_t i = 1; i <= n; ++i) count += std::gcd(i, n) == 1 ? 1u : 0u;
  return count;
}

// k/n == sum u_i / p_i + v / 2^a (mod 1), checked exactly: times n, modulo n. Each term is below
// n (u < p, v < 2^a), so the sum is kept modulo n in 64 bits, which every target has.
void ExpectSplitSums(const AngleSplit& s) {
  const std::uint64_t n = s.n;
  std::uint64_t sum = 0;
  const auto add = [&](std::uint64_t term) {
    ASSERT_LT(term, n);
    // Adds modulo n without overflow, since sum < n and term < n. When sum + term would reach n,
    // it subtracts n - term instead. For example, n = 15, sum = 10, term = 7: 10 >= 8 gives 2,
    // which is 17 mod 15.
    sum = sum >= n - term ? sum - (n - term) : sum + term;
  };
  // Collects 2^a times each prime; it must come back to n, which proves the split's denominators
  // factor n exactly.
  std::uint64_t product = s.twoExponent > 0 ? std::uint64_t{1} << s.twoExponent : 1;
  if (s.twoExponent > 0) {
    // An odd residue keeps the power-of-two part in lowest terms.
    EXPECT_EQ(s.twoResidue % 2, 1u);
    // v / 2^a times n is v * (n >> a), which is exact when 2^a divides n; the product check below
    // confirms that.
    add(s.twoResidue * (s.n >> s.twoExponent));
  }
  for (const PrimeAngle& part : s.primes) {
    EXPECT_GE(part.residue, 1);
    EXPECT_LT(part.residue, part.prime);
    product *= static_cast<std::uint64_t>(part.prime);
    add(static_cast<std::uint64_t>(part.residue) * (s.n / static_cast<std::uint64_t>(part.prime)));
  }
  EXPECT_EQ(product, s.n);
  EXPECT_EQ(sum, s.k % s.n) << s.k << "/" << s.n;
}

TEST(Constructible, AgreesWithEulersPhiUpTo1000AndFindsTheNearest) {
  // Sized past 1000 so that the upward scan from any n <= 1000 finds a constructible N inside the
  // table (1020 = 2^2 x 3 x 5 x 17). Entries 0..2 stay false, so N < 3 counts as not
  // constructible.
  std::vector<bool> byPhi(1100);
  for (std::uint64_t n = 3; n < byPhi.size(); ++n) byPhi[static_cast<std::size_t>(n)] = std::has_single_bit(Phi(n));
  std::uint64_t previous = 0;  // the last constructible N seen
  for (std::uint64_t n = 0; n <= 1000; ++n) {
    ASSERT_EQ(IsConstructible(n), byPhi[static_cast<std::size_t>(n)]) << n;
    EXPECT_EQ(WhyNotConstructible(n).has_value(), !byPhi[static_cast<std::size_t>(n)]) << n;
    // Below and Above are strict: `previous` is updated only after the checks, so for n = 3
    // nothing lies below and for n = 4 the answer is 3.
    if (previous == 0) {
      EXPECT_FALSE(ConstructibleBelow(n).has_value()) << n;
    } else {
      EXPECT_EQ(ConstructibleBelow(n), previous) << n;
    }
    std::uint64_t above = n + 1;
    while (!byPhi[static_cast<std::size_t>(above)]) ++above;
    EXPECT_EQ(ConstructibleAbove(n), above) << n;
    if (byPhi[static_cast<std::size_t>(n)]) previous = n;
  }
}

TEST(Constructible, FactorsAndTheLargeOnes) {
  // 2^32 - 1 is the product of the five listed Fermat primes with no factor 2; 131074 is 2 x
  // 65537.
  EXPECT_EQ(ConstructibleFactors(4294967295u), (SidesFactors{0, {3, 5, 17, 257, 65537}}));
  EXPECT_EQ(ConstructibleFactors(131074), (SidesFactors{1, {65537}}));
  EXPECT_EQ(ConstructibleFactors(16843009), (SidesFactors{0, {257, 65537}}));
  EXPECT_EQ(ConstructibleFactors(std::uint64_t{3} << 30), (SidesFactors{30, {3}}));
  EXPECT_EQ(ConstructibleFactors(std::uint64_t{1} << 32), (SidesFactors{32, {}}));
  EXPECT_FALSE(IsConstructible(4294967297u));  // 641 x 6700417, the first composite Fermat number
  EXPECT_EQ(ConstructibleBelow(std::uint64_t{1} << 32), 4294967295u);
  EXPECT_EQ(ConstructibleAbove(4294967295u), std::uint64_t{1} << 32);
  EXPECT_EQ(ConstructibleBelow(65537 * 7), 419424u);  // 2^5 x 3 x 17 x 257
  EXPECT_EQ(ConstructibleAbove(65537 * 7), 491520u);  // 2^15 x 3 x 5
}

TEST(Constructible, SaysWhyNot) {
  const struct {
    std::uint64_t n;
    const char* why;
  } cases[] = {
      {0, "0 is below 3: a polygon has at least 3 sides"},
      {2, "2 is below 3: a polygon has at least 3 sides"},
      {7, "7 is not a Fermat prime"},
      {9, "9 = 3\u00b2: a Fermat prime may appear once"},
      {14, "14 = 2 \u00d7 7: 7 is not a Fermat prime"},
      {45, "45 = 3\u00b2 \u00d7 5: a Fermat prime may appear once"},
      {3 * 3 * 3 * 1024 * 7, "193536 = 2\u00b9\u2070 \u00d7 3\u00b3 \u00d7 7: 7 is not a Fermat prime"},
      {3 * 3 * 3 * 1024 * 5, "138240 = 2\u00b9\u2070 \u00d7 3\u00b3 \u00d7 5: a Fermat prime may appear once"},
      {63, "63 = 3\u00b2 \u00d7 7: 7 is not a Fermat prime"},
      {1001, "1001 = 7 \u00d7 11 \u00d7 13: 7, 11 and 13 are not Fermat primes"},
      {4294967297u, "4294967297 = 641 \u00d7 6700417: 641 and 6700417 are not Fermat primes"},
  };
  for (const auto& c : cases) EXPECT_EQ(WhyNotConstructible(c.n), c.why) << c.n;
}

TEST(Constructible, SplitsEveryVertexAngleUpTo1000) {
  for (std::uint64_t n = 3; n <= 1000; ++n) {
    if (!IsConstructible(n)) {
      // A side count that is not constructible is rejected by SplitAngle rather than split.
      EXPECT_THROW(SplitAngle(n, 1), std::invalid_argument) << n;
      continue;
    }
    for (std::uint64_t k = 0; k < n; ++k) {
      const AngleSplit s = SplitAngle(n, k);
      // Cross-multiplication shows s.k/s.n equals k/n. With the gcd check it is the reduced
      // fraction, so k = 0 must come back as 0/1.
      ASSERT_EQ(s.k * n, k * s.n) << k << "/" << n;
      ASSERT_EQ(std::gcd(s.k, s.n), 1u);
      ExpectSplitSums(s);
    }
  }
}

TEST(Constructible, SplitsLargeAngles) {
  const std::uint64_t sides[] = {65535, 131074, 16843009, 4294967295u, std::uint64_t{3} << 30};
  for (const std::uint64_t n : sides) {
    const std::uint64_t ks[] = {1, 2, 3, 5, 17, n / 2, n / 3, n - 1, n / 7, 65537, 12345678 % n};
    for (const std::uint64_t k : ks) {
      const AngleSplit s = SplitAngle(n, k);
      // s.n divides n, so scaling s.k back up must give k reduced modulo n.
      ASSERT_EQ(s.k * (n / s.n), k % n);
      ExpectSplitSums(s);
      // The split adds up to the same point of the circle.
      long double turns = s.twoExponent > 0 ? std::ldexp(static_cast<long double>(s.twoResidue), -s.twoExponent) : 0;
      for (const PrimeAngle& part : s.primes) turns += static_cast<long double>(part.residue) / part.prime;
      const long double angle = 2 * std::numbers::pi_v<long double> * turns;
      const long double expected = 2 * std::numbers::pi_v<long double> * static_cast<long double>(k % n) /
                                   static_cast<long double>(n);
      // Cosines are compared, not angles, because the parts sum to k/n only modulo whole turns.
      EXPECT_NEAR(static_cast<double>(std::cos(angle)), static_cast<double>(std::cos(expected)), 1e-9) << k << "/" << n;
    }
  }
}

}  // namespace
}  // namespace gon
