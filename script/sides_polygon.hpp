#pragma once
// The whole regular N-gon for a constructible N that is no Fermat prime: every vertex from the
// period trees of its primes and half angles of cos(pi), joined by the addition theorems, as
// correctly rounded doubles.
#include <cstdint>
#include <iosfwd>

namespace gon {

// The most vertices `polygon` writes for such an N (a 2^24-gon's text is about 700 MB).
inline constexpr std::uint64_t kMaxPolygonSides = std::uint64_t{1} << 24;

// What `gon65537-cli polygon --sides N` prints, as WritePolygon does for a prime: "k\tx\ty\n",
// then "k\tx\ty\n" for k = 0..N-1, x = cos(2 pi k/N), y = sin(2 pi k/N), each the nearest double
// of the exact value in the shortest text that reads back to it; streamed in blocks of about
// 64 KiB. Built at a working precision with an error bound for every value (the trees' measured
// losses, then each rounding); a coordinate whose bound leaves its rounding open is built again
// from trees at twice the precision. std::invalid_argument for an N that is not constructible,
// a Fermat prime (WritePolygon's) or above kMaxPolygonSides. The caller checks the stream.
void WriteSidesPolygon(std::uint64_t sides, std::ostream& out);

// The same with x and y to `digits` (1..kMaxPolygonDigits) significant digits, correctly rounded
// and proven by the bounds (ProvenText: trailing zeros kept, "." as decimal mark), "0" for the
// exact zeros, as `polygon --digits` writes a prime's vertices.
void WriteSidesPolygonTexts(std::uint64_t sides, int digits, std::ostream& out);

}  // namespace gon
