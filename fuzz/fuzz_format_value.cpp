// FormatValue over any 80 bits (10 bytes: the sign and exponent word, then the significand,
// both big-endian) against an exact reference, on every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.hpp"
#include "number_text.hpp"
#include "text_reference.hpp"  // the text tests' exact reference

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gon::test::TextReference reference;
  // Shorter inputs are padded with zero bytes, longer ones cut.
  std::uint8_t b[10] = {};
  std::memcpy(b, data, size < 10 ? size : 10);
  const auto se = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  std::uint64_t sig = 0;
  for (std::size_t i = 2; i < 10; ++i) sig = sig << 8 | b[i];
  char bits[24];
  std::snprintf(bits, sizeof bits, "%04X%016llX", se, static_cast<unsigned long long>(sig));

  const std::string expected = reference.Text(se, sig);
  if (expected == "(19 digits)") gon::fuzz::Finding(std::string(bits) + ": the 18-digit integer reaches 10^18");

  // Exactly the promised room, on the heap, so that a longer text is an overflow report.
  const auto out = std::make_unique<char[]>(gon::kMaxValueText);
  const gon::Extended v = gon::Extended::FromBits(se, sig);
  const std::size_t n = gon::FormatValueTo(out.get(), v, '.');
  const std::string actual(out.get(), n);
  if (actual != expected) gon::fuzz::Finding(std::string(bits) + ": got " + actual + ", expected " + expected);
  // Another mark changes nothing but the mark.
  std::string comma = expected;
  for (char& c : comma) {
    if (c == '.') c = ',';
  }
  if (gon::FormatValue(v, ',') != comma) gon::fuzz::Finding(std::string(bits) + ": the mark ',' gives another text");
  return 0;
}
