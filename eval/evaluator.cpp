#include "evaluator.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator_steps.hpp"
#include "failures.hpp"
#include "number_text.hpp"

namespace gon {
namespace {

using namespace evaluator_steps;

// Fixed by the program, not derived from the script: the evaluator reads exactly these
// positions however long the script is.
constexpr int kFirstPosition = 5;
constexpr int kLastPosition = 6087;
constexpr std::int32_t kTableSize = 63491;
constexpr std::int32_t kCoordinateNode = 63487;

[[noreturn]] void ThrowScriptError(int position, const std::string& what) {
  throw EScriptError("Line " + std::to_string(position) + ": " + what);
}

// Remove front: fewer characters than asked for leave the line empty.
inline void RemoveFront(std::string_view& line, std::size_t n) { line.remove_prefix(std::min(n, line.size())); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void ThrowNotAnInteger(std::string_view run) {
  throw EConvertError("'" + std::string(run) + "' is not a valid integer value");
}

// The rare runs: empty, or longer than ten digits (leading zeros count for nothing), or
// above 2147483647.
[[gnu::noinline, gnu::cold]] std::int32_t ConvertLongRun(std::string_view run) {
  const std::size_t first = run.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? std::string_view() : run.substr(first);
  std::uint64_t value = 0;
  for (const char c : significant) value = value * 10 + static_cast<unsigned>(c - '0');
  if (run.empty() || significant.size() > 10 || value > 2147483647u) ThrowNotAnInteger(run);
  return static_cast<std::int32_t>(value);
}

// Collects the digit run at the front of the line and converts it. The run is only copied
// into a message when it is rejected.
inline std::int32_t TakeInteger(std::string_view& line) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* p = begin;
  std::uint64_t value = 0;  // exact for up to 19 digits; longer runs take the slow way
  while (p != end && IsDigit(*p)) value = value * 10 + static_cast<unsigned>(*p++ - '0');
  const auto n = static_cast<std::size_t>(p - begin);
  line.remove_prefix(n);
  if (n == 0 || n > 10 || value > 2147483647u) return ConvertLongRun({begin, n});
  return static_cast<std::int32_t>(value);
}

[[noreturn, gnu::noinline, gnu::cold]] void ThrowNodeOutsideTable(int position, std::int32_t k) {
  ThrowScriptError(position, "node number " + std::to_string(k) + " is outside the value table (0 to " +
                                 std::to_string(kTableSize - 1) + ")");
}

// A node number names a table entry; anything else would address memory outside the table.
inline std::int32_t TakeNode(std::string_view& line, int position) {
  const std::int32_t k = TakeInteger(line);
  if (k >= kTableSize) ThrowNodeOutsideTable(position, k);
  return k;
}

std::string DescribeCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 0x20 && code < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[code >> 4] + kHex[code & 0xF];
}

struct State {
  std::vector<Extended> table;
  Extended accumulator;  // +0
  Extended sign;         // +0 until a root line sets it
};

// One term after its sign: the sign and one more character, the coefficient, two more
// characters, the node number. Nothing inside the term is tested.
inline Extended Term(std::string_view& line, const State& s, int position) {
  RemoveFront(line, 2);
  const std::int32_t c = TakeInteger(line);
  RemoveFront(line, 2);
  const std::int32_t k = TakeNode(line, position);
  return Product(c, s.table[static_cast<std::size_t>(k)]);
}

void ProductLine(std::string_view& line, State& s, int position) {
  s.accumulator = Extended();
  RemoveFront(line, 8);
  do {
    const std::size_t before = line.size();
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (!line.empty() && line.front() == '+') {
      s.accumulator = Sum(s.accumulator, Term(line, s, position));
    }
    if (!line.empty() && line.front() == '-') {
      s.accumulator = Difference(s.accumulator, Term(line, s, position));
    }
    // A pass that takes nothing would repeat for ever.
    if (!line.empty() && line.size() == before) {
      ThrowScriptError(position, "unexpected character " + DescribeCharacter(line.front()) + " between terms");
    }
  } while (!line.empty());
}

void RootLine(std::string_view line, State& s, int position, LineSink& results) {
  RemoveFront(line, 1);
  const std::int32_t target = TakeNode(line, position);
  while (!line.empty() && !IsDigit(line.front())) line.remove_prefix(1);
  const std::int32_t source = TakeNode(line, position);
  RemoveFront(line, 1);
  if (!line.empty() && line.front() == '+') s.sign = kPlusOne;
  if (!line.empty() && line.front() == '-') s.sign = kMinusOne;

  const Extended value = Root(s.table[static_cast<std::size_t>(source)], s.accumulator, s.sign);
  s.table[static_cast<std::size_t>(target)] = value;
  results.Append(ResultLine(target, value), value);
}

}  // namespace

void Evaluate(LineSource& script, LineSink& results) {
  results.Clear();
  State s;
  s.table.assign(static_cast<std::size_t>(kTableSize), Extended());
  s.table[0] = kMinusOne;

  for (int position = kFirstPosition; position <= kLastPosition; ++position) {
    const std::string text = script.Line(position);
    std::string_view line = text;
    if (line.starts_with("prod")) ProductLine(line, s, position);  // leaves the line empty
    if (!line.empty() && line.find("4*prod") != std::string_view::npos) RootLine(line, s, position, results);
  }

  const Extended x = Half(s.table[static_cast<std::size_t>(kCoordinateNode)]);
  results.Append(CoordinateLine(x), x);
}

}  // namespace gon
