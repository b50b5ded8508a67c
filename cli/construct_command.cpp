// `gon65537-cli construct`: the ruler-and-compass construction of a vertex of an N-gon, or of
// every vertex, as a protocol of Euclidean steps, or exported for eukleides, GeoGebra or as a picture.
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "command_line.hpp"
#include "commands.hpp"
#include "construction.hpp"
#include "construction_picture.hpp"
#include "euk_export.hpp"
#include "ggb_export.hpp"
#include "io.hpp"
#include "protocol.hpp"

namespace gon::cli {

// Out of memory and a layout fault (a std::logic_error of the builder) are reported by the
// companion's one failure handler (ExitStatusOf).
int ConstructCommand(const ConstructRequest& request, std::ostream& out, std::ostream& err) {
  // BuildConstruction gets the vertex as given, so construct::kAllVertices asks for every vertex
  // at once; RequestOf has already turned away an all-vertex request above kMaxAllSides, so such a
  // request fails before any work is done.
  const construct::Construction c = construct::BuildConstruction(request.sides, request.vertex);
  std::string text;
  switch (request.format) {
    case ConstructFormat::kProtocol:
      // --summary gives only the counts of the construction, not its steps; RequestOf lets it
      // through only with the protocol format, so the other formats never see it.
      text = request.summary ? construct::SummaryText(c.counts) : construct::ProtocolText(c);
      break;
    case ConstructFormat::kEukleides:
      text = construct::EukleidesProgram(c);
      break;
    case ConstructFormat::kGeoGebra:
      text = construct::GeoGebraFile(c);
      break;
    case ConstructFormat::kPicture:
      text = picture::ConstructionPicture(c);
      break;
  }
  // An empty request.output sends the text to `out`, and a path writes that file whole or not at
  // all. When writing fails, the message is already on `err`, so only the status is left to give.
  return WriteOutput(request.output, text, out, err) ? kExitOk : kExitFailure;
}

namespace {

// The same Words() list is offered to the command line and named in the message for a bad
// --format, so a pair added here shows up in both.
const Choices<ConstructFormat> kFormats{{{"protocol", ConstructFormat::kProtocol},
                                         {"euk", ConstructFormat::kEukleides},
                                         {"ggb", ConstructFormat::kGeoGebra},
                                         {"svg", ConstructFormat::kPicture}}};

// CLI11 writes these fields while it parses, through the references that Add hands it. RequestOf
// reads them only after parsing.
struct ConstructOptions {
  PolygonOptions polygon;
  ValueOption format;
  bool summary = false;
  ValueOption output;
};

// The polygon and vertex ("all" for every vertex), and how to write the construction.
ConstructRequest RequestOf(const ConstructOptions& given, const CLI::App& command) {
  ConstructRequest request;
  Construction polygon;
  PolygonOf(given.polygon, command, polygon);
  VertexOf(given.polygon, command, polygon, true);
  request.vertex = polygon.vertex;
  // A sides count of 0 means --sides set none, so the prime stands for N: --prime 17 alone gives
  // sides 17.
  request.sides = polygon.sides != 0 ? static_cast<std::int64_t>(polygon.sides) : polygon.prime;
  if (request.vertex == construct::kAllVertices && request.sides > construct::kMaxAllSides) {
    throw UsageFailure{"--vertex all constructs every vertex of at most " + std::to_string(construct::kMaxAllSides) +
                           " sides (three protocol lines a vertex; a replay reads at most 2^20 lines): for N = " +
                           std::to_string(request.sides) + " give one vertex K",
                       &command};
  }
  // The format is looked up only when --format is given; otherwise request.format keeps the
  // default of ConstructRequest.
  if (given.format.Given()) {
    const std::string allowed = Alternatives(kFormats.Words());
    const ConstructFormat* format = kFormats.Find(Required(given.format, allowed, command));
    if (format == nullptr) Invalid(given.format, allowed, command);
    request.format = *format;
  }
  request.summary = given.summary;
  // This check runs after the format is settled, so --summary alone passes with the default
  // format.
  if (request.summary && request.format != ConstructFormat::kProtocol) {
    throw UsageFailure{"--summary gives the protocol's counts; it does not go with --format " + given.format.text,
                       &command};
  }
  request.output = OutputOf(given.output, command);
  if (request.format == ConstructFormat::kGeoGebra && request.output.empty()) {
    throw UsageFailure{"--format ggb writes a GeoGebra file (a zip): it needs --output FILE", &command};
  }
  return request;
}

// `given` is shared with the returned runner, so the options outlive Add. The runner is called
// only after parsing has filled them.
std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<ConstructOptions>();
  AddPolygon(line, given->polygon, true);
  line.Value("--format", "F", given->format, kFormats.Words());
  line.Flag("--summary", given->summary);
  line.Value("--output", "FILE", given->output, {kFileWord});
  // `command` refers to the subcommand that the parser owns; RequestOf names it in its usage
  // failures.
  return [given, &command = line.App()] {
    return ConstructCommand(RequestOf(*given, command), std::cout, std::cerr);
  };
}

}  // namespace

// The table entry holds the name, synopsis, help text and example that main.cpp prints, with Add
// to register the options.
const Command commands::kConstruct = {
    "construct", "construct [--prime P | --sides N] [--vertex K|all] [--format F] [--summary] [--output FILE]",
    "the ruler-and-compass construction of vertex K (or of every vertex):\n"
    "           one Carlyle circle per quadratic step, from O = (0, 0) and\n"
    "           E = (1, 0); as a protocol of steps (the default), a eukleides\n"
    "           program (euk), a GeoGebra file (ggb, with --output) or a picture\n"
    "           (svg)",
    "gon65537-cli construct --prime 17 --vertex 1 --format euk | eukleides", Add};

}  // namespace gon::cli
