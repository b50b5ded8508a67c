// The result lines: the in-place writer of an 80-bit value agrees with the text one, for
// every index width the chains reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "extended.hpp"
#include "number_text.hpp"
#include "result_lines.hpp"

namespace gon {
namespace {

TEST(ResultLines, TheProgramsLines) {
  const Extended half = Extended::FromBits(0x3FFE, 0x8000000000000000u);
  EXPECT_EQ(ResultLine(1, half, ','), "a 1 = 0,5");
  EXPECT_EQ(CoordinateLine(8192, half, '.'), "x-Koordinate P8192 = 0.5");
  EXPECT_EQ(ResultLine(63487, "-26.5829205783564"), "a 63487 = -26.5829205783564");
  EXPECT_EQ(CoordinateLine(4294967294, "1"), "x-Koordinate P4294967294 = 1");
}

TEST(ResultLines, InPlaceAndTextAgree) {
  const Extended values[] = {
      Extended::FromBits(0x3FFE, 0x8000000000000000u),   // 0.5
      Extended::FromBits(0xC005, 0xFF01000000000000u),   // a negative with a long text
      Extended::FromBits(0x0000, 0x0000000000000001u),   // the smallest subnormal
      Extended::FromBits(0x7FFE, 0xFFFFFFFFFFFFFFFFu),   // the largest finite
      Extended::FromBits(0xFFFF, 0xC000000000000000u),   // a NaN
  };
  const std::int64_t indices[] = {0, -1, 63487, 2147483647, -2147483647 - 1};
  for (const Extended v : values) {
    for (const std::int64_t n : indices) {
      for (const char mark : {'.', ','}) {
        const std::string text = FormatValue(v, mark);
        EXPECT_EQ(ResultLine(static_cast<std::int32_t>(n), v, mark), ResultLine(static_cast<std::int32_t>(n), text));
        EXPECT_EQ(CoordinateLine(n * 4, v, mark), CoordinateLine(n * 4, text));
        EXPECT_EQ(ResultLine(static_cast<std::int32_t>(n), text), "a " + std::to_string(n) + " = " + text);
      }
    }
  }
}

}  // namespace
}  // namespace gon
