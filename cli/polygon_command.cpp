// `gon65537-cli polygon`: every vertex of the regular P-gon from the whole period tree.
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

#include "commands.hpp"
#include "io.hpp"
#include "number_text.hpp"
#include "polygon.hpp"

namespace gon::cli {
namespace {

// The lines of the proven texts, handed over in blocks of about 64 KiB (up to 130 MB for 65537
// at 1000 digits): memory does not grow with the output.
bool WriteTexts(std::int32_t prime, const PolygonTexts& texts, std::ostream& out, std::ostream& err) {
  constexpr std::size_t kBlock = 64 * 1024;
  std::string block = "k\tx\ty\n";
  for (std::int32_t k = 0; k < prime; ++k) {
    const VertexTexts& v = texts.Vertex(k);
    block += FormatIndex(k);
    block += '\t';
    block += v.x;
    block += '\t';
    if (2 * k > prime) block += '-';
    block += v.y;
    block += '\n';
    if (block.size() >= kBlock) {
      if (!WriteAll(out, block, err)) return false;
      block.clear();
    }
  }
  return WriteAll(out, block, err);
}

}  // namespace

int PolygonCommand(std::int32_t prime, int digits, std::ostream& out, std::ostream& err) {
  if (digits > 0) return WriteTexts(prime, ConstructPolygonTexts(prime, digits), out, err) ? kExitOk : kExitFailure;
  // Written whole at the end (2.5 MB for 65537): a refused write is then seen with its reason.
  std::ostringstream text;
  text.exceptions(std::ios::badbit);  // a text that could not grow is no polygon: bad_alloc passes
  WritePolygon(prime, text);
  return WriteAll(out, text.view(), err) ? kExitOk : kExitFailure;
}

}  // namespace gon::cli
