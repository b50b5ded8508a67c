#pragma once
// A small SVG 1.1 writer for the companion's pictures: text escaped for XML, coordinates
// written with few digits and independent of the locale, styles as presentation attributes
// (no <style> element, so that several pictures inlined in one HTML page cannot restyle one
// another).
//
// Every text goes through one placer: it is measured with the metrics of the font the picture
// declares (DejaVu Sans, text_metrics.cpp) and written only where it overlaps no text written
// before, nothing the picture reserved, and stays inside the canvas. A label for a point tries
// the places it is offered, then a free place further out joined to the point by a leader; what
// finds no place is not written, and the picture says how many it left out.
#include <cstddef>
#include <initializer_list>
#include <optional>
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
  std::string linecap = {};  // "round" or "square"; empty: butt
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
  double rotate;  // degrees, about the anchor point: 0 or a multiple of 90
};

// A piece of a text line with its own ink: empty fill keeps the line's; `cls` names the piece
// for readers of the document (e.g. "digits-wrong"), and a named piece is written even when empty.
struct TextRun {
  std::string text;
  std::string fill = {};
  std::string cls = {};
};

// An axis-parallel rectangle in picture units, y downwards.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
  bool Within(const Box& o) const { return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom; }
  Box Grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// The font's cell above and below the baseline, in ems (DejaVu Sans: 0.928 and 0.236), a little
// larger: browsers round the cell to whole pixels, and do not when the text is turned.
inline constexpr double kAscent = 0.96;
inline constexpr double kDescent = 0.3;
// Room left and right of a text's advance width, in ems: hinting can widen a short bold text.
inline constexpr double kSideBearing = 0.04;

// The advance width of UTF-8 `text` in DejaVu Sans (bold) or DejaVu Sans Mono at `size`, from
// the fonts' own tables; a character they do not list counts as wide as the widest listed.
// Kerning is left out, which can only make a text look wider than it is drawn.
double TextWidth(std::string_view text, double size, bool bold, bool monospace);
// The cell of a text drawn at (x, y) (the anchor on the baseline) in `style`.
Box TextBox(double x, double y, std::string_view text, const TextStyle& style);

// Where a label may stand: its anchor point, and how the text hangs from it.
struct Spot {
  double x, y;
  Anchor anchor;
};

// A text for a point of the drawing, placed at the first free spot offered; when none is free and
// `leaderFrom` is given, at a free place further out, joined to that point by a thin line.
struct Label {
  std::vector<TextRun> runs;
  TextStyle style;
  std::vector<Spot> spots;
  std::optional<std::pair<double, double>> leaderFrom = {};
  std::optional<Box> bounds = {};  // where it must stay; the canvas when not given
  double farthest = 130;           // how far from `leaderFrom` a label may go
};

// Eight spots around a point, `gap` away from it, for a text of `fontSize`: the one in the
// direction `preferAngle` (radians, y downwards) first, then the others by how far they turn.
std::vector<Spot> SpotsAround(double x, double y, double gap, double fontSize, double preferAngle);

// The texts a picture left out for lack of room, for the note that counts them.
class LeftOut {
 public:
  void Add(std::string_view name);
  int Count() const { return count_; }
  // "+3 more, not labelled for lack of room: a, b, c".
  std::string Note() const;

 private:
  int count_ = 0;
  std::string names_;
};

class Svg {
 public:
  // A picture of width x height user units; `title` and `desc` say what it shows (both
  // required by the accessibility of SVG, and shown as tool tip by browsers). `idPrefix` keeps
  // the ids of several pictures in one page apart.
  // kPlaced: every text goes through the placer (the companion's pictures); kAsGiven: texts are
  // written where they are given, unchecked.
  enum class Texts { kAsGiven, kPlaced };
  Svg(double width, double height, std::string_view title, std::string_view desc, std::string_view idPrefix,
      Texts texts = Texts::kAsGiven);

  void Line(double x1, double y1, double x2, double y2, const Style& style);
  void Rect(double x, double y, double w, double h, const Style& style);
  void Circle(double cx, double cy, double r, const Style& style);
  void Path(const PathData& d, const Style& style);

  // A text at the place given, written only when it fits there: its box is returned, or
  // nothing, and then nothing is written.
  std::optional<Box> Text(double x, double y, std::string_view text, const TextStyle& style);
  // One line of text in pieces: each run with its own ink and name becomes a <tspan>.
  std::optional<Box> Text(double x, double y, const std::vector<TextRun>& runs, const TextStyle& style);
  // A text on a mark of its own that the picture reserved (a sign in a disc): it must keep clear
  // of other texts and the canvas's edge, not of what is reserved.
  std::optional<Box> Stamp(double x, double y, std::string_view text, const TextStyle& style);
  // A label at the first place that fits (see Label); its box, or nothing when none fits.
  std::optional<Box> Place(const Label& label);
  // Words from (x, y) on, each line broken at a blank to stay within `width` and `lineHeight`
  // below the one before; the canvas grows downwards when it must. Returns the baseline of the
  // last line. A line that still does not fit is broken anywhere.
  double Paragraph(double x, double y, double width, const std::vector<TextRun>& runs, const TextStyle& style,
                   double lineHeight);

  // Room that texts must leave free (a mark, an inset).
  void Reserve(const Box& box) { reserved_.push_back(box); }
  // A line that texts must not cross, as small boxes along it, `halfWidth` to either side.
  void ReserveLine(double x1, double y1, double x2, double y2, double halfWidth = 1.5);
  // Whether a text box would fit: inside `bounds` (the canvas when not given), overlapping
  // nothing taken.
  bool Free(const Box& box, const std::optional<Box>& bounds = std::nullopt, bool overReserved = false) const;
  // The canvas.
  Box Canvas() const { return {0, 0, width_, height_}; }
  double Height() const { return height_; }
  void GrowTo(double height) {
    if (height > height_) height_ = height;
  }

  // A group whose content is clipped to a rectangle; close with EndGroup.
  void BeginClippedGroup(double x, double y, double w, double h);
  // A group with a tool tip (<title>), e.g. a point that tells its node.
  void BeginGroup(std::string_view tooltip = {});
  void EndGroup();

  // Another picture drawn at (x, y) in its own size, from its element (Finish(false)); its
  // texts keep to its own canvas, so the room it takes is reserved here.
  void Embed(double x, double y, const Svg& picture);

  // The document: with the XML declaration for a file of its own, without it for inlining in
  // an HTML page.
  std::string Finish(bool standalone = true) const;

 private:
  void Attributes(const Style& style);
  // "<text" with its position and style, up to its content.
  void TextStart(double x, double y, const TextStyle& style);
  void WriteText(double x, double y, const std::vector<TextRun>& runs, const TextStyle& style);
  // Whether a leader from (x, y) to the box crosses a text already written.
  bool LeaderCrossesText(double x, double y, const Box& box) const;

  Texts mode_;
  double width_;
  double height_;
  std::string title_;
  std::string desc_;
  std::string prefix_;
  int clips_ = 0;
  std::string body_;
  std::vector<Box> texts_;
  std::vector<Box> reserved_;
};

// Gap kept between two texts so that they do not touch.
inline constexpr double kTextGap = 1.5;

}  // namespace gon::picture
