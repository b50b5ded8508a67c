#include "polygon.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "mpfr_text.hpp"
#include "period_tree.hpp"
#include "period_values.hpp"
#include "product_expression.hpp"

namespace gon {
namespace {

// Bits of the working precision that the construction loses, relative to each coordinate:
// the computed value b lies within 2^(EXP(b) - bits + loss) of the exact one (EXP(b) MPFR's
// exponent, 2^(EXP-1) <= |b| < 2^EXP). Measured by building the tree of 3, 5, 17, 257 and
// 65537 at 53 to 320 bits and comparing every vertex with MPFR's cos and sin at 400 bits; the
// largest losses seen (x / y) were: 3: exact / -1.1, 5: -1.0 / -0.1, 17: 2.6 / 5.1,
// 257: 14.7 / 20.4, 65537: 55.4 / 73.5 (both at vertex 37741 and vertex 1). The bounds below
// add 8 bits. y = sqrt((1 - x)(1 + x)) loses 18 bits more than x next to vertex 0, where
// 1 - x is as small as 4.6e-9.
constexpr PolygonLoss kLoss[] = {{3, 8, 8}, {5, 8, 8}, {17, 11, 14}, {257, 23, 29}, {65537, 64, 82}};

// Whether x, known to within 2^(EXP(x) - err), rounds to the same double as the exact value.
// The exact coordinates are irrational (so never on a midpoint) except the exact -1/2 of the
// 3-gon, which needs no check.
bool Decided(mpfr_srcptr x, mpfr_prec_t err) {
  return mpfr_can_round(x, err, MPFR_RNDN, MPFR_RNDZ, 54) != 0;
}

// Builds the tree at `bits` (16..65536) and hands x = leaf / 2 and y = sqrt((1 - x)(1 + x)) of
// every deepest period j, each step rounded once, to `take(j, x, y, bits)`; should a
// discriminant come out negative or `take` leave a leaf undecided (false), the whole tree is
// built again at twice the precision.
template <typename Take>
void ForEveryLeaf(const ProductTables& tables, mpfr_prec_t bits, Take take) {
  if (bits < 16 || bits > 65536) {
    throw std::invalid_argument("polygon: precision " + std::to_string(bits) + " is not one of 16..65536 bits");
  }
  const int deepest = tables.DeepestLevel();
  const std::int32_t leaves = std::int32_t{1} << deepest;
  const std::int32_t firstLeaf = NodeNumber(deepest, 0);
  for (;;) {
    const PeriodTree tree(tables, bits);
    bool decided = tree.NegativeDiscriminants().empty();
    MpfrNumber x(bits), one(bits), two(bits), y(bits);
    for (std::int32_t j = 0; decided && j < leaves; ++j) {
      mpfr_div_2ui(x.get(), tree.Value(firstLeaf + j), 1, MPFR_RNDN);
      mpfr_ui_sub(one.get(), 1, x.get(), MPFR_RNDN);
      mpfr_add_ui(two.get(), x.get(), 1, MPFR_RNDN);
      mpfr_mul(y.get(), one.get(), two.get(), MPFR_RNDN);
      mpfr_sqrt(y.get(), y.get(), MPFR_RNDN);
      decided = take(j, x.get(), y.get(), bits);
    }
    if (decided) return;
    if (bits >= 65536) throw std::logic_error("polygon: no precision up to 65536 bits decides every coordinate");
    bits = bits * 2 > 65536 ? 65536 : bits * 2;
  }
}

}  // namespace

PeriodTree::PeriodTree(const ProductTables& tables, mpfr_prec_t bits) : bits_(bits) {
  const DoublePeriods periods(tables);
  const auto count = static_cast<std::size_t>(tables.NodeCount());
  values_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values_.emplace_back(bits);
  mpfr_set_si(values_[0].get(), -1, MPFR_RNDN);

  MpfrNumber prod(bits), term(bits), square(bits), root(bits);
  std::vector<Term> terms;
  terms.reserve(128);
  for (std::int32_t s = 0; s <= tables.LastSourceNode(); ++s) {
    terms.clear();
    tables.AppendProductExpression(s, terms);
    // The product line: each c x a rounded, then added in the written order.
    mpfr_set_zero(prod.get(), 1);
    for (const Term& t : terms) {
      mpfr_srcptr a = values_[static_cast<std::size_t>(t.node)].get();
      const unsigned long magnitude = static_cast<unsigned long>(t.coefficient > 0 ? t.coefficient : -t.coefficient);
      // Most coefficients are 1 or 2 (93 % for 65537): those products are exact and need no
      // multiplication.
      if (magnitude == 2) {
        mpfr_mul_2ui(term.get(), a, 1, MPFR_RNDN);
        a = term.get();
      } else if (magnitude != 1) {
        mpfr_mul_ui(term.get(), a, magnitude, MPFR_RNDN);
        a = term.get();
      }
      if (t.coefficient > 0) {
        mpfr_add(prod.get(), prod.get(), a, MPFR_RNDN);
      } else {
        mpfr_sub(prod.get(), prod.get(), a, MPFR_RNDN);
      }
    }
    // The root line, for both children at once: (a_S +- sqrt(a_S^2 - 4 prod)) / 2.
    mpfr_srcptr aS = values_[static_cast<std::size_t>(s)].get();
    mpfr_sqr(square.get(), aS, MPFR_RNDN);
    mpfr_mul_2ui(prod.get(), prod.get(), 2, MPFR_RNDN);
    mpfr_sub(root.get(), square.get(), prod.get(), MPFR_RNDN);
    if (!mpfr_nan_p(root.get()) && mpfr_sgn(root.get()) < 0) negative_.push_back(s);
    mpfr_sqrt(root.get(), root.get(), MPFR_RNDN);  // NaN below zero
    const auto first = static_cast<std::size_t>(FirstChild(s));
    const auto second = static_cast<std::size_t>(SecondChild(s));
    const bool firstLarger = periods.Larger(FirstChild(s));
    mpfr_ptr larger = values_[firstLarger ? first : second].get();
    mpfr_ptr smaller = values_[firstLarger ? second : first].get();
    mpfr_add(larger, aS, root.get(), MPFR_RNDN);
    mpfr_div_2ui(larger, larger, 1, MPFR_RNDN);
    mpfr_sub(smaller, aS, root.get(), MPFR_RNDN);
    mpfr_div_2ui(smaller, smaller, 1, MPFR_RNDN);
  }
}

PolygonLoss PolygonLossBound(std::int32_t prime) {
  for (const PolygonLoss& l : kLoss) {
    if (l.prime == prime) return l;
  }
  throw std::invalid_argument(NotFermatPrime(prime));
}

mpfr_prec_t PolygonPrecision(std::int32_t prime) {
  const PolygonLoss loss = PolygonLossBound(prime);
  // 54 bits decide a rounding to 53 unless the value lies closer to a midpoint between two
  // doubles; among 2P coordinates the closest lies about log2(2P) bits closer (measured: 2^-74
  // relative for 65537, vertex 18083; 2^-65 for 257). 16 bits more, then whole 64-bit limbs.
  const int spread = static_cast<int>(std::bit_width(static_cast<std::uint32_t>(2 * prime)));
  const int bits = (loss.x > loss.y ? loss.x : loss.y) + 54 + spread + 16;
  return (bits + 63) / 64 * 64;
}

std::vector<VertexCoordinates> ConstructPolygon(std::int32_t prime) {
  return ConstructPolygon(prime, PolygonPrecision(prime));
}

std::vector<VertexCoordinates> ConstructPolygon(std::int32_t prime, mpfr_prec_t bits) {
  const ProductTables& tables = ProductTables::For(prime);
  const PolygonLoss loss = PolygonLossBound(prime);
  const int deepest = tables.DeepestLevel();
  const std::int32_t leaves = std::int32_t{1} << deepest;
  std::vector<VertexCoordinates> leaf(static_cast<std::size_t>(leaves));
  ForEveryLeaf(tables, bits, [&](std::int32_t j, mpfr_srcptr x, mpfr_srcptr y, mpfr_prec_t at) {
    leaf[static_cast<std::size_t>(j)] = VertexCoordinates{mpfr_get_d(x, MPFR_RNDN), mpfr_get_d(y, MPFR_RNDN)};
    return (deepest == 0 || Decided(x, at - loss.x)) && Decided(y, at - loss.y);
  });

  std::vector<VertexCoordinates> out(static_cast<std::size_t>(prime));
  out[0] = VertexCoordinates{1.0, 0.0};
  const std::vector<std::int32_t>& logs = tables.Logs();
  for (std::int32_t k = 1; k < prime; ++k) {
    // Residue k = g^e lies in the deepest period of index e mod 2^L, together with -k.
    const VertexCoordinates& c = leaf[static_cast<std::size_t>(logs[static_cast<std::size_t>(k)] & (leaves - 1))];
    out[static_cast<std::size_t>(k)] = VertexCoordinates{c.x, 2 * k < prime ? c.y : -c.y};
  }
  return out;
}

mpfr_prec_t PolygonDigitsPrecision(std::int32_t prime, int digits) {
  const PolygonLoss loss = PolygonLossBound(prime);
  if (digits < 1 || digits > kMaxPolygonDigits) {
    throw std::invalid_argument("polygon: " + std::to_string(digits) + " digits are not one of 1.." +
                                std::to_string(kMaxPolygonDigits));
  }
  const int spread = static_cast<int>(std::bit_width(static_cast<std::uint32_t>(2 * prime)));
  const int digitBits = static_cast<int>(std::ceil(digits * 3.3219280948873623)) + 1;
  const int bits = digitBits + (loss.x > loss.y ? loss.x : loss.y) + spread + 16;
  return (bits + 63) / 64 * 64;
}

PolygonTexts ConstructPolygonTexts(std::int32_t prime, int digits) {
  return ConstructPolygonTexts(prime, digits, PolygonDigitsPrecision(prime, digits));
}

PolygonTexts ConstructPolygonTexts(std::int32_t prime, int digits, mpfr_prec_t bits) {
  const ProductTables& tables = ProductTables::For(prime);
  PolygonDigitsPrecision(prime, digits);  // checks the digits
  const PolygonLoss loss = PolygonLossBound(prime);
  const int deepest = tables.DeepestLevel();
  const std::int32_t leaves = std::int32_t{1} << deepest;
  PolygonTexts texts;
  texts.leaves_.resize(static_cast<std::size_t>(leaves));
  MpfrNumber xError(64), yError(64);
  ForEveryLeaf(tables, bits, [&](std::int32_t j, mpfr_srcptr x, mpfr_srcptr y, mpfr_prec_t at) {
    // Within 2^(EXP(b) - bits + loss) of the exact value (the 3-gon's x = -1/2 is exact).
    mpfr_set_ui_2exp(xError.get(), deepest == 0 ? 0 : 1, mpfr_get_exp(x) - at + loss.x, MPFR_RNDN);
    mpfr_set_ui_2exp(yError.get(), 1, mpfr_get_exp(y) - at + loss.y, MPFR_RNDN);
    std::optional<std::string> xText = ProvenText(x, xError.get(), digits, '.');
    std::optional<std::string> yText = ProvenText(y, yError.get(), digits, '.');
    if (!xText || !yText) return false;
    texts.leaves_[static_cast<std::size_t>(j)] = VertexTexts{std::move(*xText), std::move(*yText)};
    return true;
  });

  MpfrNumber one(16), zero(16);
  mpfr_set_ui(one.get(), 1, MPFR_RNDN);
  mpfr_set_zero(zero.get(), 1);
  texts.origin_ = VertexTexts{*ProvenText(one.get(), zero.get(), digits, '.'), "0"};
  // Residue k = g^e lies in the deepest period of index e mod 2^L, together with -k.
  const std::vector<std::int32_t>& logs = tables.Logs();
  texts.leafOf_.resize(static_cast<std::size_t>(prime));
  for (std::int32_t k = 1; k < prime; ++k) {
    texts.leafOf_[static_cast<std::size_t>(k)] = logs[static_cast<std::size_t>(k)] & (leaves - 1);
  }
  return texts;
}

}  // namespace gon
