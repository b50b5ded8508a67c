#pragma once
// The whole regular N-gon for a constructible N that is no Fermat prime: every vertex from the
// period trees of its primes and half angles of cos(pi), joined by the addition theorems, as
// correctly rounded doubles.
#include <cstdint>
#include <functional>
#include <string>

namespace gon {

// The most vertices `polygon` writes for such an N (a 2^24-gon's text is about 700 MB).
inline constexpr std::uint64_t kMaxPolygonSides = std::uint64_t{1} << 24;

// Every vertex k = 0..N-1 in order, handed to `vertex(k, x, y)` until it returns false:
// x = cos(2 pi k/N), y = sin(2 pi k/N), each the nearest double of the exact value (the exact
// zeros +0). Built at a working precision with an error bound for every value (the trees'
// measured losses, then each rounding); a coordinate whose bound leaves its rounding open is
// built again from trees at twice the precision. std::invalid_argument for an N that is not
// constructible, a Fermat prime (ConstructPolygon's) or above kMaxPolygonSides.
void SidesPolygonVertices(std::uint64_t sides, const std::function<bool(std::uint64_t, double, double)>& vertex);

// The same with x and y to `digits` (1..kMaxPolygonDigits) significant digits, correctly rounded
// and proven by the bounds (ProvenText: trailing zeros kept, "." as decimal mark), "0" for the
// exact zeros.
void SidesPolygonVertexTexts(std::uint64_t sides, int digits,
                             const std::function<bool(std::uint64_t, const std::string&, const std::string&)>& vertex);

}  // namespace gon
