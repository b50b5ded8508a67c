#pragma once
// The 6093-line calculation script for vertex 8192 of the 65537-gon.
#include <cstdint>
#include <string>
#include <vector>

namespace gon {

class ProductTables;

inline constexpr int kScriptLineCount = 6093;
inline constexpr std::int32_t kVertex = 8192;

// Node of level 15 whose period is 2 cos(2 pi vertex / 65537). Throws std::out_of_range for a
// vertex outside 1..65536.
std::int32_t TargetNode(std::int32_t vertex = kVertex);
std::vector<std::string> BuildCalculationScript();
// The same script from tables the caller built (the one above uses ProductTables::Shared()).
std::vector<std::string> BuildCalculationScript(const ProductTables& tables);

}  // namespace gon
