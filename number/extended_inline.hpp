#pragma once
// Add, Sub and Mul for the evaluators' inner loops, inline: both operands canonical normals and
// a result in the normal range take a short path without branches on the data; everything else
// (zeros, denormals, unnormals, specials, a distance of 64 places or more, a cancellation of the
// whole top word, a rounding that carries out, underflow and overflow) goes to the general
// functions of extended.hpp. So the results and flags are those of Add, Sub and Mul for every
// pair of operands; the fuzz target fuzz_extended holds them against each other.
#include <bit>
#include <cstdint>

#include "extended.hpp"
#include "detail/extended_detail.hpp"

namespace gon {

// The short path of AddInline on the parts of the operands (sign and exponent word, significand):
// a + b for a normal a. It sets `off` when b is not normal (looked at only with kCheckB: a
// caller that knows b to be normal leaves it out) or the result leaves the short path; the
// result is then meaningless (but defined), and Add must be asked. `inexact` says
// whether the result was rounded. On parts, not on Extended: a loop that keeps its sums as
// Extended values stores them to memory and reads them back whole, which stalls.
struct ShortSum {
  std::uint64_t significand;
  std::uint32_t signExponent;
  bool off;
  bool inexact;
};
template <bool kCheckB = true>
[[gnu::always_inline]] inline ShortSum AddShort(std::uint32_t sa, std::uint64_t ma, std::uint32_t sb, std::uint64_t mb) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const std::int32_t ea = static_cast<std::int32_t>(sa & 0x7FFFu), eb = static_cast<std::int32_t>(sb & 0x7FFFu);

  // The larger magnitude first: exponent and significand compared as one number. Selections
  // by masks, since a compiler turns a choice between several values into a branch.
  const std::uint64_t swap = 0 - static_cast<std::uint64_t>(ea - eb - static_cast<std::int32_t>(ma < mb) < 0);
  const std::uint64_t big = ma ^ ((ma ^ mb) & swap), small = mb ^ ((ma ^ mb) & swap);
  const std::uint32_t signExpBig = sa ^ ((sa ^ sb) & static_cast<std::uint32_t>(swap));
  const std::int32_t eBig = ea ^ ((ea ^ eb) & static_cast<std::int32_t>(swap));
  const std::int32_t distance = eBig - (ea ^ eb ^ eBig);
  const std::uint64_t subtract = 0 - static_cast<std::uint64_t>(((sa ^ sb) >> 15) & 1u);

  // Both in a 128-bit frame, the larger one at bits 126..63: below 64 places of distance the
  // smaller one loses no bit, and neither sum nor difference leaves the frame.
  const auto d = static_cast<unsigned>(distance) & 63u;
  const std::uint64_t bigHi = big >> 1, bigLo = big << 63;
  const std::uint64_t smallHi = (small >> d) >> 1, smallLo = small << (63 - d);
  const std::uint64_t sumLo = bigLo + smallLo;
  const std::uint64_t sumHi = bigHi + smallHi + static_cast<std::uint64_t>(sumLo < bigLo);
  const std::uint64_t diffLo = bigLo - smallLo;
  const std::uint64_t diffHi = bigHi - smallHi - static_cast<std::uint64_t>(bigLo < smallLo);
  const std::uint64_t rHi = sumHi ^ ((sumHi ^ diffHi) & subtract);
  const std::uint64_t rLo = sumLo ^ ((sumLo ^ diffLo) & subtract);

  // Left to the leading one: at most one place for a sum or a distance of two or more.
  const int shift = std::countl_zero(rHi | 1u);
  const std::uint64_t sig0 = (rHi << shift) | ((rLo >> 1) >> (63 - shift));
  const std::uint64_t sig1 = rLo << shift;
  const std::int32_t exp = eBig + 1 - shift;

  // To nearest, ties to even: the rest plus just under half an ulp, plus the last bit, carries
  // exactly when the kept part goes up.
  const std::uint64_t sig = sig0 + static_cast<std::uint64_t>(sig1 + (kTop - 1) + (sig0 & 1u) < sig1);

  const bool bNormal = !kCheckB || ((static_cast<unsigned>(eb - 1) < 0x7FFEu) & (mb >> 63 != 0));
  const bool common = bNormal & (distance < 64) & (rHi != 0) & (sig != 0) & (static_cast<unsigned>(exp - 1) < 0x7FFEu);
  return {sig, (signExpBig & 0x8000u) | static_cast<std::uint32_t>(exp), !common, sig1 != 0};
}

// Sums of normal values on a grid: a 128-bit two's complement count of units, the unit the
// last place of a significand with exponent field `field` (a sum's field minus its shift).
// A term m x 2^shift is exact on the grid for a shift in [1, 62], and a sum rounded to 64
// significant bits there (AddOnGrid) is what Add rounds, bit for bit, while the grid holds:
// the field at least 64 (a grid value of one unit is normal) and at most 0x7FFE - 62 (one of
// 2^126 units is finite), and every sum below 2^126 units, which n terms with shifts up to
// s keep when s + ceil(log2 n) <= kGridMostPlaces (each rounding grows a sum by less than
// 2^-64 of itself). Fewer steps than AddShort and no exceptions to its common case: the
// operands need no ordering, sum and difference are one addition, and a cancellation is exact.
struct GridSum {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
};
inline constexpr int kGridLeastField = 64;
inline constexpr int kGridMostField = 0x7FFE - 62;
inline constexpr unsigned kGridMostPlaces = 61;

// sum := sum + m x 2^shift, or sum - m x 2^shift when `negate` (0 or all ones), rounded to 64
// significant bits, to nearest, ties to even. A shift of 1 to 63 (a term's on its grid: to 62).
[[gnu::always_inline]] inline void AddOnGrid(GridSum& sum, std::uint64_t m, unsigned shift, std::uint64_t negate) {
  // A difference as sum + ~term + 1, which carries into the top word past the low word's all ones.
  const std::uint64_t termLo = (m << shift) ^ negate, termHi = (m >> ((0u - shift) & 63u)) ^ negate;
  const std::uint64_t partLo = sum.lo + termLo;
  const std::uint64_t lo = partLo - negate;
  const std::uint64_t hi = sum.hi + termHi + static_cast<std::uint64_t>(partLo < termLo) +
                           (negate & static_cast<std::uint64_t>(lo == 0));
  // The places below the 64 kept: as many as the top word has bits, read on the ones'
  // complement of a negative sum, which has the magnitude's width but at a power of two, where
  // one place less leaves the value as it is.
  // (The width of x below 2^63 as the highest bit of 2x + 1, never 0: no branch for x = 0.)
  const std::uint64_t top = hi ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) >> 63);
  const auto places = static_cast<unsigned>(63 - std::countl_zero((top << 1) | 1u));
  const std::uint64_t below = (std::uint64_t{1} << places) - 1;
  // Just under half the last kept place, plus that place's bit, carries exactly when the sum
  // rounds up; on a two's complement sum truncation rounds down, for either sign.
  const std::uint64_t up = ((below >> 1) + ((lo >> places) & 1u)) & below;
  const std::uint64_t rounded = lo + up;
  sum.hi = hi + static_cast<std::uint64_t>(rounded < lo);
  sum.lo = rounded & ~below;
}

// A grid sum (at most 64 significant bits, as AddOnGrid leaves it) as an extended value; 0 is +0.
inline Extended FromGrid(GridSum sum, std::int32_t field) {
  const std::uint64_t neg = static_cast<std::uint64_t>(static_cast<std::int64_t>(sum.hi) >> 63);
  const std::uint64_t lo = (sum.lo ^ neg) - neg;
  const std::uint64_t hi = (sum.hi ^ neg) + (neg & static_cast<std::uint64_t>(sum.lo == 0));
  if ((hi | lo) == 0) return Extended();
  const auto sign = static_cast<std::uint32_t>(neg & 0x8000u);
  if (hi != 0) {
    const auto width = static_cast<int>(std::bit_width(hi));  // below 63: the sum is below 2^126
    return Extended::FromBits(static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(field + width)),
                              (hi << (64 - width)) | (lo >> width));
  }
  const int zeros = std::countl_zero(lo);
  return Extended::FromBits(static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(field - zeros)), lo << zeros);
}

// a + b, or a - b when `negateB`: the same as Add or Sub, bit for bit and flag for flag. The
// operation is data, not a branch: on mixed signs it would be a coin toss.
[[gnu::always_inline]] inline Extended AddInline(Extended a, Extended b, bool negateB, unsigned& flags) {
  const ShortSum s = AddShort(a.SignExponent(), a.Significand(),
                              b.SignExponent() ^ (static_cast<std::uint32_t>(negateB) << 15), b.Significand());
  const std::uint32_t ea = a.ExponentField();
  const std::uint64_t ma = a.Significand();
  const bool aNormal = (ea - 1u < 0x7FFEu) & (ma >> 63 != 0);
  if (!aNormal | s.off) [[unlikely]] {
    return negateB ? Sub(a, b, flags) : Add(a, b, flags);
  }
  flags |= s.inexact ? kFlagInexact : 0u;
  return Extended::FromBits(static_cast<std::uint16_t>(s.signExponent), s.significand);
}

// a x b: the same as Mul, bit for bit and flag for flag.
[[gnu::always_inline]] inline Extended MulInline(Extended a, Extended b, unsigned& flags) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const std::uint64_t ma = a.Significand(), mb = b.Significand();
  const std::uint32_t sa = a.SignExponent(), sb = b.SignExponent();
  const std::int32_t ea = static_cast<std::int32_t>(sa & 0x7FFFu), eb = static_cast<std::int32_t>(sb & 0x7FFFu);
  extended_detail::U128 p = extended_detail::MulWide(ma, mb);  // in [2^126, 2^128) for normals
  // One place left when the top bit is clear.
  const auto shift = static_cast<unsigned>(~p.hi >> 63);
  const std::uint64_t sig0 = (p.hi << shift) | ((p.lo >> 63) & shift);
  const std::uint64_t sig1 = p.lo << shift;
  const std::int32_t exp = ea + eb - 16383 + 1 - static_cast<std::int32_t>(shift);
  const std::uint64_t up = (static_cast<std::uint64_t>(sig1 > kTop) | (static_cast<std::uint64_t>(sig1 == kTop) & sig0)) & 1u;
  const std::uint64_t sig = sig0 + up;
  const bool normal = (static_cast<unsigned>(ea - 1) < 0x7FFEu) & (static_cast<unsigned>(eb - 1) < 0x7FFEu) &
                      ((ma & mb) >> 63 != 0);
  if (!(normal & (sig != 0) & (static_cast<unsigned>(exp - 1) < 0x7FFEu))) [[unlikely]] return Mul(a, b, flags);
  flags |= sig1 != 0 ? kFlagInexact : 0u;
  return Extended::FromBits(static_cast<std::uint16_t>(((sa ^ sb) & 0x8000u) | static_cast<std::uint32_t>(exp)), sig);
}

}  // namespace gon
