/*
 * Checks the calculation script for vertex 8192 of the 65537-gon, built once and shared by every
 * test. The fixed lines, the characters and the line lengths come first. Then each three-line
 * block of blank, product and root line is read back through the test's own grammar and held
 * against the tree's parent rule, the reference period values and an independent long double
 * evaluation. Further tests pin per-level counts, the first block of each level, product line
 * formatting and the vertex-to-node rule. A SHA-256 fingerprint freezes the whole text, and the
 * hasher itself is checked against known digests.
 */
#include "calculation_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>

#include "product_expression.hpp"
#include "script_checks.hpp"

namespace gon {
namespace {

// 4 header lines, 3 lines per block and 5 trailer lines give 4 + 3 * 2028 + 5 = 6093, the script
// size checked below.
constexpr int kBlocks = 2028;

// A function-local static, so the 65537-gon script is built once no matter how many tests read it.
const std::vector<std::string>& Script() {
  static const std::vector<std::string> script = BuildCalculationScript();
  return script;
}

// at() throws std::out_of_range for a position past the end, so a short script fails the test
// instead of reading past its end.
const std::string& At(int position) { return Script().at(static_cast<std::size_t>(position)); }

// One script block read back through the test's own grammar.
struct Block {
  int rootPosition;
  std::vector<Term> product;
  test::RootLine root;
};

// Block b holds its blank line at 4 + 3b, its product at 5 + 3b and its root at 6 + 3b. For b = 0
// the root is at 6, and for the last block, b = 2027, it is at 6087. A block that fails to parse
// is dropped, so fewer than 2028 blocks means a parse failure, which the tests assert first.
const std::vector<Block>& Blocks() {
  static const std::vector<Block> blocks = [] {
    std::vector<Block> out;
    // The size bound keeps a truncated script from throwing inside At while the cache is being
    // built.
    for (int b = 0; b < kBlocks && 6 + 3 * b < static_cast<int>(Script().size()); ++b) {
      auto product = test::ReadProductLine(At(5 + 3 * b));
      auto root = test::ReadRootLine(At(6 + 3 * b));
      if (product && root) out.push_back(Block{6 + 3 * b, *product, *root});
    }
    return out;
  }();
  return blocks;
}

TEST(CalculationScript, FixedLinesAndCharacters) {
  const auto& s = Script();
  ASSERT_EQ(s.size(), 6093u);
  const std::pair<int, std::string> fixed[] = {
      {0, "(* Sequence of calculations for regular 65537-gon.*)"},
      {2, ""},
      {3, "a0 = -1.000000000000000"},
      {5, "prod =  + 16384*a0"},
      {6, "a1 = (a0 + Sqrt[a0^2 - 4*prod])/2"},
      {8, "prod =  + 16384*a0"},
      {9, "a2 = (a0 - Sqrt[a0^2 - 4*prod])/2"},
      {6086, "prod =  + 1*a17407"},
      {6087, "a63487 = (a30719 - Sqrt[a30719^2 - 4*prod])/2"},
      {6088, ""},
      {6089, "x8192 = a63487/2"},
      {6090, "Print[\"Constructed x of vertex 8192: \",x8192]"},
      {6091, "shouldbe = N[Cos[8192*2*Pi/65537]]"},
      {6092, "Print[\"Calculated x of vertex 8192:  \",shouldbe]"},
  };
  for (const auto& [position, text] : fixed) EXPECT_EQ(At(position), text) << "position " << position;
  EXPECT_EQ(At(6090).size(), 45u);
  EXPECT_EQ(At(6092).size(), 48u);
  EXPECT_TRUE(At(1).starts_with("(* ") && At(1).ends_with("*)")) << At(1);
  // Every block opens with a blank line at 4 + 3b, the separator the block reader relies on.
  for (int b = 0; b < kBlocks; ++b) EXPECT_EQ(At(4 + 3 * b), "") << "block " << b;

  std::size_t longest = 0;
  int longestAt = -1;
  int over255 = 0;
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const std::string& line = At(i);
    // Only printable ASCII from space to tilde is allowed, which rules out tabs, carriage returns
    // and other control characters.
    for (const char c : line) ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << "position " << i;  // no tab either
    ASSERT_FALSE(!line.empty() && line.back() == ' ') << "trailing blank at " << i;
    if (line.size() > longest) {
      longest = line.size();
      longestAt = i;
    }
    over255 += line.size() > 255 ? 1 : 0;
  }
  // The long lines are product lines with many terms: the longest has 802 characters at position
  // 872, and 1641 lines run past 255.
  EXPECT_EQ(longest, 802u);
  EXPECT_EQ(longestAt, 872);
  EXPECT_EQ(over255, 1641);
}

// Every block read with the test's grammar: the root line's source is the parent of its
// target, every named node exists by the time it is used, no node is computed twice.
TEST(CalculationScript, BlocksFollowTheGrammarAndTheTree) {
  ASSERT_EQ(Blocks().size(), static_cast<std::size_t>(kBlocks)) << "a product or root line does not parse";
  std::set<std::int32_t> known{0};
  int plus = 0;
  std::int32_t previous = 0;
  for (const Block& b : Blocks()) {
    SCOPED_TRACE(b.rootPosition);
    const auto& r = b.root;
    // sourceAgain is the second mention of the source in the root line, as a0 appears twice in
    // "(a0 + Sqrt[a0^2 - 4*prod])/2"; both must name the same node.
    EXPECT_EQ(r.source, r.sourceAgain);
    EXPECT_EQ(r.source, test::ReferenceParent(r.target));
    // Strictly rising targets make a repeated node impossible and end at 63487, the vertex's
    // target.
    EXPECT_GT(r.target, previous);  // ascending, so never twice
    EXPECT_LE(r.target, 63487);
    previous = r.target;
    EXPECT_TRUE(known.count(r.source));
    for (const Term& t : b.product) EXPECT_TRUE(known.count(t.node)) << "a" << t.node << " not yet computed";
    // The product line's opening " + " implies that its first coefficient is positive.
    EXPECT_GT(b.product.front().coefficient, 0);
    EXPECT_TRUE(At(b.rootPosition - 1).starts_with("prod =  + "));
    EXPECT_FALSE(At(b.rootPosition).starts_with("prod"));
    EXPECT_NE(At(b.rootPosition).find("4*prod"), std::string::npos);
    known.insert(r.target);
    plus += r.sign == '+' ? 1 : 0;
  }
  // 999 blocks take the larger root and 1029 the smaller, together all 2028.
  EXPECT_EQ(plus, 999);
  EXPECT_EQ(kBlocks - plus, 1029);
}

// Values from the test's cosine sums: each product line is the product of its source's
// children, and each sign picks the root that is the target.
TEST(CalculationScript, ProductsAndSignsMatchPeriodValues) {
  ASSERT_EQ(Blocks().size(), static_cast<std::size_t>(kBlocks));
  const auto& v = test::ReferencePeriods();
  for (const Block& b : Blocks()) {
    SCOPED_TRACE(b.rootPosition);
    const std::int32_t s = b.root.source;
    const std::int32_t t = b.root.target;
    // The children of source s on level l are s + 2^l and s + 2^(l+1). Source 0 on level 0 gives 1
    // and 2, which are a1 and a2 at positions 6 and 9, and source 1 on level 1 gives 3 and 5.
    const int l = test::ReferenceLevel(s);
    const std::int32_t first = s + (1 << l);
    const std::int32_t second = s + (2 << l);
    ASSERT_TRUE(t == first || t == second);
    long double product = 0.0L;
    for (const Term& term : b.product) product += term.coefficient * v[static_cast<std::size_t>(term.node)];
    const long double a = v[static_cast<std::size_t>(first)];
    const long double c = v[static_cast<std::size_t>(second)];
    // The two children are the roots of t^2 - s t + prod = 0, so by Vieta the product line must
    // equal their product.
    EXPECT_NEAR(static_cast<double>(product), static_cast<double>(a * c), 1e-7);
    const long double own = t == first ? a : c;
    const long double sibling = t == first ? c : a;
    // (s + sqrt)/2 is the larger root, so '+' must appear exactly where the target exceeds its
    // sibling.
    EXPECT_EQ(b.root.sign, own > sibling ? '+' : '-');
  }
}

// Running the root lines in extended precision reproduces every period and ends at vertex
// 8192's x-coordinate; a wrong sign or product anywhere would throw it far off.
TEST(CalculationScript, EvaluatesToTheVertexCoordinate) {
  ASSERT_EQ(Blocks().size(), static_cast<std::size_t>(kBlocks));
  const auto& ref = test::ReferencePeriods();
  // Only node 0 is seeded, so value.at throws if a block reads a node that no earlier block
  // produced.
  std::map<std::int32_t, long double> value{{0, -1.0L}};
  for (const Block& b : Blocks()) {
    long double prod = 0.0L;
    for (const Term& t : b.product) prod += t.coefficient * value.at(t.node);
    const long double s = value.at(b.root.source);
    // A negative discriminant would make the root NaN and fail the ASSERT_NEAR below.
    const long double root = std::sqrt(s * s - 4 * prod);
    const long double x = (s + (b.root.sign == '+' ? root : -root)) / 2;
    // Each period is checked as soon as it is made, so an error is reported at the first node it
    // reaches rather than only at the end.
    ASSERT_NEAR(static_cast<double>(x), static_cast<double>(ref[static_cast<std::size_t>(b.root.target)]), 1e-6)
        << "a" << b.root.target;
    value[b.root.target] = x;
  }
  const double expected = std::cos(2.0 * std::numbers::pi * 8192.0 / 65537.0);
  // Periods of K and P - K sum to 2 cos(2 pi K / P), so half of a63487 is vertex 8192's x.
  EXPECT_NEAR(static_cast<double>(value.at(63487) / 2), expected, 1e-9);
  // The program's evaluator rounds the same operations in the same order to 64-bit significands,
  // so where long double is the x87 format (not the 128-bit one of s390x or aarch64) the text
  // of the native result is the program's.
  if constexpr (std::numeric_limits<long double>::digits == 64) {
    char text[40];
    // %.15Lg prints 15 significant digits, matching the text the program's evaluator gives for the
    // same rounding.
    std::snprintf(text, sizeof text, "%.15Lg", value.at(63487) / 2);
    EXPECT_STREQ(text, "0.707115255192549");
  }
}

TEST(CalculationScript, NeededNodesPerLevel) {
  std::map<int, std::pair<int, int>> perLevel;  // level -> (needed, with "+")
  std::map<int, std::vector<std::int32_t>> nodes;
  for (const Block& b : Blocks()) {
    const int l = test::ReferenceLevel(b.root.target);
    ++perLevel[l].first;
    perLevel[l].second += b.root.sign == '+' ? 1 : 0;
    nodes[l].push_back(b.root.target);
  }
  // Levels 1 to 9 are complete, with half of each level's blocks taking '+'; level 9, for example,
  // needs all 512 nodes, 256 of them with '+'.
  for (int l = 1; l <= 9; ++l) EXPECT_EQ(perLevel[l], std::make_pair(1 << l, 1 << (l - 1))) << "level " << l;
  // Only part of each deeper level is needed. 1022 complete-level nodes plus 745 + 220 + 32 + 6 +
  // 2 + 1 = 1006 give the 2028 blocks, and the pluses 511 + 488 give 999.
  const std::tuple<int, int, int> deep[] = {{10, 745, 366}, {11, 220, 110}, {12, 32, 8},
                                            {13, 6, 4},     {14, 2, 0},     {15, 1, 0}};
  for (const auto& [l, needed, plus] : deep) EXPECT_EQ(perLevel[l], std::make_pair(needed, plus)) << "level " << l;

  EXPECT_EQ(nodes[12], (std::vector<std::int32_t>{4187, 4188, 5027, 5028, 5119, 5120, 5211, 5212, 5452, 6051, 6052,
                                                  6086, 6142, 6143, 6144, 6292, 6384, 6476, 6926, 6982, 7018, 7074,
                                                  7075, 7110, 7166, 7316, 7408, 7950, 8006, 8042, 8098, 8099}));
  EXPECT_EQ(nodes[13], (std::vector<std::int32_t>{9215, 9307, 10147, 12379, 13219, 14335}));
  EXPECT_EQ(nodes[14], (std::vector<std::int32_t>{17407, 30719}));
  EXPECT_EQ(nodes[15], (std::vector<std::int32_t>{63487}));
}

TEST(CalculationScript, FirstBlockOfEachLevel) {
  struct First {
    std::int32_t target, parent;
    char sign;
    std::size_t terms;
    int rootPosition;
  };
  const First expected[] = {
      {1, 0, '+', 1, 6},          {3, 1, '-', 1, 12},          {7, 3, '-', 3, 24},
      {15, 7, '+', 6, 48},        {31, 15, '+', 14, 96},       {63, 31, '+', 29, 192},
      {127, 63, '+', 57, 384},    {255, 127, '+', 92, 768},    {511, 255, '+', 89, 1536},
      {1023, 511, '+', 40, 3072}, {2047, 1023, '+', 23, 5307}, {4187, 2139, '-', 11, 5967},
      {9215, 5119, '+', 9, 6063}, {17407, 9215, '-', 8, 6081}, {63487, 30719, '-', 1, 6087},
  };
  // emplace ignores a later block on an existing level, and blocks come in rising target order, so
  // each level keeps its lowest-numbered block.
  std::map<int, const Block*> first;
  for (const Block& b : Blocks()) first.emplace(test::ReferenceLevel(b.root.target), &b);
  for (int l = 1; l <= 15; ++l) {
    SCOPED_TRACE(l);
    const First& e = expected[l - 1];
    ASSERT_TRUE(first.count(l));
    const Block& b = *first[l];
    EXPECT_EQ(b.root.target, e.target);
    EXPECT_EQ(b.root.source, e.parent);
    EXPECT_EQ(b.root.sign, e.sign);
    EXPECT_EQ(b.product.size(), e.terms);
    EXPECT_EQ(b.rootPosition, e.rootPosition);
  }
}

// Product lines of any int32 terms, the widest included: no digit lost and nothing written
// beyond the text.
TEST(CalculationScript, ProductLineOfAnyTerms) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // No terms leave only the 7-character prefix "prod = ".
  EXPECT_EQ(ProductLineText({}), "prod = ");
  EXPECT_EQ(ProductLineText({{0, -16384}}), "prod =  - 16384*a0");
  EXPECT_EQ(ProductLineText({{kMax, kMax}, {kMax, -kMax}, {7, 1}}),
            "prod =  + 2147483647*a2147483647 - 2147483647*a2147483647 + 1*a7");
  std::vector<Term> many(1000, Term{kMax, -kMax});
  const std::string line = ProductLineText(many);
  // Each term " - 2147483647*a2147483647" is 25 characters, so 1000 of them give 7 + 25000
  // characters.
  EXPECT_EQ(line.size(), 7 + 1000 * std::string(" - 2147483647*a2147483647").size());
  EXPECT_TRUE(line.ends_with(" - 2147483647*a2147483647"));
}

TEST(CalculationScript, TargetNodeFromVertex) {
  // The default vertex 8192 maps to node 63487; vertex 1 maps to 32767 and vertex 3 to 32768.
  EXPECT_EQ(TargetNode(), 63487);
  EXPECT_EQ(TargetNode(65537 - 8192), 63487);  // -x shares the period of x
  EXPECT_EQ(TargetNode(1), 32767);
  EXPECT_EQ(TargetNode(3), 32768);
  EXPECT_THROW(TargetNode(0), std::out_of_range);
  EXPECT_THROW(TargetNode(65537), std::out_of_range);
}

TEST(CalculationScript, SameScriptFromFreshTables) {
  // The script built from a default-constructed ProductTables must equal the cached one built
  // through the default overload.
  const ProductTables fresh;
  EXPECT_EQ(BuildCalculationScript(fresh), Script());
}

// The whole script, frozen after the checks above passed (position 1 left out: its wording
// is free).
TEST(CalculationScript, Fingerprint) {
  // Lines are joined by single newlines with no trailing one, and position 1 is skipped.
  std::string text = Script().at(0);
  for (std::size_t i = 2; i < Script().size(); ++i) text += "\n" + Script()[i];
  EXPECT_EQ(text.size(), 1097460u);
  EXPECT_EQ(test::Sha256Hex(text), "d305c8bca0745db912dc2016eb24fa685ac48ed00ba807a8f3dd9a9529f70a35");
}

TEST(Sha256, KnownDigests) {
  // These are known digests for empty, short and multi-block inputs, so a faulty hasher shows up
  // here rather than as a changed fingerprint.
  EXPECT_EQ(test::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(test::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(test::Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace gon
