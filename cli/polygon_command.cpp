// `gon65537-cli polygon`: every vertex of the regular P-gon from the whole period tree.
#include <cstdint>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"
#include "polygon.hpp"
#include "sides_polygon.hpp"
#include "vertex_table.hpp"

namespace gon::cli {

// With digits > 0 every vertex is written as text to that many digits, else as doubles; the first
// failed write ends with failure, and the end of the table must also succeed.
int PolygonCommand(std::int32_t prime, int digits, std::ostream& out, std::ostream& err) {
  VertexTable table(out, err);
  if (digits > 0) {
    // Up to 130 MB for 65537 at 1000 digits, written as it goes.
    const PolygonTexts texts = ConstructPolygonTexts(prime, digits);
    for (std::int32_t k = 0; k < prime; ++k) {
      const VertexTexts& v = texts.Vertex(k);
      // Only vertices with 2k > prime are given a leading "-" on y, those past half a turn: for
      // 17, vertex 9 (18 > 17) gets it, vertex 8 does not.
      if (!table.Add(static_cast<std::uint64_t>(k), v.x, 2 * k > prime ? "-" + v.y : v.y)) return kExitFailure;
    }
  } else {
    // The double path writes the vertices in the order the vector holds them, numbered from 0.
    const std::vector<VertexCoordinates> vertices = ConstructPolygon(prime);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      if (!table.Add(k, vertices[k].x, vertices[k].y)) return kExitFailure;
    }
  }
  return table.Finish() ? kExitOk : kExitFailure;
}

namespace {

struct PolygonCommandOptions {
  PolygonOptions polygon;
  ValueOption digits;
};

// A sides value of 0 means a Fermat prime was named; any other N goes to the streaming N-gon
// command, after the limit on N.
int Run(const PolygonCommandOptions& given, const CLI::App& command) {
  Construction which;
  PolygonOf(given.polygon, command, which);
  const int digits = DigitsOf(given.digits, kMaxPolygonDigits, command);
  if (which.sides == 0) return PolygonCommand(which.prime, digits, std::cout, std::cerr);
  // The limit is checked here rather than in PolygonOf, since only this command writes every
  // vertex.
  if (which.sides > kMaxPolygonSides) {
    throw UsageFailure{"invalid value '" + given.polygon.sides.text + "' for --sides: 'polygon' writes at most " +
                           std::to_string(kMaxPolygonSides) + " vertices (2^24)",
                       &command};
  }
  return PolygonSidesCommand(which.sides, digits, std::cout, std::cerr);
}

// The options live in a shared object that the returned closure keeps alive until it runs after
// parsing.
std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<PolygonCommandOptions>();
  AddPolygon(line, given->polygon, false);
  line.Value("--digits", "D", given->digits);
  return [given, &command = line.App()] { return Run(*given, command); };
}

}  // namespace

// Name, usage, help text, an example and the function that adds the options.
const Command commands::kPolygon = {"polygon", "polygon [--prime P | --sides N] [--digits D]",
                                    "construct every period of the tree and print the coordinates of\n"
                                    "           every vertex of the regular P-gon, \"k<TAB>x<TAB>y\", as correctly\n"
                                    "           rounded doubles, or to D proven digits",
                                    "gon65537-cli polygon --prime 257 > 257-gon.tsv", Add};

}  // namespace gon::cli
