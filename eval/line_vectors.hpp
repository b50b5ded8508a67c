#pragma once
// Scripts and result lists held in vectors: the line source, sink and reader that the
// companion, the tests, the benchmarks and the fuzz targets share.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evaluator.hpp"
#include "extended.hpp"

namespace gon {

// Lines by position from a vector: line i at position `first` + i. Positions before `first`
// read as empty lines; positions past the last line throw EStringListError as a list does.
class VectorLineSource : public LineSource {
 public:
  explicit VectorLineSource(std::vector<std::string> lines, int first = 0);
  std::string Line(int position) override;

 private:
  std::vector<std::string> lines_;
  int first_;
};

// Lines by position from text that outlives the source, line i at position i, read in place
// (InPlace): the evaluator copies no line. Positions past the last line throw
// EStringListError as a list does.
class VectorLineView final : public LineSource {
 public:
  explicit VectorLineView(const std::vector<std::string>& lines);
  explicit VectorLineView(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}
  std::string Line(int position) override;
  const std::vector<std::string_view>* InPlace() const override { return &lines_; }

 private:
  std::vector<std::string_view> lines_;
};

// The result list in memory: each line with the value it shows.
class VectorLineSink : public LineSink {
 public:
  void Clear() override;
  void Append(const std::string& line, Extended shown) override;

  std::vector<std::string> lines;
  std::vector<Extended> shown;
};

// The lines of a vector front to back, each handed over once.
class VectorLineStream final : public LineStream {
 public:
  explicit VectorLineStream(std::vector<std::string> lines);
  bool Next(std::string& line) override;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

}  // namespace gon
