#pragma once
// The companion's command line as its commands see it: what each command's file declares (its
// help, its options on its CLI11 subcommand and how it runs), the options that several commands
// take, and the checks of their values, worded alike for every command.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.hpp"

// CLI11 by name only: its header costs every file that includes it seconds of compiling, and
// the commands' files hand its objects on without calling them.
namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace gon::cli {

// A usage error: the message, and the command it concerns (null: the line as a whole).
struct UsageFailure {
  std::string what;
  const CLI::App* command = nullptr;
};

// An option that takes a value, as given; an empty text is a missing value.
struct ValueOption {
  CLI::Option* option = nullptr;
  std::string text;
  bool Given() const;
};

// The word the completion table uses for "a file name".
inline const std::string kFileWord = "FILE";

// One command's part of the command line: its CLI11 subcommand, and the words the completion
// offers for each of its values (a fixed set, kFileWord, or none for anything).
class CommandLine {
 public:
  explicit CommandLine(CLI::App& command) : command_(&command) {}

  CLI::App& App() const { return *command_; }
  // --name TYPE, once at most.
  CLI::Option* Value(const std::string& name, const std::string& type, ValueOption& value,
                     std::vector<std::string> words = {});
  void Flag(const std::string& name, bool& flag);
  // The one argument that is no option.
  void Operand(const std::string& name, std::string& operand, std::vector<std::string> words);
  // What the completion offers for the value of an option or for an operand, by its name.
  const std::vector<std::string>& WordsOf(const std::string& name) const;

 private:
  CLI::App* command_;
  std::map<std::string, std::vector<std::string>, std::less<>> words_;
};

// What a command's file declares; main.cpp lists them.
struct Command {
  std::string_view name;
  std::string_view synopsis;     // after "gon65537-cli "
  std::string_view description;  // for --help: lines after the first indented by 11 blanks
  std::string_view example;
  // Registers the command's options on its subcommand. The function returned checks their
  // values and runs the command; it is called once the whole line is parsed.
  std::function<int()> (*add)(CommandLine& line);
};

// The table, one entry a command file.
namespace commands {
extern const Command kScript;
extern const Command kRun;
extern const Command kChain;
extern const Command kFormat;
extern const Command kConstruct;
#ifdef GON_WITH_MPFR
extern const Command kPolygon;
extern const Command kCheck;
extern const Command kPicture;
extern const Command kReport;
#endif
}  // namespace commands

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& words);

// The words an option or operand takes, each standing for a value: the words for the messages
// and the completion, the value of a word.
template <typename T>
struct Choices {
  std::vector<std::pair<std::string, T>> table;

  std::vector<std::string> Words() const {
    std::vector<std::string> words;
    for (const auto& choice : table) words.push_back(choice.first);
    return words;
  }
  // Null for a word that is none of them.
  const T* Find(std::string_view word) const {
    for (const auto& choice : table) {
      if (choice.first == word) return &choice.second;
    }
    return nullptr;
  }
};

// The value of an option that was given; an empty one is missing: a usage error that says what
// `allowed` values there are.
const std::string& Required(const ValueOption& value, std::string_view allowed, const CLI::App& command);
[[noreturn]] void Invalid(const ValueOption& value, std::string_view allowed, const CLI::App& command);
// A count from 1 to `most`, 0 when not given.
int CountOf(const ValueOption& value, int most, const CLI::App& command);
// FILE of --output, empty when not given.
std::string OutputOf(const ValueOption& value, const CLI::App& command);

void AddBits(CommandLine& line, bool& bits);

// --decimal-mark C; the mark it gives, or the locale's, set for the number text.
void AddDecimalMark(CommandLine& line, ValueOption& mark);
void SetDecimalMark(const ValueOption& mark, const CLI::App& command);

// --prime P, --sides N and, for the commands of one vertex, --vertex K.
struct PolygonOptions {
  ValueOption prime;
  ValueOption sides;
  ValueOption vertex;
};
void AddPolygon(CommandLine& line, PolygonOptions& polygon, bool vertex);
// --prime P, or --sides N as its N-gon (a Fermat prime N as --prime N).
void PolygonOf(const PolygonOptions& polygon, const CLI::App& command, Construction& c);
// The vertex of --vertex on the polygon of `c` (PolygonOf), into c.vertex: without it the
// program's own, or vertex 1 when the polygon was given; with `allowAll`, "all" gives 0.
void VertexOf(const PolygonOptions& polygon, const CLI::App& command, Construction& c, bool allowAll = false);
// The chain of --prime or --sides and --vertex: the program's own without any, vertex 1 with
// --prime or --sides alone, the 65537-gon with --vertex alone.
Construction ConstructionOf(const PolygonOptions& polygon, const CLI::App& command);

// --digits D, proven digits from 1 to `most`, and --precision BITS: 0 when not given. A build
// without MPFR refuses both.
int DigitsOf(const ValueOption& digits, int most, const CLI::App& command);
int PrecisionOf(const ValueOption& precision, const CLI::App& command);

#ifdef GON_WITH_MPFR
struct PictureRequest;
// What `picture` and `report` draw: the chain of --prime, --sides and --vertex, also at
// --precision BITS, its numbers with the locale's decimal mark as `chain` and `check` write them.
PictureRequest PictureRequestOf(const PolygonOptions& polygon, const ValueOption& precision, const CLI::App& command);
#endif

}  // namespace gon::cli
