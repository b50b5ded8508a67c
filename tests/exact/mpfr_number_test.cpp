// The owning MPFR number: what a move leaves behind, and allocation failures that throw; the
// store of many numbers of one precision.
#include "mpfr_number.hpp"

#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "sanitizers.hpp"

namespace gon {
namespace {

MpfrNumber Number(double value, mpfr_prec_t bits) {
  MpfrNumber x(bits);
  mpfr_set_d(x.get(), value, MPFR_RNDN);
  return x;
}

// Moved from, by construction or by assignment: a NaN, which can be read, copied, assigned to
// and destroyed; the value moved keeps its precision.
TEST(MpfrNumber, MovedFromIsANaN) {
  MpfrNumber a = Number(2.5, 100);
  MpfrNumber b(std::move(a));
  EXPECT_TRUE(mpfr_nan_p(a.get()));  // NOLINT(bugprone-use-after-move): what a move leaves is the point
  EXPECT_EQ(mpfr_cmp_d(b.get(), 2.5), 0);
  EXPECT_EQ(mpfr_get_prec(b.get()), 100);

  MpfrNumber c = Number(-7, 300);
  c = std::move(b);
  EXPECT_TRUE(mpfr_nan_p(b.get()));  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(mpfr_cmp_d(c.get(), 2.5), 0);
  EXPECT_EQ(mpfr_get_prec(c.get()), 100);

  // A moved-from number takes a value again, by copy or by move, and copies as a NaN.
  const MpfrNumber nan(a);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(mpfr_nan_p(nan.get()));
  a = c;
  EXPECT_EQ(mpfr_cmp_d(a.get(), 2.5), 0);
  EXPECT_EQ(mpfr_get_prec(a.get()), 100);
  MpfrNumber d(std::move(c));
  c = std::move(d);
  EXPECT_EQ(mpfr_cmp_d(c.get(), 2.5), 0);
  EXPECT_TRUE(mpfr_nan_p(d.get()));  // NOLINT(bugprone-use-after-move)

  MpfrNumber& self = c;
  c = std::move(self);
  EXPECT_EQ(mpfr_cmp_d(c.get(), 2.5), 0);

  // Moves inside a container that grows.
  std::vector<MpfrNumber> many;
  for (int i = 0; i < 100; ++i) many.push_back(Number(i, 64 + i));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(mpfr_cmp_si(many[static_cast<std::size_t>(i)].get(), i), 0);
}

// An allocation that cannot be had throws std::bad_alloc through MPFR and GMP, instead of
// their message and abort, and the numbers made before stay usable.
TEST(MpfrNumber, AllocationFailureThrows) {
  if (test::kSanitized) GTEST_SKIP() << "AddressSanitizer ends the process on an allocation this large";
  // mpfr_prec_t is a long: 32 bits on i686 and Windows, where no precision comes near 2^50.
#if defined(__i386__) || defined(_WIN32)
  ASSERT_EQ(sizeof(mpfr_prec_t), 4u);
  GTEST_SKIP() << "a precision of 2^50 bits needs a 64-bit mpfr_prec_t, which this target has not";
#else
  ASSERT_EQ(sizeof(mpfr_prec_t), 8u);
  const auto huge = static_cast<mpfr_prec_t>(std::int64_t{1} << 50);  // 128 TiB of limbs
  ThrowBadAllocFromGmp();
  const MpfrNumber before = Number(1.5, 200);
  EXPECT_THROW(MpfrNumber{huge}, std::bad_alloc);
  MpfrNumber grown = Number(3, 64);
  EXPECT_THROW(mpfr_set_prec(grown.get(), huge), std::bad_alloc);
  MpfrNumber sum(200);
  mpfr_add(sum.get(), before.get(), before.get(), MPFR_RNDN);
  EXPECT_EQ(mpfr_cmp_d(sum.get(), 3), 0);
#endif
}

// Numbers of a store, made across several blocks, then all written before any is read: each
// keeps its own limbs (a neighbour's writing would show in every limb, as k + 1/3 has all its
// bits set by turns), its precision and its address; a new one is a NaN. From numbers of a
// limb to ones larger than a block.
TEST(MpfrStore, EveryNumberKeepsItsLimbsAndAddress) {
  struct Case {
    mpfr_prec_t bits;
    std::size_t expected, count;
  };
  for (const Case c : {Case{2, 0, 100}, Case{64, 0, 1000}, Case{64, 1000, 1000}, Case{4223, 300, 700},
                       Case{4223, 0, 700}, Case{600000, 0, 5}}) {
    MpfrStore store(c.bits, c.expected);
    std::vector<mpfr_ptr> made;
    for (std::size_t k = 0; k < c.count; ++k) {
      made.push_back(store.Add());
      ASSERT_TRUE(mpfr_nan_p(made.back())) << c.bits << " bits, number " << k;
      ASSERT_EQ(mpfr_get_prec(made.back()), c.bits);
    }
    ASSERT_EQ(store.size(), c.count);
    MpfrNumber third(c.bits);
    for (std::size_t k = 0; k < c.count; ++k) {
      mpfr_set_ui(third.get(), 1, MPFR_RNDN);
      mpfr_div_ui(third.get(), third.get(), 3, MPFR_RNDN);
      mpfr_add_ui(store[k], third.get(), static_cast<unsigned long>(k), MPFR_RNDN);
    }
    for (std::size_t k = 0; k < c.count; ++k) {
      EXPECT_EQ(store[k], made[k]) << c.bits << " bits, number " << k;
      mpfr_set_ui(third.get(), 1, MPFR_RNDN);
      mpfr_div_ui(third.get(), third.get(), 3, MPFR_RNDN);
      mpfr_add_ui(third.get(), third.get(), static_cast<unsigned long>(k), MPFR_RNDN);
      EXPECT_TRUE(mpfr_equal_p(store[k], third.get())) << c.bits << " bits, number " << k;
    }
  }
}

}  // namespace
}  // namespace gon
