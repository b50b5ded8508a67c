#include "period_tree.hpp"

#include <gtest/gtest.h>

#include "script_checks.hpp"

namespace gon {
namespace {

struct TreeCase {
  std::int32_t node;
  int level;
  std::int32_t index;
  std::int32_t parent;  // -1: none
  std::int32_t sibling;
};

TEST(PeriodTree, KnownNodes) {
  const TreeCase cases[] = {
      {0, 0, 0, -1, -1},
      {1, 1, 0, 0, 2},
      {2, 1, 1, 0, 1},
      {3, 2, 0, 1, 5},
      {6, 2, 3, 2, 4},
      {7, 3, 0, 3, 11},
      {13, 3, 6, 5, 9},
      {4187, 12, 92, 2139, 6235},
      {17407, 14, 1024, 9215, 25599},
      {30719, 14, 14336, 14335, 22527},
      {32767, 15, 0, 16383, 49151},
      {63487, 15, 30720, 30719, 47103},
      {65534, 15, 32767, 32766, 49150},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(LevelOf(c.node), c.level);
    EXPECT_EQ(IndexOf(c.node), c.index);
    EXPECT_EQ(NodeNumber(c.level, c.index), c.node);
    if (c.parent >= 0) {
      EXPECT_EQ(Parent(c.node), c.parent);
      EXPECT_EQ(Sibling(c.node), c.sibling);
    }
  }
}

// The root has no parent and no sibling; neither has a negative number.
TEST(PeriodTree, RootHasNoParentOrSibling) {
  for (const std::int32_t node : {0, -1, -65535}) {
    SCOPED_TRACE(node);
    EXPECT_THROW(Parent(node), std::out_of_range);
    EXPECT_THROW(Sibling(node), std::out_of_range);
  }
}

// Every node of the tree: numbering round trip, the children's parent, siblings, and the
// parent formula worked out independently.
TEST(PeriodTree, WholeTreeIsConsistent) {
  for (std::int32_t node = 0; node <= 65534; ++node) {
    const int l = LevelOf(node);
    ASSERT_EQ(l, test::ReferenceLevel(node)) << node;
    ASSERT_EQ(NodeNumber(l, IndexOf(node)), node);
    ASSERT_LT(IndexOf(node), std::int32_t{1} << l);
    if (node > 0) {
      ASSERT_EQ(Parent(node), test::ReferenceParent(node)) << node;
    }
    if (l < kDeepestLevel) {
      const std::int32_t a = FirstChild(node);
      const std::int32_t b = SecondChild(node);
      ASSERT_EQ(IndexOf(a), IndexOf(node));
      ASSERT_EQ(IndexOf(b), IndexOf(node) + (std::int32_t{1} << l));
      ASSERT_EQ(Parent(a), node);
      ASSERT_EQ(Parent(b), node);
      ASSERT_EQ(Sibling(a), b);
      ASSERT_EQ(Sibling(b), a);
    }
  }
}

// The sum of two siblings is their parent, for the values of the periods themselves.
TEST(PeriodTree, SiblingsAddUpToParent) {
  const auto& v = test::ReferencePeriods();
  EXPECT_NEAR(static_cast<double>(v[0]), -1.0, 1e-11);
  for (std::int32_t node = 0; node <= 32766; ++node) {
    ASSERT_NEAR(static_cast<double>(v[static_cast<std::size_t>(FirstChild(node))] +
                                    v[static_cast<std::size_t>(SecondChild(node))]),
                static_cast<double>(v[static_cast<std::size_t>(node)]), 1e-9)
        << node;
  }
}

}  // namespace
}  // namespace gon
