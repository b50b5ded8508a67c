// The inline Add, Sub and Mul of the evaluators' loops (extended_inline.hpp) against the
// general ones, bits and flags, on any pair of 80-bit values; the short path of the addition,
// wherever it says it holds, and the grid sums of the evaluator's lanes, on normal operands. Input: a (10 bytes: the sign
// and exponent word, then the significand, both big-endian), then b the same way, then one
// byte: its low bit moves b's exponent to a's plus the signed byte after it (so that the
// fuzzer meets the close exponents where the short path works), its next bit presets a flag.
// Shorter inputs are padded with zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "extended.hpp"
#include "extended_inline.hpp"
#include "fuzz_support.hpp"

namespace {

gon::Extended Read(const std::uint8_t* b) {
  std::uint64_t sig = 0;
  for (int i = 2; i < 10; ++i) sig = sig << 8 | b[i];
  return gon::Extended::FromBits(static_cast<std::uint16_t>(b[0] << 8 | b[1]), sig);
}

std::string Hex(gon::Extended v) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X %016llX", v.SignExponent(), static_cast<unsigned long long>(v.Significand()));
  return text;
}

void Compare(const char* op, gon::Extended a, gon::Extended b, gon::Extended general, unsigned generalFlags,
             gon::Extended fast, unsigned fastFlags) {
  if (fast == general && fastFlags == generalFlags) return;
  gon::fuzz::Finding(Hex(a) + " " + op + " " + Hex(b) + ": inline " + Hex(fast) + " flags " + std::to_string(fastFlags) +
                     ", general " + Hex(general) + " flags " + std::to_string(generalFlags));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t in[22] = {};
  std::memcpy(in, data, size < sizeof in ? size : sizeof in);
  const gon::Extended a = Read(in);
  gon::Extended b = Read(in + 10);
  if ((in[20] & 1) != 0) {
    const int field = static_cast<int>(a.ExponentField()) + static_cast<std::int8_t>(in[21]);
    if (field >= 0 && field <= 0x7FFF) {
      b = gon::Extended::FromBits(static_cast<std::uint16_t>((b.SignExponent() & 0x8000u) | static_cast<unsigned>(field)),
                                  b.Significand());
    }
  }
  const unsigned preset = (in[20] & 2) != 0 ? gon::kFlagUnderflow : 0u;

  for (const bool negate : {false, true}) {
    unsigned generalFlags = preset, fastFlags = preset;
    const gon::Extended general = negate ? gon::Sub(a, b, generalFlags) : gon::Add(a, b, generalFlags);
    const gon::Extended fast = gon::AddInline(a, b, negate, fastFlags);
    Compare(negate ? "-" : "+", a, b, general, generalFlags, fast, fastFlags);
  }
  const auto normal = [](gon::Extended x) { return x.ExponentField() - 1u < 0x7FFEu && x.Significand() >> 63 != 0; };
  if (normal(a) && normal(b)) {
    const gon::ShortSum s = gon::AddShort<false>(a.SignExponent(), a.Significand(), b.SignExponent(), b.Significand());
    unsigned generalFlags = 0;
    const gon::Extended general = gon::Add(a, b, generalFlags);
    const gon::Extended fast = gon::Extended::FromBits(static_cast<std::uint16_t>(s.signExponent), s.significand);
    if (!s.off) Compare("+ (short)", a, b, general, generalFlags & gon::kFlagInexact, fast, s.inexact ? gon::kFlagInexact : 0u);
    // The lanes' grid sums, with a at the bottom, in the middle and at the top of the grid.
    for (const int aShift : {1, 30, 60}) {
      const int field = static_cast<int>(a.ExponentField()) - aShift;
      const int bShift = static_cast<int>(b.ExponentField()) - field;
      if (field < gon::kGridLeastField || field > gon::kGridMostField || bShift < 1 ||
          (aShift > bShift ? aShift : bShift) + 1 > static_cast<int>(gon::kGridMostPlaces)) {
        continue;
      }
      gon::GridSum sum;
      gon::AddOnGrid(sum, a.Significand(), static_cast<unsigned>(aShift), a.SignBit() ? ~std::uint64_t{0} : 0);
      gon::AddOnGrid(sum, b.Significand(), static_cast<unsigned>(bShift), b.SignBit() ? ~std::uint64_t{0} : 0);
      Compare("+ (grid)", a, b, general, 0, gon::FromGrid(sum, field), 0);
    }
  }
  unsigned generalFlags = preset, fastFlags = preset;
  const gon::Extended general = gon::Mul(a, b, generalFlags);
  const gon::Extended fast = gon::MulInline(a, b, fastFlags);
  Compare("x", a, b, general, generalFlags, fast, fastFlags);
  return 0;
}
