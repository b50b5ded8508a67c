#include "product_expression.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "period_tree.hpp"

namespace gon {
namespace {

void Require(bool fact, const char* what) {
  if (!fact) throw std::logic_error(std::string("product expressions: ") + what);
}

}  // namespace

ProductTables::ProductTables() : ProductTables(kPrime) {}

ProductTables::ProductTables(std::int32_t prime)
    : prime_(prime),
      deepest_(gon::DeepestLevel(prime)),  // rejects anything but a Fermat prime first
      powers_(static_cast<std::size_t>(prime - 1)),
      logs_(static_cast<std::size_t>(prime), -1),
      base_(static_cast<std::size_t>(deepest_)) {
  // Powers of g; a residue met twice before the cycle closes means g is no primitive root.
  const std::int32_t g = PrimitiveRoot(prime);
  const std::int32_t order = prime - 1;
  std::int32_t x = 1;
  for (std::int32_t e = 0; e < order; ++e) {
    const auto ux = static_cast<std::size_t>(x);
    Require(logs_[ux] < 0, "a power of the primitive root repeats before P - 1 steps");
    powers_[static_cast<std::size_t>(e)] = x;
    logs_[ux] = e;
    // g x < 3p, so two conditional subtractions reduce it; cheaper than a division per step.
    x *= g;
    x -= x >= prime ? prime : 0;
    x -= x >= prime ? prime : 0;
  }
  Require(x == 1, "the powers of the primitive root do not return to 1 after P - 1 steps");

  // One scratch buffer for all levels: counts are at most 2^(L-l) <= 2^15, so 16 bits hold them.
  std::vector<std::uint16_t> cnt;
  for (int l = 0; l < deepest_; ++l) {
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
  const std::int32_t steps = std::int32_t{1} << (deepest_ - level);
  for (std::int32_t m = 0; m < steps; ++m) {
    const std::int32_t z = powers_[static_cast<std::size_t>(n + 2 * n * m)];
    const std::int32_t w = z + 1 == prime_ ? 0 : z + 1;
    // -1 = g^(2^L) lies in the first child's residues, so 1 + z cannot vanish.
    Require(w != 0, "1 + z vanished for a residue of the second child");
    // 2n is a power of two: the remainder is a mask.
    ++cnt[static_cast<std::size_t>(logs_[static_cast<std::size_t>(w)] & (2 * n - 1))];
  }
  for (std::int32_t i = 0; i < n; ++i) {
    Require(cnt[static_cast<std::size_t>(i)] == cnt[static_cast<std::size_t>(i + n)],
            "two siblings are counted unequally often");
  }
}

void ProductTables::CheckLevel(int level) const {
  if (level < 0 || level >= deepest_) {
    throw std::out_of_range("product expressions: level " + std::to_string(level) + " of the " +
                            std::to_string(prime_) + "-gon has no children that are periods");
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
  if (source < 0 || source > LastSourceNode()) {
    throw std::out_of_range("product expressions: node " + std::to_string(source) + " of the " +
                            std::to_string(prime_) + "-gon is not of levels 0 to " +
                            std::to_string(deepest_ - 1));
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

const ProductTables& ProductTables::For(std::int32_t prime) {
  // One table per prime: built on first use, thread-safe, never rebuilt.
  static std::array<std::once_flag, kFermatPrimes.size()> built;
  static std::array<std::unique_ptr<const ProductTables>, kFermatPrimes.size()> tables;
  const auto at = std::find(kFermatPrimes.begin(), kFermatPrimes.end(), prime);
  if (at == kFermatPrimes.end()) throw std::invalid_argument(NotFermatPrime(prime));
  const auto i = static_cast<std::size_t>(at - kFermatPrimes.begin());
  std::call_once(built[i], [&] { tables[i] = std::make_unique<const ProductTables>(prime); });
  return *tables[i];
}

const ProductTables& ProductTables::Shared() { return For(kPrime); }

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
