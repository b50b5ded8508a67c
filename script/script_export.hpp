#pragma once
// The calculation script as a program for another system: PARI/GP, or Python 3 with mpmath.
// The program evaluates the same chain, step by step in the order of the script, at a working
// precision with guard digits for what the chain loses, and prints exactly two lines: the
// constructed x of the vertex and that system's own cos(2 pi K / P), both to D significant
// digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gon {

enum class ScriptSyntax { kMathematica, kGp, kPython };

// "mathematica", "gp" or "python"; anything else gives nothing.
std::optional<ScriptSyntax> ParseScriptSyntax(std::string_view name);

inline constexpr int kDefaultExportDigits = 50;
inline constexpr int kMaxExportDigits = 10000;

// Decimal digits the chain of a vertex of `prime` loses at most, measured over every vertex
// of the prime, with a margin; the exported programs work at D + this many digits. Throws
// std::invalid_argument for a prime other than 3, 5, 17, 257 and 65537.
int ExportGuardDigits(int prime);
// The same for the chains of any constructible N-gon (std::invalid_argument for another N):
// the largest of its primes' and as many digits as N has, for the sines and half angles.
int ExportGuardDigitsForSides(std::uint64_t sides);

// The text of `script` (lines in the program's script format, trailer included) in `syntax`,
// every line followed by "\n". For kMathematica that is the script itself, byte for byte.
// Throws std::invalid_argument for digits outside 1..kMaxExportDigits or a line the
// translation does not know; the program's scripts have none.
std::string ExportScript(const std::vector<std::string>& script, ScriptSyntax syntax, int digits);

}  // namespace gon
