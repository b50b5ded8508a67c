/*
 * Adapts vectors of strings as line containers. VectorLineSource numbers its lines from `first`,
 * and VectorLineView packs every line into one newline-terminated text with 32-bit start offsets.
 * VectorLineSink records each appended line beside its shown value, and VectorLineStream hands the
 * lines out once, in order.
 */
#include "line_vectors.hpp"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "failures.hpp"

namespace gon {

VectorLineSource::VectorLineSource(std::vector<std::string> lines, int first)
    : lines_(std::move(lines)), first_(first) {}

// With first = 2 and three lines, positions 0 and 1 read as empty, 2 to 4 return the lines, and 5
// or any negative position throws.
std::string VectorLineSource::Line(int position) {
  if (position < first_) {
    if (position < 0) ThrowListIndexOutOfBounds(position);
    return {};
  }
  const auto i = static_cast<std::size_t>(position - first_);
  if (i >= lines_.size()) ThrowListIndexOutOfBounds(position);
  return lines_[i];
}

VectorLineView::VectorLineView(const std::vector<std::string>& lines) {
  starts_.reserve(lines.size() + 1);
  starts_.push_back(0);
  for (const std::string& line : lines) {
    text_ += line;
    text_ += '\n';
    // The starts are kept as 32-bit offsets, so the text is checked after every line before its
    // end offset is stored.
    if (text_.size() > UINT32_MAX) throw std::length_error("VectorLineView: more than 4 GiB of lines");
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  lines_ = {text_, starts_};
}

std::string VectorLineView::Line(int position) {
  if (position < 0 || static_cast<std::size_t>(position) >= lines_.Count()) ThrowListIndexOutOfBounds(position);
  return std::string(lines_.Line(static_cast<std::size_t>(position)));
}

void VectorLineSink::Clear() {
  lines.clear();
  shown.clear();
}

void VectorLineSink::Append(const std::string& line, Extended value) {
  lines.push_back(line);
  shown.push_back(value);
}

VectorLineStream::VectorLineStream(std::vector<std::string> lines) : lines_(std::move(lines)) {}

// Each line is moved out, so it can be taken only once; after the last, Next returns false and
// leaves `line` as it was.
bool VectorLineStream::Next(std::string& line) {
  if (next_ == lines_.size()) return false;
  line = std::move(lines_[next_++]);
  return true;
}

}  // namespace gon
