// `gon65537-cli polygon --sides N` for an N that is no Fermat prime: streamed, since the
// 2^24-gon's text runs to hundreds of megabytes.
#include <cstdint>
#include <ostream>
#include <string>

#include "commands.hpp"
#include "sides_polygon.hpp"
#include "vertex_table.hpp"

namespace gon::cli {

int PolygonSidesCommand(std::uint64_t sides, int digits, std::ostream& out, std::ostream& err) {
  VertexTable table(out, err);
  bool written = true;
  if (digits > 0) {
    SidesPolygonVertexTexts(sides, digits, [&](std::uint64_t k, const std::string& x, const std::string& y) {
      return written = table.Add(k, x, y);
    });
  } else {
    SidesPolygonVertices(sides, [&](std::uint64_t k, double x, double y) { return written = table.Add(k, x, y); });
  }
  return written && table.Finish() ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
