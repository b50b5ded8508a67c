#pragma once
// The script evaluator: reads the lines at positions 5 to 6087 of a script, interprets the
// product and root lines over a fresh table of extended values, and appends one result line
// per root line and the closing x-coordinate line.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extended.hpp"

namespace gon {

// Lines held in one text: line i is the text from starts[i] to the character before
// starts[i + 1] (its terminator, not part of it); `starts` has one entry more than there are
// lines, the text's end.
struct TextLines {
  std::string_view text;
  std::span<const std::uint32_t> starts;

  std::size_t Count() const { return starts.empty() ? 0 : starts.size() - 1; }
  std::string_view Line(std::size_t i) const { return text.substr(starts[i], starts[i + 1] - starts[i] - 1); }
};

// Lines by position, as a list box gives them. A position past the last line throws
// EStringListError("List index out of bounds (<position>)").
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::string Line(int position) = 0;
  // The lines themselves, line i at position i, when they are held in memory and nobody sees
  // them read: the evaluator then reads them in place and ahead of its arithmetic. Null for a
  // source whose reading is seen (a list box, a stream): each line is asked for by Line, the
  // next only once the one before it is evaluated.
  virtual const TextLines* InPlace() const { return nullptr; }
};

// Lines front to back, for the evaluators that read a script to its end: a file or standard
// input is streamed.
class LineStream {
 public:
  virtual ~LineStream() = default;
  // Sets `line` to the next line, without its terminator; false at the end of the script.
  virtual bool Next(std::string& line) = 0;
};

// Where result lines go. Append may throw (EOutOfResources for a list that refuses a line).
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Clear() = 0;
  // `shown` is the value whose text ends the line (for the x-coordinate line, the halved value).
  virtual void Append(const std::string& line, Extended shown) = 0;
};

// One evaluation: clears `results`, then reads positions 5 to 6087 in ascending order, each
// once (from a source InPlace, ahead of the arithmetic; else each line once the one before it
// is evaluated). Throws the failures of failures.hpp; lines appended before a failure stay.
// Besides the conversion, arithmetic and list failures, a line the scanner cannot go on with
// throws EScriptError naming its position: a product line with a character other than a blank,
// "+" or "-" between terms, or a node number above 63490.
void Evaluate(LineSource& script, LineSink& results);

}  // namespace gon
