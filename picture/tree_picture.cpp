// The period tree, one row per level, with the periods that the chain of vertex K computes.
//
// Nodes stand in bit-reversed index order: the children of the node at place q of its row are at
// places 2q and 2q + 1 of the next row, so every period sits above its two children and no edge
// crosses another. Rows too dense for a mark per period (levels 9 and deeper at 65537) keep
// their places and mark only the needed periods, with counts at the right.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pictures.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

constexpr double kLeft = 84;       // the rows' left end
constexpr double kPlotWidth = 900;
constexpr double kTop = 80;        // the first row
constexpr double kRowHeight = 44;
constexpr double kWidth = 1240;

const std::string kInk = "#1a1a1a";
const std::string kPlus = "#1f6fb2";
const std::string kMinus = "#d35400";
const std::string kTarget = "#c0392b";
const std::string kIdle = "#b5b5b5";
const std::string kEdge = "#7f9bb5";

int LevelOf(std::int32_t node) { return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(node) + 1u)) - 1; }
std::int32_t IndexOf(std::int32_t node) { return node - ((std::int32_t{1} << LevelOf(node)) - 1); }
std::int32_t Parent(std::int32_t node) {
  const int l = LevelOf(node);
  return IndexOf(node) < (std::int32_t{1} << (l - 1)) ? node - (std::int32_t{1} << (l - 1)) : node - (std::int32_t{1} << l);
}

std::uint32_t Reversed(std::uint32_t j, int bits) {
  std::uint32_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((j >> b) & 1u) << (bits - 1 - b);
  return r;
}

double Spacing(int level) { return kPlotWidth / static_cast<double>(std::int64_t{1} << level); }
double X(std::int32_t node) {
  const int l = LevelOf(node);
  return kLeft + (Reversed(static_cast<std::uint32_t>(IndexOf(node)), l) + 0.5) * Spacing(l);
}
double Y(int level) { return kTop + level * kRowHeight; }

// How a row draws its periods, by the room each has.
enum class Mark { kDisc, kDot, kTick };
Mark MarkOf(int level) {
  const double s = Spacing(level);
  return s >= 26 ? Mark::kDisc : s >= 7 ? Mark::kDot : Mark::kTick;
}
constexpr double kTickHeight = 11;

}  // namespace

std::string TreePicture(const TreeInput& in, bool standalone) {
  const int deepest = static_cast<int>(std::bit_width(static_cast<std::uint32_t>(in.prime - 1))) - 2;
  const std::string p = std::to_string(in.prime), k = std::to_string(in.vertex), t = std::to_string(in.target);
  const double height = Y(deepest) + 150;

  std::map<std::int32_t, bool> needed;  // node -> larger root
  for (const TreeStep& s : in.steps) needed[s.node] = s.larger;
  std::vector<bool> onPath(static_cast<std::size_t>(std::int64_t{2} << deepest), false);
  for (std::int32_t n = in.target; n > 0; n = Parent(n)) onPath[static_cast<std::size_t>(n)] = true;
  onPath[0] = true;

  struct Count {
    int plus = 0, minus = 0;
  };
  std::vector<Count> counts(static_cast<std::size_t>(deepest) + 1);
  for (const auto& [node, larger] : needed) {
    Count& c = counts[static_cast<std::size_t>(LevelOf(node))];
    (larger ? c.plus : c.minus) += 1;
  }

  Svg svg(kWidth, height, "Period tree of the " + p + "-gon: the chain of vertex " + k,
          "The Gaussian periods of the " + p + "-gon, one row per level 0 to " + std::to_string(deepest) +
              ", each period above its two children. Marked: the " + std::to_string(in.steps.size()) +
              " periods that the chain of vertex " + k + " computes, blue for the larger root (+), orange for the "
              "smaller (-), each joined to its parent; the target a" + t + " = 2 cos(2 pi " + k + "/" + p +
              ") and its ancestors in red.",
          "tree-");
  svg.Text(20, 32, "Period tree of the " + p + "-gon: the chain of vertex " + k, {20, Anchor::kStart, kInk, true});
  svg.Text(20, 56,
           std::to_string(in.steps.size()) + " steps; target a" + t + " = 2\xC2\xB7" "cos(2\xCF\x80\xC2\xB7" + k + "/" + p + ")",
           {14, Anchor::kStart, kInk});
  svg.Text(kLeft + kPlotWidth + 20, kTop - 22, "needed of the level", {13, Anchor::kStart, kInk, true});

  // Rows: label, base line, and the periods not needed where there is room for them.
  for (int l = 0; l <= deepest; ++l) {
    const double y = Y(l);
    svg.Text(kLeft - 14, y + 5, "level " + std::to_string(l), {13, Anchor::kEnd, kInk});
    svg.Line(kLeft, y, kLeft + kPlotWidth, y, {"#e3e3e3", "none", 1});
    const Count& c = counts[static_cast<std::size_t>(l)];
    const std::int64_t all = std::int64_t{1} << l;
    svg.Text(kLeft + kPlotWidth + 20, y + 5,
             std::to_string(c.plus + c.minus) + (l == 0 ? " (start -1)" : " of " + std::to_string(all) + ": " +
                                                                              std::to_string(c.plus) + " +, " +
                                                                              std::to_string(c.minus) + " \xE2\x88\x92"),
             {13, Anchor::kStart, kInk});
    if (MarkOf(l) == Mark::kTick) continue;
    PathData idle;
    for (std::int64_t j = 0; j < all; ++j) {
      const std::int32_t node = static_cast<std::int32_t>(all - 1 + j);
      if (needed.count(node) != 0 || node == 0) continue;
      idle.Cmd('M', {X(node) - 2, y}).Cmd('h', {4});
    }
    if (!idle.Empty()) svg.Path(idle, {kIdle, "none", 3});
  }

  // Edges to the parents: one path for all, the target's ancestry drawn again in red on top.
  PathData edges, path;
  for (const auto& [node, larger] : needed) {
    const std::int32_t parent = Parent(node);
    const int l = LevelOf(node);
    PathData& d = onPath[static_cast<std::size_t>(node)] ? path : edges;
    d.Cmd('M', {X(node), Y(l) - (MarkOf(l) == Mark::kTick ? kTickHeight : 0)})
        .Cmd('L', {X(parent), Y(l - 1) + (MarkOf(l - 1) == Mark::kTick ? kTickHeight : 0)});
  }
  svg.Path(edges, {kEdge, "none", 0.6, "", 0.8});
  svg.Path(path, {kTarget, "none", 2.2});

  // The marks: discs with the sign where there is room, dots, or ticks up (+) and down (-).
  PathData plusTicks(2), minusTicks(2);
  for (const auto& [node, larger] : needed) {
    const int l = LevelOf(node);
    const double x = X(node), y = Y(l);
    const std::string& ink = larger ? kPlus : kMinus;
    switch (MarkOf(l)) {
      case Mark::kDisc:
        svg.BeginGroup(std::string("node ") + std::to_string(node) + (larger ? ": + root" : ": - root"));
        svg.Circle(x, y, 10, {"#ffffff", ink, 1.5});
        svg.Text(x, y + 5, larger ? "+" : "\xE2\x88\x92", {15, Anchor::kMiddle, "#ffffff", true});
        svg.EndGroup();
        svg.Text(x, y + 25, std::to_string(node), {11, Anchor::kMiddle, kInk});
        break;
      case Mark::kDot:
        svg.Circle(x, y + (larger ? -3 : 3), 3, {"none", ink});
        break;
      case Mark::kTick:
        (larger ? plusTicks : minusTicks).Cmd('M', {x, y}).Cmd('v', {larger ? -kTickHeight : kTickHeight});
        break;
    }
  }
  if (!plusTicks.Empty()) svg.Path(plusTicks, {kPlus, "none", 1.3});
  if (!minusTicks.Empty()) svg.Path(minusTicks, {kMinus, "none", 1.3});
  if (needed.count(0) == 0) svg.Circle(X(0), Y(0), 6, {"none", kInk});  // the start, -1

  // Sparse rows name their periods; labels alternate above and below so that neighbours
  // do not overlap.
  for (int l = 1; l <= deepest; ++l) {
    const Count& c = counts[static_cast<std::size_t>(l)];
    if (MarkOf(l) == Mark::kDisc || c.plus + c.minus > 8) continue;
    std::vector<std::int32_t> row;
    for (auto it = needed.lower_bound((std::int32_t{1} << l) - 1); it != needed.end() && LevelOf(it->first) == l; ++it) {
      row.push_back(it->first);
    }
    std::sort(row.begin(), row.end(), [](std::int32_t a, std::int32_t b) { return X(a) < X(b); });
    // Right of each mark; a label that would run into the one before goes a line lower.
    double freeFrom = -1e9;
    for (const std::int32_t node : row) {
      if (node == in.target) continue;
      const std::string label = std::to_string(node);
      const bool lower = X(node) + 4 < freeFrom;
      svg.Text(X(node) + 4, Y(l) + (lower ? 17 : 4), label, {11, Anchor::kStart, kInk});
      if (!lower) freeFrom = X(node) + 4 + 7 * static_cast<double>(label.size()) + 4;
    }
  }

  // The target.
  const int tl = LevelOf(in.target);
  svg.Circle(X(in.target), Y(tl), 9, {kTarget, "none", 2.5});
  const bool right = X(in.target) < kLeft + kPlotWidth * 0.6;
  svg.Text(X(in.target) + (right ? 16 : -16), Y(tl) + 30, "target a" + t, {15, right ? Anchor::kStart : Anchor::kEnd, kTarget, true});

  // Legend.
  const double ly = Y(deepest) + 70;
  svg.Line(20, ly, 20, ly - kTickHeight, {kPlus, "none", 2.5});
  svg.Text(30, ly, "+ root: the larger child (up)", {14, Anchor::kStart, kInk});
  svg.Line(270, ly - 6, 270, ly + 5, {kMinus, "none", 2.5});
  svg.Text(280, ly, "\xE2\x88\x92 root: the smaller child (down)", {14, Anchor::kStart, kInk});
  svg.Line(540, ly - 4, 560, ly - 4, {kTarget, "none", 2.5});
  svg.Text(566, ly, "target and its ancestors", {14, Anchor::kStart, kInk});
  svg.Line(770, ly - 4, 776, ly - 4, {kIdle, "none", 3});
  svg.Text(782, ly, "period not needed", {14, Anchor::kStart, kInk});
  svg.Text(20, ly + 28,
           "Each period stands above its two children (bit-reversed order); rows too dense for every period show only "
           "the needed ones.",
           {13, Anchor::kStart, "#555"});
  return svg.Finish(standalone);
}

}  // namespace gon::picture
