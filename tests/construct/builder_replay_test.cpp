// The builder's protocols proved by the independent replayer at 256 bits: every vertex and the
// whole polygon of the small primes, of 257 several vertices and the whole polygon, of 65537
// vertices 1, 8192 and 1785 (whose 80-bit chain fails: the geometry has no rounding of its
// own); every vertex and the whole polygon of small composite N, and vertices of large ones (up
// to the 4294967295-gon, whose vertices go beyond 2^31). Each must end at its vertex within
// 2^-100, with every intersection well apart, and its summary must say what the replay counted.
// A protocol that takes the wrong one of an addition's two points is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "constructible.hpp"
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

// An N-gon's: its primes' chains side by side, for the angle K/N split into theirs.
std::int64_t CarlyleCircles(std::int64_t sides, std::int64_t vertex) {
  std::int64_t n = 0;
  for (const gon::PrimeAngle& part :
       gon::SplitAngle(static_cast<std::uint64_t>(sides), static_cast<std::uint64_t>(vertex == 0 ? 1 : vertex)).primes) {
    n += CarlyleCircles(part.prime);
  }
  return n;
}

void ExpectProved(std::int64_t sides, std::int64_t vertex) {
  SCOPED_TRACE("vertex " + std::to_string(vertex) + " of " + std::to_string(sides) + " (0: all)");
  const gon::construct::Construction c = gon::construct::BuildConstruction(sides, vertex);
  const std::string text = gon::construct::ProtocolText(c);
  ReplayResult r;
  try {
    r = gon::construct::Replay(text, {.bits = 256, .sides = sides, .vertex = vertex});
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
  EXPECT_EQ(r.counts.carlyleCircles, CarlyleCircles(sides, vertex));
  EXPECT_EQ(r.counts.circles, c.counts.circles);
  EXPECT_EQ(r.counts.simplicity, c.counts.simplicity);
  EXPECT_EQ(r.segments, vertex == 0 ? sides : 0);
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

TEST(BuilderReplay, SmallCompositeEveryVertexAndAll) {
  for (const std::int64_t sides : {4, 6, 12, 15, 20, 51, 60, 96}) {
    for (std::int64_t k = 0; k < sides; ++k) ExpectProved(sides, k);
  }
}

TEST(BuilderReplay, LargeCompositeSampledVertices) {
  // 3 x 5 x 17 x 257; 2 x 65537; 257 x 65537; the largest, with vertices beyond 2^31 (the
  // half turn among them); 3 x 2^30, the most halvings with a prime.
  const struct {
    std::int64_t sides;
    std::vector<std::int64_t> vertices;
  } cases[] = {
      {65535, {1, 32768, 65534}},
      {131074, {1, 65537}},
      {16843009, {5, 16843008}},
      {4294967295, {1, 2147483648, 4294967294}},
      {3221225472, {1, 1610612736, 2147483649}},
  };
  for (const auto& c : cases) {
    for (const std::int64_t k : c.vertices) ExpectProved(c.sides, k);
  }
}

// Of the two points where an addition's carried circle meets the unit circle, the other one is
// the difference of the angles: the replayer ends elsewhere and says so.
TEST(BuilderReplay, TheWrongPointOfAnAdditionIsRefused) {
  const struct {
    std::int64_t sides, vertex;
    std::string line;  // the step whose choice is turned round
  } cases[] = {{15, 4, "V = "}, {255, 1, "S1 = "}, {12, 5, "V = "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertex) + " of " + std::to_string(c.sides));
    std::string text = gon::construct::ProtocolText(gon::construct::BuildConstruction(c.sides, c.vertex));
    const std::size_t at = text.find("\n" + c.line);
    ASSERT_NE(at, std::string::npos);
    const std::size_t choice = text.find('\n', at + 1) - 2;  // "..., 1)" or "..., 2)"
    ASSERT_TRUE(text[choice] == '1' || text[choice] == '2') << text.substr(at, 80);
    text[choice] = text[choice] == '1' ? '2' : '1';
    try {
      gon::construct::Replay(text, {.bits = 256, .sides = c.sides, .vertex = c.vertex});
      ADD_FAILURE() << "replayed";
    } catch (const gon::construct::ReplayError& e) {
      EXPECT_NE(std::string(e.what()).find("from vertex " + std::to_string(c.vertex) + " of the " +
                                           std::to_string(c.sides) + "-gon"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
