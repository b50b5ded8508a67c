// The portable wide-integer helpers against the compiler's 128-bit integer (where it exists)
// and against the identities that define them, so the portable path is proven on every build.
#include <gtest/gtest.h>

#include "detail/extended_detail.hpp"
#include "test_support.hpp"

namespace gon::extended_detail {
namespace {

using test::Cases;
using test::Operands;

// Operands that stress carries: all ones, powers of two and their neighbours, and random words.
std::uint64_t Stressing(Operands& g) {
  switch (g.Between(0, 3)) {
    case 0: return ~std::uint64_t{0} - static_cast<std::uint64_t>(g.Between(0, 3));
    case 1: return (std::uint64_t{1} << g.Between(0, 63)) + static_cast<std::uint64_t>(g.Between(-1, 1));
    case 2: return g.Fraction();
    default: return g.Word();
  }
}

U128 Add(U128 a, U128 b) { return {a.hi + b.hi + (a.lo + b.lo < a.lo ? 1u : 0u), a.lo + b.lo}; }
bool Less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

TEST(WideArithmetic, PortableMultiplyMatchesDefinition) {
  Operands g(11);
  for (int i = 0; i < Cases(200000); ++i) {
    const std::uint64_t a = Stressing(g), b = Stressing(g);
    const U128 p = MulWidePortable(a, b);
#ifdef GON_EXTENDED_NATIVE128
    ASSERT_EQ(p, MulWideNative(a, b)) << a << " * " << b;
#endif
    // Independent of any 128-bit type: the low word is the wrapped product, and the high word is
    // pinned by p = a*b being consistent with division by a (for a != 0).
    ASSERT_EQ(p.lo, a * b);
    if (a != 0 && (a >> 63) != 0) {
      const auto qr = Div128By64Portable(p.hi, p.lo, a);
      ASSERT_EQ(qr.quotient, b);
      ASSERT_EQ(qr.remainder, 0u);
    }
  }
  EXPECT_EQ(MulWidePortable(~0ull, ~0ull), (U128{~0ull - 1, 1}));
}

TEST(WideArithmetic, PortableDivisionMatchesDefinition) {
  Operands g(12);
  for (int i = 0; i < Cases(200000); ++i) {
    const std::uint64_t d = Stressing(g) | test::kTop;
    std::uint64_t hi = Stressing(g);
    if (hi >= d) hi = d - 1 - (hi & 1);
    const std::uint64_t lo = Stressing(g);
    const QuotientRemainder qr = Div128By64Portable(hi, lo, d);
#ifdef GON_EXTENDED_NATIVE128
    ASSERT_EQ(qr, Div128By64Native(hi, lo, d));
#endif
    // q*d + r = hi:lo and r < d.
    ASSERT_LT(qr.remainder, d);
    ASSERT_EQ(Add(MulWidePortable(qr.quotient, d), U128{0, qr.remainder}), (U128{hi, lo}));
  }
}

TEST(WideArithmetic, SquareRootIsFloorWithRemainder) {
  Operands g(13);
  for (int i = 0; i < Cases(100000); ++i) {
    std::uint64_t hi = Stressing(g);
    if ((hi >> 62) == 0) hi |= std::uint64_t{1} << 62;
    std::uint64_t lo = Stressing(g);
    if (g.Chance(4)) {  // exact squares and their neighbours
      const std::uint64_t r = g.Word() | test::kTop;
      const U128 sq = MulWidePortable(r, r);
      hi = sq.hi;
      lo = sq.lo + static_cast<std::uint64_t>(g.Between(-1, 1));
      if (lo == ~0ull && sq.lo == 0) --hi;
      if (lo == 0 && sq.lo == ~0ull) ++hi;
    }
    const RootRemainder portable = Sqrt128Portable(hi, lo);
    ASSERT_EQ(portable, Sqrt128(hi, lo));
    // r^2 + rem = n with rem <= 2r, i.e. r^2 <= n < (r + 1)^2.
    const U128 sq = MulWidePortable(portable.root, portable.root);
    ASSERT_EQ(Add(sq, portable.remainder), (U128{hi, lo}));
    ASSERT_FALSE(Less(Add(U128{0, portable.root}, U128{0, portable.root}), portable.remainder));
  }
  EXPECT_EQ(Sqrt128Portable(~0ull, ~0ull).root, ~0ull);
  EXPECT_EQ(Sqrt128Portable(std::uint64_t{1} << 62, 0).root, std::uint64_t{1} << 63);
}

TEST(WideArithmetic, ShiftRightJamKeepsLostBitsSticky) {
  const U128 v{0x8000000000000001ull, 0x0000000000000003ull};
  struct Case { int n; U128 want; };
  for (const Case& c : {Case{0, v}, Case{1, {0x4000000000000000ull, 0x8000000000000001ull}},
                        Case{64, {0, 0x8000000000000001ull}}, Case{65, {0, 0x4000000000000001ull}},
                        Case{127, {0, 1}}, Case{128, {0, 1}}, Case{500, {0, 1}}}) {
    EXPECT_EQ(ShiftRightJam(v, c.n), c.want) << c.n;
  }
  EXPECT_EQ(ShiftRightJam(U128{4, 0}, 2), (U128{1, 0}));  // nothing lost, nothing jammed
  EXPECT_EQ(ShiftRightJam(U128{0, 0}, 200), (U128{0, 0}));
}

}  // namespace
}  // namespace gon::extended_detail
