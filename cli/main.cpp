// gon65537-cli: the window program's core for terminals and pipelines.
//
// Each command's file declares the command: its help, its options on its CLI11 subcommand and
// how it runs (command_line.hpp). Here are the table of them and what they share: the help
// built from the table, the options before a command, the wording of usage errors and the
// dispatch to the one command given.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "commands.hpp"
#include "exit_status.hpp"
#include "io.hpp"

namespace {

using namespace gon::cli;

// In the order of --help.
const Command* const kCommands[] = {
    &commands::kScript, &commands::kRun, &commands::kChain,
#ifdef GON_WITH_MPFR
    &commands::kPolygon,
#endif
    &commands::kFormat,
#ifdef GON_WITH_MPFR
    &commands::kCheck, &commands::kPicture, &commands::kReport,
#endif
    &commands::kConstruct,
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

const Command* HelpOf(std::string_view name) {
  for (const Command* c : kCommands) {
    if (c->name == name) return c;
  }
  return nullptr;
}

// The synopsis lines: of one command, or of all with --help and --version.
std::string Synopsis(const Command* only) {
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
  for (const Command* c : kCommands) line(c->synopsis);
  line("--help | --version");
  return text;
}

std::string Usage() {
  std::string text = Synopsis(nullptr) + "\nCommands:\n";
  for (const Command* c : kCommands) {
    text += "  ";
    text += c->name;
    // The descriptions start in column 11; a name that reaches it stands on a line of its own.
    text += c->name.size() < 9 ? std::string(9 - c->name.size(), ' ') : "\n" + std::string(11, ' ');
    text += c->description;
    text += "\n           example: ";
    text += c->example;
    text += '\n';
  }
  text += '\n';
  text += kOptionsHelp;
  return text;
}

std::string CommandNames() {
  std::string names;
  for (const Command* c : kCommands) {
    if (!names.empty()) names += ", ";
    names += c->name;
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

// The table as the bash completion holds it (the package tests compare the two): a line per
// command with its options and what its operand may be; an empty line; a line per option that
// takes a value with the words offered for it (none: any value; FILE: a file name).
std::string CommandTable(const std::vector<CommandLine>& lines) {
  std::string rows;
  std::vector<std::string> values;
  for (const CommandLine& line : lines) {
    std::string options = line.App().get_name();
    std::string operands;
    for (const CLI::Option* option : line.App().get_options()) {
      if (option->get_name() == "--help") continue;
      std::string words;
      for (const std::string& word : line.WordsOf(option->get_name())) words += " " + word;
      if (!option->nonpositional()) {
        operands += words;
        continue;
      }
      options += " " + option->get_name();
      if (option->get_type_name().empty()) continue;  // a flag
      const std::string row = option->get_name() + words;
      if (std::find(values.begin(), values.end(), row) == values.end()) values.push_back(row);
    }
    rows += options + operands + "\n";
  }
  std::string table = rows + "\n";
  for (const std::string& row : values) table += row + "\n";
  return table;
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

// The command line parsed and the command run; what either throws, ExitStatusOf reports.
int Commands(int argc, char** argv) {
  bool help = false;
  bool version = false;
  bool table = false;
  CLI::App app{"", "gon65537-cli"};
  // On Windows CLI11 would take "/tmp/s" for an option; there, too, it is a file name.
  app.allow_windows_style_options(false);
  app.set_help_flag();
  app.allow_extras();
  app.require_subcommand(0, 1);
  app.add_flag("--help", help);
  app.add_flag("--version", version);
  app.add_flag("--command-table", table);  // not in the help: for the package tests

  std::vector<CommandLine> lines;
  std::map<const CLI::App*, std::function<int()>> runs;
  lines.reserve(std::size(kCommands));
  for (const Command* c : kCommands) {
    CLI::App* command = app.add_subcommand(std::string(c->name));
    command->set_help_flag();
    command->allow_windows_style_options(false);
    command->allow_extras();
    command->add_flag("--help", help);
    runs[command] = c->add(lines.emplace_back(*command));
  }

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
    if (help) return WriteAll(std::cout, Usage(), std::cerr) ? kExitOk : kExitFailure;
    if (version) {
      constexpr const char* kVersion = "gon65537-cli " GON_VERSION "\n"
                                       "Copyright 2026 the gon65537 developers; MIT License, without warranty.\n";
      return WriteAll(std::cout, kVersion, std::cerr) ? kExitOk : kExitFailure;
    }
    if (table) return WriteAll(std::cout, CommandTable(lines), std::cerr) ? kExitOk : kExitFailure;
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
    const CLI::App* command = app.get_subcommands().front();
    CheckLeftovers(*command);
    return runs.at(command)();
  } catch (const UsageFailure& failure) {
    return UsageError(failure);
  }
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  IgnoreBrokenPipe();
  UseLargePagesForTheHeap();
  return ExitStatusOf(std::cerr, [&] {
    std::ios::sync_with_stdio(false);  // allocates the streams' buffers: it may run out of memory too
    return Commands(argc, argv);
  });
}
