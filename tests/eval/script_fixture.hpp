#pragma once
// Small scripts for the evaluator tests: the core's line source and sink over vectors, which
// also count what the evaluator asks of them.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "line_vectors.hpp"

namespace gon::test {

// Lines by position, as a list box gives them; remembers the positions asked for.
class VectorSource : public VectorLineSource {
 public:
  explicit VectorSource(std::vector<std::string> lines) : VectorLineSource(std::move(lines)) {}
  std::string Line(int position) override {
    read.push_back(position);
    return VectorLineSource::Line(position);
  }
  std::vector<int> read;
};

class RecordingSink : public VectorLineSink {
 public:
  void Clear() override {
    VectorLineSink::Clear();
    ++clears;
  }
  int clears = 0;
};

// `body` at positions 5, 6, ..., empty lines before and after it, `size` lines in all (by
// default exactly the lines up to the last evaluated position, 6087).
inline std::vector<std::string> Fixture(const std::vector<std::string>& body, std::size_t size = 6088) {
  std::vector<std::string> lines(5);
  lines.insert(lines.end(), body.begin(), body.end());
  lines.resize(size);
  return lines;
}

}  // namespace gon::test
