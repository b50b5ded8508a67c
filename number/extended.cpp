// The 80-bit extended arithmetic in software, on integers.
//
// Every operation reduces its operands to (sign, exponent, normalised 64-bit significand), forms
// the exact result or a 128-bit truncation of it with a sticky bit, and hands that to RoundPack,
// the one place where rounding, overflow, gradual underflow and encoding happen.
//
// Underflow follows the x87 with underflow masked: it is reported when the result is tiny and
// inexact, and "tiny" is judged after rounding - a result that rounds, with the exponent range
// unbounded, to the smallest normal magnitude 2^-16382 is not tiny. (The x87 of the build machine
// was checked for this on a product just below 2^-16382; the tests compare against it.)
//
// NaN operands propagate as the x87 does it: a signalling NaN raises invalid, the result is the
// quiet NaN operand, or of two NaNs of the same kind the one with the larger significand (the
// positive one on a tie). Unlike the x87, unnormals, pseudo-infinities and pseudo-NaNs are not
// invalid operands here: they are read as the header describes.
#include "extended.hpp"

#include <bit>
#include <utility>

#include "detail/extended_detail.hpp"

namespace gon {
namespace {

using extended_detail::U128;

constexpr std::int32_t kFieldMax = 0x7FFF;  // infinities and NaNs
// A finite operand or result is significand x 2^(exponent - kScale).
constexpr std::int32_t kScale = 16383 + 63;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr std::uint64_t kFraction = ~kIntegerBit;
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;  // half an ulp, in the round word
constexpr Extended kDefaultNaN = Extended::FromBits(0xFFFF, 0xC000000000000000u);

enum class Kind { kZero, kFinite, kInfinity, kNaN };

struct Unpacked {
  bool sign = false;
  Kind kind = Kind::kZero;
  std::int32_t exp = 0;   // for kFinite: the value is sig x 2^(exp - kScale), exp may be < 1
  std::uint64_t sig = 0;  // for kFinite: top bit set
};

Unpacked Unpack(Extended v) {
  Unpacked u;
  u.sign = v.SignBit();
  const auto field = static_cast<std::int32_t>(v.ExponentField());
  const std::uint64_t sig = v.Significand();
  if (field == kFieldMax) {
    u.kind = (sig & kFraction) == 0 ? Kind::kInfinity : Kind::kNaN;
    return u;
  }
  if (sig == 0) return u;  // zero, whatever the exponent field
  // Denormals, pseudo-denormals and unnormals all stand for their value: normalise them.
  const int shift = std::countl_zero(sig);
  u.kind = Kind::kFinite;
  u.sig = sig << shift;
  u.exp = (field == 0 ? 1 : field) - shift;
  return u;
}

Extended Pack(bool sign, std::int32_t field, std::uint64_t sig) {
  return Extended::FromBits(static_cast<std::uint16_t>((sign ? 0x8000u : 0u) | static_cast<unsigned>(field)),
                            sig);
}
Extended Zero(bool sign) { return Pack(sign, 0, 0); }
Extended Infinity(bool sign) { return Pack(sign, kFieldMax, kIntegerBit); }

// Exponent field 1..0x7FFE with the integer bit set: needs no normalising and is no special.
bool IsCanonicalNormal(Extended v) {
  return v.ExponentField() - 1u < 0x7FFEu && (v.Significand() & kIntegerBit) != 0;
}
bool IsNaN(Extended v) { return v.ExponentField() == 0x7FFFu && (v.Significand() & kFraction) != 0; }
bool IsSignalling(Extended v) { return IsNaN(v) && (v.Significand() & kQuietBit) == 0; }
Extended Quieted(Extended v) {
  return Extended::FromBits(v.SignExponent(), v.Significand() | kIntegerBit | kQuietBit);
}

Extended PropagateNaN(Extended a, unsigned& flags) {
  if (IsSignalling(a)) flags |= kFlagInvalid;
  return Quieted(a);
}

Extended PropagateNaN(Extended a, Extended b, unsigned& flags) {
  const bool nanA = IsNaN(a), nanB = IsNaN(b);
  const bool sigA = IsSignalling(a), sigB = IsSignalling(b);
  if (sigA || sigB) flags |= kFlagInvalid;
  if (!nanB) return Quieted(a);
  if (!nanA) return Quieted(b);
  if (sigA != sigB) return Quieted(sigA ? b : a);  // the quiet one wins
  const std::uint64_t fa = a.Significand() & (kQuietBit - 1), fb = b.Significand() & (kQuietBit - 1);
  if (fa != fb) return Quieted(fa > fb ? a : b);
  return Quieted(a.SignExponent() < b.SignExponent() ? a : b);
}

// The rounding rule, to nearest with ties to even: 1 when the discarded part `rest` (a fraction
// of the last kept unit, scaled to 2^64) takes the kept part `keep` up, else 0. Branch-free,
// because rounding up is a coin toss on ordinary data.
std::uint64_t RoundIncrement(std::uint64_t keep, std::uint64_t rest) {
  return (static_cast<std::uint64_t>(rest > kHalf) | (static_cast<std::uint64_t>(rest == kHalf) & keep)) & 1u;
}

// RoundPack below the normal range, kept out of line so that the common path stays short.
[[gnu::noinline]] Extended RoundPackTiny(bool sign, std::int32_t exp, std::uint64_t sig0, std::uint64_t sig1,
                                         unsigned& flags) {
  // Tiny after rounding unless the unbounded rounding carries up to exactly 2^-16382.
  const bool tiny = exp < 0 || sig0 != UINT64_MAX || RoundIncrement(sig0, sig1) == 0;
  const U128 d = extended_detail::ShiftRightJam({sig0, sig1}, 1 - exp);
  std::uint64_t sig = d.hi;
  if (d.lo != 0) flags |= tiny ? (kFlagInexact | kFlagUnderflow) : kFlagInexact;
  sig += RoundIncrement(sig, d.lo);  // cannot wrap: the shift left the top bit clear
  // Rounding up into the integer bit gives the smallest normal.
  return Pack(sign, (sig & kIntegerBit) != 0 ? 1 : 0, sig);
}

// Rounds (sig0 + sig1 / 2^64) x 2^(exp - kScale), sig0 with its top bit set and sig1 carrying
// a sticky bit for anything below it, to the nearest extended value (ties to even), and encodes it.
[[gnu::always_inline]] inline Extended RoundPack(bool sign, std::int32_t exp, std::uint64_t sig0, std::uint64_t sig1,
                                                 unsigned& flags) {
  if (exp <= 0) return RoundPackTiny(sign, exp, sig0, sig1, flags);
  sig0 += RoundIncrement(sig0, sig1);
  if (sig0 == 0) {  // carried out of all ones
    sig0 = kIntegerBit;
    ++exp;
  }
  if (exp >= kFieldMax) {
    flags |= kFlagOverflow | kFlagInexact;
    return Infinity(sign);
  }
  flags |= sig1 != 0 ? kFlagInexact : 0u;
  return Pack(sign, exp, sig0);
}

[[gnu::always_inline]] inline Extended AddMagnitudes(bool sign, Unpacked x, Unpacked y, unsigned& flags) {
  if (x.exp < y.exp) std::swap(x, y);
  const U128 ys = extended_detail::ShiftRightJam({y.sig, 0}, x.exp - y.exp);
  std::uint64_t hi = x.sig + ys.hi;
  std::uint64_t lo = ys.lo;
  std::int32_t exp = x.exp;
  if (hi < x.sig) {  // carry out of the significand
    lo = (lo >> 1) | (hi << 63) | (lo & 1);
    hi = (hi >> 1) | kIntegerBit;
    ++exp;
  }
  return RoundPack(sign, exp, hi, lo, flags);
}

[[gnu::always_inline]] inline Extended SubtractMagnitudes(Unpacked x, Unpacked y, unsigned& flags) {
  if (x.exp < y.exp || (x.exp == y.exp && x.sig < y.sig)) std::swap(x, y);
  if (x.exp == y.exp && x.sig == y.sig) return Zero(false);  // exact cancellation: +0 to nearest
  // Beyond a distance of one the difference loses at most one leading bit, so the sticky bit
  // stays below the rounding position; within it, the shift loses nothing.
  const U128 ys = extended_detail::ShiftRightJam({y.sig, 0}, x.exp - y.exp);
  std::uint64_t lo = 0 - ys.lo;
  std::uint64_t hi = x.sig - ys.hi - (ys.lo != 0 ? 1u : 0u);
  std::int32_t exp = x.exp;
  if (hi == 0) {
    hi = lo;
    lo = 0;
    exp -= 64;
  }
  const int shift = std::countl_zero(hi);
  if (shift != 0) {
    hi = (hi << shift) | (lo >> (64 - shift));
    lo <<= shift;
    exp -= shift;
  }
  return RoundPack(x.sign, exp, hi, lo, flags);
}

Unpacked UnpackNormal(Extended v) {
  return {v.SignBit(), Kind::kFinite, static_cast<std::int32_t>(v.ExponentField()), v.Significand()};
}

// Both operands canonical normals: nothing special to look for. Within 64 places of each other
// (nearly always), the smaller operand shifted right fits 128 bits exactly, and the sum and
// the difference are both formed and one is selected: on data of mixed signs a branch on the
// operation would be a coin toss.
[[gnu::always_inline]] inline Extended AddNormals(Extended a, Extended b, bool negateB, unsigned& flags) {
  Unpacked x = UnpackNormal(a);
  Unpacked y = UnpackNormal(b);
  y.sign = y.sign != negateB;
  const bool swap = (x.exp < y.exp) | ((x.exp == y.exp) & (x.sig < y.sig));
  const Unpacked big = swap ? y : x;
  const Unpacked small = swap ? x : y;
  const std::int32_t distance = big.exp - small.exp;
  if (distance >= 64) {
    if (big.sign == small.sign) return AddMagnitudes(big.sign, big, small, flags);
    return SubtractMagnitudes(big, small, flags);
  }
  const std::uint64_t hi = small.sig >> distance;
  const std::uint64_t lo = (small.sig << (63 - distance)) << 1;  // the bits shifted out, all of them

  // The sum, one place to the right when it carries out; the sticky bit keeps what that drops.
  const std::uint64_t sum = big.sig + hi;
  const std::uint64_t carry = sum < big.sig ? 1u : 0u;
  const std::uint64_t sumHi = (sum >> carry) | (carry << 63);
  const std::uint64_t sumLo = (lo >> carry) | (sum << 63 & (0 - carry)) | (lo & carry);

  // The difference, normalised to the left; only a cancellation of the whole top word needs more.
  const std::uint64_t diffLo = 0 - lo;
  const std::uint64_t diffTop = big.sig - hi - (lo != 0 ? 1u : 0u);
  const bool subtract = big.sign != small.sign;
  if (subtract && diffTop == 0) return SubtractMagnitudes(big, small, flags);  // also exact zero
  const int shift = std::countl_zero(diffTop | 1u);
  const std::uint64_t diffHi = (diffTop << shift) | ((diffLo >> 1) >> (63 - shift));
  const std::uint64_t diffLoShifted = diffLo << shift;

  const std::int32_t exp = subtract ? big.exp - shift : big.exp + static_cast<std::int32_t>(carry);
  return RoundPack(big.sign, exp, subtract ? diffHi : sumHi, subtract ? diffLoShifted : sumLo, flags);
}

[[gnu::noinline]] Extended AddSigned(Extended a, Extended b, bool negateB, unsigned& flags) {
  if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b, flags);
  const Unpacked x = Unpack(a);
  Unpacked y = Unpack(b);
  if (negateB) y.sign = !y.sign;
  if (x.kind == Kind::kInfinity) {
    if (y.kind == Kind::kInfinity && x.sign != y.sign) {
      flags |= kFlagInvalid;
      return kDefaultNaN;
    }
    return Infinity(x.sign);
  }
  if (y.kind == Kind::kInfinity) return Infinity(y.sign);
  if (x.kind == Kind::kZero) {
    if (y.kind == Kind::kZero) return Zero(x.sign && y.sign);
    return RoundPack(y.sign, y.exp, y.sig, 0, flags);  // canonical encoding of y
  }
  if (y.kind == Kind::kZero) return RoundPack(x.sign, x.exp, x.sig, 0, flags);
  if (x.sign == y.sign) return AddMagnitudes(x.sign, x, y, flags);
  return SubtractMagnitudes(x, y, flags);
}

}  // namespace

Extended Add(Extended a, Extended b, unsigned& flags) {
  if (IsCanonicalNormal(a) && IsCanonicalNormal(b)) return AddNormals(a, b, false, flags);
  return AddSigned(a, b, false, flags);
}
Extended Sub(Extended a, Extended b, unsigned& flags) {
  if (IsCanonicalNormal(a) && IsCanonicalNormal(b)) return AddNormals(a, b, true, flags);
  return AddSigned(a, b, true, flags);
}

namespace {

[[gnu::always_inline]] inline Extended MulFinite(bool sign, std::int32_t expA, std::uint64_t sigA, std::int32_t expB, std::uint64_t sigB,
                   unsigned& flags) {
  U128 p = extended_detail::MulWide(sigA, sigB);  // in [2^126, 2^128)
  // Normalise by one place when the top bit is clear, without a data-dependent branch.
  const auto shift = static_cast<int>(~p.hi >> 63);
  p.hi = (p.hi << shift) | ((p.lo >> 63) & static_cast<std::uint64_t>(shift));
  p.lo <<= shift;
  return RoundPack(sign, expA + expB - kScale + 64 - shift, p.hi, p.lo, flags);
}

[[gnu::noinline]] Extended MulGeneral(Extended a, Extended b, unsigned& flags) {
  const bool sign = a.SignBit() != b.SignBit();
  if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b, flags);
  const Unpacked x = Unpack(a), y = Unpack(b);
  if (x.kind == Kind::kInfinity || y.kind == Kind::kInfinity) {
    if (x.kind == Kind::kZero || y.kind == Kind::kZero) {
      flags |= kFlagInvalid;
      return kDefaultNaN;
    }
    return Infinity(sign);
  }
  if (x.kind == Kind::kZero || y.kind == Kind::kZero) return Zero(sign);
  return MulFinite(sign, x.exp, x.sig, y.exp, y.sig, flags);
}

}  // namespace

Extended Mul(Extended a, Extended b, unsigned& flags) {
  if (IsCanonicalNormal(a) && IsCanonicalNormal(b)) {  // the common case, straight through
    return MulFinite(a.SignBit() != b.SignBit(), static_cast<std::int32_t>(a.ExponentField()), a.Significand(),
                     static_cast<std::int32_t>(b.ExponentField()), b.Significand(), flags);
  }
  return MulGeneral(a, b, flags);
}

Extended Div(Extended a, Extended b, unsigned& flags) {
  if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b, flags);
  const Unpacked x = Unpack(a), y = Unpack(b);
  const bool sign = x.sign != y.sign;
  if (x.kind == Kind::kInfinity) {
    if (y.kind == Kind::kInfinity) {
      flags |= kFlagInvalid;
      return kDefaultNaN;
    }
    return Infinity(sign);
  }
  if (y.kind == Kind::kInfinity) return Zero(sign);
  if (y.kind == Kind::kZero) {
    if (x.kind == Kind::kZero) {
      flags |= kFlagInvalid;
      return kDefaultNaN;
    }
    flags |= kFlagDivideByZero;
    return Infinity(sign);
  }
  if (x.kind == Kind::kZero) return Zero(sign);
  // Dividend x.sig x 2^63 or x 2^64, whichever makes the quotient a full 64-bit number.
  const bool big = x.sig >= y.sig;
  const std::uint64_t hi = big ? x.sig >> 1 : x.sig;
  const std::uint64_t lo = big ? x.sig << 63 : 0;
  const std::int32_t exp = x.exp - y.exp + kScale - 63 - (big ? 0 : 1);
  const auto q = extended_detail::Div128By64(hi, lo, y.sig);
  // The remainder places the rest of the quotient below, at or above half an ulp; RoundPack
  // needs no more than that and whether it is zero.
  const std::uint64_t r = q.remainder;
  const bool aboveHalf = r > y.sig - r;  // 2r > divisor, without overflow
  const std::uint64_t roundWord = r == 0 ? 0 : aboveHalf ? kHalf | 1u : r == y.sig - r ? kHalf : 1u;
  return RoundPack(sign, exp, q.quotient, roundWord, flags);
}

Extended Sqrt(Extended a, unsigned& flags) {
  if (IsNaN(a)) return PropagateNaN(a, flags);
  const Unpacked x = Unpack(a);
  if (x.kind == Kind::kZero) return Zero(x.sign);  // sqrt(-0) = -0
  if (x.sign) {
    flags |= kFlagInvalid;
    return kDefaultNaN;
  }
  if (x.kind == Kind::kInfinity) return Infinity(false);
  // value = sig x 2^k; take the root of sig x 2^64 or sig x 2^63, whichever leaves k even.
  const std::int32_t k = x.exp - kScale;
  const bool odd = (k & 1) != 0;
  const std::uint64_t hi = odd ? x.sig >> 1 : x.sig;
  const std::uint64_t lo = odd ? x.sig << 63 : 0;
  const auto root = extended_detail::Sqrt128(hi, lo);
  // A square root is never exactly half-way between two 64-bit numbers: it is above r + 1/2
  // exactly when the remainder n - r^2 exceeds r.
  const U128 rem = root.remainder;
  const std::uint64_t roundWord = (rem.hi != 0 || rem.lo > root.root) ? kHalf | 1u
                                  : (rem.lo != 0)                     ? 1u
                                                                      : 0u;
  const std::int32_t exp = (k - (odd ? 63 : 64)) / 2 + kScale;
  return RoundPack(false, exp, root.root, roundWord, flags);
}

Extended RoundToInt(Extended a, unsigned& flags) {
  if (IsNaN(a)) return PropagateNaN(a, flags);
  const Unpacked x = Unpack(a);
  if (x.kind == Kind::kZero) return Zero(x.sign);
  if (x.kind == Kind::kInfinity) return Infinity(x.sign);
  const std::int32_t fractionBits = kScale - x.exp;  // bits of sig below the units place
  if (fractionBits <= 0) return Pack(x.sign, x.exp, x.sig);  // already an integer
  if (fractionBits >= 64) {  // below 1: a nonzero fraction only
    flags |= kFlagInexact;
    // Exactly 1/2 goes to the even 0.
    return fractionBits == 64 && RoundIncrement(0, x.sig) != 0 ? Pack(x.sign, kScale - 63, kIntegerBit)
                                                                : Zero(x.sign);
  }
  const std::uint64_t unit = std::uint64_t{1} << fractionBits;
  const std::uint64_t cut = x.sig & (unit - 1);
  if (cut != 0) flags |= kFlagInexact;
  std::uint64_t sig = x.sig - cut + (RoundIncrement(x.sig >> fractionBits, cut << (64 - fractionBits)) << fractionBits);
  std::int32_t exp = x.exp;
  if (sig == 0) {  // carried out of all ones
    sig = kIntegerBit;
    ++exp;
  }
  return Pack(x.sign, exp, sig);
}

std::uint64_t IntegerOf(Extended x) {
  const int shift = static_cast<int>(x.ExponentField()) - 16446;  // value = significand x 2^shift
  const std::uint64_t sig = x.Significand();
  if (shift <= -64 || shift >= 64) return 0;
  return shift < 0 ? sig >> -shift : sig << shift;
}

Ordering Compare(Extended a, Extended b) {
  if (IsNaN(a) || IsNaN(b)) return Ordering::kUnordered;
  const Unpacked x = Unpack(a), y = Unpack(b);
  if (x.kind == Kind::kZero && y.kind == Kind::kZero) return Ordering::kEqual;
  // Magnitude order: zero < finite (by exponent, then significand) < infinity.
  auto rank = [](const Unpacked& u) { return static_cast<int>(u.kind); };
  auto magnitude = [&](const Unpacked& u, const Unpacked& v) -> int {
    if (rank(u) != rank(v)) return rank(u) < rank(v) ? -1 : 1;
    if (u.kind != Kind::kFinite) return 0;
    if (u.exp != v.exp) return u.exp < v.exp ? -1 : 1;
    if (u.sig != v.sig) return u.sig < v.sig ? -1 : 1;
    return 0;
  };
  const bool negX = x.sign && x.kind != Kind::kZero, negY = y.sign && y.kind != Kind::kZero;
  if (negX != negY) return negX ? Ordering::kLess : Ordering::kGreater;
  int m = magnitude(x, y);
  if (negX) m = -m;
  return m < 0 ? Ordering::kLess : m > 0 ? Ordering::kGreater : Ordering::kEqual;
}

}  // namespace gon
