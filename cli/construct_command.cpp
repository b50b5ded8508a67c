// `gon65537-cli construct`: the ruler-and-compass construction of a vertex of an N-gon, or of
// every vertex, as a protocol of Euclidean steps, or exported for eukleides, GeoGebra or as a picture.
#include <ostream>
#include <string>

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
  const construct::Construction c = construct::BuildConstruction(request.sides, request.vertex);
  std::string text;
  switch (request.format) {
    case ConstructFormat::kProtocol:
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
  return WriteOutput(request.output, text, out, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
