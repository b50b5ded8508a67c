#pragma once
// The scanner of script lines, shared by the program's evaluator and the chain evaluator. It
// does not parse the grammar: a line is recognised by two substring tests and consumed from
// the front with fixed character counts and runs of digits, so it relies on the exact spacing
// of the calculation script. What a line computes is left to a machine (below), so that both
// arithmetics run behind the same scanning.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gon::line_scanner {

// The longest line that a reader of scripts keeps for the scanner. The longest line of any
// chain we write has 802 characters (in the program's own script); a product line has at most
// one term per node of the tree (65535 for 65537), each at most 15 characters (" - 16384*a65534"):
// under 1 MiB for any vertex, and far more than a hand-edited script needs. A longer line is
// refused (ThrowLineTooLong) rather than held, so no input can fill the memory with one line.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

// EScriptError("Line <position>: <what>").
[[noreturn]] void ThrowScriptError(std::int64_t position, const std::string& what);
// EScriptError for a line of `length` characters, more than kMaxLineLength: the message gives
// its position and length and quotes no more than its first 32 bytes (`start`, the others
// dropped), a byte outside printable ASCII as \xNN.
[[noreturn]] void ThrowLineTooLong(std::int64_t position, std::uint64_t length, std::string_view start);
// The rare digit runs: empty, longer than ten digits or above 2147483647 (EConvertError).
[[gnu::noinline, gnu::cold]] std::int32_t ConvertLongRun(std::string_view run);
[[noreturn, gnu::noinline, gnu::cold]] void ThrowNodeOutsideTable(std::int64_t position, std::int32_t k,
                                                                  std::int32_t lastNode);
[[noreturn, gnu::noinline, gnu::cold]] void ThrowNoProgress(std::int64_t position, char c);

// Remove front: fewer characters than asked for leave the line empty.
inline void RemoveFront(std::string_view& line, std::size_t n) { line.remove_prefix(std::min(n, line.size())); }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Converts the digit run at `p` and moves `p` past it. kBounded: the run ends at `end` at the
// latest; otherwise the caller knows that a byte that is no digit comes first. The run is
// only copied into a message when it is rejected.
template <bool kBounded>
[[gnu::always_inline]] inline std::int32_t TakeRun(const char*& p, const char* end) {
  const char* const begin = p;
  std::uint64_t value = 0;  // exact for up to 19 digits; longer runs take the slow way
  while ((!kBounded || p != end) && IsDigit(*p)) value = value * 10 + static_cast<unsigned>(*p++ - '0');
  const auto n = static_cast<std::size_t>(p - begin);
  if (n - 1 >= 10 || value > 2147483647u) [[unlikely]] return ConvertLongRun({begin, n});
  return static_cast<std::int32_t>(value);
}

// Collects the digit run at the front of the line and converts it.
inline std::int32_t TakeInteger(std::string_view& line) {
  const char* p = line.data();
  const std::int32_t value = TakeRun<true>(p, line.data() + line.size());
  line.remove_prefix(static_cast<std::size_t>(p - line.data()));
  return value;
}

// A node number names a table entry; anything else would address memory outside the table.
inline std::int32_t TakeNode(std::string_view& line, std::int64_t position, std::int32_t lastNode) {
  const std::int32_t k = TakeInteger(line);
  if (k > lastNode) ThrowNodeOutsideTable(position, k, lastNode);
  return k;
}

// A machine gives the scanner:
//   std::int32_t LastNode() const;                      the highest node number of its table
//   void ResetAccumulator();                            product accumulator := +0
//   void AddTerm(std::int32_t c, std::int32_t k);       accumulator := accumulator + c x a[k]
//   void SubtractTerm(std::int32_t c, std::int32_t k);  accumulator := accumulator - c x a[k]
//   void Root(std::int32_t t, std::int32_t s, char sign);
//       a[t] := the root formula on a[s]; `sign` is the character at the sign position
//       ('\0' when the line has ended), and only "+" and "-" change the sign factor.

// One term after its sign: the sign and one more character, the coefficient, two more
// characters, the node number. Nothing inside the term is tested.
template <typename Machine, bool kMinus>
[[gnu::always_inline]] inline void Term(std::string_view& line, Machine& m, std::int64_t position) {
  RemoveFront(line, 2);
  const std::int32_t c = TakeInteger(line);
  RemoveFront(line, 2);
  const std::int32_t k = TakeNode(line, position, m.LastNode());
  if constexpr (kMinus) {
    m.SubtractTerm(c, k);
  } else {
    m.AddTerm(c, k);
  }
}

// A machine may take either term as one call, `void Term(std::int32_t c, std::int32_t k, bool minus)`:
// then the sign is data, not a branch (the script's signs are a coin toss).
template <typename Machine>
concept TakesSignedTerms = requires(Machine& m) { m.Term(std::int32_t{}, std::int32_t{}, bool{}); };

// A line that begins with "prod". Ends with the line empty.
template <typename Machine>
inline void ProductLine(std::string_view& line, Machine& m, std::int64_t position) {
  m.ResetAccumulator();
  RemoveFront(line, 8);
  if constexpr (TakesSignedTerms<Machine>) {
    // The same terms in the same order as the passes below: a pass takes a blank, then a term
    // of either sign, and a "-" term right after a "+" term is the next pass's. On pointers,
    // the digit runs read as the peer in C reads them.
    const char* p = line.data();
    const char* const end = p + line.size();
    auto skip = [&](std::ptrdiff_t n) { p += std::min(n, end - p); };
    // Up to the line's last byte that is no digit, a digit run ends at the latest there: the
    // terms whose node number starts before it are read without testing for the line's end
    // (the same terms, as the careful pass below would read them; anything else takes that pass).
    const char* afterNonDigit = end;  // p when there is none
    while (afterNonDigit != p && IsDigit(afterNonDigit[-1])) --afterNonDigit;
    while (afterNonDigit - p > 1) {
      const char* q = p;
      if (*q == ' ') ++q;
      if (*q != '+' && *q != '-') break;
      const bool minus = *q == '-';
      if (afterNonDigit - q <= 2) break;
      q += 2;
      const std::int32_t c = TakeRun<false>(q, end);
      if (afterNonDigit - q <= 2) break;
      q += 2;
      const std::int32_t k = TakeRun<false>(q, end);
      if (k > m.LastNode()) [[unlikely]] ThrowNodeOutsideTable(position, k, m.LastNode());
      m.Term(c, k, minus);
      p = q;
    }
    while (p != end) {
      const char* const before = p;
      if (*p == ' ') ++p;
      if (p != end && (*p == '+' || *p == '-')) {
        const bool minus = *p == '-';
        skip(2);
        const std::int32_t c = TakeRun<true>(p, end);
        skip(2);
        const std::int32_t k = TakeRun<true>(p, end);
        if (k > m.LastNode()) [[unlikely]] ThrowNodeOutsideTable(position, k, m.LastNode());
        m.Term(c, k, minus);
      }
      if (p != end && p == before) ThrowNoProgress(position, *p);
    }
    line = {};
  } else {
    do {
      const std::size_t before = line.size();
      if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      if (!line.empty() && line.front() == '+') Term<Machine, false>(line, m, position);
      if (!line.empty() && line.front() == '-') Term<Machine, true>(line, m, position);
      // A pass that takes nothing would repeat for ever.
      if (!line.empty() && line.size() == before) ThrowNoProgress(position, line.front());
    } while (!line.empty());
  }
}

// A line with "4*prod" that is no product line.
template <typename Machine>
inline void RootLine(std::string_view line, Machine& m, std::int64_t position) {
  RemoveFront(line, 1);
  const std::int32_t target = TakeNode(line, position, m.LastNode());
  while (!line.empty() && !IsDigit(line.front())) line.remove_prefix(1);
  const std::int32_t source = TakeNode(line, position, m.LastNode());
  RemoveFront(line, 1);
  m.Root(target, source, line.empty() ? '\0' : line.front());
}

// One line: a product line, then (on what is left of it) a root line; any other line changes
// nothing.
template <typename Machine>
inline void ScanLine(std::string_view line, Machine& m, std::int64_t position) {
  if (line.starts_with("prod")) ProductLine(line, m, position);  // leaves the line empty
  if (!line.empty() && line.find("4*prod") != std::string_view::npos) RootLine(line, m, position);
}

}  // namespace gon::line_scanner
