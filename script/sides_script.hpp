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

#include "calculation_script.hpp"

namespace gon {

// The nodes of every chain of an N-gon that is no Fermat prime lie in 0..kSidesLastNode (the
// chain evaluator's table for kAnySides).
inline constexpr std::int32_t kSidesFirstStepNode = 65805;
inline constexpr std::int32_t kSidesLastNode = kSidesFirstStepNode + 127;
// Where a prime is asked for, this one stands for that table: the chain of an N-gon.
inline constexpr std::int32_t kAnySides = 0;

// Where node 1 of the tree of `prime` lies in the table, minus 1.
std::int32_t SidesNodeBase(std::int32_t prime);

// What a node of the chain stands for, so that it can be judged against its exact value. Every
// angle is t/n of a full turn, n the reduced denominator of K/N.
enum class SidesValue {
  kCos,        // cos(2 pi t / n)
  kSin,        // sin(2 pi t / n)
  kTwiceCos,   // 2 cos(2 pi t / n): the last step, and a prime's target period
  kProduct,    // the product of the nodes `left` and `right`
};

struct SidesNode {
  std::int32_t node;
  SidesValue value;
  std::uint64_t turn = 0;  // t, for the cosines and sines
  std::int32_t left = 0, right = 0;
};

// One prime's part of the angle: the chain of vertex `residue` of the `prime`-gon, its nodes
// moved by SidesNodeBase(prime) in the N-gon's chain (the chain itself keeps the tree's).
struct SidesPart {
  std::int32_t prime;
  std::int32_t residue;
  ConstructionChain chain;
};

struct SidesChain {
  std::uint64_t sides = 0, vertex = 0;
  std::uint64_t n = 1;             // the reduced denominator of vertex / sides
  std::vector<SidesPart> parts;    // ascending primes
  int twoExponent = 0;             // the angle's part v / 2^a, as SplitAngle gives it
  std::uint64_t twoResidue = 0;
  std::vector<SidesNode> steps;    // the joining steps, in order (none when one prime's chain is all)
  std::int32_t twice = 0;          // the node of 2 x
  std::vector<std::string> lines;  // the script
};

// The chain of vertex K (1..N-1) of the regular N-gon, N constructible, no Fermat prime and at
// most kMaxChainSides. std::invalid_argument for any other N, std::out_of_range for K.
SidesChain BuildSidesChain(std::uint64_t sides, std::uint64_t vertex);

// The script of vertex K (1..N-1) of the regular N-gon, N constructible and at most
// kMaxChainSides: BuildSidesChain's lines, or the prime's own script. std::invalid_argument for
// any other N, std::out_of_range for K.
std::vector<std::string> BuildSidesScript(std::uint64_t sides, std::uint64_t vertex);

}  // namespace gon
