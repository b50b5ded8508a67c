// `picture` and `report`: the pictures of the construction as SVG, and one HTML page with the
// numbers of `check`, the pictures and the chain.
#include <ostream>
#include <string>

#include "commands.hpp"
#include "io.hpp"
#include "picture_data.hpp"
#include "pictures.hpp"
#include "progress.hpp"
#include "report_page.hpp"

namespace gon::cli {
namespace {

// To standard output, or to the file whole or not at all.
int Deliver(const std::string& text, const std::string& output, std::ostream& out, std::ostream& err) {
  return WriteOutput(output, text, out, err) ? kExitOk : kExitFailure;
}

}  // namespace

int PictureCommand(PictureKind kind, const PictureRequest& request, const std::string& output, std::ostream& out,
                   std::ostream& err) {
  // The tree needs no evaluation; the other two draw what the evaluations give.
  Progress progress(Progress::ErrorIsTerminal());
  const ChainStudy study(request, kind != PictureKind::kTree, &progress);
  std::string svg;
  switch (kind) {
    case PictureKind::kPolygon: svg = picture::PolygonPicture(study.Polygon()); break;
    case PictureKind::kTree: svg = picture::TreePicture(study.Trees()); break;
    case PictureKind::kError: svg = picture::ErrorPicture(study.Errors()); break;
  }
  progress.Done();
  return Deliver(svg, output, out, err);
}

int ReportCommand(const PictureRequest& request, const std::string& output, std::ostream& out, std::ostream& err) {
  Progress progress(Progress::ErrorIsTerminal());
  const ChainStudy study(request, true, &progress);
  const std::string page = picture::ReportPage(study.Report());
  progress.Done();
  return Deliver(page, output, out, err);
}

}  // namespace gon::cli
