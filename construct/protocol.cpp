/*
 * Renders a Construction as the text protocol. First come the summary counts as "#" lines, then a
 * comment naming the vertex or every vertex, then a legend for Intersect's 1|2. After that each
 * step gives its own comment lines followed by one command line. StepLine writes the name and
 * verb, Args adds "(" and the argument names, and StepLine closes every line with ")\n".
 */
#include "protocol.hpp"

#include <algorithm>
#include <string_view>

namespace gon::construct {
namespace {

void Count(std::string& out, std::string_view what, std::int64_t n) {
  out += "# ";
  out += what;
  out += ": ";
  out += std::to_string(n);
  out += '\n';
}

const std::string& NameOf(const Construction& c, std::int32_t step) {
  return c.steps[static_cast<std::size_t>(step)].name;
}

// Argument i is an index into c.steps, written as that step's name. The ")" is left to StepLine so
// that Intersect can add its choice first.
void Args(std::string& out, const Construction& c, const Step& s, int n) {
  out += '(';
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += NameOf(c, s.args[static_cast<std::size_t>(i)]);
  }
}

void StepLine(std::string& out, const Construction& c, const Step& s) {
  // A Segment line carries no name, and the replay reads it that way.
  if (s.kind != StepKind::kSegment) {
    out += s.name;
    out += " = ";
  }
  switch (s.kind) {
    case StepKind::kPoint:
      // Only x decides: 0 writes O's (0, 0) and any other value writes E's (1, 0), so no other
      // point can be written.
      out += s.x == 0 ? "Point(0, 0" : "Point(1, 0";
      break;
    case StepKind::kLine:
      out += "Line";
      Args(out, c, s, 2);
      break;
    case StepKind::kCircle:
      out += "Circle";
      Args(out, c, s, 2);
      break;
    case StepKind::kCircleRadius:
      out += "Circle";
      Args(out, c, s, 3);
      break;
    case StepKind::kIntersect:
      out += "Intersect";
      Args(out, c, s, 2);
      // kNone, as for two lines, adds no third argument; kFirst gives ", 1" and any other choice
      // gives ", 2".
      if (s.choice != Choice::kNone) out += s.choice == Choice::kFirst ? ", 1" : ", 2";
      break;
    case StepKind::kSegment:
      out += "Segment";
      Args(out, c, s, 2);
      break;
  }
  out += ")\n";
}

}  // namespace

std::string SummaryText(const Counts& counts) {
  std::string out;
  Count(out, "carlyle circles", counts.carlyleCircles);
  Count(out, "circles", counts.circles);
  Count(out, "lines", counts.lines);
  Count(out, "points", counts.points);
  Count(out, "simplicity", counts.simplicity);
  return out;
}

std::string ProtocolText(const Construction& c) {
  std::string out = SummaryText(c.counts);
  const std::string n = std::to_string(c.sides);
  if (c.vertex == kAllVertices) {
    out += "# every vertex of the regular " + n + "-gon, V0 ... V" + std::to_string(c.sides - 1) + "\n";
  } else {
    // For example, sides 17 and vertex 3 give "V = (cos(2*pi*3/17), sin(2*pi*3/17))".
    const std::string k = std::to_string(c.vertex);
    out += "# vertex " + k + " of the regular " + n + "-gon: V = (cos(2*pi*" + k + "/" + n + "), sin(2*pi*" + k +
           "/" + n + "))\n";
  }
  out += "# Intersect(X, Y, 1|2): of a line and a circle, 1 is met first going along the line from its first\n"
         "# point to its second; of two circles, 1 lies left of the direction from the first centre to the second\n";
  out.reserve(out.size() + c.steps.size() * 32);
  for (const Step& s : c.steps) {
    // A comment of several lines: one "#" line each.
    for (std::size_t start = 0; start < s.comment.size();) {
      // When find returns npos the end is clamped to the size, so start passes the size and the
      // loop stops. A trailing newline therefore adds no empty "#" line, while "a\n\nb" gives "#
      // a", "# " and "# b".
      const std::size_t end = std::min(s.comment.find('\n', start), s.comment.size());
      out += "# ";
      out.append(s.comment, start, end - start);
      out += '\n';
      start = end + 1;
    }
    StepLine(out, c, s);
  }
  return out;
}

}  // namespace gon::construct
