#include "constructible.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <stdexcept>
#include <tuple>

#include "period_tree.hpp"

namespace gon {
namespace {

// The Fermat primes as the 64-bit numbers that N is made of.
constexpr auto kPrimes64 = [] {
  std::array<std::uint64_t, kFermatPrimes.size()> primes{};
  for (std::size_t i = 0; i < primes.size(); ++i) primes[i] = static_cast<std::uint64_t>(kFermatPrimes[i]);
  return primes;
}();

// Every constructible N >= 3 below 2^63, ascending: the 32 odd parts times powers of two.
const std::vector<std::uint64_t>& ConstructibleList() {
  static const std::vector<std::uint64_t> list = [] {
    std::vector<std::uint64_t> all;
    for (unsigned subset = 0; subset < 1u << kPrimes64.size(); ++subset) {
      std::uint64_t odd = 1;
      for (std::size_t i = 0; i < kPrimes64.size(); ++i) {
        if ((subset >> i & 1u) != 0) odd *= kPrimes64[i];
      }
      for (std::uint64_t n = odd; n < (std::uint64_t{1} << 63); n *= 2) {
        if (n >= 3) all.push_back(n);
      }
    }
    std::sort(all.begin(), all.end());
    return all;
  }();
  return list;
}

// The prime factors of n with their exponents, ascending (trial division; n up to 2^32 or so).
std::vector<std::pair<std::uint64_t, int>> Factor(std::uint64_t n) {
  std::vector<std::pair<std::uint64_t, int>> factors;
  for (std::uint64_t q = 2; q * q <= n; q += q == 2 ? 1 : 2) {
    int e = 0;
    while (n % q == 0) {
      n /= q;
      ++e;
    }
    if (e > 0) factors.emplace_back(q, e);
  }
  if (n > 1) factors.emplace_back(n, 1);
  return factors;
}


// x^-1 modulo m, for x and m coprime (m >= 2); extended Euclid.
std::uint64_t Inverse(std::uint64_t x, std::uint64_t m) {
  std::int64_t r0 = static_cast<std::int64_t>(m), r1 = static_cast<std::int64_t>(x % m);
  std::int64_t t0 = 0, t1 = 1;
  while (r1 != 0) {
    const std::int64_t q = r0 / r1;
    std::tie(r0, r1) = std::pair(r1, r0 - q * r1);
    std::tie(t0, t1) = std::pair(t1, t0 - q * t1);
  }
  const auto mm = static_cast<std::int64_t>(m);
  return static_cast<std::uint64_t>((t0 % mm + mm) % mm);
}

// (a x b) mod m without overflow, by doubling and adding: every sum stays below 2m and is
// reduced at once. No 128-bit integers, which 32-bit targets (i686) do not have.
std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  a %= m;
  b %= m;
  std::uint64_t r = 0;
  while (b != 0) {
    if ((b & 1u) != 0) r = r >= m - a ? r - (m - a) : r + a;
    a = a >= m - a ? a - (m - a) : a + a;
    b >>= 1;
  }
  return r;
}

}  // namespace

std::optional<SidesFactors> ConstructibleFactors(std::uint64_t n) {
  if (n < 3) return std::nullopt;
  SidesFactors f;
  f.twoExponent = std::countr_zero(n);
  std::uint64_t odd = n >> f.twoExponent;
  for (const std::uint64_t p : kPrimes64) {
    if (odd % p == 0) {
      odd /= p;
      f.primes.push_back(static_cast<std::int32_t>(p));
    }
  }
  if (odd != 1) return std::nullopt;
  return f;
}

namespace {

// An exponent as superscript digits (UTF-8), as a reader writes 3².
std::string Superscript(int e) {
  static constexpr const char* kDigits[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                            "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  std::string text;
  for (const char c : std::to_string(e)) text += kDigits[c - '0'];
  return text;
}

}  // namespace

std::optional<std::string> WhyNotConstructible(std::uint64_t n) {
  if (n < 3) return std::to_string(n) + " is below 3: a polygon has at least 3 sides";
  if (IsConstructible(n)) return std::nullopt;
  const auto factors = Factor(n);
  std::string product;
  std::vector<std::uint64_t> notFermat;
  for (const auto& [q, e] : factors) {
    if (!product.empty()) product += " \u00d7 ";
    product += std::to_string(q);
    if (e > 1) product += Superscript(e);
    if (q == 2) continue;
    if (!IsFermatPrime(q)) notFermat.push_back(q);
  }
  std::string start;  // "N = factors: ", unless N is itself the prime at fault
  if (factors.size() > 1 || factors.front().second > 1) {
    start = std::to_string(n);
    start.append(" = ").append(product).append(": ");
  }
  const auto list = [](const std::vector<std::uint64_t>& qs) {
    std::string text;
    for (std::size_t i = 0; i < qs.size(); ++i) {
      if (i > 0) text += i + 1 == qs.size() ? " and " : ", ";
      text += std::to_string(qs[i]);
    }
    return text;
  };
  if (!notFermat.empty()) {
    return start + NotFermatPrime(list(notFermat), notFermat.size());
  }
  return start + "a Fermat prime may appear once";
}

std::optional<std::uint64_t> ConstructibleBelow(std::uint64_t n) {
  const auto& list = ConstructibleList();
  const auto it = std::lower_bound(list.begin(), list.end(), n);
  if (it == list.begin()) return std::nullopt;
  return *std::prev(it);
}

std::uint64_t ConstructibleAbove(std::uint64_t n) {
  const auto& list = ConstructibleList();
  const auto it = std::upper_bound(list.begin(), list.end(), n);
  if (it == list.end()) throw std::out_of_range("no constructible N above " + std::to_string(n) + " below 2^63");
  return *it;
}

AngleSplit SplitAngle(std::uint64_t n, std::uint64_t k) {
  if (!IsConstructible(n)) throw std::invalid_argument(std::to_string(n) + "-gon: not constructible");
  AngleSplit split;
  k %= n;
  const std::uint64_t g = std::gcd(k, n);
  split.k = k / g;
  split.n = n / g;
  if (split.n == 1) return split;
  split.twoExponent = std::countr_zero(split.n);
  const std::uint64_t odd = split.n >> split.twoExponent;
  if (split.twoExponent > 0) {
    const std::uint64_t power = std::uint64_t{1} << split.twoExponent;
    split.twoResidue = MulMod(split.k, Inverse(odd, power), power);
  }
  for (const std::uint64_t p : kPrimes64) {
    if (odd % p != 0) continue;
    const std::uint64_t rest = split.n / p;
    split.primes.push_back({static_cast<std::int32_t>(p), static_cast<std::int32_t>(MulMod(split.k, Inverse(rest, p), p))});
  }
  return split;
}

}  // namespace gon
