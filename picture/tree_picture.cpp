// The period tree, one row per level, with the periods that the chain of vertex K computes.
//
// Nodes stand in bit-reversed index order: the children of the node at place q of its row are at
// places 2q and 2q + 1 of the next row, so every period sits above its two children and no edge
// crosses another. Rows too dense for a mark per period (levels 9 and deeper at 65537) keep
// their places and mark only the needed periods, with counts at the right.
#include <algorithm>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "period_tree.hpp"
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
// Rows that are not drawn with discs name their periods when they have at most this many.
constexpr int kMostNamed = 12;

// The tree of one prime as a picture of its own; `idPrefix` keeps its ids apart from others'.
Svg DrawTree(const TreeInput& in, std::string_view idPrefix) {
  const int deepest = DeepestLevel(in.prime);
  const std::string p = std::to_string(in.prime), k = std::to_string(in.vertex), t = std::to_string(in.target);
  const double height = Y(deepest) + 150;

  std::map<std::int32_t, bool> needed;  // node -> larger root
  for (const TreeStep& s : in.steps) needed[s.node] = s.larger;
  std::vector<bool> onPath(static_cast<std::size_t>(LastNode(in.prime)) + 1, false);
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
          idPrefix, Svg::Texts::kPlaced);
  svg.Paragraph(20, 32, kWidth - 40, {{"Period tree of the " + p + "-gon: the chain of vertex " + k}},
                {20, Anchor::kStart, kInk, true}, 24);
  svg.Text(20, 56,
           std::to_string(in.steps.size()) + (in.steps.size() == 1 ? " step" : " steps") + "; target a" + t + " = 2\xC2\xB7" "cos(2\xCF\x80\xC2\xB7" + k + "/" + p + ")",
           {14, Anchor::kStart, kInk});
  svg.Text(kLeft + kPlotWidth + 20, kTop - 22, "needed of the level", {13, Anchor::kStart, kInk, true});

  // Rows: label, base line, and the periods not needed where there is room for them.
  for (int l = 0; l <= deepest; ++l) {
    const double y = Y(l);
    svg.Text(kLeft - 14, y + 5, "level " + std::to_string(l), {13, Anchor::kEnd, kInk});
    svg.Line(kLeft, y, kLeft + kPlotWidth, y, {"#e3e3e3", "none", 1});
    const Count& c = counts[static_cast<std::size_t>(l)];
    const std::int64_t all = std::int64_t{1} << l;
    std::string count = std::to_string(c.plus + c.minus);
    if (l == 0) {
      count.append(" (start \xE2\x88\x92" "1)");
    } else {
      count.append(" of ").append(std::to_string(all)).append(": ").append(std::to_string(c.plus)).append(" +, ");
      count.append(std::to_string(c.minus)).append(" \xE2\x88\x92");
    }
    svg.Text(kLeft + kPlotWidth + 20, y + 5, count, {13, Anchor::kStart, kInk});
    if (MarkOf(l) == Mark::kTick) continue;
    PathData idle;
    for (std::int64_t j = 0; j < all; ++j) {
      const std::int32_t node = static_cast<std::int32_t>(all - 1 + j);
      if (needed.count(node) != 0 || node == 0) continue;
      idle.Cmd('M', {X(node) - 2, y}).Cmd('h', {4});
    }
    if (!idle.Empty()) svg.Path(idle, {kIdle, "none", 3});
  }

  // Edges to the parents: one path for all, the target's ancestry drawn again in red on top
  // (and kept free of text).
  PathData edges, path;
  for (const auto& [node, larger] : needed) {
    const std::int32_t parent = Parent(node);
    const int l = LevelOf(node);
    const double y1 = Y(l) - (MarkOf(l) == Mark::kTick ? kTickHeight : 0);
    const double y2 = Y(l - 1) + (MarkOf(l - 1) == Mark::kTick ? kTickHeight : 0);
    if (onPath[static_cast<std::size_t>(node)]) {
      path.Cmd('M', {X(node), y1}).Cmd('L', {X(parent), y2});
      svg.ReserveLine(X(node), y1, X(parent), y2, 1.5);
    } else {
      edges.Cmd('M', {X(node), y1}).Cmd('l', {X(parent) - X(node), y2 - y1});
    }
  }
  svg.Path(edges, {kEdge, "none", 0.6, "", 0.8});
  svg.Path(path, {kTarget, "none", 2.2});

  // The marks: discs with the sign where there is room, dots, or ticks up (+) and down (-);
  // texts keep off the discs and dots.
  PathData plusTicks(2), minusTicks(2), plusDots, minusDots;
  for (const auto& [node, larger] : needed) {
    const int l = LevelOf(node);
    const double x = X(node), y = Y(l);
    const std::string& ink = larger ? kPlus : kMinus;
    switch (MarkOf(l)) {
      case Mark::kDisc:
        svg.BeginGroup(std::string("node ") + std::to_string(node) + (larger ? ": + root" : ": - root"));
        svg.Circle(x, y, 10, {"#ffffff", ink, 1.5});
        svg.Reserve({x - 10, y - 10, x + 10, y + 10});
        svg.EndGroup();
        break;
      case Mark::kDot:  // a zero-length stroke with round ends: a dot in a dozen bytes
        (larger ? plusDots : minusDots).Cmd('M', {x, y + (larger ? -3 : 3)}).Cmd('h', {0});
        svg.Reserve({x - 3, y - 6, x + 3, y + 6});
        break;
      case Mark::kTick:
        (larger ? plusTicks : minusTicks).Cmd('M', {x, y}).Cmd('v', {larger ? -kTickHeight : kTickHeight});
        break;
    }
  }
  for (const auto& [dots, ink] : {std::pair{&plusDots, kPlus}, std::pair{&minusDots, kMinus}}) {
    Style dot{ink, "none", 6};
    dot.linecap = "round";
    if (!dots->Empty()) svg.Path(*dots, dot);
  }
  if (!plusTicks.Empty()) svg.Path(plusTicks, {kPlus, "none", 1.3});
  if (!minusTicks.Empty()) svg.Path(minusTicks, {kMinus, "none", 1.3});
  if (needed.count(0) == 0) svg.Circle(X(0), Y(0), 6, {"none", kInk});  // the start, -1
  // The signs on the discs: drawn in them, not placed (the discs are reserved for them).
  for (const auto& [node, larger] : needed) {
    if (MarkOf(LevelOf(node)) != Mark::kDisc) continue;
    svg.Stamp(X(node), Y(LevelOf(node)) + 5, larger ? "+" : "\xE2\x88\x92", {15, Anchor::kMiddle, "#ffffff", true});
  }

  // The target first, beside its ring.
  const int tl = LevelOf(in.target);
  svg.Circle(X(in.target), Y(tl), 9, {kTarget, "none", 2.5});
  svg.Reserve({X(in.target) - 11, Y(tl) - 11, X(in.target) + 11, Y(tl) + 11});
  LeftOut leftOut;
  const bool right = X(in.target) < kLeft + kPlotWidth * 0.6;
  const Anchor toward = right ? Anchor::kStart : Anchor::kEnd;
  const double side = right ? 16 : -16;
  if (!svg.Place({{{"target a" + t}}, {15, toward, kTarget, true},
                  {{X(in.target) + side, Y(tl) + 30, toward}, {X(in.target) + side, Y(tl) + 5, toward},
                   {X(in.target) - side, Y(tl) + 30, right ? Anchor::kEnd : Anchor::kStart}},
                  std::pair{X(in.target), Y(tl)}})) {
    leftOut.Add("target a" + t);
  }

  // The numbers of the periods: under the discs, beside the marks of the sparse rows (a leader
  // where the neighbours leave no room); rows with many periods only count them.
  for (int l = 0; l <= deepest; ++l) {
    const Count& c = counts[static_cast<std::size_t>(l)];
    const bool discs = MarkOf(l) == Mark::kDisc;
    if (!discs && c.plus + c.minus > kMostNamed) continue;
    std::vector<std::int32_t> row;
    for (auto it = needed.lower_bound((std::int32_t{1} << l) - 1); it != needed.end() && LevelOf(it->first) == l; ++it) {
      if (it->first != in.target) row.push_back(it->first);
    }
    std::sort(row.begin(), row.end(), [](std::int32_t a, std::int32_t b) { return X(a) < X(b); });
    int dropped = 0;
    double lastX = 0;
    for (const std::int32_t node : row) {
      const double x = X(node), y = Y(l);
      const TextStyle number{11, Anchor::kMiddle, kInk};
      std::vector<Spot> spots =
          discs ? std::vector<Spot>{{x, y + 25, Anchor::kMiddle}, {x + 12, y + 22, Anchor::kStart},
                                    {x - 12, y + 22, Anchor::kEnd}}
                : std::vector<Spot>{{x + 4, y + 4, Anchor::kStart}, {x + 4, y + 17, Anchor::kStart},
                                    {x - 4, y + 4, Anchor::kEnd},   {x - 4, y + 17, Anchor::kEnd},
                                    {x, y - 14, Anchor::kMiddle},   {x, y + 26, Anchor::kMiddle}};
      if (!svg.Place({{{std::to_string(node)}}, number, spots, std::pair{x, y}, std::nullopt, 70})) {
        ++dropped;
        lastX = x;
      }
    }
    if (dropped > 0) {
      std::string more = "+";
      more.append(std::to_string(dropped)).append(" more");
      if (!svg.Place({{{more}}, {11, Anchor::kStart, kInk}, SpotsAround(lastX, Y(l), 8, 11, std::numbers::pi / 2),
                      std::pair{lastX, Y(l)}, std::nullopt, 90})) {
        leftOut.Add(std::to_string(dropped) + " period numbers of level " + std::to_string(l));
      }
    }
  }

  // Legend: the marks as the rows draw them, a disc, and in the denser rows a dot above or
  // below the row, or a tick up or down; items flow left to right.
  double lx = 20, ly = Y(deepest) + 76;
  const auto item = [&](double markWidth, const std::string& text, const auto& drawMark) {
    const double w = markWidth + 8 + TextWidth(text, 14, false, false);
    if (lx + w > kWidth - 20) lx = 20, ly += 28;
    drawMark(lx, ly);
    svg.Reserve({lx - 1, ly - 14, lx + markWidth + 1, ly + 6});
    svg.Paragraph(lx + markWidth + 8, ly, kWidth - 20 - lx - markWidth - 8, {{text}}, {14, Anchor::kStart, kInk}, 18);
    lx += w + 28;
  };
  const auto signs = [&](bool larger) {
    return [&, larger](double x, double y) {
      const std::string& ink = larger ? kPlus : kMinus;
      svg.Circle(x + 9, y - 5, 9, {"#ffffff", ink, 1.5});
      svg.Stamp(x + 9, y, larger ? "+" : "\xE2\x88\x92", {14, Anchor::kMiddle, "#ffffff", true});
      svg.Circle(x + 27, y + (larger ? -8 : -2), 3, {"none", ink});
      svg.Line(x + 39, y - 5, x + 39, y - 5 + (larger ? -kTickHeight : kTickHeight), {ink, "none", 1.5});
    };
  };
  item(42, "+ root: the larger child (dot above, tick up)", signs(true));
  item(42, "\xE2\x88\x92 root: the smaller child (dot below, tick down)", signs(false));
  item(20, "target and its ancestors", [&](double x, double y) { svg.Line(x, y - 5, x + 20, y - 5, {kTarget, "none", 2.5}); });
  item(8, "period not needed", [&](double x, double y) { svg.Line(x + 1, y - 5, x + 7, y - 5, {kIdle, "none", 3}); });
  lx = 20;
  ly = svg.Paragraph(20, ly + 30, kWidth - 40,
                     {{"Each period stands above its two children (bit-reversed order); rows too dense for every period "
                       "show only the needed ones, and rows with more than " + std::to_string(kMostNamed) +
                       " of them only count them."}},
                     {13, Anchor::kStart, "#555"}, 18);
  if (leftOut.Count() > 0) svg.Paragraph(20, ly + 22, kWidth - 40, {{leftOut.Note()}}, {13, Anchor::kStart, "#555"}, 18);
  return svg;
}

}  // namespace

std::string TreePicture(const TreeInput& in, bool standalone) { return DrawTree(in, "tree-").Finish(standalone); }

std::string TreePicture(const TreesInput& in, bool standalone) {
  if (in.trees.size() == 1 && static_cast<std::uint64_t>(in.trees.front().prime) == in.sides) {
    return TreePicture(in.trees.front(), standalone);
  }
  const std::string n = std::to_string(in.sides), k = std::to_string(in.vertex);
  std::string parts;
  for (const TreeInput& t : in.trees) {
    parts += (parts.empty() ? "" : " + ") + std::to_string(t.vertex) + "/" + std::to_string(t.prime);
  }
  if (!in.twoPart.empty()) parts += (parts.empty() ? "" : " + ") + in.twoPart;
  const std::string title = "Period trees of the " + n + "-gon: the chain of vertex " + k;
  std::vector<Svg> trees;
  for (std::size_t i = 0; i < in.trees.size(); ++i) trees.push_back(DrawTree(in.trees[i], "tree" + std::to_string(i + 1) + "-"));
  Svg svg(kWidth, 120, title,
          "The angle of vertex " + k + " of the " + n + "-gon, " + k + "/" + n + " of a turn, is " + parts +
              " (mod 1): one period tree for each Fermat prime of it, with the periods its chain computes; then " +
              std::to_string(in.joiningSteps) + " steps join the angles (half angles, sines, the addition theorems).",
          "trees-", Svg::Texts::kPlaced);
  svg.Paragraph(20, 32, kWidth - 40, {{title}}, {20, Anchor::kStart, kInk, true}, 24);
  double y = svg.Paragraph(20, 58, kWidth - 40,
                           {{k + "/" + n + " of a turn = " + parts + " (mod 1); below, the tree of each prime; then " +
                             std::to_string(in.joiningSteps) + " joining steps (half angles, sines, the addition theorems)"}},
                           {14, Anchor::kStart, kInk}, 18) + 16;
  for (const Svg& tree : trees) {
    svg.GrowTo(y + tree.Height());
    svg.Embed(0, y, tree);
    y += tree.Height();
  }
  return svg.Finish(standalone);
}

}  // namespace gon::picture
