#pragma once
// Internal to the chain evaluator: the reading of a script that its two arithmetics share (the
// 80-bit one in chain_evaluator.cpp, MPFR in chain_mpfr.cpp), each a machine for the line scanner.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "detail/angle_lines.hpp"
#include "chain_evaluator.hpp"
#include "evaluator.hpp"
#include "failures.hpp"
#include "line_scanner.hpp"

namespace gon::chain_scan {

constexpr std::int64_t kFirstPosition = 5;

// The trailer line "xK = aT/2", exactly; on a match the vertex K and the node T (which must lie
// in the tree). Any other line gives false.
inline bool Trailer(std::string_view line, std::int64_t position, std::int32_t lastNode, std::int64_t& vertex,
                    std::int32_t& node) {
  const auto digitsEnd = [line](std::size_t i) {
    while (i < line.size() && line_scanner::IsDigit(line[i])) ++i;
    return i;
  };
  if (!line.starts_with('x')) return false;
  const std::size_t vertexEnd = digitsEnd(1);
  if (vertexEnd == 1 || line.substr(vertexEnd, 4) != " = a") return false;
  const std::size_t nodeEnd = digitsEnd(vertexEnd + 4);
  if (nodeEnd == vertexEnd + 4 || line.substr(nodeEnd) != "/2") return false;
  // K may pass 2^31 - 1 (the largest N-gons' vertices): up to 18 digits, a longer run is refused
  // as every other digit run is.
  line.remove_prefix(1);
  const std::size_t digits = vertexEnd - 1;
  if (digits > 18) line_scanner::ConvertLongRun(line.substr(0, digits));
  vertex = 0;
  for (std::size_t i = 0; i < digits; ++i) vertex = vertex * 10 + (line[i] - '0');
  line.remove_prefix(digits + 4);
  node = line_scanner::TakeNode(line, position, lastNode);
  return true;
}

// The target node of a root line as the scanner reads it, or of a step line with a square root
// (its radicand is the discriminant there); -1 for any other line or a target it would refuse.
inline std::int32_t RootTarget(std::string_view line, std::int32_t lastNode) {
  const bool stepRoot = line.starts_with('a') && line.find(" = ") != std::string_view::npos &&
                        line.find("Sqrt[(1 ") != std::string_view::npos;
  if (!stepRoot && (line.starts_with("prod") || line.find("4*prod") == std::string_view::npos)) return -1;
  line_scanner::RemoveFront(line, 1);
  std::int64_t k = 0;
  std::size_t n = 0;
  for (; n < line.size() && n <= 10 && line_scanner::IsDigit(line[n]); ++n) k = k * 10 + (line[n] - '0');
  return n == 0 || n > 10 || k > lastNode ? -1 : static_cast<std::int32_t>(k);
}

// Reads the script into the machine; `half(node)` gives x for the trailer line, whose node
// `written(node)` must have been computed before it (else x would be a meaningless 0). A failure
// is located in `diagnostics` (when given) on its way through.
template <typename Machine, typename Half, typename Written>
void Scan(LineStream& script, Machine& machine, Half half, Written written, std::int64_t& vertex, bool& haveX,
          ChainDiagnostics* diagnostics) {
  std::string text;
  std::int32_t node = 0;
  std::int64_t position = 0;
  try {
    for (; script.Next(text); ++position) {
      if (position < kFirstPosition) continue;
      line_scanner::ScanLine(text, machine, position);
      if (!text.empty() && text.front() == 'a') line_scanner::AngleLine(text, machine, position);
      if (!haveX && !text.empty() && text.front() == 'x' && Trailer(text, position, machine.LastNode(), vertex, node)) {
        if (!written(node)) {
          line_scanner::ThrowScriptError(position, text + " takes a" + std::to_string(node) +
                                                       ", which no line before it computes");
        }
        haveX = true;
        half(node);
      }
    }
  } catch (const Exception&) {
    if (diagnostics != nullptr) diagnostics->failedNode = RootTarget(text, machine.LastNode());
    throw;
  }
}

#ifdef GON_WITH_MPFR
// The evaluation with MPFR at options.bits (chain_mpfr.cpp); the options are checked.
void RunMpfr(LineStream& script, ChainSink& results, std::int32_t lastNode, const ChainOptions& options);
#endif

}  // namespace gon::chain_scan
