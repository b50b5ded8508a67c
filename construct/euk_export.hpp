#pragma once
// The construction as a program for eukleides 1.5 (Debian's `eukleides`), a language of plane
// geometry: every step one statement, in order; then a drawing of it (the EPS file eukleides
// writes beside the program) and, on standard output, the vertex's coordinates.
#include <string>

#include "construction.hpp"

namespace gon::construct {

// The program. Run as `eukleides FILE.euk`, it writes FILE.eps and prints one line per vertex
// (on standard error, where eukleides 1.5.4 sends `print`):
//   V x a b c y a b c
// (V0 ... V{N-1} for all vertices), each coordinate as three whole numbers of at most six
// digits, x = (a + (b + c / 10^6) / 10^6) / 10^6: eukleides prints numbers with six
// significant digits only, and a construction is checked to double precision. Two objects
// that do not meet in two points end the run with status 1 and "two objects do not meet in
// two points".
std::string EukleidesProgram(const Construction& construction);

}  // namespace gon::construct
