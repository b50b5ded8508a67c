// `gon65537-cli script`: the chain of a vertex as the window lists it, or as a program for
// PARI/GP or Python.
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calculation_script.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "io.hpp"
#include "program_script.hpp"
#include "sides_script.hpp"

namespace gon::cli {

namespace {

// True only when no sides are given and the prime and vertex are the program's own; the script
// written at build time then is the chain.
bool IsOwnChain(const Construction& construction) {
  return construction.sides == 0 && construction.prime == kPrime && construction.vertex == kVertex;
}

}  // namespace

// Sides take precedence over the prime. A nonzero side count builds the N-gon's script, the
// program's own chain is copied from the built-in lines, and any other prime and vertex is built
// by the calculation script.
std::vector<std::string> ChainScript(const Construction& construction) {
  if (construction.sides != 0) return BuildSidesScript(construction.sides, static_cast<std::uint64_t>(construction.vertex));
  if (IsOwnChain(construction)) {
    const std::vector<std::string_view> lines = ProgramScriptLines();
    return {lines.begin(), lines.end()};
  }
  return BuildCalculationScript(construction.prime, static_cast<std::int32_t>(construction.vertex));
}

// For the program's own chain the views point into the built-in text, with no copy. Otherwise they
// point into `storage`, which must stay alive and unchanged while the views are used.
std::vector<std::string_view> ChainScriptLines(const Construction& construction, std::vector<std::string>& storage) {
  if (IsOwnChain(construction)) return ProgramScriptLines();
  storage = ChainScript(construction);
  return {storage.begin(), storage.end()};
}

int ScriptCommand(const Construction& construction, ScriptSyntax syntax, int digits, std::ostream& out,
                  std::ostream& err) {
  // The program's script as the window lists it is the text written at build time.
  if (IsOwnChain(construction) && syntax == ScriptSyntax::kMathematica) {
    // The built-in text is written as it stands, with no export pass.
    return WriteAll(out, ProgramScriptText(), err) ? kExitOk : kExitFailure;
  }
  // Every other case, including the own chain in the gp or python syntax, goes through
  // ExportScript with the digits asked for.
  const std::string text = ExportScript(ChainScript(construction), syntax, digits);
  // A closed or full standard output must not pass for a printed script.
  return WriteAll(out, text, err) ? kExitOk : kExitFailure;
}

namespace {

const std::vector<std::string> kSyntaxWords = {"mathematica", "gp", "python"};

struct ScriptOptions {
  PolygonOptions polygon;
  ValueOption syntax;
  ValueOption digits;
};

// Mathematica is the default when --syntax is absent. A word that ParseScriptSyntax rejects is
// reported through Invalid, with the allowed words listed.
ScriptSyntax SyntaxOf(const ValueOption& syntax, const CLI::App& command) {
  if (!syntax.Given()) return ScriptSyntax::kMathematica;
  const std::string allowed = Alternatives(kSyntaxWords);
  const std::optional<ScriptSyntax> parsed = ParseScriptSyntax(Required(syntax, allowed, command));
  if (!parsed) Invalid(syntax, allowed, command);
  return *parsed;
}

// When --digits is absent the default is used; otherwise CountOf bounds the value by
// kMaxExportDigits.
int ExportDigitsOf(const ValueOption& digits, const CLI::App& command) {
  return digits.Given() ? CountOf(digits, kMaxExportDigits, command) : kDefaultExportDigits;
}

// The options are shared with the closure so that it reads them after parsing; construction,
// syntax and digits are all checked only when the command runs.
std::function<int()> Add(CommandLine& line) {
  auto given = std::make_shared<ScriptOptions>();
  AddPolygon(line, given->polygon, true);
  line.Value("--syntax", "S", given->syntax, kSyntaxWords);
  line.Value("--digits", "D", given->digits);
  return [given, &command = line.App()] {
    return ScriptCommand(ConstructionOf(given->polygon, command), SyntaxOf(given->syntax, command),
                         ExportDigitsOf(given->digits, command), std::cout, std::cerr);
  };
}

}  // namespace

// Name, usage line, help text, example and the function that registers the options.
const Command commands::kScript = {
    "script", "script [--prime P | --sides N] [--vertex K] [--syntax S] [--digits D]",
    "print the 6093 lines of the calculation script, or the chain of\n"
    "           vertex K of the regular P-gon or N-gon; with --syntax gp or\n"
    "           python, the same chain as a program for PARI/GP or Python 3 with\n"
    "           mpmath that prints x and the system's own cosine to D digits\n"
    "           (default 50)",
    "gon65537-cli script --prime 257 --vertex 3 --syntax gp --digits 100 | gp -q", Add};

}  // namespace gon::cli
