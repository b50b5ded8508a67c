/*
 * Builds the two result-line shapes: a prefix, a signed index, " = ", then a value's text, either
 * from a ready text or from an 80-bit value. WriteHead fills a stack buffer, and the Extended
 * overloads let FormatValueTo write the number into that same buffer, so each line costs one
 * string allocation. AssignResultLine keeps the room of the caller's string.
 */
#include "result_lines.hpp"

#include <algorithm>
#include <charconv>

#include "number_text.hpp"

namespace gon {
namespace {

constexpr std::string_view kResultPrefix = "a ";
constexpr std::string_view kCoordinatePrefix = "x-Koordinate P";
constexpr std::size_t kMaxIndex = 20;  // a 64-bit integer's digits and sign
// Room for the longer prefix, a 20-character index and " = ", so either prefix fits.
constexpr std::size_t kMaxHead = kCoordinatePrefix.size() + kMaxIndex + 3;

// Prefix, index and " = "; returns where the value's text goes.
char* WriteHead(char* out, std::string_view prefix, std::int64_t index) {
  out = std::copy(prefix.begin(), prefix.end(), out);
  out = std::to_chars(out, out + kMaxIndex, index).ptr;
  return std::copy_n(" = ", 3, out);
}

std::string Line(std::string_view prefix, std::int64_t index, std::string_view value) {
  char head[kMaxHead];
  std::string line(head, WriteHead(head, prefix, index));
  // Only the head passes through the fixed buffer, so the value text may be of any length.
  line += value;
  return line;
}

void AssignLine(std::string& line, std::string_view prefix, std::int64_t index, Extended value, char mark) {
  // The head plus at most kMaxValueText characters of number text, so FormatValueTo stays inside
  // the buffer.
  char buffer[kMaxHead + kMaxValueText];
  char* end = WriteHead(buffer, prefix, index);
  end += FormatValueTo(end, value, mark);
  line.assign(buffer, end);
}

}  // namespace

std::string ResultLine(std::int32_t node, std::string_view value) { return Line(kResultPrefix, node, value); }

std::string CoordinateLine(std::int64_t vertex, std::string_view x) { return Line(kCoordinatePrefix, vertex, x); }

std::string ResultLine(std::int32_t node, Extended value, char mark) {
  std::string line;
  AssignLine(line, kResultPrefix, node, value, mark);
  return line;
}

void AssignResultLine(std::string& line, std::int32_t node, Extended value, char mark) {
  AssignLine(line, kResultPrefix, node, value, mark);
}

std::string CoordinateLine(std::int64_t vertex, Extended x, char mark) {
  std::string line;
  AssignLine(line, kCoordinatePrefix, vertex, x, mark);
  return line;
}

}  // namespace gon
