// `gon65537-cli polygon --sides N` for an N that is no Fermat prime: streamed, since the
// 2^24-gon's text runs to hundreds of megabytes.
#include <ostream>

#include "commands.hpp"
#include "io.hpp"
#include "sides_polygon.hpp"

namespace gon::cli {

int PolygonSidesCommand(std::uint64_t sides, int digits, std::ostream& out, std::ostream& err) {
  if (digits > 0) {
    WriteSidesPolygonTexts(sides, digits, out);
  } else {
    WriteSidesPolygon(sides, out);
  }
  return WriteAll(out, {}, err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
