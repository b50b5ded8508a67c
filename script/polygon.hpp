#pragma once
// The whole regular P-gon by quadratic steps: every period of the tree of a Fermat prime P,
// each from its parent's product expression, and from the deepest level the coordinates of
// all P vertices, as correctly rounded doubles.
#include <cstdint>
#include <string>
#include <vector>

#include "mpfr_number.hpp"

namespace gon {

class ProductTables;

// Every period of the tree at `bits` bits (MPFR, round to nearest), in node order: node 0 is
// -1, and each source S gives both its children by one quadratic step, the steps and
// roundings of a root line of the script: prod = sum of the terms of S's product expression
// (each c x a rounded, then added in the list's order), d = a_S^2 - 4 prod,
// child = (a_S +- sqrt(d))/2, "+" for the child that the double-precision period values call
// the larger. At 64 bits with the extended exponent range this gives the program's 80-bit
// values bit for bit. A negative discriminant does not stop the tree: its children and
// everything computed from them are NaN, and the source is listed.
class PeriodTree {
 public:
  PeriodTree(const ProductTables& tables, mpfr_prec_t bits);

  mpfr_prec_t Precision() const { return bits_; }
  // Node 0..NodeCount()-1 of the tables' tree.
  mpfr_srcptr Value(std::int32_t node) const { return values_[static_cast<std::size_t>(node)].get(); }
  // Sources whose discriminant came out below zero, ascending.
  const std::vector<std::int32_t>& NegativeDiscriminants() const { return negative_; }

 private:
  mpfr_prec_t bits_;
  std::vector<MpfrNumber> values_;
  std::vector<std::int32_t> negative_;
};

struct VertexCoordinates {
  double x;
  double y;
};

// Bits that the tree and y = sqrt((1 - x)(1 + x)) lose at most, relative to each coordinate,
// as measured over every vertex with a margin: a coordinate b computed at `bits` lies within
// 2^(EXP(b) - bits + x) (for x) or 2^(EXP(b) - bits + y) (for y) of its exact value, with
// 2^(EXP(b)-1) <= |b| < 2^EXP(b). std::invalid_argument for a prime that is not a Fermat prime.
struct PolygonLoss {
  std::int32_t prime;
  int x;
  int y;
};
PolygonLoss PolygonLossBound(std::int32_t prime);

// Working precision of ConstructPolygon for `prime`: the 54 bits that decide a rounding to a
// double, the bits the hardest of the 2P coordinates needs beyond them, the loss bound above
// and a margin, in whole 64-bit limbs: 128 bits for 3 to 257, 192 for 65537.
// std::invalid_argument for a prime that is not a Fermat prime.
mpfr_prec_t PolygonPrecision(std::int32_t prime);

// Vertex k = 0..P-1 of the regular P-gon in the unit circle: x = cos(2 pi k/P), half the
// deepest period that holds k; y = +-sqrt((1 - x)(1 + x)), + for k < P/2; vertex 0 is (1, 0).
// Each is the nearest double of the exact value: the tree is built at `bits`, and should any
// coordinate be too close to the middle between two doubles for the measured error bound to
// decide its rounding, or a discriminant come out negative, the whole tree is built again at
// twice the precision. std::invalid_argument for a prime that is not a Fermat prime or bits
// outside 16..65536.
std::vector<VertexCoordinates> ConstructPolygon(std::int32_t prime, mpfr_prec_t bits);
std::vector<VertexCoordinates> ConstructPolygon(std::int32_t prime);  // at PolygonPrecision(prime)

inline constexpr int kMaxPolygonDigits = 1000;

// Working precision for coordinates to `digits` decimal digits: their bits, the loss bound, and
// as many bits again as the 2P coordinates need so that none lies too near a rounding boundary
// (as for PolygonPrecision), in whole 64-bit limbs. std::invalid_argument for a prime that is not
// a Fermat prime or digits outside 1..kMaxPolygonDigits.
mpfr_prec_t PolygonDigitsPrecision(std::int32_t prime, int digits);

// The texts of x = cos(2 pi k/P) and |y| = |sin(2 pi k/P)| of vertex k = 0..P-1 with `digits`
// significant digits, correctly rounded by the loss bound (trailing zeros kept, the shape of the
// number text with "." as decimal mark; vertex 0 is exactly (1, 0), y written "0"). Built at
// `bits` and, should the bound leave any rounding open or a discriminant come out negative,
// again at half as many bits more. std::invalid_argument as for PolygonDigitsPrecision, or for
// bits outside 16..65536.
struct VertexTexts {
  std::string x;
  std::string y;  // without its sign: + for k < P/2
};
class PolygonTexts {
 public:
  // Vertex k = 0..P-1 (k and P - k share one entry).
  const VertexTexts& Vertex(std::int32_t k) const {
    return k == 0 ? origin_ : leaves_[static_cast<std::size_t>(leafOf_[static_cast<std::size_t>(k)])];
  }

 private:
  friend PolygonTexts ConstructPolygonTexts(std::int32_t prime, int digits, mpfr_prec_t bits);
  VertexTexts origin_;
  std::vector<VertexTexts> leaves_;
  std::vector<std::int32_t> leafOf_;
};
PolygonTexts ConstructPolygonTexts(std::int32_t prime, int digits, mpfr_prec_t bits);
PolygonTexts ConstructPolygonTexts(std::int32_t prime, int digits);  // at PolygonDigitsPrecision

}  // namespace gon
