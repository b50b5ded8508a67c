/*
 * Builds test references without using the code under test. Period values are summed directly from
 * cosines, and level and parent come from closed formulas. Product and root lines are read
 * strictly, and a SHA-256 digest is computed. ReferencePeriods fills a function-local static on
 * first use and returns it thereafter.
 */
#include "script_checks.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace gon::test {

const std::vector<long double>& ReferencePeriods() {
  // The static is built once on first call, and the language makes that initialisation
  // thread-safe.
  static const std::vector<long double> periods = [] {
    constexpr std::int64_t p = 65537;
    // cosines[e] is cos(2 pi x / p) for x = 3^e mod p, so the exponent order follows powers of 3.
    std::vector<long double> cosines(65536);
    std::int64_t x = 1;
    for (auto& c : cosines) {
      c = std::cos(2.0L * std::numbers::pi_v<long double> * static_cast<long double>(x) / p);
      x = x * 3 % p;
    }
    // Levels 0..15 hold 2^16 - 1 = 65535 nodes.
    std::vector<long double> v(65535, 0.0L);
    for (int l = 0; l <= 15; ++l) {
      const std::size_t first = (std::size_t{1} << l) - 1;
      const std::size_t mask = (std::size_t{1} << l) - 1;
      // The node of index j at level l collects every exponent e with e mod 2^l = j. At level 1,
      // node 1 takes the even exponents and node 2 the odd ones; the root takes all of them.
      for (std::size_t e = 0; e < cosines.size(); ++e) v[first + (e & mask)] += cosines[e];
    }
    return v;
  }();
  return periods;
}

int ReferenceLevel(std::int32_t node) {
  int l = 0;
  while ((std::int64_t{1} << (l + 1)) - 1 <= node) ++l;
  return l;
}

std::int32_t ReferenceParent(std::int32_t node) {
  const int l = ReferenceLevel(node);
  const std::int32_t j = node - ((1 << l) - 1);
  // The parent's index is j reduced mod 2^(l-1) at level l - 1, which needs node > 0. For node 13:
  // l = 3, j = 6, and the parent is 3 + 6 % 4 = 5.
  return ((1 << (l - 1)) - 1) + j % (1 << (l - 1));
}

namespace {

// Digits without leading zeros ("0" alone is allowed); advances `s`.
std::optional<std::int32_t> ReadNumber(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  // At most six digits, so the value fits in int32 without overflow checks.
  if (n == 0 || n > 6 || (n > 1 && s[0] == '0')) return std::nullopt;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return value;
}

bool Eat(std::string_view& s, std::string_view text) {
  if (!s.starts_with(text)) return false;
  s.remove_prefix(text.size());
  return true;
}

}  // namespace

std::optional<std::vector<Term>> ReadProductLine(std::string_view line) {
  if (!Eat(line, "prod = ")) return std::nullopt;
  std::vector<Term> terms;
  while (!line.empty()) {
    int sign = 0;
    if (Eat(line, " + ")) {
      sign = 1;
    } else if (Eat(line, " - ")) {
      sign = -1;
    } else {
      return std::nullopt;
    }
    const auto c = ReadNumber(line);
    // A zero coefficient is refused, as is a number not followed by "*a".
    if (!c || *c == 0 || !Eat(line, "*a")) return std::nullopt;
    const auto node = ReadNumber(line);
    if (!node) return std::nullopt;
    terms.push_back(Term{*node, sign * *c});
  }
  // "prod = " with no terms after it is refused.
  if (terms.empty()) return std::nullopt;
  return terms;
}

std::optional<RootLine> ReadRootLine(std::string_view line) {
  RootLine r{};
  if (!Eat(line, "a")) return std::nullopt;
  const auto t = ReadNumber(line);
  if (!t || !Eat(line, " = (a")) return std::nullopt;
  const auto s = ReadNumber(line);
  if (!s) return std::nullopt;
  if (Eat(line, " + Sqrt[a")) {
    r.sign = '+';
  } else if (Eat(line, " - Sqrt[a")) {
    r.sign = '-';
  } else {
    return std::nullopt;
  }
  const auto s2 = ReadNumber(line);
  // The rest of the line must match exactly. sourceAgain is kept so the caller can check that both
  // sources agree.
  if (!s2 || line != "^2 - 4*prod])/2") return std::nullopt;
  r.target = *t;
  r.source = *s;
  r.sourceAgain = *s2;
  return r;
}

namespace {

// The 64 SHA-256 round constants, one per round.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

std::string Sha256Hex(std::string_view data) {
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string msg(data);
  const std::uint64_t bitLength = static_cast<std::uint64_t>(data.size()) * 8;
  // Padding appends 0x80, zeros up to 56 mod 64, then the bit length big-endian. An empty input
  // therefore becomes exactly one 64-byte block.
  msg += '\x80';
  while (msg.size() % 64 != 56) msg += '\0';
  for (int i = 7; i >= 0; --i) msg += static_cast<char>((bitLength >> (8 * i)) & 0xff);

  for (std::size_t block = 0; block < msg.size(); block += 64) {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
      for (std::size_t b = 0; b < 4; ++b) {
        // Words are read big-endian from the block.
        w[i] = (w[i] << 8) | static_cast<unsigned char>(msg[block + 4 * i + b]);
      }
    }
    for (std::size_t i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // Rounds work on a copy of the state, which is added back into it after the block.
    auto [a, b, c, d, e, f, g, hh] = h;
    for (std::size_t i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, hh};
    for (std::size_t i = 0; i < 8; ++i) h[i] += add[i];
  }
  std::string hex;
  char buf[9];
  for (const std::uint32_t word : h) {
    // Each word is written as eight lowercase hex digits; the buffer also holds the terminator,
    // giving 64 characters in all.
    std::snprintf(buf, sizeof buf, "%08x", word);
    hex += buf;
  }
  return hex;
}

}  // namespace gon::test
