// The builder's protocols proved by the independent replayer at 256 bits: every vertex and the
// whole polygon of the small primes, of 257 several vertices and the whole polygon, of 65537
// vertices 1, 8192 and 1785 (whose 80-bit chain fails: the geometry has no rounding of its
// own). Each must end at its vertex within 2^-100, with every intersection well apart, and its
// summary must say what the replay counted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "construction.hpp"
#include "protocol.hpp"
#include "replay.hpp"

namespace {

using gon::construct::ReplayResult;

// The Carlyle circles of one chain: one per distinct parent period.
std::int64_t CarlyleCircles(std::int32_t prime) {
  switch (prime) {
    case 3:
      return 0;
    case 5:
      return 1;
    case 17:
      return 4;
    case 257:
      return 24;
    default:
      return 1141;
  }
}

void ExpectProved(std::int32_t prime, std::int32_t vertex) {
  SCOPED_TRACE("vertex " + std::to_string(vertex) + " of " + std::to_string(prime) + " (0: all)");
  const gon::construct::Construction c = gon::construct::BuildConstruction(prime, vertex);
  const std::string text = gon::construct::ProtocolText(c);
  ReplayResult r;
  try {
    r = gon::construct::Replay(text, {.bits = 256, .prime = prime, .vertex = vertex});
  } catch (const gon::construct::ReplayError& e) {
    const std::size_t at = [&] {
      std::size_t pos = 0;
      for (std::int64_t l = 1; l < e.Line() && pos != std::string::npos; ++l) pos = text.find('\n', pos) + 1;
      return pos;
    }();
    FAIL() << e.what() << "\n  the line: " << text.substr(at, text.find('\n', at) - at);
  }
  EXPECT_LT(r.finalError, std::ldexp(1.0, -100));
  // Well apart for a double-precision geometry program as well, not only for 256 bits.
  EXPECT_GT(r.separation.value, 1e-7) << "line " << r.separation.line;
  // Every count of the summary is there and says what the replay counted (Replay refuses a
  // count that differs), and the text alone tells the Carlyle circles the chain needs.
  const auto& s = r.summary;
  ASSERT_TRUE(s.carlyleCircles && s.circles && s.lines && s.points && s.simplicity);
  EXPECT_EQ(r.counts.carlyleCircles, CarlyleCircles(prime));
  EXPECT_EQ(r.counts.circles, c.counts.circles);
  EXPECT_EQ(r.counts.simplicity, c.counts.simplicity);
  EXPECT_EQ(r.segments, vertex == 0 ? prime : 0);
}

TEST(BuilderReplay, SmallPrimesEveryVertexAndAll) {
  for (const std::int32_t prime : {3, 5, 17}) {
    for (std::int32_t k = 0; k < prime; ++k) ExpectProved(prime, k);
  }
}

TEST(BuilderReplay, Prime257SeveralVerticesAndAll) {
  for (const std::int32_t k : {0, 1, 2, 3, 64, 100, 128, 129, 200, 255, 256}) ExpectProved(257, k);
}

TEST(BuilderReplay, Prime65537Vertices1And8192And1785) {
  for (const std::int32_t k : {1, 8192, 1785}) ExpectProved(65537, k);
}

}  // namespace
