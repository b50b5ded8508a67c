// The construction for every Fermat prime and every vertex, against references built in the
// test from the definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "period_tree.hpp"
#include "period_values.hpp"
#include "product_expression.hpp"
#include "script_checks.hpp"
#include "sides_script.hpp"

namespace gon {
namespace {

TEST(FermatPrimes, TreeShapeOfEveryPrime) {
  struct Shape {
    std::int32_t prime;
    int deepest;
    std::int32_t root;
    std::int32_t lastSource;
    std::int32_t nodes;
  };
  const Shape shapes[] = {
      {3, 0, 2, -1, 1}, {5, 1, 3, 0, 3}, {17, 3, 3, 6, 15}, {257, 7, 3, 126, 255}, {65537, 15, 3, 32766, 65535},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.prime);
    EXPECT_TRUE(IsFermatPrime(s.prime));
    EXPECT_EQ(DeepestLevel(s.prime), s.deepest);
    EXPECT_EQ(PrimitiveRoot(s.prime), s.root);
    const ProductTables& t = ProductTables::For(s.prime);
    EXPECT_EQ(&t, &ProductTables::For(s.prime));  // built once
    EXPECT_EQ(t.Prime(), s.prime);
    EXPECT_EQ(t.DeepestLevel(), s.deepest);
    EXPECT_EQ(t.LastSourceNode(), s.lastSource);
    EXPECT_EQ(t.NodeCount(), s.nodes);
    EXPECT_EQ(LastNode(s.prime), s.nodes - 1);
    // The powers of the root are computed here afresh: each residue once, logs their inverse.
    ASSERT_EQ(t.Powers().size(), static_cast<std::size_t>(s.prime - 1));
    std::set<std::int32_t> seen;
    std::int64_t x = 1;
    for (std::size_t e = 0; e < t.Powers().size(); ++e) {
      ASSERT_EQ(t.Powers()[e], x) << e;
      ASSERT_EQ(t.Logs()[static_cast<std::size_t>(x)], static_cast<std::int32_t>(e));
      seen.insert(static_cast<std::int32_t>(x));
      x = x * s.root % s.prime;
    }
    EXPECT_EQ(seen.size(), t.Powers().size());
    EXPECT_THROW(t.Base(s.deepest), std::out_of_range);
    EXPECT_THROW(t.Coefficients(-1), std::out_of_range);
    std::vector<Term> out;
    EXPECT_THROW(t.AppendProductExpression(s.lastSource + 1, out), std::out_of_range);
  }
  EXPECT_EQ(&ProductTables::For(65537), &ProductTables::Shared());
}

TEST(FermatPrimes, OtherNumbersAreRejected) {
  for (const std::int32_t n : {-3, 0, 1, 2, 4, 7, 15, 97, 65536, 65539, 2147483647}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(IsFermatPrime(n));
    EXPECT_THROW(DeepestLevel(n), std::invalid_argument);
    EXPECT_THROW(PrimitiveRoot(n), std::invalid_argument);
    EXPECT_THROW(ProductTables{n}, std::invalid_argument);
    EXPECT_THROW(ProductTables::For(n), std::invalid_argument);
    EXPECT_THROW(TargetNode(n, 1), std::invalid_argument);
    EXPECT_THROW(BuildCalculationScript(n, 1), std::invalid_argument);
    EXPECT_THROW(LastNode(n), std::invalid_argument);
    EXPECT_THROW(SidesNodeBase(n), std::invalid_argument);
    if (n >= 0) {
      EXPECT_FALSE(IsFermatPrime(static_cast<std::uint64_t>(n)));
    }
  }
  // A polygon's N is judged whole, not by its low 32 bits.
  EXPECT_FALSE(IsFermatPrime((std::uint64_t{1} << 32) + 17));
  EXPECT_TRUE(IsFermatPrime(std::uint64_t{257}));
  // Every refusal in the same words.
  for (const auto& refuse : std::vector<std::function<void()>>{
           [] { DeepestLevel(9); }, [] { ProductTables::For(9); }, [] { SidesNodeBase(9); }}) {
    try {
      refuse();
      ADD_FAILURE() << "9 was taken for a Fermat prime";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "9 is not a Fermat prime (3, 5, 17, 257 or 65537)");
    }
  }
}

// The defining property for every source of every prime: the product expression's value is
// the product of the source's two children, with periods summed from cosines in the test.
TEST(FermatPrimes, ProductExpressionsMultiplyTheChildren) {
  for (const std::int32_t prime : kFermatPrimes) {
    SCOPED_TRACE(prime);
    const ProductTables& tables = ProductTables::For(prime);
    const std::vector<long double> v = test::ReferencePeriods(prime);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(tables.NodeCount()));
    EXPECT_NEAR(static_cast<double>(v[0]), -1.0, 1e-11);
    std::vector<Term> terms;
    for (std::int32_t s = 0; s <= tables.LastSourceNode(); ++s) {
      terms.clear();
      tables.AppendProductExpression(s, terms);
      long double sum = 0.0L;
      for (const Term& t : terms) sum += t.coefficient * v[static_cast<std::size_t>(t.node)];
      const long double product = v[static_cast<std::size_t>(FirstChild(s))] * v[static_cast<std::size_t>(SecondChild(s))];
      ASSERT_NEAR(static_cast<double>(sum), static_cast<double>(product), 1e-7) << "source " << s;
    }
  }
}

// The signs come from double-precision period values: they must lie close to the periods and
// tell every sibling pair of every tree apart with a wide margin. The closest pair of 65537 is
// the known one, nodes 46079 and 62463 of level 15.
TEST(FermatPrimes, DoubleValuesTellEverySiblingPairApart) {
  struct Closest {
    std::int32_t prime;
    std::int32_t node;  // the first child of the closest pair
    double gap;
  };
  const Closest closest[] = {{5, 1, 2.236}, {17, 10, 0.4952}, {257, 135, 0.009502}, {65537, 46079, 2.353e-6}};
  for (const Closest& c : closest) {
    SCOPED_TRACE(c.prime);
    const ProductTables& tables = ProductTables::For(c.prime);
    const DoublePeriods values(tables);
    const std::vector<long double> v = test::ReferencePeriods(c.prime);
    for (std::int32_t node = 0; node < tables.NodeCount(); ++node) {
      ASSERT_NEAR(values(node), static_cast<double>(v[static_cast<std::size_t>(node)]), 1e-11) << node;
    }
    double smallest = 1e9;
    std::int32_t at = -1;
    for (std::int32_t s = 0; s <= tables.LastSourceNode(); ++s) {
      const double gap = static_cast<double>(
          std::abs(v[static_cast<std::size_t>(FirstChild(s))] - v[static_cast<std::size_t>(SecondChild(s))]));
      if (gap < smallest) {
        smallest = gap;
        at = FirstChild(s);
      }
      ASSERT_EQ(values.Larger(FirstChild(s)), v[static_cast<std::size_t>(FirstChild(s))] > v[static_cast<std::size_t>(SecondChild(s))]);
    }
    EXPECT_EQ(at, c.node);
    EXPECT_NEAR(smallest, c.gap, c.gap * 1e-3);
    EXPECT_GT(smallest, 1000 * DoublePeriods::kSmallestGap);
  }
}

TEST(TargetNodeOfAnyPrime, RuleAndRange) {
  struct Case {
    std::int32_t prime, vertex, target;
  };
  // log_g K mod 2^L, on the deepest level; K and P - K share their period.
  const Case cases[] = {{3, 1, 0},       {3, 2, 0},     {5, 1, 1},          {5, 4, 1},         {5, 2, 2},
                        {17, 1, 7},      {17, 3, 8},    {17, 16, 7},        {257, 1, 127},     {257, 3, 128},
                        {257, 256, 127}, {65537, 1, 32767}, {65537, 8192, 63487}, {65537, 65536, 32767}};
  for (const Case& c : cases) EXPECT_EQ(TargetNode(c.prime, c.vertex), c.target) << c.prime << " " << c.vertex;
  for (const std::int32_t prime : kFermatPrimes) {
    EXPECT_THROW(TargetNode(prime, 0), std::out_of_range);
    EXPECT_THROW(TargetNode(prime, prime), std::out_of_range);
    EXPECT_THROW(TargetNode(prime, -1), std::out_of_range);
    EXPECT_THROW(BuildCalculationScript(prime, prime), std::out_of_range);
  }
}

using Script = std::vector<std::string>;

Script Lines(std::initializer_list<const char*> lines) { return Script(lines.begin(), lines.end()); }

const char* const kGenerator =
    "(* Generated by gon65537, the regular 65537-gon by quadratic steps on Gaussian periods *)";

// Whole scripts of the small polygons, worked out by hand: for 17 vertex 1 the target is
// 2 cos(2 pi/17) = a7, the larger root beside 2 cos(8 pi/17), with product
// 2 cos(10 pi/17) + 2 cos(6 pi/17) = a4.
TEST(SmallPolygons, WholeScripts) {
  struct Case {
    std::int32_t prime, vertex;
    Script lines;
  };
  const Case cases[] = {
      {3, 2,
       Lines({"(* Sequence of calculations for regular 3-gon.*)", kGenerator, "", "a0 = -1.000000000000000", "",
              "x2 = a0/2", "Print[\"Constructed x of vertex 2: \",x2]", "shouldbe = N[Cos[2*2*Pi/3]]",
              "Print[\"Calculated x of vertex 2:  \",shouldbe]"})},
      {5, 1,
       Lines({"(* Sequence of calculations for regular 5-gon.*)", kGenerator, "", "a0 = -1.000000000000000", "",
              "prod =  + 1*a0", "a1 = (a0 + Sqrt[a0^2 - 4*prod])/2", "", "x1 = a1/2",
              "Print[\"Constructed x of vertex 1: \",x1]", "shouldbe = N[Cos[1*2*Pi/5]]",
              "Print[\"Calculated x of vertex 1:  \",shouldbe]"})},
      {5, 2,
       Lines({"(* Sequence of calculations for regular 5-gon.*)", kGenerator, "", "a0 = -1.000000000000000", "",
              "prod =  + 1*a0", "a2 = (a0 - Sqrt[a0^2 - 4*prod])/2", "", "x2 = a2/2",
              "Print[\"Constructed x of vertex 2: \",x2]", "shouldbe = N[Cos[2*2*Pi/5]]",
              "Print[\"Calculated x of vertex 2:  \",shouldbe]"})},
      {17, 1,
       Lines({"(* Sequence of calculations for regular 17-gon.*)",
              kGenerator,
              "",
              "a0 = -1.000000000000000",
              "",
              "prod =  + 4*a0",
              "a1 = (a0 + Sqrt[a0^2 - 4*prod])/2",
              "",
              "prod =  + 4*a0",
              "a2 = (a0 - Sqrt[a0^2 - 4*prod])/2",
              "",
              "prod =  + 1*a0",
              "a3 = (a1 + Sqrt[a1^2 - 4*prod])/2",
              "",
              "prod =  + 1*a0",
              "a4 = (a2 + Sqrt[a2^2 - 4*prod])/2",
              "",
              "prod =  + 1*a4",
              "a7 = (a3 + Sqrt[a3^2 - 4*prod])/2",
              "",
              "x1 = a7/2",
              "Print[\"Constructed x of vertex 1: \",x1]",
              "shouldbe = N[Cos[1*2*Pi/17]]",
              "Print[\"Calculated x of vertex 1:  \",shouldbe]"})},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildCalculationScript(c.prime, c.vertex), c.lines) << c.prime << " " << c.vertex;
}

// Every vertex of the small polygons equals the test's own plain construction, line for line.
TEST(SmallPolygons, EveryVertexMatchesThePlainConstruction) {
  for (const std::int32_t prime : {3, 5, 17, 257}) {
    for (std::int32_t k = 1; k < prime; ++k) {
      ASSERT_EQ(BuildCalculationScript(prime, k), test::ReferenceScript(prime, k)) << prime << " " << k;
    }
  }
}

// Read back: per level, the number of blocks and of "+" blocks, and the first block of each
// level (target, parent, sign, terms, position of its root line).
struct Summary {
  std::map<int, std::pair<int, int>> perLevel;
  std::map<int, std::tuple<std::int32_t, std::int32_t, char, std::size_t, int>> first;
};

Summary Summarise(const Script& s) {
  Summary out;
  for (int i = 6; i + 5 < static_cast<int>(s.size()); i += 3) {
    const auto root = test::ReadRootLine(s[static_cast<std::size_t>(i)]);
    const auto product = test::ReadProductLine(s[static_cast<std::size_t>(i - 1)]);
    if (!root || !product) {
      ADD_FAILURE() << "unreadable block at " << i;
      break;
    }
    const int l = test::ReferenceLevel(root->target);
    ++out.perLevel[l].first;
    out.perLevel[l].second += root->sign == '+' ? 1 : 0;
    out.first.emplace(l, std::make_tuple(root->target, root->source, root->sign, product->size(), i));
  }
  return out;
}

// The figures come from a construction written apart from this program (pair counting).
TEST(SmallPolygons, CountsAndFirstBlocksOf257) {
  using Level = std::map<int, std::pair<int, int>>;
  using First = std::map<int, std::tuple<std::int32_t, std::int32_t, char, std::size_t, int>>;
  const Summary one = Summarise(BuildCalculationScript(257, 1));
  EXPECT_EQ(one.perLevel, (Level{{1, {2, 1}}, {2, {4, 2}}, {3, {8, 4}}, {4, {16, 8}}, {5, {7, 4}}, {6, {2, 1}}, {7, {1, 1}}}));
  EXPECT_EQ(one.first, (First{{1, {1, 0, '+', 1, 6}},
                              {2, {3, 1, '+', 1, 12}},
                              {3, {7, 3, '+', 3, 24}},
                              {4, {15, 7, '+', 5, 48}},
                              {5, {31, 15, '+', 4, 96}},
                              {6, {63, 31, '+', 3, 117}},
                              {7, {127, 63, '+', 4, 123}}}));
  const Summary hundred = Summarise(BuildCalculationScript(257, 100));
  EXPECT_EQ(hundred.perLevel,
            (Level{{1, {2, 1}}, {2, {4, 2}}, {3, {8, 4}}, {4, {16, 8}}, {5, {7, 2}}, {6, {2, 0}}, {7, {1, 0}}}));
  EXPECT_EQ(hundred.first.at(5), std::make_tuple(37, 21, '-', std::size_t{4}, 96));
  EXPECT_EQ(hundred.first.at(7), std::make_tuple(205, 77, '-', std::size_t{4}, 123));
}

// Other vertices of the 65537-gon: the same shape as the program's script, every source the
// parent, every named value computed before its use, every sign the larger or smaller root as
// the periods say, the last block the target.
TEST(AnyVertexOf65537, ScriptsOfTheSameShape) {
  const std::vector<long double>& v = test::ReferencePeriods();
  for (const std::int32_t k : {1, 2, 3, 4096, 8192, 12345, 32768, 65535}) {
    SCOPED_TRACE(k);
    const Script s = BuildCalculationScript(65537, k);
    const std::int32_t target = TargetNode(65537, k);
    const std::string name = std::to_string(k);
    ASSERT_GE(s.size(), 12u);
    ASSERT_EQ(s.size() % 3, 0u);
    EXPECT_EQ(s[0], "(* Sequence of calculations for regular 65537-gon.*)");
    EXPECT_EQ(s[1], kGenerator);
    EXPECT_EQ(s[2], "");
    EXPECT_EQ(s[3], "a0 = -1.000000000000000");
    const Script trailer(s.end() - 5, s.end());
    EXPECT_EQ(trailer, (Script{"", "x" + name + " = a" + std::to_string(target) + "/2",
                               "Print[\"Constructed x of vertex " + name + ": \",x" + name + "]",
                               "shouldbe = N[Cos[" + name + "*2*Pi/65537]]",
                               "Print[\"Calculated x of vertex " + name + ":  \",shouldbe]"}));
    std::set<std::int32_t> known{0};
    std::int32_t last = 0;
    for (std::size_t i = 6; i + 5 < s.size(); i += 3) {
      EXPECT_EQ(s[i - 2], "");
      const auto product = test::ReadProductLine(s[i - 1]);
      const auto root = test::ReadRootLine(s[i]);
      ASSERT_TRUE(product && root) << "position " << i;
      EXPECT_EQ(root->source, test::ReferenceParent(root->target));
      EXPECT_EQ(root->sourceAgain, root->source);
      EXPECT_TRUE(known.count(root->source));
      for (const Term& t : *product) EXPECT_TRUE(known.count(t.node)) << "a" << t.node;
      EXPECT_GT(root->target, last);
      const auto own = v[static_cast<std::size_t>(root->target)];
      const auto sibling = v[static_cast<std::size_t>(Sibling(root->target))];
      EXPECT_EQ(root->sign, own > sibling ? '+' : '-') << "a" << root->target;
      known.insert(root->target);
      last = root->target;
    }
    EXPECT_EQ(last, target);
    // K and P - K name the same period, so the same chain.
    const Script mirror = BuildCalculationScript(65537, 65537 - k);
    EXPECT_TRUE(std::equal(s.begin(), s.end() - 4, mirror.begin(), mirror.end() - 4));
  }
  EXPECT_EQ(BuildCalculationScript(65537, 8192), BuildCalculationScript());
}

TEST(ConstructionChain, BlocksAreTheScriptsRootLines) {
  for (const auto& [prime, vertex] : {std::pair{3, 1}, {17, 5}, {257, 200}, {65537, 8192}}) {
    SCOPED_TRACE(vertex);
    const ProductTables& tables = ProductTables::For(prime);
    const ConstructionChain chain = BuildConstructionChain(tables, vertex);
    EXPECT_EQ(chain.prime, prime);
    EXPECT_EQ(chain.vertex, vertex);
    EXPECT_EQ(chain.target, TargetNode(prime, vertex));
    const Script s = BuildCalculationScript(tables, chain);
    ASSERT_EQ(s.size(), 9 + 3 * chain.blocks.size());
    for (std::size_t b = 0; b < chain.blocks.size(); ++b) {
      const auto root = test::ReadRootLine(s[6 + 3 * b]);
      ASSERT_TRUE(root);
      EXPECT_EQ((ChainBlock{root->target, root->source, root->sign == '+'}), chain.blocks[b]);
    }
  }
  EXPECT_EQ(BuildConstructionChain(ProductTables::Shared(), 8192).blocks.size(), 2028u);
  EXPECT_THROW(BuildCalculationScript(ProductTables::For(17), BuildConstructionChain(ProductTables::For(5), 1)),
               std::invalid_argument);
}

}  // namespace
}  // namespace gon
