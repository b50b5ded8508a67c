// The number text of extended values. The digits come from scaling the value to an 18-digit
// integer in extended arithmetic and rounding that digit string half up to 15 digits. This is a
// double rounding and not a correctly rounded conversion; the texts depend on it, so every step
// below is taken exactly as written, including its roundings.
#include "number_text.hpp"

#include <cstddef>
#include <cstring>

#include "decimal_mark.hpp"
#include "decimal_split.hpp"
#include "number_shape.hpp"

namespace gon {

// The extended values nearest to the powers of ten, as bit patterns: products of rounded
// powers would differ in the last bit for some of the larger ones. Each entry is held against
// the exact power of ten rounded once with MPFR by the test
// TenPowersTest.EachEntryIsTheExtendedValueNearestItsPower (tests/text/reference_test.cpp).
const Extended TenPowersLow[32] = {
    Extended::FromBits(0x3FFF, 0x8000000000000000u),  // 1e0
    Extended::FromBits(0x4002, 0xA000000000000000u),  // 1e1
    Extended::FromBits(0x4005, 0xC800000000000000u),  // 1e2
    Extended::FromBits(0x4008, 0xFA00000000000000u),  // 1e3
    Extended::FromBits(0x400C, 0x9C40000000000000u),  // 1e4
    Extended::FromBits(0x400F, 0xC350000000000000u),  // 1e5
    Extended::FromBits(0x4012, 0xF424000000000000u),  // 1e6
    Extended::FromBits(0x4016, 0x9896800000000000u),  // 1e7
    Extended::FromBits(0x4019, 0xBEBC200000000000u),  // 1e8
    Extended::FromBits(0x401C, 0xEE6B280000000000u),  // 1e9
    Extended::FromBits(0x4020, 0x9502F90000000000u),  // 1e10
    Extended::FromBits(0x4023, 0xBA43B74000000000u),  // 1e11
    Extended::FromBits(0x4026, 0xE8D4A51000000000u),  // 1e12
    Extended::FromBits(0x402A, 0x9184E72A00000000u),  // 1e13
    Extended::FromBits(0x402D, 0xB5E620F480000000u),  // 1e14
    Extended::FromBits(0x4030, 0xE35FA931A0000000u),  // 1e15
    Extended::FromBits(0x4034, 0x8E1BC9BF04000000u),  // 1e16
    Extended::FromBits(0x4037, 0xB1A2BC2EC5000000u),  // 1e17
    Extended::FromBits(0x403A, 0xDE0B6B3A76400000u),  // 1e18
    Extended::FromBits(0x403E, 0x8AC7230489E80000u),  // 1e19
    Extended::FromBits(0x4041, 0xAD78EBC5AC620000u),  // 1e20
    Extended::FromBits(0x4044, 0xD8D726B7177A8000u),  // 1e21
    Extended::FromBits(0x4048, 0x878678326EAC9000u),  // 1e22
    Extended::FromBits(0x404B, 0xA968163F0A57B400u),  // 1e23
    Extended::FromBits(0x404E, 0xD3C21BCECCEDA100u),  // 1e24
    Extended::FromBits(0x4052, 0x84595161401484A0u),  // 1e25
    Extended::FromBits(0x4055, 0xA56FA5B99019A5C8u),  // 1e26
    Extended::FromBits(0x4058, 0xCECB8F27F4200F3Au),  // 1e27
    Extended::FromBits(0x405C, 0x813F3978F8940984u),  // 1e28
    Extended::FromBits(0x405F, 0xA18F07D736B90BE5u),  // 1e29
    Extended::FromBits(0x4062, 0xC9F2C9CD04674EDFu),  // 1e30
    Extended::FromBits(0x4065, 0xFC6F7C4045812296u),  // 1e31
};

const Extended TenPowersMid[15] = {
    Extended::FromBits(0x4069, 0x9DC5ADA82B70B59Eu),  // 1e32
    Extended::FromBits(0x40D3, 0xC2781F49FFCFA6D5u),  // 1e64
    Extended::FromBits(0x413D, 0xEFB3AB16C59B14A3u),  // 1e96
    Extended::FromBits(0x41A8, 0x93BA47C980E98CE0u),  // 1e128
    Extended::FromBits(0x4212, 0xB616A12B7FE617AAu),  // 1e160
    Extended::FromBits(0x427C, 0xE070F78D3927556Bu),  // 1e192
    Extended::FromBits(0x42E7, 0x8A5296FFE33CC930u),  // 1e224
    Extended::FromBits(0x4351, 0xAA7EEBFB9DF9DE8Eu),  // 1e256
    Extended::FromBits(0x43BB, 0xD226FC195C6A2F8Cu),  // 1e288
    Extended::FromBits(0x4426, 0x81842F29F2CCE376u),  // 1e320
    Extended::FromBits(0x4490, 0x9FA42700DB900AD2u),  // 1e352
    Extended::FromBits(0x44FA, 0xC4C5E310AEF8AA17u),  // 1e384
    Extended::FromBits(0x4564, 0xF28A9C07E9B09C59u),  // 1e416
    Extended::FromBits(0x45CF, 0x957A4AE1EBF7F3D4u),  // 1e448
    Extended::FromBits(0x4639, 0xB83ED8DC0795A262u),  // 1e480
};

const Extended TenPowersHigh[9] = {
    Extended::FromBits(0x46A3, 0xE319A0AEA60E91C7u),  // 1e512
    Extended::FromBits(0x4D48, 0xC976758681750C17u),  // 1e1024
    Extended::FromBits(0x53ED, 0xB2B8353B3993A7E4u),  // 1e1536
    Extended::FromBits(0x5A92, 0x9E8B3B5DC53D5DE5u),  // 1e2048
    Extended::FromBits(0x6137, 0x8CA554C020A1F0A6u),  // 1e2560
    Extended::FromBits(0x67DB, 0xF9895D25D88B5A8Bu),  // 1e3072
    Extended::FromBits(0x6E80, 0xDD5DC8A2BF27F3F8u),  // 1e3584
    Extended::FromBits(0x7525, 0xC46052028A20979Bu),  // 1e4096
    Extended::FromBits(0x7BCA, 0xAE3511626ED559F0u),  // 1e4608
};

namespace {

constexpr int kPrecision = 15;
constexpr int kWorkDigits = 18;
constexpr std::uint64_t kTen15 = 1000000000000000ull;
constexpr std::uint64_t kTen18 = 1000000000000000000ull;
constexpr Extended kTenPower18 = Extended::FromBits(0x403A, 0xDE0B6B3A76400000u);
constexpr Extended kTen = Extended::FromBits(0x4002, 0xA000000000000000u);

// The decimal form without a heap string: at most 15 digits in a fixed buffer.
struct RawParts {
  std::int16_t exponent = 0;
  bool negative = false;
  int length = 0;
  char digits[kPrecision] = {};
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v (below 10^8) as exactly 8 digits.
void WriteEight(char* out, std::uint32_t v) {
  for (int i = 6; i >= 0; i -= 2) {
    std::memcpy(out + i, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
}

// Writes v (below 10^15) as exactly 15 digits, leading zeros included.
void WriteFifteen(char* out, std::uint64_t v) {
  char tmp[16];
  WriteEight(tmp, static_cast<std::uint32_t>(v / 100000000u));
  WriteEight(tmp + 8, static_cast<std::uint32_t>(v % 100000000u));
  std::memcpy(out, tmp + 1, kPrecision);
}

void Split(Extended v, RawParts& d) {
  const unsigned be = v.ExponentField();
  const std::uint64_t m = v.Significand();
  d.length = 0;
  d.negative = false;
  d.exponent = 0;
  if (be == 0) return;  // zeros, denormals and pseudo-denormals read as zero
  if (be == 0x7FFF) {
    const bool integerBit = (m >> 63) != 0;
    if (!integerBit || m == 0x8000000000000000u) {
      d.exponent = DecimalParts::kInfinity;
      d.negative = v.SignBit();
    } else {
      d.exponent = DecimalParts::kNaN;
    }
    return;
  }

  // The estimate uses the biased field as it stands, also for unnormals.
  const std::int32_t product = (static_cast<std::int32_t>(be) - 16383) * 19728;
  std::int32_t e = (product >> 16) + 1;

  unsigned flags = 0;
  Extended s = ScaleByPowerOfTen(Extended::FromBits(static_cast<std::uint16_t>(be), m), kWorkDigits - e);
  s = RoundToInt(s, flags);
  if (Compare(s, kTenPower18) != Ordering::kLess) {
    s = Div(s, kTen, flags);
    ++e;
    s = RoundToInt(s, flags);
  }
  std::uint64_t n = IntegerOf(s);
  if (n >= kTen18) {
    // Unreachable for every encoding (the estimate is never low next to a power of ten);
    // kept so that no input can write past the digit buffer.
    n = (n + 5) / 10;
    ++e;
  }

  // The 16th of the 18 digits decides; the first 15 are n / 1000.
  std::uint64_t head = n / 1000;
  const unsigned decider = static_cast<unsigned>((n / 100) % 10);
  if (decider >= 5) {
    ++head;  // digits that become ten drop off: the same as adding one to the 15-digit number
    if (head == kTen15) {
      head = kTen15 / 10;
      ++e;
    }
  }
  if (head == 0) return;  // nothing significant survived (unnormals only): zero
  WriteFifteen(d.digits, head);
  int length = kPrecision;
  while (d.digits[length - 1] == '0') --length;
  d.length = length;
  d.exponent = static_cast<std::int16_t>(e);
  d.negative = v.SignBit();
}

}  // namespace

Extended ScaleByPowerOfTen(Extended x, std::int32_t p) {
  if (p == 0) return x;
  const bool up = p > 0;
  // As unsigned, so that the most negative p has a magnitude too.
  std::uint32_t q = up ? static_cast<std::uint32_t>(p) : 0u - static_cast<std::uint32_t>(p);
  unsigned flags = 0;
  const auto apply = [&](Extended factor) { x = up ? Mul(x, factor, flags) : Div(x, factor, flags); };
  apply(TenPowersLow[q % 32]);
  const std::uint32_t mid = (q / 32) % 16;
  if (mid != 0) apply(TenPowersMid[mid - 1]);
  std::uint32_t high = q / 512;
  // The tables end at 10^4608; a larger p (no caller passes one) takes that step again.
  while (high > 9) {
    apply(TenPowersHigh[8]);
    high -= 9;
  }
  if (high != 0) apply(TenPowersHigh[high - 1]);
  return x;
}

DecimalParts SplitDecimal(Extended v) {
  RawParts raw;
  Split(v, raw);
  DecimalParts d;
  d.Exponent = raw.exponent;
  d.Negative = raw.negative;
  d.Digits.assign(raw.digits, static_cast<std::size_t>(raw.length));
  return d;
}

std::size_t FormatValueTo(char* out, Extended v, char mark) {
  RawParts d;
  Split(v, d);
  char* p = out;
  if (d.exponent == DecimalParts::kNaN) {
    std::memcpy(p, "NAN", 3);
    return 3;
  }
  if (d.exponent == DecimalParts::kInfinity) {
    if (d.negative) *p++ = '-';
    std::memcpy(p, "INF", 3);
    return static_cast<std::size_t>(p + 3 - out);
  }
  p = number_shape::WriteShape(p, d.negative, d.exponent, d.digits, static_cast<std::size_t>(d.length), mark);
  return static_cast<std::size_t>(p - out);
}

std::string FormatValue(Extended v, char mark) {
  char buffer[kMaxValueText];
  return std::string(buffer, FormatValueTo(buffer, v, mark));
}

std::string FormatValue(Extended v) { return FormatValue(v, DecimalMark()); }

std::string FormatIndex(std::int32_t n) {
  char buffer[11];
  return std::string(buffer, static_cast<std::size_t>(number_shape::WriteInt(buffer, n) - buffer));
}

void AssignResultLine(std::string& line, std::int32_t t, Extended value) {
  char buffer[2 + 11 + 3 + kMaxValueText];
  char* p = buffer;
  std::memcpy(p, "a ", 2);
  p = number_shape::WriteInt(p + 2, t);
  std::memcpy(p, " = ", 3);
  p += 3;
  p += FormatValueTo(p, value, DecimalMark());
  line.assign(buffer, static_cast<std::size_t>(p - buffer));
}

std::string ResultLine(std::int32_t t, Extended value) {
  std::string line;
  AssignResultLine(line, t, value);
  return line;
}

std::string CoordinateLine(std::int32_t vertex, Extended x) {
  static constexpr char kPrefix[] = "x-Koordinate P";
  constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
  char buffer[kPrefixLength + 11 + 3 + kMaxValueText];
  std::memcpy(buffer, kPrefix, kPrefixLength);
  char* p = number_shape::WriteInt(buffer + kPrefixLength, vertex);
  std::memcpy(p, " = ", 3);
  p += 3;
  p += FormatValueTo(p, x, DecimalMark());
  return std::string(buffer, static_cast<std::size_t>(p - buffer));
}

}  // namespace gon
