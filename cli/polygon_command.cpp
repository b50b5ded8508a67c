// `gon65537-cli polygon`: every vertex of the regular P-gon from the whole period tree.
#include <cstdint>
#include <new>
#include <ostream>

#include "commands.hpp"
#include "io.hpp"
#include "polygon.hpp"

namespace gon::cli {

int PolygonCommand(std::int32_t prime, std::ostream& out, std::ostream& err) {
  try {
    WritePolygon(prime, out);
  } catch (const std::bad_alloc&) {
    err << "Out of memory\n";
    return kExitFailure;
  }
  return WriteAll(out, "", err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
