/*
 * Collects the rows of a vertex table in one string and passes it to the output each time it
 * reaches 64 KiB, and once more at Finish. After the output refuses a block, nothing more is
 * written and every later call returns false.
 */
#include "vertex_table.hpp"

#include <charconv>

#include "io.hpp"

namespace gon::cli {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

// An index of up to 20 decimal digits fits the 24-character buffer; the row goes to the output
// only once the block has reached kBlock.
bool VertexTable::Add(std::uint64_t k, std::string_view x, std::string_view y) {
  char index[24];
  block_.append(index, std::to_chars(index, index + sizeof index, k).ptr);
  block_ += '\t';
  block_ += x;
  block_ += '\t';
  block_ += y;
  block_ += '\n';
  return block_.size() < kBlock || Flush();
}

bool VertexTable::Add(std::uint64_t k, double x, double y) {
  char xText[32], yText[32];
  const char* const xEnd = std::to_chars(xText, xText + sizeof xText, x).ptr;
  const char* const yEnd = std::to_chars(yText, yText + sizeof yText, y).ptr;
  return Add(k, std::string_view(xText, static_cast<std::size_t>(xEnd - xText)),
             std::string_view(yText, static_cast<std::size_t>(yEnd - yText)));
}

bool VertexTable::Flush() {
  // The block is cleared even after a failure, so memory stays bounded while the caller stops
  // adding.
  if (!failed_ && !WriteAll(out_, block_, err_)) failed_ = true;
  block_.clear();
  return !failed_;
}

bool VertexTable::Finish() { return Flush(); }

}  // namespace gon::cli
