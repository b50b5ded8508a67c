/*
 * Checks the power and logarithm tables of 3 modulo 65537, the per-level product coefficients and
 * base expressions, and ProductExpression for rotated sources. Fixed expected values come from
 * reference lines. The defining property is checked against period values that script_checks sums
 * from cosines.
 */
#include "product_expression.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>

#include "script_checks.hpp"

namespace gon {
namespace {

// A reference line that fails to parse is recorded as a test failure and yields an empty list, so
// the comparison that follows fails instead of crashing.
std::vector<Term> Read(const std::string& line) {
  auto terms = test::ReadProductLine(line);
  if (!terms) ADD_FAILURE() << "unreadable reference line: " << line;
  return terms.value_or(std::vector<Term>{});
}

TEST(PowerTables, CycleOfThree) {
  const auto& pw = PowerTable();
  const auto& lg = LogTable();
  // Powers are indexed by exponent 0..65535; logarithms are indexed by residue 1..65536, so the
  // table needs 65537 slots.
  ASSERT_EQ(pw.size(), 65536u);
  ASSERT_EQ(lg.size(), 65537u);
  std::int64_t x = 1;
  for (std::size_t e = 0; e < pw.size(); ++e) {
    ASSERT_EQ(pw[e], x) << e;
    ASSERT_EQ(lg[static_cast<std::size_t>(x)], static_cast<std::int32_t>(e));
    // x stays below 65537, so x * 3 fits easily. If 3 repeated a residue early, the logarithm
    // check would fail, so the loop also confirms 3 reaches every nonzero residue.
    x = x * 3 % 65537;
  }
  EXPECT_EQ(pw[32768], 65536);          // 3^(2^15) = -1
  EXPECT_EQ(pw[30720], 65537 - 8192);   // the target's residue set holds -8192 ...
  EXPECT_EQ(lg[8192], 63488);           // ... and 8192
}

TEST(ProductCoefficients, KnownLevels) {
  const std::vector<std::vector<std::int32_t>> expected = {
      {16384},
      {4096, 4096},
      {992, 1040, 1024, 1040},
      {284, 237, 272, 237, 256, 269, 256, 237},
  };
  for (std::size_t l = 0; l < expected.size(); ++l) {
    EXPECT_EQ(ProductCoefficients(static_cast<int>(l)), expected[l]) << "level " << l;
  }
}

// Level 2, for example: 992 + 1040 + 1024 + 1040 = 4096 = 2^(14 - 2).
TEST(ProductCoefficients, AddUpToTwoToTheFourteenMinusLevel) {
  for (int l = 0; l < kSourceLevels; ++l) {
    const auto c = ProductCoefficients(l);
    ASSERT_EQ(c.size(), std::size_t{1} << l);
    EXPECT_EQ(std::accumulate(c.begin(), c.end(), std::int64_t{0}), std::int64_t{1} << (14 - l)) << l;
  }
}

// The double space after '=' is part of the format: the reader takes "prod = " and then each term
// starts with " + " or " - ".
TEST(BaseExpression, KnownLevels) {
  const std::pair<int, std::string> cases[] = {
      {0, "prod =  + 16384*a0"},
      {1, "prod =  + 4096*a0"},
      {2, "prod =  + 1040*a0 - 16*a1 - 32*a3"},
      {3, "prod =  + 237*a0 + 19*a1 + 32*a4 + 28*a7 - 32*a8 + 16*a9"},
      {4, "prod =  + 70*a0 - 9*a1 + 4*a3 + 3*a7 - 6*a8 + 3*a9 - 12*a10 + 12*a15 - 2*a16 - 4*a17 + "
          "6*a18 - 8*a19 - 10*a20 - 10*a22"},
      {14, "prod =  + 1*a19455"},
  };
  for (const auto& [level, line] : cases) EXPECT_EQ(BaseExpression(level), Read(line)) << "level " << level;
}

TEST(BaseExpression, ShapeOfEveryLevel) {
  const std::size_t counts[] = {1, 1, 3, 6, 14, 29, 57, 92, 89, 40, 23, 11, 9, 8, 1};
  for (int l = 0; l < kSourceLevels; ++l) {
    SCOPED_TRACE(l);
    const auto& b = BaseExpression(l);
    EXPECT_EQ(b.size(), counts[l]);
    for (std::size_t i = 0; i < b.size(); ++i) {
      EXPECT_NE(b[i].coefficient, 0);
      // The last node of level l is 2^(l+1) - 2, so no term reaches below the source's own level;
      // for l = 2 that bound is node 6.
      EXPECT_LE(b[i].node, (std::int32_t{2} << l) - 2);
      if (i > 0) {
        EXPECT_LT(b[i - 1].node, b[i].node);  // ascending node number
      }
    }
    // Node 0 appears, always as the first term, exactly for the levels below 8.
    EXPECT_EQ(b.front().node == 0, l < 8);
  }
}

// Each source's coefficients are those of its level's base expression with the nodes renumbered.
// For source 4, the level-2 terms a1 and a3 become a2 and a4.
TEST(ProductExpression, RotatedSources) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {0, "prod =  + 16384*a0"},
      {2, "prod =  + 4096*a0"},
      {4, "prod =  + 1040*a0 - 16*a2 - 32*a4"},
      {13, "prod =  + 237*a0 + 19*a1 + 32*a6 + 28*a13 - 32*a14 + 16*a7"},
      {30719, "prod =  + 1*a17407"},
  };
  for (const auto& [source, line] : cases) EXPECT_EQ(ProductExpression(source), Read(line)) << source;
}

// The defining property, for every source of the tree: the expression's value is the product
// of the source's two children, with period values summed from cosines in the test.
TEST(ProductExpression, ValueIsProductOfChildrenForEverySource) {
  const auto& v = test::ReferencePeriods();
  for (std::int32_t s = 0; s <= kLastSourceNode; ++s) {
    const int l = test::ReferenceLevel(s);
    // The children of a level-l source are s + 2^l and s + 2^(l+1); for s = 1 these are 3 and 5.
    const auto a = static_cast<std::size_t>(s + (1 << l));
    const auto b = static_cast<std::size_t>(s + (2 << l));
    long double sum = 0.0L;
    for (const Term& t : ProductExpression(s)) sum += t.coefficient * v[static_cast<std::size_t>(t.node)];
    ASSERT_NEAR(static_cast<double>(sum), static_cast<double>(v[a] * v[b]), 1e-7) << "source " << s;
  }
}

TEST(ProductExpression, RejectsNodesWithoutPeriodChildren) {
  EXPECT_THROW(ProductExpression(-1), std::out_of_range);
  // 32767 is the first node of the deepest level, which has no children; 32766 is the last node
  // that does.
  EXPECT_THROW(ProductExpression(32767), std::out_of_range);
  EXPECT_THROW(ProductCoefficients(15), std::out_of_range);
  EXPECT_NO_THROW(ProductExpression(32766));
}

// A second, independently built set of tables is identical to the shared one.
TEST(ProductTables, FreshBuildMatchesShared) {
  // Built on its own, so a fault in the shared one-time build would show as a difference.
  const ProductTables fresh;
  EXPECT_EQ(fresh.Powers(), PowerTable());
  for (int l = 0; l < kSourceLevels; ++l) EXPECT_EQ(fresh.Base(l), BaseExpression(l));
}

}  // namespace
}  // namespace gon
