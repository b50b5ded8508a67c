#include "product_expression.hpp"

#include <stdexcept>
#include <string>

#include "period_tree.hpp"

namespace gon {
namespace {

constexpr std::int32_t kGroupOrder = kPrime - 1;  // 65536 residues 1..65536

void Require(bool fact, const char* what) {
  if (!fact) throw std::logic_error(std::string("product expressions: ") + what);
}

void CheckLevel(int level) {
  if (level < 0 || level >= kSourceLevels) {
    throw std::out_of_range("product expressions: level " + std::to_string(level) +
                            " has no children that are periods");
  }
}

}  // namespace

ProductTables::ProductTables()
    : powers_(static_cast<std::size_t>(kGroupOrder)), logs_(static_cast<std::size_t>(kPrime), -1) {
  // Powers of 3; a residue met twice before the cycle closes means 3 is no primitive root.
  std::int32_t x = 1;
  for (std::int32_t e = 0; e < kGroupOrder; ++e) {
    const auto ux = static_cast<std::size_t>(x);
    Require(logs_[ux] < 0, "a power of 3 repeats before 65536 steps");
    powers_[static_cast<std::size_t>(e)] = x;
    logs_[ux] = e;
    // 3x < 3p, so two conditional subtractions reduce it; cheaper than a division per step.
    x *= kPrimitiveRoot;
    x -= x >= kPrime ? kPrime : 0;
    x -= x >= kPrime ? kPrime : 0;
  }
  Require(x == 1, "3^65536 is not 1 modulo 65537");

  // One scratch buffer for all levels: counts are at most 2^15, so 16 bits hold them.
  std::vector<std::uint16_t> cnt;
  for (int l = 0; l < kSourceLevels; ++l) {
    CountLevel(l, cnt);
    // Tree-difference form. A node (k, j) of levels 0..l carries the count of the level-l
    // period reached from it through second children only, index j + 2^l - 2^k; a term is
    // the change from the parent's number, so only node 0 and first children yield one.
    const std::int32_t n = std::int32_t{1} << l;
    auto number = [&](int k, std::int32_t j) {
      return static_cast<std::int32_t>(cnt[static_cast<std::size_t>(j + n - (std::int32_t{1} << k))]);
    };
    std::vector<Term>& base = base_[static_cast<std::size_t>(l)];
    if (const std::int32_t d = number(0, 0); d != 0) base.push_back(Term{0, d});
    for (int k = 1; k <= l; ++k) {
      const std::int32_t half = std::int32_t{1} << (k - 1);
      for (std::int32_t j = 0; j < 2 * half; ++j) {
        const std::int32_t d = number(k, j) - number(k - 1, j & (half - 1));
        if (d != 0) base.push_back(Term{NodeNumber(k, j), d});
      }
    }
  }
}

void ProductTables::CountLevel(int level, std::vector<std::uint16_t>& cnt) const {
  const std::int32_t n = std::int32_t{1} << level;
  // Count, over the residues z of the second child (l + 1, n) of (l, 0), the level-(l + 1)
  // period that holds 1 + z; siblings are hit equally often and add up to their parent.
  cnt.assign(static_cast<std::size_t>(2 * n), 0);
  const std::int32_t steps = std::int32_t{1} << (kDeepestLevel - level);
  for (std::int32_t m = 0; m < steps; ++m) {
    const std::int32_t z = powers_[static_cast<std::size_t>(n + 2 * n * m)];
    const std::int32_t w = z + 1 == kPrime ? 0 : z + 1;
    Require(w != 0, "1 + z vanished for a residue of the second child");
    // 2n is a power of two: the remainder is a mask.
    ++cnt[static_cast<std::size_t>(logs_[static_cast<std::size_t>(w)] & (2 * n - 1))];
  }
  for (std::int32_t i = 0; i < n; ++i) {
    Require(cnt[static_cast<std::size_t>(i)] == cnt[static_cast<std::size_t>(i + n)],
            "two siblings are counted unequally often");
  }
}

std::vector<std::int32_t> ProductTables::Coefficients(int level) const {
  CheckLevel(level);
  std::vector<std::uint16_t> cnt;
  CountLevel(level, cnt);
  return std::vector<std::int32_t>(cnt.begin(), cnt.begin() + (std::ptrdiff_t{1} << level));
}

const std::vector<Term>& ProductTables::Base(int level) const {
  CheckLevel(level);
  return base_[static_cast<std::size_t>(level)];
}

void ProductTables::AppendProductExpression(std::int32_t source, std::vector<Term>& out) const {
  if (source < 0 || source > kLastSourceNode) {
    throw std::out_of_range("product expressions: node " + std::to_string(source) +
                            " is not of levels 0 to 14");
  }
  const int l = LevelOf(source);
  const std::int32_t j = IndexOf(source);
  for (const Term& t : base_[static_cast<std::size_t>(l)]) {
    // Moving period (k, i) to (k, (i + j) mod 2^k): first node of level k plus the new index.
    const int k = LevelOf(t.node);
    const std::int32_t first = (std::int32_t{1} << k) - 1;
    const std::int32_t mask = (std::int32_t{1} << k) - 1;
    out.push_back(Term{first + (((t.node - first) + j) & mask), t.coefficient});
  }
}

const ProductTables& ProductTables::Shared() {
  static const ProductTables tables;
  return tables;
}

const std::vector<std::int32_t>& PowerTable() { return ProductTables::Shared().Powers(); }
const std::vector<std::int32_t>& LogTable() { return ProductTables::Shared().Logs(); }

std::vector<std::int32_t> ProductCoefficients(int level) { return ProductTables::Shared().Coefficients(level); }

const std::vector<Term>& BaseExpression(int level) { return ProductTables::Shared().Base(level); }

std::vector<Term> ProductExpression(std::int32_t source) {
  std::vector<Term> out;
  ProductTables::Shared().AppendProductExpression(source, out);
  return out;
}

}  // namespace gon
