// construct_replay: replays a construction protocol (a file, or "-" for standard input) with
// the independent replayer and says whether it constructs the vertex.
//
//   construct_replay [--bits B] --sides N --vertex K|all FILE|-
//
// --prime P is --sides P. K goes up to N - 1 (4294967294 for the largest N); all up to
// N = 2^20.
//
// Exit 0: a valid construction of the vertex (counts, smallest margins, final error and time on
// standard output); 1: not a valid construction (the message names the line, on standard
// error); 2: a usage error or a file that cannot be read.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "replay.hpp"

namespace {

// Larger than any protocol (all vertices of 65537 take a few megabytes): a bound for what a
// hostile file makes us hold.
constexpr std::streamsize kMaxInput = std::streamsize{256} << 20;

std::optional<std::string> ReadAll(std::istream& in) {
  std::string text;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMaxInput) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

std::string Margin(const gon::construct::ReplayMargin& m) {
  if (m.line == 0) return "none";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3g (line %lld)", m.value, static_cast<long long>(m.line));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Replays a ruler-and-compass protocol and checks that it constructs the vertex.");
  gon::construct::ReplayOptions options;
  std::string vertex;
  std::string file;
  std::int64_t sides = 0;
  app.add_option("--bits", options.bits, "MPFR precision (default 256)")
      ->check(CLI::Range(gon::construct::kReplayMinBits, gon::construct::kReplayMaxBits));
  CLI::Option* sidesOption = app.add_option("--sides", sides, "the polygon's number of vertices N")
                                 ->check(CLI::Range(std::int64_t{3}, gon::construct::kReplayMaxSides));
  CLI::Option* primeOption = app.add_option("--prime", sides, "the same as --sides")
                                 ->check(CLI::Range(std::int64_t{3}, gon::construct::kReplayMaxSides))
                                 ->excludes(sidesOption);
  app.add_option("--vertex", vertex, "the vertex K, 1..N-1, or all")->required();
  app.add_option("file", file, "the protocol, - for standard input")->required();
  try {
    app.parse(argc, argv);
    if (sidesOption->count() + primeOption->count() == 0) throw CLI::RequiredError("--sides");
    options.sides = sides;
    if (vertex == "all") {
      if (sides > gon::construct::kReplayMaxAllSides) {
        throw CLI::ValidationError("--vertex", "all checks at most " +
                                                   std::to_string(gon::construct::kReplayMaxAllSides) + " vertices");
      }
      options.vertex = 0;
    } else {
      std::size_t used = 0;
      const long long k = vertex.empty() || vertex[0] < '0' || vertex[0] > '9' ? -1 : std::stoll(vertex, &used);
      if (used != vertex.size() || k < 1 || k >= sides) {
        throw CLI::ValidationError("--vertex", "must be all or 1.." + std::to_string(sides - 1));
      }
      options.vertex = k;
    }
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::Error& e) {
    app.exit(e);
    return 2;
  } catch (const std::exception&) {  // std::stoll beyond long long
    std::cerr << "construct_replay: --vertex must be all or 1.." << sides - 1 << "\n";
    return 2;
  }

  std::optional<std::string> text;
  if (file == "-") {
    text = ReadAll(std::cin);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "construct_replay: cannot open " << file << "\n";
      return 2;
    }
    text = ReadAll(in);
  }
  if (!text) {
    std::cerr << "construct_replay: cannot read " << file << " (or it is larger than 256 MiB)\n";
    return 2;
  }

  try {
    const gon::construct::ReplayResult r = gon::construct::Replay(*text, options);
    const auto& c = r.counts;
    std::cout << "steps: " << r.steps << " (carlyle circles " << c.carlyleCircles << ", circles " << c.circles
              << ", lines " << c.lines << ", points " << c.points << ", segments " << r.segments << ", simplicity "
              << c.simplicity << ")\n";
    const auto& s = r.summary;
    const int summaryRead = int{s.carlyleCircles.has_value()} + int{s.circles.has_value()} +
                            int{s.lines.has_value()} + int{s.points.has_value()} + int{s.simplicity.has_value()};
    std::cout << "summary: " << summaryRead << " of 5 counts given, all as counted\n";
    std::cout << "smallest separation of two common points: " << Margin(r.separation) << "\n";
    std::cout << "smallest difference of distances to a choosing point: " << Margin(r.choice) << "\n";
    std::cout << "smallest sine between two lines that meet: " << Margin(r.angle) << "\n";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.3g (line %lld), within 2^-%d", r.finalError, static_cast<long long>(r.finalLine),
                  options.toleranceExponent);
    std::cout << "final error: " << buf << "\n";
    std::snprintf(buf, sizeof buf, "%.3f s at %d bits", r.seconds, options.bits);
    std::cout << "time: " << buf << "\n";
    return 0;
  } catch (const gon::construct::ReplayError& e) {
    std::cerr << "construct_replay: " << e.what() << "\n";
    return 1;
  }
}
