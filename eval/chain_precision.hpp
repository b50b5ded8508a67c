#pragma once
// The precisions and digit counts of the chain evaluator, apart from it so that checking an
// option does not bring in MPFR's header.
#include <cstdint>

namespace gon {

inline constexpr int kChainMinBits = 16;
inline constexpr int kChainMaxBits = 65536;

// The working precision at which the error bounds of the chains of `prime` (a Fermat prime, or
// kAnySides of chain_evaluator.hpp) usually prove `digits` significant digits of every value:
// the digits' bits, the most that the bound of a value loses relative to it over every node of
// the tree (measured; for any N-gon that of 65537 and 40 bits for the sines and half angles),
// and a margin for values near a rounding boundary, in whole 64-bit limbs (MPFR's cost goes by
// limbs). Fewer bits than a value needs show as a ProvenText of nothing. std::invalid_argument
// for a prime that is not a Fermat prime or digits outside 1..kMaxChainDigits.
inline constexpr int kMaxChainDigits = 10000;
int ChainBitsForDigits(std::int32_t prime, int digits);

// The significant digits of a value at `bits` bits: max(15, floor(bits x log10 2)).
int ChainDigits(int bits);

}  // namespace gon
