// The owning MPFR number: what a move leaves behind, and allocation failures that throw.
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

}  // namespace
}  // namespace gon
