// gon65537-cli: the window program's core for terminals and pipelines.
//
// CLI11 splits the command line; the messages are ours, so that every usage error names the
// option or argument at fault and what would be allowed, in the same words for every command.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chain_precision.hpp"
#include "commands.hpp"
#include "constructible.hpp"
#include "construction.hpp"
#include "decimal_mark.hpp"
#include "exit_status.hpp"
#ifdef GON_WITH_MPFR
#include "picture_data.hpp"
#endif
#include "io.hpp"
#include "number_text.hpp"
#include "period_tree.hpp"
#include "script_export.hpp"
#ifdef GON_WITH_MPFR
#include "polygon.hpp"
#include "sides_polygon.hpp"
#endif

namespace {

using namespace gon::cli;

// A usage error found after parsing: the message, and the command it concerns (may be null).
struct UsageFailure {
  std::string what;
  const CLI::App* command = nullptr;
};

// The options as given; checked after parsing.
struct Arguments {
  bool help = false;
  bool version = false;
  bool bits = false;
  std::string decimalMark;
  std::string file;
  std::string syntax;
  std::string digits;
  std::string precision;
  std::string prime;
  std::string sides;
  std::string vertex;
  bool json = false;
  std::string kind;
  std::string format;
  std::string output;
  bool summary = false;
};

struct CommandHelp {
  std::string_view name;
  std::string_view synopsis;     // after "gon65537-cli "
  std::string_view description;  // lines after the first indented by 11 blanks
  std::string_view example;
};

constexpr CommandHelp kCommands[] = {
    {"script", "script [--prime P | --sides N] [--vertex K] [--syntax S] [--digits D]",
     "print the 6093 lines of the calculation script, or the chain of\n"
     "           vertex K of the regular P-gon or N-gon; with --syntax gp or\n"
     "           python, the same chain as a program for PARI/GP or Python 3 with\n"
     "           mpmath that prints x and the system's own cosine to D digits\n"
     "           (default 50)",
     "gon65537-cli script --prime 257 --vertex 3 --syntax gp --digits 100 | gp -q"},
    {"run", "run [--bits] [--decimal-mark C] [FILE|-]",
     "evaluate the built-in script, or FILE (\"-\" for standard input), as\n"
     "           the window's button does, and print the result lines",
     "gon65537-cli run --bits"},
    {"chain", "chain [--prime P | --sides N] [--vertex K] [--precision BITS | --digits D] [--bits] [--decimal-mark C] [FILE|-]",
     "evaluate the program's chain, the chain of vertex K of the regular\n"
     "           P-gon or N-gon, or the chain in FILE (\"-\" for standard input) to its end,\n"
     "           in the 80-bit arithmetic, with MPFR at BITS bits, or to D proven\n"
     "           digits at a precision the program chooses",
     "gon65537-cli chain --prime 65537 --vertex 1785 --digits 50"},
#ifdef GON_WITH_MPFR
    {"polygon", "polygon [--prime P | --sides N] [--digits D]",
     "construct every period of the tree and print the coordinates of\n"
     "           every vertex of the regular P-gon, \"k<TAB>x<TAB>y\", as correctly\n"
     "           rounded doubles, or to D proven digits",
     "gon65537-cli polygon --prime 257 > 257-gon.tsv"},
#endif
    {"format", "format [--bits] [--decimal-mark C]",
     "read 80-bit values (20 hexadecimal digits) from standard input, one\n"
     "           per line, and print the text of each",
     "echo C0018181D1AD6EB77708 | gon65537-cli format"},
#ifdef GON_WITH_MPFR
    {"check", "check [--prime P | --sides N] [--vertex K] [--precision BITS] [--json] [--decimal-mark C]",
     "how exact the chain of vertex K of the P-gon or N-gon is:\n"
     "           cos(2*pi*K/N) to 40 digits (to as many as x at BITS has, when\n"
     "           more), x of the 80-bit chain to 21 digits (and of MPFR at BITS,\n"
     "           to max(21, floor(BITS x log10 2)) digits) with its errors and\n"
     "           correct digits, the step furthest from its exact value, the\n"
     "           times taken",
     "gon65537-cli check --vertex 8192 --precision 128"},
    {"picture", "picture polygon|tree|error [--prime P | --sides N] [--vertex K] [--precision BITS] [--output FILE]",
     "draw the chain of vertex K as SVG: the polygon and the vertex, the\n"
     "           period tree with the periods it computes, or the error of every\n"
     "           step",
     "gon65537-cli picture tree --prime 257 --vertex 3 > tree.svg"},
    {"report", "report [--prime P | --sides N] [--vertex K] [--precision BITS] [--output FILE]",
     "one self-contained HTML page: how exact the chain is, the three\n"
     "           pictures and the chain itself",
     "gon65537-cli report --precision 128 --output report.html"},
#endif
    {"construct", "construct [--prime P | --sides N] [--vertex K|all] [--format F] [--summary] [--output FILE]",
     "the ruler-and-compass construction of vertex K (or of every vertex):\n"
     "           one Carlyle circle per quadratic step, from O = (0, 0) and\n"
     "           E = (1, 0); as a protocol of steps (the default), a eukleides\n"
     "           program (euk), a GeoGebra file (ggb, with --output) or a picture\n"
     "           (svg)",
     "gon65537-cli construct --prime 17 --vertex 1 --format euk | eukleides"},
};

// Commands that this build leaves out, for a message that says so.
#ifdef GON_WITH_MPFR
constexpr std::string_view kLeftOutCommands[] = {""};
#else
constexpr std::string_view kLeftOutCommands[] = {"polygon", "check", "picture", "report"};
#endif

constexpr std::string_view kOptionsHelp =
    "Options:\n"
    "  --prime P         the regular P-gon, P one of 3, 5, 17, 257, 65537\n"
    "                    (default 65537)\n"
    "  --sides N         the regular N-gon, N from 3 to 4294967295 a power of two\n"
    "                    times distinct Fermat primes (polygon: up to 16777216;\n"
    "                    construct --vertex all: up to 262144); not with --prime\n"
    "  --vertex K        vertex K of the P-gon or N-gon, 1 to P - 1 or N - 1\n"
    "                    (default: the program's vertex 8192 of the 65537-gon;\n"
    "                    with --prime or --sides alone, 1)\n"
    "  --syntax S        script: mathematica (the default), gp or python\n"
    "  --digits D        script: digits of x for gp and python, 1 to 10000\n"
    "                    (default 50)\n"
#ifdef GON_WITH_MPFR
    "                    chain: every value to D significant digits, 1 to 10000,\n"
    "                    all correct and correctly rounded (the program picks the\n"
    "                    precision and proves the digits); not with --precision\n"
    "                    polygon: x and y to D proven digits, 1 to 1000, instead\n"
    "                    of doubles\n"
    "  --precision BITS  chain: compute with MPFR at BITS bits, 16 to 65536,\n"
    "                    instead of the 80-bit extended arithmetic; the values are\n"
    "                    written with max(15, floor(BITS x log10 2)) digits, the\n"
    "                    arithmetic's, not all correct (for 65537 the chain loses\n"
    "                    up to 17); --digits gives correct digits\n"
    "                    check, picture, report: also with MPFR at BITS bits\n"
    "  --json            check: one JSON object instead of text\n"
#endif
    "  --format F        construct: protocol (the default), euk, ggb or svg\n"
    "  --summary         construct: only the protocol's counts\n"
    "  --output FILE     construct, picture, report: write FILE whole or not at\n"
    "                    all, instead of standard output\n"
    "  --bits            also print the 20 hexadecimal digits of each value\n"
    "  --decimal-mark C  use C as the decimal mark instead of the locale's: one\n"
    "                    ASCII character other than a digit, \"+\", \"-\", \"E\" or a\n"
    "                    control character\n"
    "  --help            print this help\n"
    "  --version         print the version and the licence\n";

constexpr std::string_view kDecimalMarkValues =
    "one ASCII character other than a digit, '+', '-', 'E' or a control character";

const CommandHelp* HelpOf(std::string_view name) {
  for (const CommandHelp& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The synopsis lines: of one command, or of all with --help and --version.
std::string Synopsis(const CommandHelp* only) {
  std::string text;
  const auto line = [&](std::string_view synopsis) {
    text += text.empty() ? "usage: " : "       ";
    text += "gon65537-cli ";
    text += synopsis;
    text += '\n';
  };
  if (only != nullptr) {
    line(only->synopsis);
    return text;
  }
  for (const CommandHelp& c : kCommands) line(c.synopsis);
  line("--help | --version");
  return text;
}

std::string Usage() {
  std::string text = Synopsis(nullptr) + "\nCommands:\n";
  for (const CommandHelp& c : kCommands) {
    text += "  ";
    text += c.name;
    text += std::string(9 - c.name.size(), ' ');
    text += c.description;
    text += "\n           example: ";
    text += c.example;
    text += '\n';
  }
  text += '\n';
  text += kOptionsHelp;
  return text;
}

std::string CommandNames() {
  std::string names;
  for (const CommandHelp& c : kCommands) {
    if (!names.empty()) names += ", ";
    names += c.name;
  }
  return names;
}

int UsageError(const UsageFailure& failure) {
  std::cerr << "gon65537-cli: " << failure.what << "\n"
            << Synopsis(failure.command != nullptr ? HelpOf(failure.command->get_name()) : nullptr)
            << "Run 'gon65537-cli --help' for the commands, their options and examples.\n";
  return kExitUsage;
}

// "--bits, --decimal-mark C": the options that `command` takes, for a message.
std::string OptionList(const CLI::App& command) {
  std::string list;
  for (const CLI::Option* option : command.get_options()) {
    if (!option->nonpositional() || option->get_name() == "--help") continue;
    if (!list.empty()) list += ", ";
    list += option->get_name();
    if (!option->get_type_name().empty()) list += " " + option->get_type_name();
  }
  return list;
}

bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// What is left over after CLI11 took what a command knows: unknown options and extra arguments.
void CheckLeftovers(const CLI::App& command) {
  for (const std::string& arg : command.remaining()) {
    if (arg == "--") continue;  // the end of the options, taken as such
    if (LooksLikeOption(arg)) {
      const std::string takes = OptionList(command);
      throw UsageFailure{"unknown option '" + arg + "' for '" + command.get_name() + "'; " +
                             (takes.empty() ? "it takes no options" : "its options are " + takes),
                         &command};
    }
    throw UsageFailure{"unexpected argument '" + arg + "' for '" + command.get_name() + "'", &command};
  }
}

// The value of an option that was given; an empty one is missing.
const std::string& Required(const CLI::Option& option, const std::string& value, std::string_view allowed,
                            const CLI::App& command) {
  if (value.empty()) {
    throw UsageFailure{"option " + option.get_name() + " needs a value: " + option.get_type_name() + " is " +
                           std::string(allowed),
                       &command};
  }
  return value;
}

void Invalid(const CLI::Option& option, const std::string& value, std::string_view allowed, const CLI::App& command) {
  throw UsageFailure{"invalid value '" + value + "' for " + option.get_name() + ": " + option.get_type_name() +
                         " is " + std::string(allowed),
                     &command};
}

// One ASCII character that cannot be mistaken for part of a number.
char DecimalMarkOf(const CLI::Option& option, const std::string& text, const CLI::App& command) {
  const std::string& value = Required(option, text, kDecimalMarkValues, command);
  const auto ch = static_cast<unsigned char>(value[0]);
  if (value.size() != 1 || ch < 0x20 || ch >= 0x7F || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' ||
      ch == 'E') {
    Invalid(option, value, kDecimalMarkValues, command);
  }
  return value[0];
}

constexpr std::string_view kSyntaxValues = "mathematica, gp or python";
const std::string kDigitsValues = "an integer from 1 to " + std::to_string(gon::kMaxExportDigits);

gon::ScriptSyntax ScriptSyntaxOf(const CLI::Option* option, const std::string& text, const CLI::App& command) {
  if (option->count() == 0) return gon::ScriptSyntax::kMathematica;
  const std::optional<gon::ScriptSyntax> syntax = gon::ParseScriptSyntax(Required(*option, text, kSyntaxValues, command));
  if (!syntax) Invalid(*option, text, kSyntaxValues, command);
  return *syntax;
}

// The decimal integer `text` when it lies in [low, high]; else nothing (a number too large
// for 64 bits included).
std::optional<std::int64_t> IntegerIn(const std::string& text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

int ExportDigitsOf(const CLI::Option* option, const std::string& text, const CLI::App& command) {
  if (option->count() == 0) return gon::kDefaultExportDigits;
  Required(*option, text, kDigitsValues, command);
  const std::optional<std::int64_t> digits = IntegerIn(text, 1, gon::kMaxExportDigits);
  if (!digits) Invalid(*option, text, kDigitsValues, command);
  return static_cast<int>(*digits);
}

constexpr std::string_view kPrimeValues = "one of 3, 5, 17, 257, 65537";

std::int32_t PrimeOf(const CLI::Option* option, const std::string& text, const CLI::App& command) {
  if (option->count() == 0) return kOwnPrime;
  Required(*option, text, kPrimeValues, command);
  const std::optional<std::int64_t> prime = IntegerIn(text, 3, 65537);
  if (!prime || !gon::IsFermatPrime(static_cast<std::int32_t>(*prime))) Invalid(*option, text, kPrimeValues, command);
  return static_cast<std::int32_t>(*prime);
}

const std::string kSidesValues = "a constructible number of sides from 3 to " + std::to_string(gon::kMaxChainSides) +
                                 ", a power of two times distinct Fermat primes (3, 5, 17, 257, 65537)";

// N of --sides: constructible, 3 to kMaxChainSides. Any other number is refused with the reason
// and the nearest constructible N on either side.
std::uint64_t SidesOf(const CLI::Option& option, const std::string& text, const CLI::App& command) {
  Required(option, text, kSidesValues, command);
  if (text.find_first_not_of("0123456789") != std::string::npos) Invalid(option, text, kSidesValues, command);
  const std::string start = "invalid value '" + text + "' for --sides: ";
  const std::optional<std::int64_t> n = IntegerIn(text, 0, static_cast<std::int64_t>(gon::kMaxChainSides));
  if (!n) {
    throw UsageFailure{start + "more than " + std::to_string(gon::kMaxChainSides) +
                           ", the most sides whose chains the program builds; the nearest constructible N below is " +
                           std::to_string(gon::kMaxChainSides),
                       &command};
  }
  const auto sides = static_cast<std::uint64_t>(*n);
  if (const std::optional<std::string> why = gon::WhyNotConstructible(sides)) {
    const std::optional<std::uint64_t> below = gon::ConstructibleBelow(sides);
    const std::string above = std::to_string(gon::ConstructibleAbove(sides));
    throw UsageFailure{start + *why + "; the nearest constructible N " +
                           (below ? "are " + std::to_string(*below) + " below and " + above + " above"
                                  : "above is " + above),
                       &command};
  }
  return sides;
}

// --prime P, or --sides N as its N-gon (a Fermat prime N as --prime N).
void PolygonOf(const CLI::Option* primeOption, const CLI::Option* sidesOption, const Arguments& args,
               const CLI::App& command, Construction& c) {
  if (sidesOption == nullptr || sidesOption->count() == 0) {
    c.prime = PrimeOf(primeOption, args.prime, command);
    return;
  }
  if (primeOption->count() != 0) {
    throw UsageFailure{"--prime and --sides do not go together: --prime P is --sides P", &command};
  }
  const std::uint64_t sides = SidesOf(*sidesOption, args.sides, command);
  if (sides <= 65537 && gon::IsFermatPrime(static_cast<std::int32_t>(sides))) {
    c.prime = static_cast<std::int32_t>(sides);
  } else {
    c.prime = kAnySidesPrime;
    c.sides = sides;
  }
}

// The vertex of --vertex on the polygon of `c` (PolygonOf), into c.vertex: without it the
// program's own, or vertex 1 when the polygon was given; with `allowAll`, "all" gives 0.
void VertexOf(const CLI::Option* primeOption, const CLI::Option* vertexOption, const CLI::Option* sidesOption,
              const Arguments& args, const CLI::App& command, Construction& c, bool allowAll = false) {
  const bool polygonGiven = primeOption->count() != 0 || (sidesOption != nullptr && sidesOption->count() != 0);
  if (vertexOption->count() == 0) {
    if (polygonGiven) c.vertex = 1;
    return;
  }
  std::string allowed;
  std::int64_t last = 0;
  if (c.sides != 0) {
    last = static_cast<std::int64_t>(c.sides - 1);
    allowed = "an integer from 1 to " + std::to_string(last) + " for N = " + std::to_string(c.sides);
  } else {
    last = c.prime - 1;
    allowed = "an integer from 1 to P - 1 = " + std::to_string(last) + " for P = " + std::to_string(c.prime);
  }
  if (allowAll) allowed += ", or all";
  Required(*vertexOption, args.vertex, allowed, command);
  if (allowAll && args.vertex == "all") {
    c.vertex = 0;
    return;
  }
  const std::optional<std::int64_t> vertex = IntegerIn(args.vertex, 1, last);
  if (!vertex) Invalid(*vertexOption, args.vertex, allowed, command);
  c.vertex = *vertex;
}

// The chain of --prime or --sides and --vertex: the program's own without any, vertex 1 with
// --prime or --sides alone, the 65537-gon with --vertex alone.
Construction ConstructionOf(const CLI::Option* primeOption, const CLI::Option* vertexOption, const Arguments& args,
                            const CLI::App& command, const CLI::Option* sidesOption = nullptr) {
  Construction c;
  PolygonOf(primeOption, sidesOption, args, command, c);
  VertexOf(primeOption, vertexOption, sidesOption, args, command, c);
  return c;
}

constexpr std::string_view kFormatValues = "protocol, euk, ggb or svg";

// As ConstructionOf, "all" for every vertex, and how to write the construction.
ConstructRequest ConstructRequestOf(const CLI::Option* primeOption, const CLI::Option* vertexOption,
                                    const CLI::Option* formatOption, const CLI::Option* outputOption,
                                    const Arguments& args, const CLI::App& command, const CLI::Option* sidesOption) {
  ConstructRequest request;
  Construction polygon;
  PolygonOf(primeOption, sidesOption, args, command, polygon);
  VertexOf(primeOption, vertexOption, sidesOption, args, command, polygon, true);
  request.vertex = polygon.vertex;
  request.sides = polygon.sides != 0 ? static_cast<std::int64_t>(polygon.sides) : polygon.prime;
  if (request.vertex == gon::construct::kAllVertices && request.sides > gon::construct::kMaxAllSides) {
    throw UsageFailure{"--vertex all constructs every vertex of at most " +
                           std::to_string(gon::construct::kMaxAllSides) +
                           " sides (three protocol lines a vertex; a replay reads at most 2^20 lines): for N = " +
                           std::to_string(request.sides) + " give one vertex K",
                       &command};
  }
  if (formatOption->count() != 0) {
    const std::string& format = Required(*formatOption, args.format, kFormatValues, command);
    if (format == "euk") {
      request.format = ConstructFormat::kEukleides;
    } else if (format == "ggb") {
      request.format = ConstructFormat::kGeoGebra;
    } else if (format == "svg") {
      request.format = ConstructFormat::kPicture;
    } else if (format != "protocol") {
      Invalid(*formatOption, format, kFormatValues, command);
    }
  }
  request.summary = args.summary;
  if (request.summary && request.format != ConstructFormat::kProtocol) {
    throw UsageFailure{"--summary gives the protocol's counts; it does not go with --format " + args.format, &command};
  }
  if (outputOption->count() != 0) request.output = Required(*outputOption, args.output, "a file name", command);
  if (request.format == ConstructFormat::kGeoGebra && request.output.empty()) {
    throw UsageFailure{"--format ggb writes a GeoGebra file (a zip): it needs --output FILE", &command};
  }
  return request;
}

#ifdef GON_WITH_MPFR
// 0 when not given. Proven digits, 1 to `most`.
int DigitsOf(const CLI::Option* option, const std::string& text, int most, const CLI::App& command) {
  if (option->count() == 0) return 0;
  const std::string allowed = "an integer from 1 to " + std::to_string(most);
  Required(*option, text, allowed, command);
  const std::optional<std::int64_t> digits = IntegerIn(text, 1, most);
  if (!digits) Invalid(*option, text, allowed, command);
  return static_cast<int>(*digits);
}

const std::string kPrecisionValues =
    "an integer from " + std::to_string(gon::kChainMinBits) + " to " + std::to_string(gon::kChainMaxBits);

// 0 when not given: the 80-bit arithmetic. A number of bits above the limit is refused as such
// before anything is computed or allocated.
int PrecisionOf(const CLI::Option* option, const std::string& text, const CLI::App& command) {
  if (option->count() == 0) return 0;
  Required(*option, text, kPrecisionValues, command);
  const std::optional<std::int64_t> bits = IntegerIn(text, gon::kChainMinBits, gon::kChainMaxBits);
  if (!bits) {
    if (text.find_first_not_of("0123456789") == std::string::npos && !IntegerIn(text, 0, gon::kChainMaxBits)) {
      throw UsageFailure{"invalid value '" + text + "' for --precision: more than the " +
                             std::to_string(gon::kChainMaxBits) + " bits that '" + command.get_name() +
                             "' supports; BITS is " + kPrecisionValues,
                         &command};
    }
    Invalid(*option, text, kPrecisionValues, command);
  }
  return static_cast<int>(*bits);
}
#else
// Without MPFR `chain` has the 80-bit arithmetic alone: --precision and --digits are refused.
int WithoutMpfr(const CLI::Option* option, const CLI::App& command) {
  if (option->count() == 0) return 0;
  throw UsageFailure{"option " + option->get_name() + " needs MPFR, which this build of gon65537-cli leaves out",
                     &command};
}
int DigitsOf(const CLI::Option* option, const std::string&, int, const CLI::App& command) {
  return WithoutMpfr(option, command);
}
int PrecisionOf(const CLI::Option* option, const std::string&, const CLI::App& command) {
  return WithoutMpfr(option, command);
}
#endif


CLI::App* AddCommand(CLI::App& app, std::string_view name, Arguments& args) {
  CLI::App* command = app.add_subcommand(std::string(name));
  command->set_help_flag();
  command->allow_windows_style_options(false);
  command->allow_extras();
  command->add_flag("--help", args.help);
  return command;
}

CLI::Option* AddPrime(CLI::App& command, Arguments& args) {
  return command.add_option("--prime", args.prime)->type_name("P")->expected(0, 1);
}

CLI::Option* AddSides(CLI::App& command, Arguments& args) {
  return command.add_option("--sides", args.sides)->type_name("N")->expected(0, 1);
}

CLI::Option* AddVertex(CLI::App& command, Arguments& args) {
  return command.add_option("--vertex", args.vertex)->type_name("K")->expected(0, 1);
}

void AddBits(CLI::App& command, Arguments& args) { command.add_flag("--bits", args.bits)->disable_flag_override(); }

CLI::Option* AddDecimalMark(CLI::App& command, Arguments& args) {
  return command.add_option("--decimal-mark", args.decimalMark)
      ->type_name("C")
      ->expected(0, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// CLI11's own complaints, in our words where we know them.
UsageFailure FromParser(const CLI::ParseError& error, const CLI::App& app) {
  const CLI::App* command = app.get_subcommands().empty() ? nullptr : app.get_subcommands().front();
  std::string what = error.what();
  const std::string_view flagOverride = " was given a disallowed flag override";
  if (what.ends_with(flagOverride)) {
    return {"option --" + what.substr(0, what.size() - flagOverride.size()) + " takes no value", command};
  }
  return {what, command};
}

void SetDecimalMark(const CLI::Option* option, const Arguments& args, const CLI::App& command) {
  if (option->count() > 0) {
    gon::SetDecimalMark(DecimalMarkOf(*option, args.decimalMark, command));
  } else {
    gon::ReadDecimalMark();
  }
}

// The command line parsed and the command run; what either throws, ExitStatusOf reports.
int Commands(int argc, char** argv) {
  Arguments args;
  CLI::App app{"", "gon65537-cli"};
  // On Windows CLI11 would take "/tmp/s" for an option; there, too, it is a file name.
  app.allow_windows_style_options(false);
  app.set_help_flag();
  app.allow_extras();
  app.require_subcommand(0, 1);
  app.add_flag("--help", args.help);
  app.add_flag("--version", args.version);

  CLI::App* script = AddCommand(app, "script", args);
  const CLI::Option* scriptPrime = AddPrime(*script, args);
  const CLI::Option* scriptSides = AddSides(*script, args);
  const CLI::Option* scriptVertex = AddVertex(*script, args);
  const CLI::Option* syntax = script->add_option("--syntax", args.syntax)->type_name("S")->expected(0, 1);
  const CLI::Option* digits = script->add_option("--digits", args.digits)->type_name("D")->expected(0, 1);

  CLI::App* run = AddCommand(app, "run", args);
  AddBits(*run, args);
  const CLI::Option* runMark = AddDecimalMark(*run, args);
  run->add_option("FILE", args.file);

  CLI::App* chain = AddCommand(app, "chain", args);
  const CLI::Option* chainPrime = AddPrime(*chain, args);
  const CLI::Option* chainSides = AddSides(*chain, args);
  const CLI::Option* chainVertex = AddVertex(*chain, args);
  const CLI::Option* precision = chain->add_option("--precision", args.precision)->type_name("BITS")->expected(0, 1);
  const CLI::Option* chainDigits = chain->add_option("--digits", args.digits)->type_name("D")->expected(0, 1);
  AddBits(*chain, args);
  const CLI::Option* chainMark = AddDecimalMark(*chain, args);
  chain->add_option("FILE", args.file);

#ifdef GON_WITH_MPFR
  CLI::App* polygon = AddCommand(app, "polygon", args);
  const CLI::Option* polygonPrime = AddPrime(*polygon, args);
  const CLI::Option* polygonSides = AddSides(*polygon, args);
  const CLI::Option* polygonDigits = polygon->add_option("--digits", args.digits)->type_name("D")->expected(0, 1);

  CLI::App* picture = AddCommand(app, "picture", args);
  const CLI::Option* picturePrime = AddPrime(*picture, args);
  const CLI::Option* pictureSides = AddSides(*picture, args);
  const CLI::Option* pictureVertex = AddVertex(*picture, args);
  const CLI::Option* picturePrecision =
      picture->add_option("--precision", args.precision)->type_name("BITS")->expected(0, 1);
  picture->add_option("KIND", args.kind);
  const CLI::Option* pictureOutput = picture->add_option("--output", args.output)->type_name("FILE")->expected(0, 1);

  CLI::App* report = AddCommand(app, "report", args);
  const CLI::Option* reportPrime = AddPrime(*report, args);
  const CLI::Option* reportSides = AddSides(*report, args);
  const CLI::Option* reportVertex = AddVertex(*report, args);
  const CLI::Option* reportPrecision =
      report->add_option("--precision", args.precision)->type_name("BITS")->expected(0, 1);
  const CLI::Option* reportOutput = report->add_option("--output", args.output)->type_name("FILE")->expected(0, 1);
#endif

  CLI::App* format = AddCommand(app, "format", args);
  AddBits(*format, args);
  const CLI::Option* formatMark = AddDecimalMark(*format, args);

  CLI::App* construct = AddCommand(app, "construct", args);
  const CLI::Option* constructPrime = AddPrime(*construct, args);
  const CLI::Option* constructSides = AddSides(*construct, args);
  const CLI::Option* constructVertex = AddVertex(*construct, args);
  const CLI::Option* constructFormat =
      construct->add_option("--format", args.format)->type_name("F")->expected(0, 1);
  construct->add_flag("--summary", args.summary)->disable_flag_override();
  const CLI::Option* constructOutput =
      construct->add_option("--output", args.output)->type_name("FILE")->expected(0, 1);

#ifdef GON_WITH_MPFR
  CLI::App* check = AddCommand(app, "check", args);
  const CLI::Option* checkPrime = AddPrime(*check, args);
  const CLI::Option* checkSides = AddSides(*check, args);
  const CLI::Option* checkVertex = AddVertex(*check, args);
  const CLI::Option* checkPrecision =
      check->add_option("--precision", args.precision)->type_name("BITS")->expected(0, 1);
  check->add_flag("--json", args.json)->disable_flag_override();
  const CLI::Option* checkMark = AddDecimalMark(*check, args);
#endif

  try {
    // CLI11 reads "--name=" as "--name" and would take the next argument as the value.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
      const std::string_view arg = argv[i];
      if (arg.starts_with("--") && arg.ends_with("=") && arg.find('=') == arg.size() - 1) {
        throw UsageFailure{"option " + std::string(arg.substr(0, arg.size() - 1)) + " needs a value"};
      }
    }
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      throw FromParser(error, app);
    }
    if (args.help) return WriteAll(std::cout, Usage(), std::cerr) ? kExitOk : kExitFailure;
    if (args.version) {
      constexpr const char* kVersion = "gon65537-cli " GON_VERSION "\n"
                                       "Copyright 2026 the gon65537 developers; MIT License, without warranty.\n";
      return WriteAll(std::cout, kVersion, std::cerr) ? kExitOk : kExitFailure;
    }
    const std::vector<std::string> before = app.remaining();
    if (!before.empty() && LooksLikeOption(before.front())) {
      throw UsageFailure{"unknown option '" + before.front() + "'; before a command only --help and --version"};
    }
    if (app.get_subcommands().empty()) {
      if (before.empty()) throw UsageFailure{"missing command; the commands are " + CommandNames()};
      for (const std::string_view leftOut : kLeftOutCommands) {
        if (before.front() == leftOut) {
          throw UsageFailure{"'" + before.front() + "' needs MPFR, which this build of gon65537-cli leaves out"};
        }
      }
      throw UsageFailure{"unknown command '" + before.front() + "'; the commands are " + CommandNames()};
    }
    const CLI::App& command = *app.get_subcommands().front();
    CheckLeftovers(command);

    if (command.get_name() == "script") {
      return ScriptCommand(ConstructionOf(scriptPrime, scriptVertex, args, *script, scriptSides), ScriptSyntaxOf(syntax, args.syntax, *script), ExportDigitsOf(digits, args.digits, *script),
                           std::cout, std::cerr);
    }
    if (command.get_name() == "run") {
      SetDecimalMark(runMark, args, *run);
      return RunCommand(args.file, args.bits, std::cout, std::cerr);
    }
    if (command.get_name() == "construct") {
      return ConstructCommand(ConstructRequestOf(constructPrime, constructVertex, constructFormat, constructOutput,
                                                 args, *construct, constructSides),
                              std::cout, std::cerr);
    }
    if (command.get_name() == "chain") {
      ChainRequest request;
      request.file = args.file;
      request.construction = ConstructionOf(chainPrime, chainVertex, args, *chain, chainSides);
      if (!request.file.empty() && chainVertex->count() != 0) {
        throw UsageFailure{"--vertex is for the built-in chains; the chain in FILE names its vertex in its line "
                           "\"xK = aT/2\"",
                           chain};
      }
      request.precision = PrecisionOf(precision, args.precision, *chain);
      request.digits = DigitsOf(chainDigits, args.digits, gon::kMaxChainDigits, *chain);
      request.bits = args.bits;
      if (request.digits != 0 && request.precision != 0) {
        throw UsageFailure{"--digits and --precision do not go together: with --digits the program chooses the "
                           "precision",
                           chain};
      }
      if (request.bits && (request.precision != 0 || request.digits != 0)) {
        throw UsageFailure{std::string(request.precision != 0 ? "--bits and --precision" : "--bits and --digits") +
                               " do not go together: the bits are those of the 80-bit values",
                           chain};
      }
      SetDecimalMark(chainMark, args, *chain);
      return ChainCommand(request, std::cout, std::cerr);
    }
#ifdef GON_WITH_MPFR
    if (command.get_name() == "polygon") {
      Construction which;
      PolygonOf(polygonPrime, polygonSides, args, *polygon, which);
      const int polygonDigitCount = DigitsOf(polygonDigits, args.digits, gon::kMaxPolygonDigits, *polygon);
      if (which.sides != 0) {
        if (which.sides > gon::kMaxPolygonSides) {
          throw UsageFailure{"invalid value '" + args.sides + "' for --sides: 'polygon' writes at most " +
                                 std::to_string(gon::kMaxPolygonSides) + " vertices (2^24)",
                             polygon};
        }
        return PolygonSidesCommand(which.sides, polygonDigitCount, std::cout, std::cerr);
      }
      return PolygonCommand(which.prime,
                            polygonDigitCount, std::cout, std::cerr);
    }
    if (command.get_name() == "check") {
      CheckOptions options;
      options.construction = ConstructionOf(checkPrime, checkVertex, args, *check, checkSides);
      options.bits = PrecisionOf(checkPrecision, args.precision, *check);
      options.json = args.json;
      SetDecimalMark(checkMark, args, *check);
      options.mark = gon::DecimalMark();
      return CheckCommand(options, std::cout, std::cerr);
    }
    if (command.get_name() == "picture" || command.get_name() == "report") {
      const bool isPicture = command.get_name() == "picture";
      CLI::App& which = isPicture ? *picture : *report;
      const Construction construction = ConstructionOf(isPicture ? picturePrime : reportPrime,
                                                       isPicture ? pictureVertex : reportVertex, args, which,
                                                       isPicture ? pictureSides : reportSides);
      PictureRequest request;
      request.prime = construction.prime;
      request.sides = construction.sides;
      request.vertex = construction.vertex;
      request.bits = PrecisionOf(isPicture ? picturePrecision : reportPrecision, args.precision, which);
      gon::ReadDecimalMark();  // the numbers as `chain` and `check` write them by default
      request.mark = gon::DecimalMark();
      const CLI::Option* outputOption = isPicture ? pictureOutput : reportOutput;
      const std::string output =
          outputOption->count() != 0 ? Required(*outputOption, args.output, "a file name", which) : std::string();
      if (!isPicture) return ReportCommand(request, output, std::cout, std::cerr);
      constexpr std::string_view kKinds = "polygon, tree or error";
      if (args.kind.empty()) throw UsageFailure{"'picture' needs the picture to draw: " + std::string(kKinds), picture};
      const std::optional<PictureKind> kind = args.kind == "polygon" ? PictureKind::kPolygon
                                              : args.kind == "tree"  ? PictureKind::kTree
                                              : args.kind == "error" ? std::optional(PictureKind::kError)
                                                                     : std::nullopt;
      if (!kind) throw UsageFailure{"unknown picture '" + args.kind + "'; the pictures are " + std::string(kKinds), picture};
      return PictureCommand(*kind, request, output, std::cout, std::cerr);
    }
#endif
    SetDecimalMark(formatMark, args, *format);
    return FormatCommand(kStandardInput, args.bits, std::cout, std::cerr);
  } catch (const UsageFailure& failure) {
    return UsageError(failure);
  }
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  IgnoreBrokenPipe();
  return ExitStatusOf(std::cerr, [&] {
    std::ios::sync_with_stdio(false);  // allocates the streams' buffers: it may run out of memory too
    return Commands(argc, argv);
  });
}
