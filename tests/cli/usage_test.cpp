// The companion's command line: usage errors name what is wrong and what is allowed, help
// and version go to standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.hpp"

namespace {

using namespace gon::test;

// Returns the text up to its first newline. With no newline, find gives npos and substr keeps the
// whole string; an empty text gives an empty line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Each case runs the command line with faulty arguments and requires exit status 2, nothing on
// standard output, the expected message as the first line of standard error and a synopsis as the
// second.
TEST(CliUsage, ErrorsNameTheFaultAndTheAllowed) {
  // The tail of every fault with a value of --decimal-mark, whether the value is missing or
  // invalid; it is joined to the message after a colon and a blank.
  const std::string mark = "C is one ASCII character other than a digit, '+', '-', 'E' or a control character";
  // Follows the message when the command is missing or unknown; those cases show the synopsis of
  // script, the first of all the commands.
  const std::string commands = "the commands are script, run, chain, polygon, format, check, picture, report, construct";
  // The synopsis lines: of all commands (the first is that of script) or of one.
  const std::string script = "usage: gon65537-cli script [--prime P | --sides N] [--vertex K] [--syntax S] [--digits D]";
  const std::string run = "usage: gon65537-cli run [--bits] [--decimal-mark C] [FILE|-]";
  const std::string chain =
      "usage: gon65537-cli chain [--prime P | --sides N] [--vertex K] [--precision BITS | --digits D] [--bits] [--decimal-mark C] "
      "[FILE|-]";
  const std::string polygon = "usage: gon65537-cli polygon [--prime P | --sides N] [--digits D]";
  // The same list of allowed primes follows a bad --prime for script, chain and polygon alike, so
  // the message does not depend on the command.
  const std::string primes = "P is one of 3, 5, 17, 257, 65537";
  const std::string format = "usage: gon65537-cli format [--bits] [--decimal-mark C]";
  // Ends every --precision fault. A value above 65536 first gets the clause on what chain
  // supports, even when it has too many digits for any integer type, as 99999999999999999999999
  // does.
  const std::string bits = "BITS is an integer from 16 to 65536";
  const std::string check =
      "usage: gon65537-cli check [--prime P | --sides N] [--vertex K] [--precision BITS] [--json] [--decimal-mark C]";
  const std::string picture =
      "usage: gon65537-cli picture polygon|tree|error [--prime P | --sides N] [--vertex K] [--precision BITS] "
      "[--output FILE]";
  // Each row's args are passed as given, so an empty vector runs the program with no arguments at
  // all.
  const struct {
    std::vector<std::string> args;
    std::string message;  // the first line on standard error
    std::string usage;    // the synopsis line that follows it
  } cases[] = {
      {{}, "gon65537-cli: missing command; " + commands, script},
      {{"formatt"}, "gon65537-cli: unknown command 'formatt'; " + commands,
       script},
      {{"--bits", "run"}, "gon65537-cli: unknown option '--bits'; before a command only --help and --version",
       script},
      {{"run", "--bogus"}, "gon65537-cli: unknown option '--bogus' for 'run'; its options are --bits, --decimal-mark C",
       run},
      {{"script", "-x"}, "gon65537-cli: unknown option '-x' for 'script'; its options are --prime P, --sides N, --vertex K, --syntax S, --digits D",
       script},
      {{"run", "a", "b"}, "gon65537-cli: unexpected argument 'b' for 'run'",
       run},
      {{"format", "-"}, "gon65537-cli: unexpected argument '-' for 'format'",
       format},
      {{"run", "--decimal-mark"}, "gon65537-cli: option --decimal-mark needs a value: " + mark,
       run},
      {{"run", "--decimal-mark", "--bits"}, "gon65537-cli: option --decimal-mark needs a value: " + mark,
       run},
      {{"format", "--decimal-mark=", ","}, "gon65537-cli: option --decimal-mark needs a value",
       script},
      {{"format", "--decimal-mark", "\x7F"}, "gon65537-cli: invalid value '\x7F' for --decimal-mark: " + mark,
       format},
      {{"format", "--decimal-mark=ab"}, "gon65537-cli: invalid value 'ab' for --decimal-mark: " + mark,
       format},
      {{"run", "--bits=1"}, "gon65537-cli: option --bits takes no value",
       run},
      {{"script", "--syntax", "maple"}, "gon65537-cli: invalid value 'maple' for --syntax: S is mathematica, gp or python",
       script},
      {{"script", "--syntax"}, "gon65537-cli: option --syntax needs a value: S is mathematica, gp or python",
       script},
      {{"script", "--syntax", "gp", "--digits", "0"},
       "gon65537-cli: invalid value '0' for --digits: D is an integer from 1 to 10000",
       script},
      {{"script", "--digits=10001"}, "gon65537-cli: invalid value '10001' for --digits: D is an integer from 1 to 10000",
       script},
      {{"script", "--digits", "5x"}, "gon65537-cli: invalid value '5x' for --digits: D is an integer from 1 to 10000",
       script},
      {{"chain", "--precision", "15"}, "gon65537-cli: invalid value '15' for --precision: " + bits, chain},
      {{"chain", "--precision=65537"},
       "gon65537-cli: invalid value '65537' for --precision: more than the 65536 bits that 'chain' supports; " + bits,
       chain},
      {{"chain", "--precision", "99999999999999999999999"},
       "gon65537-cli: invalid value '99999999999999999999999' for --precision: more than the 65536 bits that 'chain' "
       "supports; " + bits,
       chain},
      {{"chain", "--precision", "1e3"}, "gon65537-cli: invalid value '1e3' for --precision: " + bits, chain},
      {{"chain", "--precision", "-64"}, "gon65537-cli: invalid value '-64' for --precision: " + bits, chain},
      {{"chain", "--precision"}, "gon65537-cli: option --precision needs a value: " + bits, chain},
      {{"chain", "--bits", "--precision", "64"},
       "gon65537-cli: --bits and --precision do not go together: the bits are those of the 80-bit values", chain},
      {{"chain", "a", "b"}, "gon65537-cli: unexpected argument 'b' for 'chain'", chain},
      {{"script", "--prime", "7"}, "gon65537-cli: invalid value '7' for --prime: " + primes, script},
      {{"chain", "--prime", "65536"}, "gon65537-cli: invalid value '65536' for --prime: " + primes, chain},
      {{"polygon", "--prime", "0x11"}, "gon65537-cli: invalid value '0x11' for --prime: " + primes, polygon},
      {{"polygon", "--prime"}, "gon65537-cli: option --prime needs a value: " + primes, polygon},
      {{"script", "--prime", "17", "--vertex", "17"},
       "gon65537-cli: invalid value '17' for --vertex: K is an integer from 1 to P - 1 = 16 for P = 17", script},
      {{"chain", "--vertex", "0"},
       "gon65537-cli: invalid value '0' for --vertex: K is an integer from 1 to P - 1 = 65536 for P = 65537", chain},
      {{"chain", "--vertex", "99999999999999999999", "--prime", "3"},
       "gon65537-cli: invalid value '99999999999999999999' for --vertex: K is an integer from 1 to P - 1 = 2 for P = 3",
       chain},
      {{"chain", "--vertex", "3", "-"},
       "gon65537-cli: --vertex is for the built-in chains; the chain in FILE names its vertex in its line \"xK = aT/2\"",
       chain},
      {{"polygon", "--vertex", "3"}, "gon65537-cli: unknown option '--vertex' for 'polygon'; its options are --prime P, --sides N, --digits D",
       polygon},
      {{"run", "--precision", "64"},
       "gon65537-cli: unknown option '--precision' for 'run'; its options are --bits, --decimal-mark C", run},
      // An option of one command given to another, named with what that one takes.
      {{"format", "--prime", "17"},
       "gon65537-cli: unknown option '--prime' for 'format'; its options are --bits, --decimal-mark C", format},
      {{"check", "--format", "euk"},
       "gon65537-cli: unknown option '--format' for 'check'; its options are --prime P, --sides N, --vertex K, "
       "--precision BITS, --json, --decimal-mark C",
       check},
      {{"picture", "tree", "--json"},
       "gon65537-cli: unknown option '--json' for 'picture'; its options are --prime P, --sides N, --vertex K, "
       "--precision BITS, --output FILE",
       picture},
      {{"picture"}, "gon65537-cli: 'picture' needs the picture to draw: polygon, tree or error", picture},
      {{"picture", "circle"}, "gon65537-cli: unknown picture 'circle'; the pictures are polygon, tree or error",
       picture},
  };
  // Every row is checked even after an earlier one fails, since EXPECT does not stop the loop.
  for (const auto& c : cases) {
    // Tags any failure with the expected message, so a failing row can be found among the
    // forty-odd.
    SCOPED_TRACE(c.message);
    const Outcome o = Start(Invocation(c.args));
    EXPECT_TRUE(o.Exited(2)) << Describe(o);
    // Only the first 200 characters of stray output are printed, to keep a failure readable.
    EXPECT_TRUE(o.out.empty()) << o.out.substr(0, 200);
    EXPECT_EQ(FirstLine(o.err), c.message);
    // The second line starts after the first newline. If standard error has no newline, find gives
    // npos, npos + 1 wraps to 0, and the first line is compared against the synopsis and fails.
    EXPECT_EQ(FirstLine(o.err.substr(o.err.find('\n') + 1)), c.usage);
  }
}

// Help from anywhere on the line, on standard output; every command with an example.
TEST(CliUsage, HelpListsEveryCommandWithAnExample) {
  // Help is asked for alone, after a command and one of its options, and after picture with no
  // picture named, which on its own is a usage error above; each must still print help.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"run", "--bits", "--help"}, {"picture", "--help"}}) {
    const Outcome o = Start(Invocation(args));
    EXPECT_TRUE(o.Exited(0)) << Describe(o);
    // Help writes nothing to standard error, not even a warning.
    EXPECT_EQ(o.err, "");
    // All nine commands named in the usage error's list must appear in every help text.
    for (const char* command : {"script", "run", "chain", "polygon", "format", "check", "picture", "report", "construct"}) {
      // The name, then its description after blanks, or on the next line when the name is long.
      const std::size_t entry = o.out.find("\n  " + std::string(command));
      ASSERT_NE(entry, std::string::npos) << command;
      // Skips the newline and two blanks (3 characters) plus the name, then takes 12 characters.
      // For "construct" (9 letters) the slice begins 12 characters after the newline.
      const std::string after = o.out.substr(entry + 3 + std::string(command).size(), 12);
      // Either a blank follows on the same line, or exactly a newline and 11 blanks that indent
      // the description. A letter right after the name, as in a longer word, fails.
      EXPECT_TRUE(after.starts_with(" ") || after == "\n           ") << command << ": '" << after << "'";
      bool example = false;
      // Visits every "example: " in turn; starting the next search at at + 1 moves past the
      // current match, so the loop ends.
      for (std::size_t at = o.out.find("example: "); at != std::string::npos; at = o.out.find("example: ", at + 1)) {
        // Only the rest of the example's own line counts, so a command named on a later line is
        // not taken as its example.
        const std::string line = FirstLine(o.out.substr(at));
        example = example || line.find("gon65537-cli " + std::string(command)) != std::string::npos;
      }
      // Each command needs at least one example line that runs it through the program's name.
      EXPECT_TRUE(example) << command;
    }
  }
}

}  // namespace
