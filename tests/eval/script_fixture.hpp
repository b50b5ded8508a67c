#pragma once
// Small scripts for the evaluator tests: a line source over a vector and a sink that keeps
// what it is given.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "evaluator.hpp"
#include "failures.hpp"

namespace gon::test {

// Lines by position, as a list box gives them; remembers the positions asked for.
class VectorSource : public LineSource {
 public:
  explicit VectorSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::string Line(int position) override {
    read.push_back(position);
    if (position < 0 || static_cast<std::size_t>(position) >= lines_.size()) {
      throw EStringListError("List index out of bounds (" + std::to_string(position) + ")");
    }
    return lines_[static_cast<std::size_t>(position)];
  }
  std::vector<int> read;

 private:
  std::vector<std::string> lines_;
};

class RecordingSink : public LineSink {
 public:
  void Clear() override {
    lines.clear();
    shown.clear();
    ++clears;
  }
  void Append(const std::string& line, Extended value) override {
    lines.push_back(line);
    shown.push_back(value);
  }
  std::vector<std::string> lines;
  std::vector<Extended> shown;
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
