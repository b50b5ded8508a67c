#pragma once
// The calculation script: the chain of quadratic steps from -1 to the x-coordinate of one
// vertex of a regular P-gon (P a Fermat prime), as a structured chain and as script text.
// The program's own script is vertex 8192 of the 65537-gon, 6093 lines.
#include <cstdint>
#include <string>
#include <vector>

namespace gon {

class ProductTables;
struct Term;

inline constexpr int kScriptLineCount = 6093;
inline constexpr std::int32_t kVertex = 8192;

// One quadratic step: the period `target` is the larger (`larger`) or the smaller root of
// x^2 - a_source x + prod = 0, with `source` the parent of `target` and prod the value of the
// source's product expression (ProductTables::AppendProductExpression).
struct ChainBlock {
  std::int32_t target;
  std::int32_t source;
  bool larger;
  friend bool operator==(const ChainBlock&, const ChainBlock&) = default;
};

// The chain of `vertex` of the regular `prime`-gon: one block per needed period, in ascending
// target number (every value is computed before it is used); node 0 is -1 and has no block.
// `target` is the node whose period is 2 cos(2 pi vertex / prime); the last block computes it
// (for P = 3 the target is node 0 itself and there are no blocks).
struct ConstructionChain {
  std::int32_t prime;
  std::int32_t vertex;
  std::int32_t target;
  std::vector<ChainBlock> blocks;
};

// Node of the deepest level L whose period is 2 cos(2 pi vertex / prime):
// 2^L - 1 + (log vertex mod 2^L). Throws std::invalid_argument for a prime that is not a Fermat
// prime, std::out_of_range for a vertex outside 1..prime-1.
std::int32_t TargetNode(std::int32_t prime, std::int32_t vertex);
// The same for the 65537-gon (kept for the program's callers).
std::int32_t TargetNode(std::int32_t vertex = kVertex);

// The chain of `vertex` of the tables' prime: the needed set (target, and with every node its
// parent and the nodes of the parent's product expression), signs from double-precision period
// values. std::out_of_range for a vertex outside 1..P-1. Building from the shared tables
// (ProductTables::For) takes well under 5 ms for any vertex of 65537.
ConstructionChain BuildConstructionChain(const ProductTables& tables, std::int32_t vertex);

// The script text of a chain, one string per line, no terminators: the header
// "(* Sequence of calculations for regular P-gon.*)", the program's second header comment, "",
// "a0 = -1.000000000000000", three lines per block ("", product line, root line), then "",
// "xK = aT/2", Print["Constructed x of vertex K: ",xK], "shouldbe = N[Cos[K*2*Pi/P]]",
// Print["Calculated x of vertex K:  ",shouldbe]. 9 + 3 x blocks lines. `chain` must come from
// `tables` (same prime).
std::vector<std::string> BuildCalculationScript(const ProductTables& tables, const ConstructionChain& chain);
// The script of `vertex` of the regular `prime`-gon from the shared tables. Throws as TargetNode.
std::vector<std::string> BuildCalculationScript(std::int32_t prime, std::int32_t vertex);

// A product line: "prod = ", then " + c*aK" (or " - c*aK" for a negative c) for each term, in
// order; any int32 coefficient other than INT32_MIN and any node number.
std::string ProductLineText(const std::vector<Term>& terms);

// The program's script, vertex 8192 of the 65537-gon: 6093 lines.
std::vector<std::string> BuildCalculationScript();
// The same script from tables the caller built (the one above uses ProductTables::Shared()).
std::vector<std::string> BuildCalculationScript(const ProductTables& tables);

}  // namespace gon
