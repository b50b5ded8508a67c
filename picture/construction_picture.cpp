// The construction drawn: a main view framed as the other exports frame it, an overview when
// the whole does not fit it, and the stages listed beside.
#include "construction_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export_support.hpp"
#include "period_tree.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

using construct::Construction;
using construct::Role;
using construct::Step;
using construct::StepKind;
using construct::ViewBox;

constexpr double kWidth = 1200;
constexpr double kHeight = 900;
constexpr double kMainX = 20;  // the main view: a square
constexpr double kMainY = 76;
constexpr double kMainSize = 780;
constexpr double kSideX = 826;  // the column beside it: overview, legend, stages
constexpr double kSideWidth = 356;
constexpr double kMinSide = 420;  // of the main view, however flat what it shows

const std::string kInk = "#1a1a1a";
const std::string kHelperInk = "#c8c8c8";
const std::string kHelperPointInk = "#a0a0a0";
const std::string kAxisInk = "#8a8a8a";
const std::string kUnitInk = "#2a6fdb";
const std::string kCarlyleInk = "#d9480f";
const std::string kPeriodInk = "#1b7f3b";
const std::string kGivenInk = "#1a237e";
const std::string kVertexInk = "#c0001a";
const std::string kStepInk = "#8c8c8c";

// A panel of the picture and the part of the plane it shows, y upwards.
class Frame {
 public:
  Frame(double x, double y, double w, double h, const ViewBox& box) : x_(x), y_(y), w_(w), h_(h) {
    scale_ = std::min(w / box.Width(), h / box.Height());
    cx_ = (box.left + box.right) / 2;
    cy_ = (box.bottom + box.top) / 2;
  }
  double X(double x) const { return x_ + w_ / 2 + (x - cx_) * scale_; }
  double Y(double y) const { return y_ + h_ / 2 - (y - cy_) * scale_; }
  double Scale() const { return scale_; }
  bool Inside(double px, double py) const { return px >= x_ && px <= x_ + w_ && py >= y_ && py <= y_ + h_; }
  // Half the diagonal, in plane units: a line drawn that far either way crosses the whole panel.
  double Reach() const { return std::hypot(w_, h_) / scale_; }
  double Left() const { return x_; }
  double Top() const { return y_; }
  double Width() const { return w_; }
  double Height() const { return h_; }
  // The plane's part that the panel shows (wider or taller than the box it was made for).
  double PlaneLeft() const { return cx_ - w_ / 2 / scale_; }
  double PlaneRight() const { return cx_ + w_ / 2 / scale_; }

 private:
  double x_, y_, w_, h_;
  double scale_ = 1, cx_ = 0, cy_ = 0;
};

// "x^2 - a0*x + p0" as a reader writes it.
std::string Pretty(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "^2") {
      out += "\xC2\xB2";  // superscript two
      ++i;
    } else if (text[i] == '*') {
      out += "\xC2\xB7";  // middle dot
    } else if (text.substr(i, 3) == " - ") {
      out += " \xE2\x88\x92 ";  // minus sign
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A comment of several lines ("\n" between them) as one: "; " between its lines.
std::string OneLine(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\n') {
      out += "; ";
    } else {
      out += ch;
    }
  }
  return out;
}

// Words of `text` in lines of at most `width` characters (UTF-8 sequences count once).
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
  const auto length = [](const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
  };
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && length(line) + 1 + length(word) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// "1 Carlyle circle", "4 Carlyle circles".
std::string Count(std::int64_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string StepRange(std::size_t first, std::size_t last) {
  return first == last ? "step " + std::to_string(first + 1)
                       : "steps " + std::to_string(first + 1) + "\xE2\x80\x93" + std::to_string(last + 1);
}

// A stage: the steps from one comment of the builder to the next.
struct Stage {
  std::size_t first = 0, last = 0;
  std::string what;
  std::vector<int> carlyle;  // the numbers of its Carlyle circles
};

class Drawer {
 public:
  // The first `told` Carlyle circles are the story of the main view: drawn strong, with their
  // periods named and the points of their stages numbered.
  Drawer(const Construction& c, Svg& svg, int told)
      : c_(c), svg_(svg), told_(told), carlyleNumber_(c.steps.size(), 0), storyEnd_(c.steps.size()) {
    int n = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.role == Role::kCarlyle && construct::IsCircleStep(s)) carlyleNumber_[i] = ++n;
      if (!s.comment.empty() || stages_.empty()) stages_.push_back({i, i, Pretty(OneLine(s.comment)), {}});
      stages_.back().last = i;
      if (carlyleNumber_[i] != 0) stages_.back().carlyle.push_back(carlyleNumber_[i]);
    }
    // J, the end of every Carlyle circle's diameter, is shown like the periods.
    for (const Step& s : c.steps) {
      if (s.role == Role::kCarlyle && construct::IsCircleStep(s)) through_.push_back(s.args[1]);
    }
    // The story ends with the stage of its last Carlyle circle.
    for (std::size_t k = 0; k + 1 < stages_.size(); ++k) {
      if (!stages_[k].carlyle.empty() && stages_[k].carlyle.back() >= told_) {
        storyEnd_ = stages_[k].last + 1;
        break;
      }
    }
  }

  // A panel, clipped to it: the axes, the unit circle, every Carlyle circle, the periods, the
  // given points and the vertices, and the helpers of the steps [from, to). The main panel adds
  // the names and the step numbers of its story and marks along the x-axis.
  void Panel(const Frame& f, bool main, std::size_t from, std::size_t to) {
    svg_.Rect(f.Left(), f.Top(), f.Width(), f.Height(), {"none", "#ffffff"});
    svg_.BeginClippedGroup(f.Left(), f.Top(), f.Width(), f.Height());
    const auto helper = [&](std::size_t i) { return i >= from && i < to; };
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {  // helpers first, underneath
      const Step& s = c_.steps[i];
      if (construct::IsCircleStep(s) && s.role != Role::kCarlyle && s.role != Role::kUnit) {
        if (helper(i)) Circle(f, i, {kHelperInk, "none", 1});
      } else if (s.kind == StepKind::kLine) {
        if (s.role == Role::kAxis) {
          Line(f, i, {kAxisInk, "none", 1.2});
        } else if (helper(i)) {
          Line(f, i, {kHelperInk, "none", 1});
        }
      }
    }
    if (main) Ticks(f);
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      const Step& s = c_.steps[i];
      if (s.role == Role::kUnit && construct::IsCircleStep(s)) Circle(f, i, {kUnitInk, "none", 2});
    }
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {  // the later ones underneath, faint
      if (carlyleNumber_[i] > told_) Circle(f, i, {kCarlyleInk, "none", 1, "", 0.45});
    }
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      if (carlyleNumber_[i] != 0 && carlyleNumber_[i] <= told_) Circle(f, i, {kCarlyleInk, "none", main ? 2.5 : 1.5});
    }
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      const Step& s = c_.steps[i];
      if (construct::IsPointStep(s) && !Key(i) && helper(i)) Point(f, i, 2.2, kHelperPointInk, "", main);
    }
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      const Step& s = c_.steps[i];
      const bool story = main && i < storyEnd_;
      if (s.role == Role::kCarlyle && construct::IsPointStep(s)) {
        // The centre of a Carlyle circle of the story, named after its circle.
        const int number = CarlyleOf(i);
        if (story) Point(f, i, 3.5, kCarlyleInk, number != 0 ? "C" + std::to_string(number) : "", true);
      } else if (s.role == Role::kPeriod || s.role == Role::kAngle || IsThrough(i)) {
        Point(f, i, main ? 4 : 2.5, kPeriodInk, story ? s.name : "", story);
      }
    }
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      const Step& s = c_.steps[i];
      if (s.kind == StepKind::kSegment) Segment(f, i);
    }
    // The vertices on top, named where the unit circle is large enough to tell them apart.
    const bool named = f.Scale() >= 60;
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      const Step& s = c_.steps[i];
      if (s.role == Role::kGiven) Point(f, i, named ? 4.5 : 3, kGivenInk, named ? s.name : "", false);
      if (s.role == Role::kVertex && construct::IsPointStep(s)) {
        const bool one = c_.vertex != construct::kAllVertices;
        Point(f, i, one ? 6.5 : named ? 4.5 : 3, kVertexInk,
              !named ? "" : one ? "V = vertex " + std::to_string(c_.vertex) : s.name, false, true);
      }
    }
    svg_.EndGroup();
    svg_.Rect(f.Left(), f.Top(), f.Width(), f.Height(), {kInk, "none", 1.2});
  }

  // The steps of the main view's story, and those of the last stage (the vertex from its period).
  std::size_t StoryEnd() const { return storyEnd_; }
  std::size_t LastStage() const { return stages_.empty() ? 0 : stages_.back().first; }

  const std::vector<Stage>& Stages() const { return stages_; }

 private:
  const Step& At(std::int32_t i) const { return c_.steps[static_cast<std::size_t>(i)]; }

  bool IsThrough(std::size_t i) const {
    return std::find(through_.begin(), through_.end(), static_cast<std::int32_t>(i)) != through_.end();
  }
  // A point drawn for itself: given, period, J, centre of a Carlyle circle, vertex.
  bool Key(std::size_t i) const {
    const Step& s = c_.steps[i];
    return s.role == Role::kGiven || s.role == Role::kPeriod || s.role == Role::kAngle || s.role == Role::kVertex ||
           s.role == Role::kCarlyle || IsThrough(i);
  }
  // The number of the Carlyle circle whose centre is step `centre` (by the step, not by its node:
  // an N-gon's primes have trees of their own).
  int CarlyleOf(std::size_t centre) const {
    for (std::size_t i = 0; i < c_.steps.size(); ++i) {
      if (carlyleNumber_[i] != 0 && c_.steps[i].args[0] == static_cast<std::int32_t>(centre)) return carlyleNumber_[i];
    }
    return 0;
  }

  std::string Tooltip(std::size_t i) const {
    const Step& s = c_.steps[i];
    std::string what;
    if (carlyleNumber_[i] != 0) {
      what = "Carlyle circle C" + std::to_string(carlyleNumber_[i]) + ": ";
    } else if (construct::IsCircleStep(s)) {
      what = s.role == Role::kUnit ? "unit circle: " : "circle ";
    } else if (s.kind == StepKind::kLine) {
      what = "line ";
    } else if (s.kind == StepKind::kSegment) {
      return "side " + At(s.args[0]).name + At(s.args[1]).name + " (step " + std::to_string(i + 1) + ")";
    }
    return what + s.name + " (step " + std::to_string(i + 1) + ")";
  }

  void Circle(const Frame& f, std::size_t i, const Style& style) {
    const Step& s = c_.steps[i];
    const double r = s.r * f.Scale();
    // A circle wholly outside the panel, or too large to tell from a line, is left out.
    if (!std::isfinite(r) || r > 1e6) return;
    const double px = f.X(s.x), py = f.Y(s.y);
    const double dx = std::max({f.Left() - px, 0.0, px - f.Left() - f.Width()});
    const double dy = std::max({f.Top() - py, 0.0, py - f.Top() - f.Height()});
    if (std::hypot(dx, dy) > r + 2) return;
    svg_.BeginGroup(Tooltip(i));
    svg_.Circle(px, py, r, style);
    svg_.EndGroup();
  }

  void Line(const Frame& f, std::size_t i, const Style& style) {
    const Step& s = c_.steps[i];
    const Step& a = At(s.args[0]);
    const Step& b = At(s.args[1]);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0)) return;
    const double reach = f.Reach() + std::hypot(a.x, a.y);
    const double ux = (b.x - a.x) / length * reach, uy = (b.y - a.y) / length * reach;
    svg_.BeginGroup(Tooltip(i));
    svg_.Line(f.X(a.x - ux), f.Y(a.y - uy), f.X(a.x + ux), f.Y(a.y + uy), style);
    svg_.EndGroup();
  }

  void Segment(const Frame& f, std::size_t i) {
    const Step& s = c_.steps[i];
    const Step& a = At(s.args[0]);
    const Step& b = At(s.args[1]);
    svg_.BeginGroup(Tooltip(i));
    svg_.Line(f.X(a.x), f.Y(a.y), f.X(b.x), f.Y(b.y), {kInk, "none", 2.2});
    svg_.EndGroup();
  }

  // A point, its name (outward from O, or below the x-axis for points on it, in the point's
  // ink) and, when `numbered` and it has no name, its step number.
  void Point(const Frame& f, std::size_t i, double radius, const std::string& ink, const std::string& label, bool numbered,
             bool bold = false) {
    const Step& s = c_.steps[i];
    const double px = f.X(s.x), py = f.Y(s.y);
    if (!f.Inside(px, py)) return;
    const bool constructed = s.kind == StepKind::kIntersect;
    svg_.BeginGroup(s.name + (constructed ? " (step " + std::to_string(i + 1) + ")" : std::string()));
    svg_.Circle(px, py, radius, {radius > 3 ? "#ffffff" : "none", ink, radius > 3 ? 1.0 : 0.0});
    if (!label.empty()) {
      const bool onAxis = std::abs(s.y) * f.Scale() < 1;
      if (onAxis) {
        svg_.Text(px, py + radius + 13, label, {12, Anchor::kMiddle, ink, bold});
      } else {
        const double d = std::hypot(s.x, s.y);
        const double ox = d > 0 ? s.x / d : 1, oy = d > 0 ? s.y / d : 0;
        svg_.Text(px + ox * (radius + 8), py - oy * (radius + 8) + 4, label,
                  {bold ? 14.0 : 12.0, ox >= 0 ? Anchor::kStart : Anchor::kEnd, ink, bold});
      }
    } else if (constructed && numbered) {
      svg_.Text(px + radius + 1.5, py - radius - 1, std::to_string(i + 1), {8.5, Anchor::kStart, kStepInk});
    }
    svg_.EndGroup();
  }

  // Marks at the whole numbers along the x-axis, so that the periods can be measured.
  void Ticks(const Frame& f) {
    const double y0 = f.Y(0);
    const double step = f.Scale() >= 40 ? 1 : f.Scale() >= 8 ? 5 : 10;
    for (double x = std::ceil(f.PlaneLeft() / step) * step; x <= f.PlaneRight(); x += step) {
      svg_.Line(f.X(x), y0 - 4, f.X(x), y0 + 4, {kAxisInk, "none", 1});
    }
  }

  const Construction& c_;
  Svg& svg_;
  int told_;
  std::vector<int> carlyleNumber_;  // 1, 2, ... for the Carlyle circles, 0 for other steps
  std::size_t storyEnd_;            // the steps before it are the main view's story
  std::vector<std::int32_t> through_;
  std::vector<Stage> stages_;
};

// The legend and the stages, from `y` down; as many stages as fit, then how many more there are.
void Column(Svg& svg, const std::vector<Stage>& stages, double y, const std::string& periodKey,
            const std::string& vertexKey) {
  struct Key {
    std::string ink;
    bool circle;
    std::string text;
  };
  const Key keys[] = {
      {kCarlyleInk, true, "Carlyle circle Cn: its diameter joins J = (0, 1) to (s, p); it meets the x-axis at the two roots of x\xC2\xB2 \xE2\x88\x92 s\xC2\xB7x + p"},
      {kHelperInk, true, "helper circles and lines: perpendicular bisectors, distances carried"},
      {kUnitInk, true, "the unit circle"},
      {kPeriodInk, false, periodKey},
      {kVertexInk, false, vertexKey},
      {kStepInk, false, "small numbers: the step that makes a point"},
  };
  svg.Text(kSideX, y, "Legend", {15, Anchor::kStart, kInk, true});
  y += 20;
  for (const Key& key : keys) {
    if (key.circle) {
      svg.Circle(kSideX + 8, y - 4, 6.5, {key.ink, "none", 2.2});
    } else {
      svg.Circle(kSideX + 8, y - 4, 4.5, {"#ffffff", key.ink, 1});
    }
    bool first = true;
    for (const std::string& line : Wrap(key.text, 47)) {
      if (!first) y += 15;
      svg.Text(kSideX + 22, y, line, {12, Anchor::kStart, kInk});
      first = false;
    }
    y += 19;
  }

  y += 10;
  svg.Text(kSideX, y, "The stages", {15, Anchor::kStart, kInk, true});
  y += 20;
  const double bottom = kHeight - 24;
  for (std::size_t n = 0; n < stages.size(); ++n) {
    const Stage& stage = stages[n];
    std::string text = StepRange(stage.first, stage.last) + ": " + (stage.what.empty() ? "further steps" : stage.what);
    for (const int c : stage.carlyle) text += ", circle C" + std::to_string(c);
    const std::vector<std::string> lines = Wrap(text, 52);
    if (y + 15.0 * static_cast<double>(lines.size()) > bottom) {
      svg.Text(kSideX, y, "\xE2\x80\xA6 and " + std::to_string(stages.size() - n) + " more stages: see the protocol",
               {12, Anchor::kStart, kInk, false});
      return;
    }
    for (const std::string& line : lines) {
      svg.Text(kSideX, y, line, {12, Anchor::kStart, kInk});
      y += 15;
    }
    y += 4;
  }
}

}  // namespace

std::string ConstructionPicture(const Construction& c, bool standalone) {
  const std::string p = std::to_string(c.sides);
  const bool all = c.vertex == construct::kAllVertices;
  const std::string what = all ? "The regular " + p + "-gon" : "Vertex " + std::to_string(c.vertex) + " of the regular " + p + "-gon";
  const bool whole = construct::WholeViewFits(c);
  Svg svg(kWidth, kHeight, what + " by ruler and compass",
          what + " constructed by ruler and compass from O = (0, 0) and E = (1, 0): " +
              Count(c.counts.carlyleCircles, "Carlyle circle") + " (one for each quadratic of the chain of periods) among " +
              std::to_string(c.counts.circles) + " circles, " + std::to_string(c.counts.lines) + " lines and " +
              std::to_string(c.counts.points) + " constructed points" +
              (whole ? std::string(".")
                     : std::string("; the main view shows the x-axis where every Carlyle circle meets it, the first "
                                   "stages drawn strong, a second view the neighbourhood of the unit circle.")),
          "construction-");

  svg.Text(kMainX, 32, what + " by ruler and compass", {20, Anchor::kStart, kInk, true});
  svg.Text(kMainX, 56,
           Count(c.counts.carlyleCircles, "Carlyle circle") + ", " + std::to_string(c.counts.circles) + " circles in all, " +
               std::to_string(c.counts.lines) + " lines, " + std::to_string(c.counts.points) + " points; simplicity " +
               std::to_string(c.counts.simplicity) + " (Lemoine's count of operations)",
           {14, Anchor::kStart, kInk});

  // The main view keeps the shape of what it shows.
  const ViewBox box = construct::MainView(c);
  const double ratio = box.Height() / box.Width();
  const double mainWidth = ratio <= 1 ? kMainSize : std::max(kMainSize / ratio, kMinSide);
  const double mainHeight = ratio <= 1 ? std::max(kMainSize * ratio, kMinSide) : kMainSize;
  const int told = construct::MainViewCarlyleCircles(c);
  Drawer drawer(c, svg, told);
  const Frame main(kMainX, kMainY, mainWidth, mainHeight, box);
  drawer.Panel(main, true, 0, drawer.StoryEnd());
  const std::string unit = "radius 1 = " + Num(main.Scale(), 0) + " px";
  const double below = kMainY + mainHeight + 18;
  if (whole) {
    svg.Text(kMainX, below, "The whole construction; " + unit + ".", {12, Anchor::kStart, kInk});
  } else {
    svg.Text(kMainX, below,
             "The x-axis, where every Carlyle circle meets it at its two roots (" + unit + "): the first " +
                 std::to_string(told) + " circles strong, the later " + std::to_string(c.counts.carlyleCircles - told) +
                 " faint.",
             {12, Anchor::kStart, kInk});
    // Below it, the neighbourhood of the unit circle, where the chain ends at the vertex.
    const double top = below + 16;
    const double size = kHeight - 20 - top;
    const Frame near(kMainX, top, size, size, construct::UnitView(c));
    drawer.Panel(near, false, drawer.LastStage(), c.steps.size());
    double y = top + 14;
    for (const std::string& line : Wrap("Around the unit circle (radius 1 = " + Num(near.Scale(), 0) +
                                            " px): all Carlyle circles pass through J = (0, 1); the last stages "
                                            "give the vertex.",
                                        38)) {
      svg.Text(kMainX + size + 14, y, line, {12, Anchor::kStart, kInk});
      y += 15;
    }
  }
  // P for a Fermat prime; any other N has points of the angles it adds on the unit circle too.
  const bool prime = IsFermatPrime(static_cast<std::uint64_t>(c.sides));
  const std::string n = prime ? "P" : "N";
  Column(svg, drawer.Stages(), kMainY + 14,
         prime ? "a period on the x-axis (and J)" : "a period on the x-axis (and J); on the unit circle, an angle added",
         "the vertex, (cos 2\xCF\x80k/" + n + ", sin 2\xCF\x80k/" + n + ")");
  return svg.Finish(standalone);
}

}  // namespace gon::picture
