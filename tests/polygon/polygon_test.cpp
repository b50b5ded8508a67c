// The whole polygon: every coordinate the correctly rounded double of cos and sin, held
// against MPFR's own cos and sin at 320 bits; the precision's measured loss; the vertices
// whose chains fail in the 80-bit arithmetic.
#include "polygon.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "commands.hpp"
#include "failures.hpp"
#include "line_vectors.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace gon {
namespace {

constexpr mpfr_prec_t kExactBits = 320;

// cos and sin of 2 pi k / P at 320 bits for k = 0..P-1, by MPFR.
struct Exact {
  std::vector<MpfrNumber> cos, sin;
};

const Exact& ExactCoordinates(std::int32_t prime) {
  static std::map<std::int32_t, Exact> cache;
  auto [it, fresh] = cache.try_emplace(prime);
  if (fresh) {
    MpfrNumber angle(kExactBits), c(kExactBits), s(kExactBits);
    for (std::int32_t k = 0; k < prime; ++k) {
      mpfr_const_pi(angle.get(), MPFR_RNDN);
      mpfr_mul_si(angle.get(), angle.get(), 2 * k, MPFR_RNDN);
      mpfr_div_si(angle.get(), angle.get(), prime, MPFR_RNDN);
      mpfr_sin_cos(s.get(), c.get(), angle.get(), MPFR_RNDN);
      it->second.cos.push_back(c);
      it->second.sin.push_back(s);
    }
  }
  return it->second;
}

// The bits of a double, so that -0 and 0 differ.
std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

TEST(Polygon, EveryCoordinateIsTheCorrectlyRoundedDouble) {
  for (const std::int32_t prime : kFermatPrimes) {
    SCOPED_TRACE(prime);
    const std::vector<VertexCoordinates> v = ConstructPolygon(prime);
    const Exact& exact = ExactCoordinates(prime);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(prime));
    int wrong = 0;
    for (std::int32_t k = 0; k < prime && wrong < 5; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const double x = mpfr_get_d(exact.cos[i].get(), MPFR_RNDN);
      const double y = k == 0 ? 0.0 : mpfr_get_d(exact.sin[i].get(), MPFR_RNDN);
      if (Bits(v[i].x) != Bits(x) || Bits(v[i].y) != Bits(y)) {
        ++wrong;
        ADD_FAILURE() << "vertex " << k << ": (" << v[i].x << ", " << v[i].y << ") instead of (" << x << ", " << y << ")";
      }
    }
  }
}

// The construction's loss at the chosen precision, measured here as it was when the bound was
// set: relative to each coordinate b, log2 |b - exact| - EXP(b) + bits.
TEST(Polygon, MeasuredLossStaysBelowTheBound) {
  for (const std::int32_t prime : {17, 257, 65537}) {
    SCOPED_TRACE(prime);
    const ProductTables& tables = ProductTables::For(prime);
    const mpfr_prec_t bits = PolygonPrecision(prime);
    const PeriodTree tree(tables, bits);
    ASSERT_TRUE(tree.NegativeDiscriminants().empty());
    const Exact& exact = ExactCoordinates(prime);
    auto loss = [&](mpfr_srcptr b, mpfr_srcptr e) {
      MpfrNumber d(kExactBits);
      mpfr_sub(d.get(), b, e, MPFR_RNDN);
      if (mpfr_zero_p(d.get())) return -1000.0;
      return std::log2(std::fabs(mpfr_get_d(d.get(), MPFR_RNDN))) - static_cast<double>(mpfr_get_exp(b)) +
             static_cast<double>(bits);
    };
    double worstX = -1000.0, worstY = -1000.0;
    const int deepest = tables.DeepestLevel();
    MpfrNumber x(bits), a(bits), b(bits), y(bits);
    for (std::int32_t j = 0; j < (1 << deepest); ++j) {
      const auto k = static_cast<std::size_t>(tables.Powers()[static_cast<std::size_t>(j)]);
      mpfr_div_2ui(x.get(), tree.Value(NodeNumber(deepest, j)), 1, MPFR_RNDN);
      mpfr_ui_sub(a.get(), 1, x.get(), MPFR_RNDN);
      mpfr_add_ui(b.get(), x.get(), 1, MPFR_RNDN);
      mpfr_mul(y.get(), a.get(), b.get(), MPFR_RNDN);
      mpfr_sqrt(y.get(), y.get(), MPFR_RNDN);
      mpfr_abs(b.get(), exact.sin[k].get(), MPFR_RNDN);
      worstX = std::max(worstX, loss(x.get(), exact.cos[k].get()));
      worstY = std::max(worstY, loss(y.get(), b.get()));
    }
    std::printf("polygon %d at %ld bits: loss x %.1f, y %.1f bits (bounds %d, %d)\n", prime, static_cast<long>(bits),
                worstX, worstY, PolygonLossBound(prime).x, PolygonLossBound(prime).y);
    EXPECT_LE(worstX, PolygonLossBound(prime).x);
    EXPECT_LE(worstY, PolygonLossBound(prime).y);
    EXPECT_GE(worstX, PolygonLossBound(prime).x - 12) << "the bound is far above what is lost";
  }
}

class CoordinateSink final : public ChainSink {
 public:
  void Result(std::int32_t, const ChainValue&) override {}
  void Coordinate(std::int64_t, const ChainValue& value) override {
    x = MpfrNumber(64);
    value.CopyTo(x.get());
    given = true;
  }
  MpfrNumber x{64};
  bool given = false;
};

// The tree at 64 bits takes the steps of the 80-bit arithmetic: some discriminants round
// below zero, and the vertices beneath them cannot be constructed there. The chains of those
// vertices fail in the 80-bit chain evaluator too, while the polygon gives them correctly.
TEST(Polygon, VerticesThatFailIn80Bits) {
  const ProductTables& tables = ProductTables::Shared();
  const PeriodTree tree(tables, 64);
  ASSERT_FALSE(tree.NegativeDiscriminants().empty());
  std::set<std::int32_t> failing;
  for (std::int32_t j = 0; j < (1 << kDeepestLevel); ++j) {
    if (mpfr_nan_p(tree.Value(NodeNumber(kDeepestLevel, j)))) failing.insert(tables.Powers()[static_cast<std::size_t>(j)]);
  }
  ASSERT_FALSE(failing.empty());
  std::printf("negative discriminants at 64 bits: %zu sources; %zu vertices fail (first %d)\n",
              tree.NegativeDiscriminants().size(), 2 * failing.size(), *failing.begin());

  const std::vector<VertexCoordinates> polygon = ConstructPolygon(65537);
  const Exact& exact = ExactCoordinates(65537);
  std::vector<std::int32_t> sample(failing.begin(), failing.end());
  if (sample.size() > 6) sample.resize(6);
  for (const std::int32_t k : sample) {
    SCOPED_TRACE(k);
    VectorLineStream script(BuildCalculationScript(65537, k));
    CoordinateSink sink;
    EXPECT_THROW(EvaluateChain(script, sink, ChainOptions{65537, 0, false}), EInvalidOp);
    const auto i = static_cast<std::size_t>(k);
    EXPECT_EQ(polygon[i].x, mpfr_get_d(exact.cos[i].get(), MPFR_RNDN));
    EXPECT_EQ(polygon[i].y, mpfr_get_d(exact.sin[i].get(), MPFR_RNDN));
  }
  // Vertices that do not fail: the 80-bit chain ends at the tree's value, bit for bit.
  for (const std::int32_t k : {1, 8192, 12345}) {
    SCOPED_TRACE(k);
    ASSERT_FALSE(failing.count(k) || failing.count(65537 - k));
    VectorLineStream script(BuildCalculationScript(65537, k));
    CoordinateSink sink;
    EvaluateChain(script, sink, ChainOptions{65537, 0, false});
    ASSERT_TRUE(sink.given);
    MpfrNumber half(64);
    mpfr_div_2ui(half.get(), tree.Value(TargetNode(65537, k)), 1, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(half.get(), sink.x.get()));
  }
}

// Too low a precision is raised until every coordinate is decided: the same doubles.
TEST(Polygon, LowPrecisionIsRaisedUntilEveryCoordinateIsDecided) {
  for (const auto& [prime, bits] : {std::pair{257, 16}, {65537, 64}}) {
    SCOPED_TRACE(prime);
    const auto low = ConstructPolygon(prime, bits);
    const auto normal = ConstructPolygon(prime);
    ASSERT_EQ(low.size(), normal.size());
    for (std::size_t k = 0; k < low.size(); ++k) {
      ASSERT_EQ(Bits(low[k].x), Bits(normal[k].x)) << k;
      ASSERT_EQ(Bits(low[k].y), Bits(normal[k].y)) << k;
    }
  }
}

TEST(Polygon, RejectsBadArguments) {
  EXPECT_THROW(ConstructPolygon(7), std::invalid_argument);
  EXPECT_THROW(ConstructPolygon(65536), std::invalid_argument);
  EXPECT_THROW(ConstructPolygon(17, 15), std::invalid_argument);
  EXPECT_THROW(ConstructPolygon(17, 65537), std::invalid_argument);
  EXPECT_THROW(PolygonPrecision(0), std::invalid_argument);
  std::ostringstream out, err;
  EXPECT_THROW(cli::PolygonCommand(9, 0, out, err), std::invalid_argument);
  EXPECT_EQ(out.str(), "");
}

// The text: header, one line per vertex, each number the shortest text that reads back.
TEST(Polygon, WrittenText) {
  std::ostringstream small, err;
  ASSERT_EQ(cli::PolygonCommand(3, 0, small, err), cli::kExitOk);
  EXPECT_EQ(small.str(), "k\tx\ty\n0\t1\t0\n1\t-0.5\t0.8660254037844386\n2\t-0.5\t-0.8660254037844386\n");

  for (const std::int32_t prime : {17, 65537}) {
    SCOPED_TRACE(prime);
    std::ostringstream out;
    ASSERT_EQ(cli::PolygonCommand(prime, 0, out, err), cli::kExitOk);
    const std::vector<VertexCoordinates> v = ConstructPolygon(prime);
    std::istringstream in(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "k\tx\ty");
    std::int32_t k = 0;
    while (std::getline(in, line)) {
      const auto tab1 = line.find('\t');
      const auto tab2 = line.find('\t', tab1 + 1);
      ASSERT_NE(tab2, std::string::npos) << line;
      EXPECT_EQ(line.substr(0, tab1), std::to_string(k));
      for (const auto& [text, value] : {std::pair{line.substr(tab1 + 1, tab2 - tab1 - 1), v[static_cast<std::size_t>(k)].x},
                                        {line.substr(tab2 + 1), v[static_cast<std::size_t>(k)].y}}) {
        double back = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_TRUE(r.ec == std::errc{} && r.ptr == text.data() + text.size()) << line;
        EXPECT_EQ(Bits(back), Bits(value)) << line;
        // Shortest: no digit can go (17 significant digits always suffice, fewer usually do).
        char shorter[32];
        const auto s = std::to_chars(shorter, shorter + sizeof shorter, value);
        EXPECT_EQ(std::string(shorter, s.ptr), text);
      }
      ++k;
    }
    EXPECT_EQ(k, prime);
  }
}

}  // namespace
}  // namespace gon
