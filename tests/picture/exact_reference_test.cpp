// The exact reference that `check`, the pictures and the report judge a chain by: the periods
// by doubling along the orbits of x -> 2x equal those of the former method (every leaf from the
// rotation tables) for every node of the tree, within the 2^-bits both claim (so within
// 2^(1-bits) of one another), at precisions where the former method is quick enough to repeat
// here; on 65537 with several threads. The progress hook sees the work through to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exact_periods.hpp"
#include "product_expression.hpp"

namespace gon::test {
namespace {

struct Case {
  std::int32_t prime;
  mpfr_prec_t bits;
};

#ifdef GON_UNDER_EMULATION
// Under qemu the large precisions take many minutes; the native run covers them.
constexpr Case kCases[] = {{3, 64}, {5, 200}, {17, 64}, {17, 1000}, {257, 128}, {65537, 128}};
#else
constexpr Case kCases[] = {{3, 64},      {5, 200},      {17, 64},        {17, 1000},     {257, 128},
                           {257, 65536}, {65537, 128}, {65537, 2048}, {65537, 8192}};
#endif

TEST(ExactReference, DoublingEqualsTheRotationTablesAtEveryNode) {
  for (const Case& c : kCases) {
    const ProductTables& tables = ProductTables::For(c.prime);
    std::vector<std::int32_t> nodes;
    for (std::int32_t k = 0; k < c.prime - 2; ++k) nodes.push_back(k);  // every node: 2^(L+1) - 1 = p - 2
    const ExactPeriods doubling(c.prime, tables.Powers(), nodes, c.bits);
    const ExactPeriods tables_(c.prime, tables.Powers(), nodes, c.bits, ExactPeriods::Method::kRotationTables);
    MpfrNumber d(doubling.WorkingPrecision() + tables_.WorkingPrecision());
    for (const std::int32_t k : nodes) {
      mpfr_sub(d.get(), doubling.Value(k), tables_.Value(k), MPFR_RNDN);
      EXPECT_TRUE(mpfr_zero_p(d.get()) || mpfr_get_exp(d.get()) <= 1 - c.bits)
          << "node " << k << " of " << c.prime << " at " << c.bits << " bits";
    }
  }
}

TEST(ExactReference, ReportsItsProgressToTheEnd) {
  std::vector<double> seen;
  {
    const ExactPeriods::ProgressHook hook([&](double f) { seen.push_back(f); });
    const std::vector<std::int32_t> nodes = {0, 1, 2, 40000};
    const ExactPeriods exact(65537, ProductTables::For(65537).Powers(), nodes, 300);
  }
  ASSERT_GT(seen.size(), 10u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 1.0);
  // Without a hook nothing is called: the last one was taken down with its scope.
  const std::size_t before = seen.size();
  const std::vector<std::int32_t> node = {1};
  const ExactPeriods again(17, ProductTables::For(17).Powers(), node, 64);
  EXPECT_EQ(seen.size(), before);
}

}  // namespace
}  // namespace gon::test
