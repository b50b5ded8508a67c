#pragma once
// Scripts and result lists held in vectors: the line source, sink and reader that the
// companion, the tests, the benchmarks and the fuzz targets share.
#include <cstddef>
#include <cstdint>
#include <string>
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

// Lines by position, line i at position i, read in place (InPlace): the evaluator copies no
// line. From a vector, joined into one text once; or from a text with its line starts that
// outlives the source (the program's script). Positions past the last line throw
// EStringListError as a list does.
class VectorLineView final : public LineSource {
 public:
  explicit VectorLineView(const std::vector<std::string>& lines);
  explicit VectorLineView(TextLines lines) : lines_(lines) {}
  // lines_ may view text_ and starts_: a copy would view the original's.
  VectorLineView(const VectorLineView&) = delete;
  VectorLineView& operator=(const VectorLineView&) = delete;
  std::string Line(int position) override;
  const TextLines* InPlace() const override { return &lines_; }

 private:
  std::string text_;                 // a vector's lines, each followed by "\n"
  std::vector<std::uint32_t> starts_;
  TextLines lines_;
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
