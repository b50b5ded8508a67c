// The number text of MPFR values: their decimal digits, by integer arithmetic of our own where
// it settles them (mpfr_get_str for the rest), in the number text's shape.
#include "mpfr_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mpfr_number.hpp"
#include "detail/number_shape.hpp"

namespace gon {
namespace {

static_assert(GMP_NAIL_BITS == 0, "whole limbs");
constexpr int kLimbBits = GMP_NUMB_BITS;
static_assert(kLimbBits == 64 || kLimbBits == 32, "64-bit or 32-bit limbs");

// One multiplication of the fraction by the largest power of ten below 2^B gives that many
// digits: 10^19 < 2^64, 10^9 < 2^32.
constexpr std::size_t kGroupDigits = kLimbBits == 64 ? 19 : 9;
constexpr auto kGroupPower =
    static_cast<mp_limb_t>(kLimbBits == 64 ? std::uint64_t{10000000000000000000u} : std::uint64_t{1000000000u});

constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

void PutPair(char* out, std::uint32_t v) { std::memcpy(out, kPairs.data() + 2 * v, 2); }

// Nine digits of v < 10^9, leading zeros written, into out[0 .. 9) for each v: v / 10^8 in
// fixed point with 57 fraction bits, its multiplier rounded up (by v 0.24 / 2^57 < 0.17 / 10^8
// in all, less than the last digit's place), then the digits taken off the top, two at a time,
// by exact products. Several at once, as they do not wait for each other.
constexpr std::uint64_t kNineMultiplier = 1441151881;  // ceil(2^57 / 10^8)
constexpr std::uint64_t kNineMask = (std::uint64_t{1} << 57) - 1;

template <std::size_t N>
void PutNines(char* const (&out)[N], const std::uint32_t (&v)[N]) {
  std::uint64_t y[N];
  for (std::size_t k = 0; k < N; ++k) {
    y[k] = std::uint64_t{v[k]} * kNineMultiplier;
    out[k][0] = static_cast<char>('0' + (y[k] >> 57));
  }
  for (int i = 1; i < 9; i += 2) {
    for (std::size_t k = 0; k < N; ++k) {
      y[k] = (y[k] & kNineMask) * 100;
      PutPair(out[k] + i, static_cast<std::uint32_t>(y[k] >> 57));
    }
  }
}

// The kGroupDigits digits of each of G groups g < kGroupPower, leading zeros written, one group
// after the other from `out` on.
template <std::size_t G>
void PutGroups(char* out, const mp_limb_t* g) {
  if constexpr (kGroupDigits == 19) {
    constexpr std::uint64_t kTen9 = 1000000000, kTen18 = kTen9 * kTen9;
    char* at[2 * G];
    std::uint32_t nines[2 * G];
    for (std::size_t k = 0; k < G; ++k) {
      const auto v = static_cast<std::uint64_t>(g[k]);
      char* group = out + k * kGroupDigits;
      group[0] = static_cast<char>('0' + v / kTen18);
      const std::uint64_t rest = v % kTen18;
      at[2 * k] = group + 1;
      at[2 * k + 1] = group + 10;
      nines[2 * k] = static_cast<std::uint32_t>(rest / kTen9);
      nines[2 * k + 1] = static_cast<std::uint32_t>(rest % kTen9);
    }
    PutNines(at, nines);
  } else {
    char* at[G];
    std::uint32_t nines[G];
    for (std::size_t k = 0; k < G; ++k) {
      at[k] = out + k * kGroupDigits;
      nines[k] = static_cast<std::uint32_t>(g[k]);
    }
    PutNines(at, nines);
  }
}

// Every group of `groups`, four at a time.
void PutAllGroups(char* out, const std::vector<mp_limb_t>& groups) {
  std::size_t k = 0;
  for (; k + 4 <= groups.size(); k += 4) PutGroups<4>(out + k * kGroupDigits, groups.data() + k);
  for (; k < groups.size(); ++k) PutGroups<1>(out + k * kGroupDigits, groups.data() + k);
}

// The working storage of a conversion, kept for the next one on the same thread: a chain's
// values come one after the other, each with as many limbs and digits as the last.
struct Scratch {
  std::vector<mp_limb_t> fraction;
  std::vector<char> digits;
  std::vector<mp_limb_t> groups;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

}  // namespace

// |x| = whole + F / 2^(B L), F the fraction in L limbs. Each multiplication of F by 10^D gives
// the next D digits as the limb carried out. F is exact at first; once it has more limbs than
// multiplications still to come, plus one, the lowest are dropped (from then on one after each
// multiplication), which makes the digits those of a lower end of an interval holding |x|.
// A multiplication widens the interval by less than 2^B, the limb dropped after it narrows the
// unit by 2^B: its width stays below 3 units of the lowest limb kept, and after the last
// multiplication, of two limbs, below 3 10^D / 2^2B of one unit of the last digit written. The rounding after digit n is settled when the digits after it, with that width,
// stay on one side of a half; else (a tie among them) mpfr_get_str decides.
std::optional<mpfr_exp_t> FastDecimalDigits(mpfr_srcptr x, std::size_t n, char* out) {
  if (n == 0 || n > kFastDecimalDigits || !mpfr_regular_p(x)) return std::nullopt;
  const mpfr_exp_t exp = mpfr_get_exp(x);  // 2^(exp - 1) <= |x| < 2^exp
  if (exp > 31 || exp < -63) return std::nullopt;
  const auto limbs = static_cast<std::size_t>((mpfr_get_prec(x) + kLimbBits - 1) / kLimbBits);
  const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(x));  // |x| = m 2^(exp - B limbs)

  Scratch& scratch = ThreadScratch();
  std::vector<mp_limb_t>& f = scratch.fraction;  // f[0] the lowest limb
  std::uint32_t whole = 0;
  if (exp > 0) {
    const auto shift = static_cast<unsigned>(exp);
    whole = static_cast<std::uint32_t>(m[limbs - 1] >> (kLimbBits - shift));
    f.resize(limbs);  // every limb written below
    mpn_lshift(f.data(), m, static_cast<mp_size_t>(limbs), shift);
  } else {
    // Below one: zeros above m, and m shifted down by the rest into the limb below it.
    const auto down = static_cast<std::size_t>(-exp);
    const auto shift = static_cast<unsigned>(down % kLimbBits);
    f.assign(limbs + down / kLimbBits + 1, 0);
    if (shift == 0) {
      std::memcpy(f.data() + 1, m, limbs * sizeof(mp_limb_t));
    } else {
      f[0] = mpn_rshift(f.data() + 1, m, static_cast<mp_size_t>(limbs), shift);
    }
  }

  const std::size_t want = n + 2;  // the digit after the n-th, and at least one more
  std::vector<char>& digits = scratch.digits;
  digits.resize(want + 2 * kGroupDigits + 10);
  std::size_t have = 0;
  mpfr_exp_t e = 0;
  if (whole != 0) {
    char* end = number_shape::WriteInt(digits.data(), whole);
    have = static_cast<std::size_t>(end - digits.data());
    e = static_cast<mpfr_exp_t>(have);
  }
  // The multiplications: for the digits wanted after the whole part's, or below one for those
  // and the zeros before them, fewer than (1 - exp) log10 2 + 1 as |x| >= 2^(exp - 1)
  // (78914 / 2^18 exceeds log10 2 a little).
  const std::size_t positions =
      whole != 0 ? want - std::min(want, have) : want + (static_cast<std::size_t>(1 - exp) * 78914 >> 18) + 1;
  const std::size_t steps = (positions + kGroupDigits - 1) / kGroupDigits;
  std::size_t low = 0;
  const std::size_t size = f.size();
  std::vector<mp_limb_t>& groups = scratch.groups;  // the digits after the first group's, written at the end
  groups.clear();
  std::size_t written = have;
  bool exact = true;
  for (std::size_t step = 0; have < want; ++step) {
    if (exact) {
      while (low < size && f[low] == 0) ++low;  // dropped for free
      if (low == size) break;                   // the rest is zeros
    }
    if (step >= steps) return std::nullopt;  // not planned for
    const std::size_t allowed = steps - step + 1;  // two limbs at the last multiplication
    if (size - low > allowed) {
      for (std::size_t i = low; exact && i < size - allowed; ++i) exact = f[i] == 0;
      low = size - allowed;
    }
    const mp_limb_t group = mpn_mul_1(f.data() + low, f.data() + low, static_cast<mp_size_t>(size - low), kGroupPower);
    if (have == 0) {
      if (group == 0) {
        e -= static_cast<mpfr_exp_t>(kGroupDigits);
        continue;
      }
      char first[kGroupDigits];
      PutGroups<1>(first, &group);
      std::size_t zeros = 0;
      while (first[zeros] == '0') ++zeros;
      std::memcpy(digits.data(), first + zeros, kGroupDigits - zeros);
      have = kGroupDigits - zeros;
      e -= static_cast<mpfr_exp_t>(zeros);
    } else {
      if (groups.empty()) written = have;
      groups.push_back(group);
      have += kGroupDigits;
    }
  }
  PutAllGroups(digits.data() + written, groups);
  if (have < want) {
    std::memset(digits.data() + have, '0', want - have);
    have = want;
  }

  bool restZero = true, restNine = true;
  for (std::size_t i = n + 1; i < have; ++i) {
    restZero = restZero && digits[i] == '0';
    restNine = restNine && digits[i] == '9';
  }
  bool fractionZero = true;
  for (std::size_t i = low; fractionZero && i < size; ++i) fractionZero = f[i] == 0;
  const char next = digits[n];
  bool up = false;
  if (next < '4' || (next == '4' && !restNine)) {
    up = false;
  } else if (next > '5' || (next == '5' && !(restZero && fractionZero))) {
    up = true;
  } else {
    return std::nullopt;
  }
  if (up) {
    std::size_t i = n;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits[0] = '1';  // 99...9 became 100...0
      ++e;
    } else {
      ++digits[i - 1];
    }
  }
  std::memcpy(out, digits.data(), n);
  return e;
}

mpfr_exp_t DecimalDigits(mpfr_srcptr x, std::size_t n, char* out) {
  if (const std::optional<mpfr_exp_t> e = FastDecimalDigits(x, n, out)) return *e;
  std::vector<char> raw(n + 2);
  mpfr_exp_t e = 0;
  mpfr_get_str(raw.data(), &e, 10, n, x, MPFR_RNDN);
  std::memcpy(out, raw.data() + (raw[0] == '-' ? 1 : 0), n);
  return e;
}

std::optional<std::string> ProvenText(mpfr_srcptr x, mpfr_srcptr error, int digits, char mark) {
  if (digits < 1) return std::nullopt;
  const auto n = static_cast<std::size_t>(digits);
  // Every number in [lo, hi] rounds to the same text when both ends do: rounding to nearest is
  // monotonic. The ends are rounded outward, so the exact interval lies within.
  const mpfr_prec_t bits = mpfr_get_prec(x) + 64;
  MpfrNumber lo(bits), hi(bits);
  mpfr_sub(lo.get(), x, error, MPFR_RNDD);
  mpfr_add(hi.get(), x, error, MPFR_RNDU);
  if (mpfr_zero_p(lo.get()) && mpfr_zero_p(hi.get())) return "0";
  if (mpfr_zero_p(lo.get()) || mpfr_zero_p(hi.get()) || mpfr_sgn(lo.get()) != mpfr_sgn(hi.get())) return std::nullopt;
  std::vector<char> low(n), high(n);
  const mpfr_exp_t lowExponent = DecimalDigits(lo.get(), n, low.data());
  const mpfr_exp_t highExponent = DecimalDigits(hi.get(), n, high.data());
  if (low != high || lowExponent != highExponent) return std::nullopt;
  std::string text(number_shape::MaxText(n), '\0');
  const char* end = number_shape::WriteShape(text.data(), mpfr_sgn(lo.get()) < 0, lowExponent, low.data(), n, mark);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

std::string FormatMpfr(mpfr_srcptr x, int digits, char mark) {
  if (mpfr_nan_p(x)) return "NAN";
  if (mpfr_inf_p(x)) return mpfr_signbit(x) ? "-INF" : "INF";
  if (mpfr_zero_p(x)) return "0";
  // The digits behind the room of the text, which WriteShape fills from the front.
  const auto count = static_cast<std::size_t>(digits);
  std::string text(number_shape::MaxText(count) + count, '\0');
  char* raw = text.data() + number_shape::MaxText(count);
  const mpfr_exp_t e = DecimalDigits(x, count, raw);
  std::size_t n = count;
  while (n > 1 && raw[n - 1] == '0') --n;
  const char* end = number_shape::WriteShape(text.data(), mpfr_signbit(x) != 0, e, raw, n, mark);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

}  // namespace gon
