#pragma once
// A small SVG 1.1 writer for the companion's pictures: text escaped for XML, coordinates
// written with few digits and independent of the locale, styles as presentation attributes
// (no <style> element, so that several pictures inlined in one HTML page cannot restyle one
// another).
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gon::picture {

// `text` with &, <, >, " and ' replaced by their entities; bytes outside printable ASCII other
// than tab, line feed and valid UTF-8 sequences become U+FFFD, which keeps every document valid.
std::string EscapeXml(std::string_view text);

// v with at most `decimals` digits after the point, trailing zeros dropped, never "-0";
// always "." whatever the locale.
std::string Num(double v, int decimals = 1);

// How a shape is drawn; empty fields are left out.
struct Style {
  Style(std::string strokeInk = "none", std::string fillInk = "none", double width = 1, std::string dashes = {},
        double alpha = 1)
      : stroke(std::move(strokeInk)), fill(std::move(fillInk)), strokeWidth(width), dash(std::move(dashes)), opacity(alpha) {}
  std::string stroke;
  std::string fill;
  double strokeWidth;
  std::string dash;  // stroke-dasharray
  double opacity;
};

// Path data: commands with their numbers, written with `decimals` digits after the point.
class PathData {
 public:
  explicit PathData(int decimals = 1) : decimals_(decimals) {}
  // One command letter and its numbers: Cmd('M', {x, y}), Cmd('a', {r, r, 0, 1, 0, 2 * r, 0}).
  PathData& Cmd(char command, std::initializer_list<double> numbers);
  bool Empty() const { return d_.empty(); }
  const std::string& Text() const { return d_; }
  void Reserve(std::size_t n) { d_.reserve(n); }

 private:
  int decimals_;
  std::string d_;
};

enum class Anchor { kStart, kMiddle, kEnd };

struct TextStyle {
  TextStyle(double fontSize = 14, Anchor where = Anchor::kStart, std::string ink = "#222", bool isBold = false,
            bool isMonospace = false, double degrees = 0)
      : size(fontSize), anchor(where), fill(std::move(ink)), bold(isBold), monospace(isMonospace), rotate(degrees) {}
  double size;
  Anchor anchor;
  std::string fill;
  bool bold;
  bool monospace;
  double rotate;  // degrees, about the anchor point
};

// A piece of a text line with its own ink: empty fill keeps the line's; `cls` names the piece
// for readers of the document (e.g. "digits-wrong"), and a named piece is written even when empty.
struct TextRun {
  std::string text;
  std::string fill = {};
  std::string cls = {};
};

class Svg {
 public:
  // A picture of width x height user units; `title` and `desc` say what it shows (both
  // required by the accessibility of SVG, and shown as tool tip by browsers). `idPrefix` keeps
  // the ids of several pictures in one page apart.
  Svg(double width, double height, std::string_view title, std::string_view desc, std::string_view idPrefix);

  void Line(double x1, double y1, double x2, double y2, const Style& style);
  void Rect(double x, double y, double w, double h, const Style& style);
  void Circle(double cx, double cy, double r, const Style& style);
  void Path(const PathData& d, const Style& style);
  void Text(double x, double y, std::string_view text, const TextStyle& style);
  // One line of text in pieces: each run with its own ink and name becomes a <tspan>.
  void Text(double x, double y, const std::vector<TextRun>& runs, const TextStyle& style);
  // A group whose content is clipped to a rectangle; close with EndGroup.
  void BeginClippedGroup(double x, double y, double w, double h);
  // A group with a tool tip (<title>), e.g. a point that tells its node.
  void BeginGroup(std::string_view tooltip = {});
  void EndGroup();

  // The document: with the XML declaration for a file of its own, without it for inlining in
  // an HTML page.
  std::string Finish(bool standalone = true) const;

 private:
  void Attributes(const Style& style);
  // "<text" with its position and style, up to its content.
  void TextStart(double x, double y, const TextStyle& style);

  double width_;
  double height_;
  std::string title_;
  std::string desc_;
  std::string prefix_;
  int clips_ = 0;
  std::string body_;
};

}  // namespace gon::picture
