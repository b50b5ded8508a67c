// `gon65537-cli polygon`: every vertex of the regular P-gon from the whole period tree.
#include <cstdint>
#include <new>
#include <ostream>
#include <sstream>

#include "commands.hpp"
#include "io.hpp"
#include "polygon.hpp"

namespace gon::cli {

int PolygonCommand(std::int32_t prime, std::ostream& out, std::ostream& err) {
  // Written whole at the end (2.5 MB for 65537): a refused write is then seen with its reason.
  std::ostringstream text;
  try {
    WritePolygon(prime, text);
  } catch (const std::bad_alloc&) {
    err << "Out of memory\n";
    return kExitFailure;
  }
  return WriteAll(out, text.view(), err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
