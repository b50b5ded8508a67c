// The options several commands take and the checks of their values. A value is checked only
// after the whole line is parsed, so that every usage error names the option at fault and what
// would be allowed, in the same words for every command.
#include "command_line.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <optional>
#include <utility>

#include "chain_precision.hpp"
#include "constructible.hpp"
#include "decimal_mark.hpp"
#include "period_tree.hpp"
#ifdef GON_WITH_MPFR
#include "picture_data.hpp"
#endif

namespace gon::cli {

// CLI11 counts each occurrence; since a value may be left out, a given option can still have an
// empty text, which Required refuses.
bool ValueOption::Given() const { return option->count() != 0; }

CLI::Option* CommandLine::Value(const std::string& name, const std::string& type, ValueOption& value,
                                std::vector<std::string> words) {
  // A value is optional to CLI11: a missing one is refused by our checks, with our words.
  value.option = command_->add_option(name, value.text)->type_name(type)->expected(0, 1);
  // The words are kept only for the completion, looked up by WordsOf.
  words_[name] = std::move(words);
  return value.option;
}

void CommandLine::Flag(const std::string& name, bool& flag) {
  // The flag refuses an explicit value such as --json=false.
  command_->add_flag(name, flag)->disable_flag_override();
}

void CommandLine::Operand(const std::string& name, std::string& operand, std::vector<std::string> words) {
  command_->add_option(name, operand);
  words_[name] = std::move(words);
}

// A name without recorded words gets a shared empty list, which means any value.
const std::vector<std::string>& CommandLine::WordsOf(const std::string& name) const {
  static const std::vector<std::string> kAny;
  const auto found = words_.find(name);
  return found != words_.end() ? found->second : kAny;
}

// {"a", "b", "c"} gives "a, b or c"; one word gives it alone; no words give "".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// Throws when the option was given without a value; otherwise returns its text.
const std::string& Required(const ValueOption& value, std::string_view allowed, const CLI::App& command) {
  if (value.text.empty()) {
    throw UsageFailure{"option " + value.option->get_name() + " needs a value: " + value.option->get_type_name() +
                           " is " + std::string(allowed),
                       &command};
  }
  return value.text;
}

// Always throws, with the given text and what is allowed.
void Invalid(const ValueOption& value, std::string_view allowed, const CLI::App& command) {
  throw UsageFailure{"invalid value '" + value.text + "' for " + value.option->get_name() + ": " +
                         value.option->get_type_name() + " is " + std::string(allowed),
                     &command};
}

namespace {

// The decimal integer `text` when it lies in [low, high]; else nothing (a number too large
// for 64 bits included).
std::optional<std::int64_t> IntegerIn(const std::string& text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  // from_chars rejects a leading '+' or a blank and reports out of range for more than 64 bits; a
  // '-' is read and then refused by the range check.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be read: "12x" stops at 'x' and is refused.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

constexpr std::string_view kDecimalMarkValues =
    "one ASCII character other than a digit, '+', '-', 'E' or a control character";

// One ASCII character that cannot be mistaken for part of a number.
char DecimalMarkOf(const ValueOption& mark, const CLI::App& command) {
  const std::string& value = Required(mark, kDecimalMarkValues, command);
  // Required has made the text non-empty, so value[0] exists.
  const auto ch = static_cast<unsigned char>(value[0]);
  // Only one printable ASCII character (0x20 to 0x7E) that is no digit, '+', '-' or 'E': ','
  // passes, "ab" and '5' are refused.
  if (value.size() != 1 || ch < 0x20 || ch >= 0x7F || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' ||
      ch == 'E') {
    Invalid(mark, kDecimalMarkValues, command);
  }
  return value[0];
}

std::vector<std::string> PrimeWords() {
  std::vector<std::string> words;
  for (const std::int32_t p : kFermatPrimes) words.push_back(std::to_string(p));
  return words;
}

// Defined before kPrimeValues in this file, so it is initialised first, as PrimeValues needs.
const std::vector<std::string> kPrimeWords = PrimeWords();

std::string PrimeValues() {
  std::string text = "one of ";
  // Only the first word goes without ", " before it: "one of 3, 5, ...".
  for (const std::string& p : kPrimeWords) text += (p == kPrimeWords.front() ? "" : ", ") + p;
  return text;
}

const std::string kPrimeValues = PrimeValues();

std::int32_t PrimeOf(const ValueOption& prime, const CLI::App& command) {
  // Without --prime the program's own prime is used.
  if (!prime.Given()) return kPrime;
  Required(prime, kPrimeValues, command);
  // The range 3 to 65537 is checked before the cast, so the int32 value is never truncated.
  const std::optional<std::int64_t> p = IntegerIn(prime.text, 3, 65537);
  if (!p || !IsFermatPrime(static_cast<std::int32_t>(*p))) Invalid(prime, kPrimeValues, command);
  return static_cast<std::int32_t>(*p);
}

const std::string kSidesValues = "a constructible number of sides from 3 to " + std::to_string(kMaxChainSides) +
                                 ", a power of two times distinct Fermat primes (3, 5, 17, 257, 65537)";

// N of --sides: constructible, 3 to kMaxChainSides. Any other number is refused with the reason
// and the nearest constructible N on either side.
std::uint64_t SidesOf(const ValueOption& option, const CLI::App& command) {
  const std::string& text = Required(option, kSidesValues, command);
  // Digits only: a sign or blank gets the general message here, so IntegerIn below can fail only
  // on a number too large.
  if (text.find_first_not_of("0123456789") != std::string::npos) Invalid(option, kSidesValues, command);
  const std::string start = "invalid value '" + text + "' for --sides: ";
  const std::optional<std::int64_t> n = IntegerIn(text, 0, static_cast<std::int64_t>(kMaxChainSides));
  if (!n) {
    // A number of any length beyond the limit, even beyond 64 bits, gets this message.
    throw UsageFailure{start + "more than " + std::to_string(kMaxChainSides) +
                           ", the most sides whose chains the program builds; the nearest constructible N below is " +
                           std::to_string(kMaxChainSides),
                       &command};
  }
  const auto sides = static_cast<std::uint64_t>(*n);
  if (const std::optional<std::string> why = WhyNotConstructible(sides)) {
    // A small N may have no constructible N below it, then only the one above is named.
    const std::optional<std::uint64_t> below = ConstructibleBelow(sides);
    const std::string above = std::to_string(ConstructibleAbove(sides));
    throw UsageFailure{start + *why + "; the nearest constructible N " +
                           (below ? "are " + std::to_string(*below) + " below and " + above + " above"
                                  : "above is " + above),
                       &command};
  }
  return sides;
}

#ifndef GON_WITH_MPFR
// Without MPFR `chain` has the 80-bit arithmetic alone: --precision and --digits are refused.
int WithoutMpfr(const ValueOption& option, const CLI::App& command) {
  // Not given: 0, as with MPFR; given: always refused.
  if (!option.Given()) return 0;
  throw UsageFailure{"option " + option.option->get_name() + " needs MPFR, which this build of gon65537-cli leaves out",
                     &command};
}
#endif

}  // namespace

int CountOf(const ValueOption& value, int most, const CLI::App& command) {
  // Not given gives 0, which no valid count can be, since counts start at 1.
  if (!value.Given()) return 0;
  const std::string allowed = "an integer from 1 to " + std::to_string(most);
  Required(value, allowed, command);
  const std::optional<std::int64_t> count = IntegerIn(value.text, 1, most);
  if (!count) Invalid(value, allowed, command);
  return static_cast<int>(*count);
}

std::string OutputOf(const ValueOption& value, const CLI::App& command) {
  return value.Given() ? Required(value, "a file name", command) : std::string();
}

void AddBits(CommandLine& line, bool& bits) { line.Flag("--bits", bits); }

void AddDecimalMark(CommandLine& line, ValueOption& mark) {
  // A repeated --decimal-mark keeps the last value instead of being refused.
  line.Value("--decimal-mark", "C", mark)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void SetDecimalMark(const ValueOption& mark, const CLI::App& command) {
  if (mark.Given()) {
    gon::SetDecimalMark(DecimalMarkOf(mark, command));
  } else {
    // Without --decimal-mark the mark comes from the locale.
    ReadDecimalMark();
  }
}

void AddPolygon(CommandLine& line, PolygonOptions& polygon, bool vertex) {
  line.Value("--prime", "P", polygon.prime, kPrimeWords);
  line.Value("--sides", "N", polygon.sides);
  if (vertex) line.Value("--vertex", "K", polygon.vertex);
}

void PolygonOf(const PolygonOptions& polygon, const CLI::App& command, Construction& c) {
  // Without --sides, --prime or the default prime is used and c.sides stays 0.
  if (!polygon.sides.Given()) {
    c.prime = PrimeOf(polygon.prime, command);
    return;
  }
  if (polygon.prime.Given()) {
    throw UsageFailure{"--prime and --sides do not go together: --prime P is --sides P", &command};
  }
  const std::uint64_t sides = SidesOf(polygon.sides, command);
  // A Fermat prime N is stored as that prime, so --sides 17 gives the same chain as --prime 17;
  // the <= 65537 test keeps the cast exact.
  if (sides <= 65537 && IsFermatPrime(static_cast<std::int32_t>(sides))) {
    c.prime = static_cast<std::int32_t>(sides);
  } else {
    c.prime = kAnySides;
    c.sides = sides;
  }
}

void VertexOf(const PolygonOptions& polygon, const CLI::App& command, Construction& c, bool allowAll) {
  const bool polygonGiven = polygon.prime.Given() || polygon.sides.Given();
  const ValueOption& vertex = polygon.vertex;
  // Without --vertex, vertex 1 when a polygon was given, else the default vertex of Construction.
  if (!vertex.Given()) {
    if (polygonGiven) c.vertex = 1;
    return;
  }
  std::string allowed;
  std::int64_t last = 0;
  // A nonzero c.sides marks the N-gon: N = 15 allows 1 to 14; for P = 17 the range below is 1 to
  // 16.
  if (c.sides != 0) {
    last = static_cast<std::int64_t>(c.sides - 1);
    allowed = "an integer from 1 to " + std::to_string(last) + " for N = " + std::to_string(c.sides);
  } else {
    last = c.prime - 1;
    allowed = "an integer from 1 to P - 1 = " + std::to_string(last) + " for P = " + std::to_string(c.prime);
  }
  if (allowAll) allowed += ", or all";
  Required(vertex, allowed, command);
  // "all" is checked after Required and only with allowAll, and is stored as vertex 0.
  if (allowAll && vertex.text == "all") {
    c.vertex = 0;
    return;
  }
  const std::optional<std::int64_t> k = IntegerIn(vertex.text, 1, last);
  if (!k) Invalid(vertex, allowed, command);
  c.vertex = *k;
}

Construction ConstructionOf(const PolygonOptions& polygon, const CLI::App& command) {
  Construction c;
  PolygonOf(polygon, command, c);
  // PolygonOf must run first: VertexOf reads c.prime and c.sides for the vertex range.
  VertexOf(polygon, command, c);
  return c;
}

#ifdef GON_WITH_MPFR
int DigitsOf(const ValueOption& digits, int most, const CLI::App& command) { return CountOf(digits, most, command); }

// A number of bits above the limit is refused as such before anything is computed or allocated.
int PrecisionOf(const ValueOption& precision, const CLI::App& command) {
  if (!precision.Given()) return 0;
  const std::string allowed = "an integer from " + std::to_string(kChainMinBits) + " to " + std::to_string(kChainMaxBits);
  const std::string& text = Required(precision, allowed, command);
  const std::optional<std::int64_t> bits = IntegerIn(text, kChainMinBits, kChainMaxBits);
  if (!bits) {
    // A digits-only text that does not fit 0 to the maximum is too large and gets its own message;
    // other texts, and numbers below kChainMinBits, get the general one.
    if (text.find_first_not_of("0123456789") == std::string::npos && !IntegerIn(text, 0, kChainMaxBits)) {
      throw UsageFailure{"invalid value '" + text + "' for --precision: more than the " +
                             std::to_string(kChainMaxBits) + " bits that '" + command.get_name() +
                             "' supports; BITS is " + allowed,
                         &command};
    }
    Invalid(precision, allowed, command);
  }
  return static_cast<int>(*bits);
}

PictureRequest PictureRequestOf(const PolygonOptions& polygon, const ValueOption& precision, const CLI::App& command) {
  const Construction construction = ConstructionOf(polygon, command);
  PictureRequest request;
  request.prime = construction.prime;
  request.sides = construction.sides;
  request.vertex = construction.vertex;
  request.bits = PrecisionOf(precision, command);
  // These commands take no --decimal-mark: the mark is always the locale's.
  ReadDecimalMark();
  request.mark = DecimalMark();
  return request;
}
#else
// Without MPFR both options are refused when given and give 0 otherwise.
int DigitsOf(const ValueOption& digits, int, const CLI::App& command) { return WithoutMpfr(digits, command); }
int PrecisionOf(const ValueOption& precision, const CLI::App& command) { return WithoutMpfr(precision, command); }
#endif

}  // namespace gon::cli
