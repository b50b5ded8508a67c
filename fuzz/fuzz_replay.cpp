// The replayer on arbitrary text. The first byte chooses the polygon and the vertex: the
// number of vertices is 3, 5, 17 or 257 by its value mod 4, the vertex (its value / 4 mod 4)
// mod that number, 0 meaning all ("D" is vertex 1 of 3, "F" vertex 1 of 17, "B" all of 17).
// A protocol is either replayed or refused with a ReplayError naming a line of the input; any
// other exception, a crash, a hang or undefined behaviour is a finding, and so is a result
// whose counts do not add up to its steps.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "fuzz_support.hpp"
#include "replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::int32_t kPrimes[] = {3, 5, 17, 257};
  const std::int32_t prime = kPrimes[data[0] % 4];
  const std::int32_t vertex = (data[0] / 4 % 4) % prime;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::int64_t lines = 1;  // the number of lines, counted as the replayer counts them
  for (std::size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\n' ? 1 : 0;
  try {
    // 160 bits: enough for 2^-100 at the end of a 17-gon, fast enough to fuzz.
    const gon::construct::ReplayResult r =
        gon::construct::Replay(text, {.bits = 160, .sides = prime, .vertex = vertex});
    const auto& c = r.counts;
    if (r.steps != 2 + c.circles + c.lines + c.points + r.segments) gon::fuzz::Finding("the counts do not add up");
    if (c.simplicity < 3 * (c.circles + c.lines) || c.simplicity > 3 * c.lines + 4 * c.circles) {
      gon::fuzz::Finding("simplicity " + std::to_string(c.simplicity) + " for the counted steps");
    }
    if (c.carlyleCircles > c.circles) gon::fuzz::Finding("more Carlyle circles than circles");
    if (!(r.finalError < 0x1p-100)) gon::fuzz::Finding("replayed with a final error of " + std::to_string(r.finalError));
  } catch (const gon::construct::ReplayError& e) {
    const std::string prefix = "line " + std::to_string(e.Line()) + ": ";
    if (e.Line() < 1 || e.Line() > lines) gon::fuzz::Finding(std::string("no line of the input: ") + e.what());
    if (std::string_view(e.what()).substr(0, prefix.size()) != prefix) {
      gon::fuzz::Finding(std::string("the message does not begin with its line: ") + e.what());
    }
    for (const char ch : std::string_view(e.what())) {
      if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7f) {
        gon::fuzz::Finding("a control or non-ASCII character in the message");
      }
    }
  } catch (const std::exception& e) {
    gon::fuzz::Finding(std::string("unexpected ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}
