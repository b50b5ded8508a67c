// `gon65537-cli picture`: the pictures of the construction as SVG.
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "command_line.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "picture_data.hpp"
#include "pictures.hpp"
#include "progress.hpp"

namespace gon::cli {

// Builds the study, asks it for the input of the one picture asked for, turns that into SVG and
// writes it; the progress line appears only when standard error is a terminal.
int PictureCommand(PictureKind kind, const PictureRequest& request, const std::string& output, std::ostream& out,
                   std::ostream& err) {
  // The tree needs no evaluation; the other two draw what the evaluations give.
  Progress progress(Progress::ErrorIsTerminal());
  // Only the tree is built without evaluation, since Polygon and Errors read the exact reference,
  // which exists only after evaluating.
  const ChainStudy study(request, kind != PictureKind::kTree, &progress);
  std::string svg;
  switch (kind) {
    case PictureKind::kPolygon: svg = picture::PolygonPicture(study.Polygon()); break;
    case PictureKind::kTree: svg = picture::TreePicture(study.Trees()); break;
    case PictureKind::kError: svg = picture::ErrorPicture(study.Errors()); break;
  }
  // The progress line is wiped and its ticker stopped before writing, so a write error printed to
  // `err` does not share the line with it.
  progress.Done();
  // To standard output, or to the file whole or not at all.
  return WriteOutput(output, svg, out, err) ? kExitOk : kExitFailure;
}

namespace {

// The words here are both the operand's allowed values in the help and the ones listed in usage
// errors.
const Choices<PictureKind> kKinds{
    {{"polygon", PictureKind::kPolygon}, {"tree", PictureKind::kTree}, {"error", PictureKind::kError}}};

struct PictureOptions {
  PolygonOptions polygon;
  ValueOption precision;
  std::string kind;
  ValueOption output;
};

// The request and the output are read first, so a bad --prime or --output is reported even when
// KIND is also missing or unknown.
int Run(const PictureOptions& given, const CLI::App& command) {
  const PictureRequest request = PictureRequestOf(given.polygon, given.precision, command);
  const std::string output = OutputOf(given.output, command);
  const std::string kinds = Alternatives(kKinds.Words());
  // An empty kind means the operand was not given at all.
  if (given.kind.empty()) throw UsageFailure{"'picture' needs the picture to draw: " + kinds, &command};
  const PictureKind* kind = kKinds.Find(given.kind);
  if (kind == nullptr) throw UsageFailure{"unknown picture '" + given.kind + "'; the pictures are " + kinds, &command};
  return PictureCommand(*kind, request, output, std::cout, std::cerr);
}

// The options live in a shared object that the returned closure keeps alive; the parser fills
// them, and the closure runs later with the filled values.
std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<PictureOptions>();
  AddPolygon(line, given->polygon, true);
  line.Value("--precision", "BITS", given->precision);
  line.Operand("KIND", given->kind, kKinds.Words());
  line.Value("--output", "FILE", given->output, {kFileWord});
  // The App is held by reference, so `line` must outlive the closure.
  return [given, &command = line.App()] { return Run(*given, command); };
}

}  // namespace

const Command commands::kPicture = {
    "picture", "picture polygon|tree|error [--prime P | --sides N] [--vertex K] [--precision BITS] [--output FILE]",
    "draw the chain of vertex K as SVG: the polygon and the vertex, the\n"
    "           period tree with the periods it computes, or the error of every\n"
    "           step",
    "gon65537-cli picture tree --prime 257 --vertex 3 > tree.svg", Add};

}  // namespace gon::cli
