#pragma once
// The chain of vertex K of any constructible N-gon as script text. For N a Fermat prime it is
// that prime's chain (BuildCalculationScript), byte for byte. Otherwise the angle K/N is split
// by partial fractions (SplitAngle) into u_i/p_i of the Fermat primes and v/2^a; each prime's
// angle comes from its own chain, the power of two's from half angles of cos(pi) = a0 = -1, and
// the addition theorems join them. Every line is one step, rounded once by an evaluator:
//
//   aT = aS/2                          half
//   aT = Sqrt[(1 - aS)*(1 + aS)]       sine from cosine (also "-Sqrt[...]")
//   aT = Sqrt[(1 + aS)/2]              cosine of the half angle (also "-Sqrt[...]")
//   aT = aX*aY                         product of two nodes
//   aT = aX + aY, aT = aX - aY         sum, difference
//
// The prime chains keep their own lines with their nodes moved into one table: node n >= 1 of
// the tree of P is n + SidesNodeBase(P) (65537's nodes stay), node 0 (-1) is shared; the joining
// steps take the nodes from kSidesFirstStepNode on. The last of them is 2 x, so that the usual
// trailer "xK = aT/2" gives x.
#include <cstdint>
#include <string>
#include <vector>

namespace gon {

// The nodes of every chain of an N-gon that is no Fermat prime lie in 0..kSidesLastNode (the
// chain evaluator's kSidesTableLastNode).
inline constexpr std::int32_t kSidesFirstStepNode = 65805;
inline constexpr std::int32_t kSidesLastNode = kSidesFirstStepNode + 127;

// Where node 1 of the tree of `prime` lies in the table, minus 1.
std::int32_t SidesNodeBase(std::int32_t prime);

// The script of vertex K (1..N-1, at most 2147483647) of the regular N-gon, N constructible and
// at most kMaxChainSides. std::invalid_argument for any other N, std::out_of_range for K.
std::vector<std::string> BuildSidesScript(std::uint64_t sides, std::uint64_t vertex);

}  // namespace gon
