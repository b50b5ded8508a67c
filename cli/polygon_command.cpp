// `gon65537-cli polygon`: every vertex of the regular P-gon from the whole period tree.
#include <cstdint>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "command_line.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "number_text.hpp"
#include "polygon.hpp"
#include "sides_polygon.hpp"

namespace gon::cli {
namespace {

// The lines of the proven texts, handed over in blocks of about 64 KiB (up to 130 MB for 65537
// at 1000 digits): memory does not grow with the output.
bool WriteTexts(std::int32_t prime, const PolygonTexts& texts, std::ostream& out, std::ostream& err) {
  constexpr std::size_t kBlock = 64 * 1024;
  std::string block = "k\tx\ty\n";
  for (std::int32_t k = 0; k < prime; ++k) {
    const VertexTexts& v = texts.Vertex(k);
    block += FormatIndex(k);
    block += '\t';
    block += v.x;
    block += '\t';
    if (2 * k > prime) block += '-';
    block += v.y;
    block += '\n';
    if (block.size() >= kBlock) {
      if (!WriteAll(out, block, err)) return false;
      block.clear();
    }
  }
  return WriteAll(out, block, err);
}

}  // namespace

int PolygonCommand(std::int32_t prime, int digits, std::ostream& out, std::ostream& err) {
  if (digits > 0) return WriteTexts(prime, ConstructPolygonTexts(prime, digits), out, err) ? kExitOk : kExitFailure;
  // Written whole at the end (2.5 MB for 65537): a refused write is then seen with its reason.
  std::ostringstream text;
  text.exceptions(std::ios::badbit);  // a text that could not grow is no polygon: bad_alloc passes
  WritePolygon(prime, text);
  return WriteAll(out, text.view(), err) ? kExitOk : kExitFailure;
}

namespace {

struct PolygonCommandOptions {
  PolygonOptions polygon;
  ValueOption digits;
};

int Run(const PolygonCommandOptions& given, const CLI::App& command) {
  Construction which;
  PolygonOf(given.polygon, command, which);
  const int digits = DigitsOf(given.digits, kMaxPolygonDigits, command);
  if (which.sides == 0) return PolygonCommand(which.prime, digits, std::cout, std::cerr);
  if (which.sides > kMaxPolygonSides) {
    throw UsageFailure{"invalid value '" + given.polygon.sides.text + "' for --sides: 'polygon' writes at most " +
                           std::to_string(kMaxPolygonSides) + " vertices (2^24)",
                       &command};
  }
  return PolygonSidesCommand(which.sides, digits, std::cout, std::cerr);
}

std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<PolygonCommandOptions>();
  AddPolygon(line, given->polygon, false);
  line.Value("--digits", "D", given->digits);
  return [given, &command = line.App()] { return Run(*given, command); };
}

}  // namespace

const Command commands::kPolygon = {"polygon", "polygon [--prime P | --sides N] [--digits D]",
                                    "construct every period of the tree and print the coordinates of\n"
                                    "           every vertex of the regular P-gon, \"k<TAB>x<TAB>y\", as correctly\n"
                                    "           rounded doubles, or to D proven digits",
                                    "gon65537-cli polygon --prime 257 > 257-gon.tsv", Add};

}  // namespace gon::cli
