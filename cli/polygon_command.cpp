// `gon65537-cli polygon`: every vertex of the regular P-gon from the whole period tree.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "commands.hpp"
#include "polygon.hpp"
#include "vertex_table.hpp"

namespace gon::cli {

int PolygonCommand(std::int32_t prime, int digits, std::ostream& out, std::ostream& err) {
  VertexTable table(out, err);
  if (digits > 0) {
    // Up to 130 MB for 65537 at 1000 digits, written as it goes.
    const PolygonTexts texts = ConstructPolygonTexts(prime, digits);
    for (std::int32_t k = 0; k < prime; ++k) {
      const VertexTexts& v = texts.Vertex(k);
      if (!table.Add(static_cast<std::uint64_t>(k), v.x, 2 * k > prime ? "-" + v.y : v.y)) return kExitFailure;
    }
  } else {
    const std::vector<VertexCoordinates> vertices = ConstructPolygon(prime);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      if (!table.Add(k, vertices[k].x, vertices[k].y)) return kExitFailure;
    }
  }
  return table.Finish() ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
