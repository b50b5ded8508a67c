#pragma once
// Test-side references for the script tests: period values summed from cosines, a strict
// reader of product and root lines, and SHA-256. Written apart from the builder on purpose,
// so the tests do not share its mistakes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product_expression.hpp"

namespace gon::test {

// Value of every node 0..65534 of the period tree: the sum of cos(2 pi x / p) over the
// residues x = 3^(j + 2^l m), by that definition and not by adding children.
const std::vector<long double>& ReferencePeriods();

// The same for the tree of any Fermat prime (nodes 0..2^(L+1) - 2), summed the same way.
std::vector<long double> ReferencePeriods(std::int32_t prime);

// The whole script of `vertex` of the `prime`-gon, for primes up to 257, built in the plainest
// way: every product by counting the pairs of residues x + y of the two children, the needed
// set by repeated passes, signs from ReferencePeriods.
std::vector<std::string> ReferenceScript(std::int32_t prime, std::int32_t vertex);

// Level, index and parent worked out from K = 2^l - 1 + j directly.
int ReferenceLevel(std::int32_t node);
std::int32_t ReferenceParent(std::int32_t node);

// "prod = " and one or more " <sign> <coefficient>*a<node>" terms; nullopt on any deviation.
std::optional<std::vector<Term>> ReadProductLine(std::string_view line);

struct RootLine {
  std::int32_t target;
  std::int32_t source;
  std::int32_t sourceAgain;
  char sign;
};
// "a<T> = (a<S> <sign> Sqrt[a<S>^2 - 4*prod])/2"; nullopt on any deviation.
std::optional<RootLine> ReadRootLine(std::string_view line);

std::string Sha256Hex(std::string_view data);

}  // namespace gon::test
