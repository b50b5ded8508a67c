#pragma once
// The text `polygon` writes: "k\tx\ty", then "k\tx\ty" for every vertex, handed to the output in
// blocks of about 64 KiB, so that memory does not grow with a polygon of millions of vertices.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace gon::cli {

class VertexTable {
 public:
  // Nothing is written before the first block is full.
  VertexTable(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  // False once the output refused a block (the reason is on `err`): the rest would go nowhere.
  bool Add(std::uint64_t k, std::string_view x, std::string_view y);
  // Each coordinate the shortest text that reads back to its double.
  bool Add(std::uint64_t k, double x, double y);
  // Writes what is left, the header at least; false when the output refused it.
  bool Finish();

 private:
  bool Flush();

  std::ostream& out_;
  std::ostream& err_;
  std::string block_ = "k\tx\ty\n";
  bool failed_ = false;
};

}  // namespace gon::cli
