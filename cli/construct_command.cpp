// `gon65537-cli construct`: the ruler-and-compass construction of a vertex, or of every vertex,
// as a protocol of Euclidean steps, or exported for eukleides, GeoGebra or as a picture.
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include "commands.hpp"
#include "construction.hpp"
#include "construction_picture.hpp"
#include "euk_export.hpp"
#include "ggb_export.hpp"
#include "io.hpp"
#include "protocol.hpp"

namespace gon::cli {

int ConstructCommand(const ConstructRequest& request, std::ostream& out, std::ostream& err) {
  std::string text;
  try {
    const construct::Construction c = construct::BuildConstruction(request.prime, request.vertex);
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
  } catch (const std::bad_alloc&) {
    err << "Out of memory\n";
    return kExitFailure;
  } catch (const std::logic_error& fault) {
    // The layout met a case it was not made for: a fault here, reported rather than written.
    err << "gon65537-cli: no construction: " << fault.what() << "\n";
    return kExitFailure;
  }
  if (!request.output.empty()) return WriteWholeFile(request.output, text, err) ? kExitOk : kExitFailure;
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
