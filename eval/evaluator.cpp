#include "evaluator.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failures.hpp"
#include "number_text.hpp"

namespace gon {
namespace {

// Fixed by the program, not derived from the script: the evaluator reads exactly these
// positions however long the script is.
constexpr int kFirstPosition = 5;
constexpr int kLastPosition = 6087;
constexpr std::int32_t kTableSize = 63491;
constexpr std::int32_t kCoordinateNode = 63487;

constexpr std::uint64_t kIntegerBit = 0x8000000000000000u;
constexpr Extended kMinusOne = Extended::FromBits(0xBFFF, kIntegerBit);
constexpr Extended kPlusOne = Extended::FromBits(0x3FFF, kIntegerBit);
constexpr Extended kFour = Extended::FromBits(0x4001, kIntegerBit);
constexpr Extended kHalf = Extended::FromBits(0x3FFE, kIntegerBit);

[[noreturn]] void ThrowScriptError(int position, const std::string& what) {
  throw EScriptError("Line " + std::to_string(position) + ": " + what);
}

// The faults that end an evaluation; underflow and inexact results are silent.
constexpr unsigned kFaults = kFlagInvalid | kFlagOverflow;

inline Extended Checked(Extended r, unsigned flags) {
  if ((flags & kFaults) != 0) ThrowOnArithmeticFault(flags);
  return r;
}

// Remove front: fewer characters than asked for leave the line empty.
inline void RemoveFront(std::string_view& line, std::size_t n) { line.remove_prefix(std::min(n, line.size())); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length and value of a run of fewer than 8 digits at the front of 8 readable bytes, found
// without a branch per character (the runs of the script vary in length, and mispredicted
// branches were most of the scanning time). Returns a length of 8 when the run goes on.
struct ShortRun {
  std::size_t length;
  std::uint32_t value;
};
inline ShortRun ScanEightBytes(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  // A byte is a digit when its high nibble is 3 and its low nibble below 10; no step carries
  // into the next byte.
  const std::uint64_t highNot3 = (w & (0xF0 * kOnes)) ^ (0x30 * kOnes);
  const std::uint64_t lowAbove9 = ((w & (0x0F * kOnes)) + 0x06 * kOnes) & (0xF0 * kOnes);
  const std::uint64_t other = highNot3 | lowAbove9;  // non-zero bytes are not digits
  const std::uint64_t marks = (((other & (0x7F * kOnes)) + 0x7F * kOnes) | other) & (0x80 * kOnes);
  if (marks == 0) return {8, 0};
  const auto length = static_cast<std::size_t>(std::countr_zero(marks) / 8);
  if (length == 0) return {0, 0};
  // The run's digits moved to the top bytes, zeros below them, then combined pairwise.
  std::uint64_t d = (w - 0x30 * kOnes) << (8 * (8 - length));
  d = d * 10 + (d >> 8);
  d = (((d & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((d >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  return {length, static_cast<std::uint32_t>(d)};
}

[[noreturn]] void ThrowNotAnInteger(std::string_view run) {
  throw EConvertError("'" + std::string(run) + "' is not a valid integer value");
}

// Collects the digit run at the front of the line and converts it. Leading zeros do not
// count; the run is only copied into a message when it is rejected.
std::int32_t TakeInteger(std::string_view& line) {
  if constexpr (std::endian::native == std::endian::little) {
    if (line.size() >= 8) {
      const ShortRun run = ScanEightBytes(line.data());
      if (run.length < 8) {
        if (run.length == 0) ThrowNotAnInteger({});
        line.remove_prefix(run.length);
        return static_cast<std::int32_t>(run.value);  // at most 9999999
      }
    }
  }
  std::size_t n = 0;
  std::uint64_t value = 0;
  bool tooLarge = false;
  while (n < line.size() && IsDigit(line[n])) {
    if (!tooLarge) {
      value = value * 10 + static_cast<unsigned>(line[n] - '0');
      tooLarge = value > 2147483647u;
    }
    ++n;
  }
  const std::string_view run = line.substr(0, n);
  line.remove_prefix(n);
  if (n == 0 || tooLarge) ThrowNotAnInteger(run);
  return static_cast<std::int32_t>(value);
}

// A node number names a table entry; anything else would address memory outside the table.
std::int32_t TakeNode(std::string_view& line, int position) {
  const std::int32_t k = TakeInteger(line);
  if (k >= kTableSize) {
    ThrowScriptError(position, "node number " + std::to_string(k) + " is outside the value table (0 to " +
                                   std::to_string(kTableSize - 1) + ")");
  }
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
Extended Term(std::string_view& line, const State& s, int position) {
  RemoveFront(line, 2);
  const std::int32_t c = TakeInteger(line);
  RemoveFront(line, 2);
  const std::int32_t k = TakeNode(line, position);
  unsigned flags = 0;
  return Checked(Mul(Extended::FromInt32(c), s.table[static_cast<std::size_t>(k)], flags), flags);
}

void ProductLine(std::string_view& line, State& s, int position) {
  s.accumulator = Extended();
  RemoveFront(line, 8);
  do {
    const std::size_t before = line.size();
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (!line.empty() && line.front() == '+') {
      const Extended t = Term(line, s, position);
      unsigned flags = 0;
      s.accumulator = Checked(Add(s.accumulator, t, flags), flags);
    }
    if (!line.empty() && line.front() == '-') {
      const Extended t = Term(line, s, position);
      unsigned flags = 0;
      s.accumulator = Checked(Sub(s.accumulator, t, flags), flags);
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

  // One rounding per step, a fault checked right after the step that raised it.
  const Extended aS = s.table[static_cast<std::size_t>(source)];
  unsigned f = 0;
  const Extended p = Checked(Mul(aS, aS, f), f);
  const Extended q = Checked(Mul(kFour, s.accumulator, f), f);
  const Extended d = Checked(Sub(p, q, f), f);
  Extended r = Checked(Sqrt(d, f), f);
  r = Checked(Mul(r, s.sign, f), f);
  const Extended u = Checked(Add(r, aS, f), f);
  const Extended value = Checked(Mul(u, kHalf, f), f);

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

  unsigned f = 0;
  const Extended x = Checked(Mul(s.table[static_cast<std::size_t>(kCoordinateNode)], kHalf, f), f);
  results.Append(CoordinateLine(x), x);
}

}  // namespace gon
