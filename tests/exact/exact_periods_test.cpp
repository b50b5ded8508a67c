// The exact references against an independent computation: MPFR's cosine of an angle taken at
// far more bits than the reference claims, one cosine per residue.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "exact_periods.hpp"

namespace gon {
namespace {

// Lists g^e mod p for e = 0..p-2 in order; x is 64-bit so x * g cannot overflow before the
// reduction. For p = 5, g = 3 this gives 1, 3, 4, 2.
std::vector<std::int32_t> Powers(std::int32_t p, std::int32_t g) {
  std::vector<std::int32_t> powers;
  std::int64_t x = 1;
  for (std::int32_t e = 0; e < p - 1; ++e) {
    powers.push_back(static_cast<std::int32_t>(x));
    x = x * g % p;
  }
  return powers;
}

// 2 cos(2 pi x / p) at `bits`, straight from MPFR.
void TwiceCos(mpfr_ptr out, std::int64_t x, std::int64_t p) {
  // The angle carries 64 bits more than `out`, so its rounding stays far below the last bit of the
  // cosine.
  MpfrNumber t(mpfr_get_prec(out) + 64);
  mpfr_const_pi(t.get(), MPFR_RNDN);
  mpfr_mul_si(t.get(), t.get(), 2 * static_cast<long>(x), MPFR_RNDN);
  mpfr_div_si(t.get(), t.get(), static_cast<long>(p), MPFR_RNDN);
  mpfr_cos(out, t.get(), MPFR_RNDN);
  // Doubling by a power of two is exact, so `out` holds 2 cos rounded once.
  mpfr_mul_2ui(out, out, 1, MPFR_RNDN);
}

// Period (l, j) of the tree of p = 2^(deepest + 1) + 1 as a plain sum of its cosines.
void NaivePeriod(mpfr_ptr out, std::int32_t node, const std::vector<std::int32_t>& powers, int deepest) {
  // Nodes are numbered level by level: level l holds nodes 2^l - 1 .. 2^(l+1) - 2. For node 4 the
  // loop passes 1 and 3, stops at 7, and gives level 2 and index 4 - 3 = 1.
  int level = 0;
  while ((std::int32_t{2} << level) - 1 <= node) ++level;
  const std::int32_t index = node - ((std::int32_t{1} << level) - 1);
  // `powers` holds p - 1 entries, so p follows from its size.
  const auto p = static_cast<std::int32_t>(powers.size()) + 1;
  MpfrNumber term(mpfr_get_prec(out));
  mpfr_set_ui(out, 0, MPFR_RNDN);
  // The period sums every 2^level-th power from `index` up to 2^deepest. For p = 17 (deepest 3),
  // node 0 sums 8 terms; g^(j+8) = -g^j gives the same cosine, so these 8 cover all 16 residues.
  for (std::int32_t j = index; j < (std::int32_t{1} << deepest); j += std::int32_t{1} << level) {
    TwiceCos(term.get(), powers[static_cast<std::size_t>(j)], p);
    mpfr_add(out, out, term.get(), MPFR_RNDN);
  }
}

// |a - b| <= 2^-bits
bool Within(mpfr_srcptr a, mpfr_srcptr b, mpfr_prec_t bits) {
  // mpfr_get_exp gives e with 2^(e-1) <= |d| < 2^e, so e <= -bits means |d| < 2^-bits.
  MpfrNumber d(mpfr_get_prec(a) + mpfr_get_prec(b));
  mpfr_sub(d.get(), a, b, MPFR_RNDN);
  return mpfr_zero_p(d.get()) || mpfr_get_exp(d.get()) <= -bits;
}

struct CosineCase {
  std::int64_t k, p;
  mpfr_prec_t bits;
};

// ExactCosine at `bits` must equal MPFR's cosine taken 400 bits further and rounded once, and must
// keep the requested precision.
TEST(ExactCosine, IsMpfrsCosineOfAFarMorePreciseAngleRounded) {
  const CosineCase cases[] = {
      {8192, 65537, 133}, {1, 65537, 64}, {16384, 65537, 200},  // 16384: cos near zero
      {32768, 65537, 80}, {1, 17, 100},   {32, 257, 333},       {1, 3, 64},  // cos = -1/2
      {2, 5, 53},         {-3, 17, 90},
  };
  for (const CosineCase& c : cases) {
    const MpfrNumber exact = ExactCosine(c.k, c.p, c.bits);
    MpfrNumber far(c.bits + 400), rounded(c.bits);
    TwiceCos(far.get(), c.k, c.p);
    mpfr_div_2ui(far.get(), far.get(), 1, MPFR_RNDN);
    mpfr_set(rounded.get(), far.get(), MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(exact.get(), rounded.get())) << c.k << " of " << c.p << " at " << c.bits;
    EXPECT_EQ(mpfr_get_prec(exact.get()), c.bits);
  }
  // 20 fixed digits of the 65537 case, compared as text.
  char text[64];
  mpfr_snprintf(text, sizeof text, "%.20Rf", ExactCosine(8192, 65537, 133).get());
  EXPECT_STREQ(text, "0.70711525513316585462");  // as PARI/GP prints cos(2*Pi*8192/65537)
}

// The rational cosines come out exactly, the zeros (which no error bound relative to the value
// can settle) as +0.
TEST(ExactCosine, RationalValuesAreExact) {
  const struct {
    std::int64_t k, p;
    double value;
  } cases[] = {{1, 4, 0},   {3, 4, 0},   {-1, 4, 0},  {5, 20, 0},     {7, 4, 0},     {0, 5, 1},  {2, 4, -1},
               {-6, 4, -1}, {1, 6, 0.5}, {5, 6, 0.5}, {1, 3, -0.5},   {2, 3, -0.5},  {12, 36, -0.5},
               {std::int64_t{1} << 60, std::int64_t{1} << 62, 0}};
  // Each case runs at 53 and at 1000 bits: the value must be exact and the precision the one asked
  // for.
  for (const auto& c : cases) {
    for (const mpfr_prec_t bits : {mpfr_prec_t{53}, mpfr_prec_t{1000}}) {
      SCOPED_TRACE(std::to_string(c.k) + " of " + std::to_string(c.p) + " at " + std::to_string(bits));
      const MpfrNumber exact = ExactCosine(c.k, c.p, bits);
      EXPECT_EQ(mpfr_cmp_d(exact.get(), c.value), 0) << mpfr_get_d(exact.get(), MPFR_RNDN);
      // A zero must come out with a clear sign bit.
      EXPECT_EQ(mpfr_signbit(exact.get()) != 0, c.value < 0);  // a zero is +0
      EXPECT_EQ(mpfr_get_prec(exact.get()), bits);
    }
  }
}

TEST(ExactPeriods, EveryPeriodOfSmallPrimesIsWithinTheClaimedError) {
  for (const auto& [p, g] : {std::pair{3, 2}, {5, 3}, {17, 3}, {257, 3}}) {
    const std::vector<std::int32_t> powers = Powers(p, g);
    // For p = 17, p - 1 = 16 has bit width 5, so deepest = 3 and nodes run 0..14; for p = 3 only
    // node 0 remains.
    const int deepest = static_cast<int>(std::bit_width(static_cast<unsigned>(p - 1))) - 2;
    std::vector<std::int32_t> nodes;
    for (std::int32_t k = 0; k < (std::int32_t{2} << deepest) - 1; ++k) nodes.push_back(k);
    for (const mpfr_prec_t bits : {24, 64, 300}) {
      const ExactPeriods exact(p, powers, nodes, bits);
      MpfrNumber naive(bits + 200);
      for (const std::int32_t k : nodes) {
        NaivePeriod(naive.get(), k, powers, deepest);
        EXPECT_TRUE(Within(exact.Value(k), naive.get(), bits)) << "node " << k << " of " << p << " at " << bits;
      }
    }
  }
}

TEST(ExactPeriods, LeavesAndPeriodsOf65537AreWithinTheClaimedError) {
  const std::vector<std::int32_t> powers = Powers(65537, 3);
  std::vector<std::int32_t> nodes;
  // Level 15 holds nodes 32767..65534: each leaf is the single term for power index k - 32767.
  for (std::int32_t k = 32767; k < 65535; ++k) nodes.push_back(k);  // every leaf
  const std::vector<std::int32_t> inner = {0, 1, 2, 100, 5119, 17407, 30719};
  nodes.insert(nodes.end(), inner.begin(), inner.end());
  constexpr mpfr_prec_t kBits = 96;
  const ExactPeriods exact(65537, powers, nodes, kBits);
  // The working precision must exceed the claimed 96 bits by more than 20.
  EXPECT_GT(exact.WorkingPrecision(), kBits + 20);
  MpfrNumber reference(kBits + 100);
  for (std::int32_t j = 0; j < 32768; ++j) {
    TwiceCos(reference.get(), powers[static_cast<std::size_t>(j)], 65537);
    ASSERT_TRUE(Within(exact.Value(32767 + j), reference.get(), kBits)) << "leaf " << j;
  }
  for (const std::int32_t k : inner) {
    NaivePeriod(reference.get(), k, powers, 15);
    EXPECT_TRUE(Within(exact.Value(k), reference.get(), kBits)) << "node " << k;
  }
  // Node 0 sums 2 cos over all 65536 nonzero residues, which is -1.
  mpfr_set_si(reference.get(), -1, MPFR_RNDN);
  EXPECT_TRUE(Within(exact.Value(0), reference.get(), kBits));
}

// 13 is no Fermat prime, and 16 powers of 257 do not match 17. Node 31 lies outside 0..14, and
// asking for a node not built (4, -1) throws out_of_range.
TEST(ExactPeriods, RejectsWhatIsNotATreeOfAFermatPrime) {
  const std::vector<std::int32_t> powers = Powers(17, 3);
  const std::vector<std::int32_t> none;
  const std::vector<std::int32_t> outside = {31};  // nodes of 17 are 0..14
  EXPECT_THROW(ExactPeriods(13, Powers(13, 2), none, 64), std::invalid_argument);
  EXPECT_THROW(ExactPeriods(17, Powers(257, 3), none, 64), std::invalid_argument);
  EXPECT_THROW(ExactPeriods(17, powers, outside, 64), std::invalid_argument);
  const std::vector<std::int32_t> some = {3};
  const ExactPeriods exact(17, powers, some, 64);
  EXPECT_THROW(exact.Value(4), std::out_of_range);
  EXPECT_THROW(exact.Value(-1), std::out_of_range);
}

}  // namespace
}  // namespace gon
