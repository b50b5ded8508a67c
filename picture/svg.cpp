/*
 * Writes SVG pictures as text. Each drawing call appends markup to body_, and Finish wraps it in
 * the root element with a title, a description and a white background. In the placed mode a text
 * is written only if Free accepts its box: it must lie inside the canvas or the given bounds, keep
 * kTextGap from every earlier text, and usually avoid the boxes reserved by ReserveLine and Embed.
 * Place tries a label's own spots first, then searches outward and draws a leader. Lines should be
 * reserved before the texts that must avoid them, and Finish called after all drawing.
 */
#include "svg.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace gon::picture {
namespace {

// EscapeXml writes this once for each byte that starts no valid UTF-8 sequence and for each
// control character other than tab and line feed.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// In placed mode this list is set once on the root element; in as-given mode it goes on each text.
constexpr const char* kSansFonts = "DejaVu Sans, Verdana, Arial, sans-serif";
constexpr const char* kMonoFonts = "DejaVu Sans Mono, Menlo, Consolas, monospace";

// Length of the valid UTF-8 sequence of two to four bytes at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  // b reads without a bounds check; it is called only for k = 0, or after cont(k) has shown i + k
  // is inside the text.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const auto cont = [&](std::size_t k) { return i + k < text.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  // 0xC0 and 0xC1 are left out because they can only begin overlong forms; for example, C3 A9
  // gives 2.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    // With E0, a second byte below A0 would encode a code point below U+0800, which fits in two
    // bytes.
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogates
    if (c == 0xEF && b(1) == 0xBF && b(2) >= 0xBE) return 0;  // U+FFFE and U+FFFF are not XML
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // With F0, a second byte below 90 is overlong; with F4, a second byte of 90 or more goes past
    // U+10FFFF.
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    return 4;
  }
  // Lone continuation bytes 80 to BF, C0, C1 and F5 to FF all end here.
  return 0;
}

// The bytes that EscapeXml keeps as they are: printable ASCII but the five it replaces, tab and
// line feed.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = true;
  for (const char c : {'&', '<', '>', '"', '\''}) plain[static_cast<unsigned char>(c)] = false;
  // Carriage return, the other bytes below 0x20 and 0x7F stay false, so EscapeXml replaces them.
  plain['\t'] = plain['\n'] = true;
  return plain;
}();

// Num for |v| < 2^50 and at most three decimals, as std::to_chars rounds them (to nearest, ties to
// even) without its general machinery: v 10^d = m 10^d 2^-s exactly for the 53-bit integer m
// (below 2^63), rounded by a shift.
std::string ShortNum(double v, int decimals) {
  // Indexed by decimals, which Num keeps within 0 to 3.
  constexpr std::uint64_t kScale[] = {1, 10, 100, 1000};
  int e = 0;
  // frexp gives |v| = f·2^e with f in [0.5, 1), so m is an exact integer in [2^52, 2^53); for
  // zero, m = 0.
  const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(v), &e), 53));
  // m is below 2^53 and the scale is at most 1000, so n stays below 2^63.
  const std::uint64_t n = m * kScale[decimals];
  // |v| < 2^50 gives e ≤ 50. A zero v gives e = 0 and n = 0, which prints "0".
  const int shift = 53 - e;  // at least 3
  std::uint64_t q = 0;
  // A shift of 64 or more means |v| < 2^-11, so v·10^d < 0.49 and rounds to zero; q stays 0, which
  // also avoids an out-of-range shift.
  if (shift < 64) {
    q = n >> shift;
    const std::uint64_t rest = n & ((std::uint64_t{1} << shift) - 1), half = std::uint64_t{1} << (shift - 1);
    // Ties go to even. For 0.125 with 2 decimals: m = 2^52, e = -2, shift = 55, so q = 12, rest
    // equals half and q is even, giving "0.12".
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }
  // Printed without a sign, so -0.001 at 2 decimals gives "0".
  if (q == 0) return "0";
  char buffer[32];
  char* p = buffer;
  if (v < 0) *p++ = '-';
  const std::uint64_t whole = q / kScale[decimals];
  std::uint64_t fraction = q % kScale[decimals];
  const auto [end, ec] = std::to_chars(p, buffer + sizeof buffer, whole);
  p = end;
  if (fraction != 0) {
    *p++ = '.';
    int digits = decimals;
    // Trailing zeros are dropped: q = 1250 with 3 decimals gives fraction 250, which becomes 25
    // with 2 digits, so "1.25". The loop ends because fraction is nonzero.
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    // Written right to left so leading zeros stay: q = 105 with 2 decimals gives "1.05".
    for (int k = digits - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p += digits;
  }
  return std::string(buffer, p);
}

// kStart, and any value outside the listed cases, give "start".
const char* AnchorName(Anchor a) {
  switch (a) {
    case Anchor::kMiddle: return "middle";
    case Anchor::kEnd: return "end";
    case Anchor::kStart: break;
  }
  return "start";
}

std::string Joined(const std::vector<TextRun>& runs) {
  std::string text;
  for (const TextRun& run : runs) text += run.text;
  return text;
}

}  // namespace

// The result is UTF-8 in which every sequence Utf8Length rejects has become U+FFFD. Both quote
// kinds become entities, so the result fits inside attributes delimited by either.
std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // A run of bytes that stand for themselves, copied at once.
    std::size_t plain = i;
    while (plain < text.size() && kPlain[static_cast<unsigned char>(text[plain])]) ++plain;
    // Plain runs are copied in one append instead of byte by byte.
    out.append(text.data() + i, plain - i);
    i = plain;
    if (i == text.size()) break;
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t n = Utf8Length(text, i);
      // One replacement per bad byte. The continuation bytes after it are also at least 0x80 and
      // fail Utf8Length, so a cut-off E2 80 gives two replacements.
      if (n == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += kReplacement;  // a control character
    }
    ++i;
  }
  return out;
}

// Non-finite values print as "0".
std::string Num(double v, int decimals) {
  if (!std::isfinite(v)) return "0";
  // Decimals 0 to 3 under 2^50 take the integer path; any other case goes through to_chars in
  // fixed notation.
  if (decimals >= 0 && decimals <= 3 && std::fabs(v) < 0x1p50) return ShortNum(v, decimals);
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  // A value such as 1e300 needs more than 64 characters in fixed notation; it fails here and
  // prints "0".
  if (ec != std::errc()) return "0";
  std::string s(buffer, end);
  // Trimming only after a decimal point, so "2.500" becomes "2.5" and "3.000" becomes "3" while
  // "100" keeps its zeros.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // For example, -0.00001 at 4 decimals gives "-0.0000", which trims to "-0".
  if (s == "-0") s = "0";
  return s;
}

Svg::Svg(double width, double height, std::string_view title, std::string_view desc, std::string_view idPrefix,
         Texts texts)
    : mode_(texts), width_(width), height_(height), title_(title), desc_(desc), prefix_(idPrefix) {}

// stroke-width is left out for a "none" stroke, and opacity is written only below 1.
void Svg::Attributes(const Style& style) {
  body_ += " stroke=\"" + EscapeXml(style.stroke) + "\" fill=\"" + EscapeXml(style.fill) + "\"";
  if (style.stroke != "none") body_ += " stroke-width=\"" + Num(style.strokeWidth, 2) + "\"";
  if (!style.dash.empty()) body_ += " stroke-dasharray=\"" + EscapeXml(style.dash) + "\"";
  if (!style.linecap.empty()) body_ += " stroke-linecap=\"" + EscapeXml(style.linecap) + "\"";
  if (style.opacity < 1) body_ += " opacity=\"" + Num(style.opacity, 2) + "\"";
}

void Svg::Line(double x1, double y1, double x2, double y2, const Style& style) {
  body_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) + "\"";
  Attributes(style);
  body_ += "/>\n";
}

void Svg::Rect(double x, double y, double w, double h, const Style& style) {
  body_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\"";
  Attributes(style);
  body_ += "/>\n";
}

void Svg::Circle(double cx, double cy, double r, const Style& style) {
  body_ += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r, 2) + "\"";
  Attributes(style);
  body_ += "/>\n";
}

// Writes the letter, then the numbers separated by blanks, each through Num at decimals_. It
// returns *this so calls chain: Cmd('M', {1, 2}).Cmd('L', {3, 4}) gives "M1 2L3 4".
PathData& PathData::Cmd(char command, std::initializer_list<double> numbers) {
  d_ += command;
  bool first = true;
  for (double v : numbers) {
    if (!first) d_ += ' ';
    d_ += Num(v, decimals_);
    first = false;
  }
  return *this;
}

void Svg::Path(const PathData& d, const Style& style) {
  body_ += "<path d=\"";
  body_ += d.Text();  // letters and numbers only
  body_ += "\"";
  Attributes(style);
  body_ += "/>\n";
}

// Opens the text element without closing it; WriteText adds the content and the closing tag.
void Svg::TextStart(double x, double y, const TextStyle& style) {
  body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(style.size) + "\"";
  // A placed picture names its sans-serif font once, on the whole picture.
  if (style.monospace || mode_ == Texts::kAsGiven) {
    body_ += std::string(" font-family=\"") + (style.monospace ? kMonoFonts : kSansFonts) + "\"";
  }
  body_ += " fill=\"" + EscapeXml(style.fill) + "\"";
  if (style.anchor != Anchor::kStart) body_ += std::string(" text-anchor=\"") + AnchorName(style.anchor) + "\"";
  if (style.bold) body_ += " font-weight=\"bold\"";
  // Rotates about the text's own anchor point, so the text turns in place.
  if (style.rotate != 0) body_ += " transform=\"rotate(" + Num(style.rotate) + " " + Num(x) + " " + Num(y) + ")\"";
  body_ += '>';
}

void Svg::WriteText(double x, double y, const std::vector<TextRun>& runs, const TextStyle& style) {
  TextStart(x, y, style);
  for (const TextRun& run : runs) {
    if (run.text.empty() && run.cls.empty()) continue;  // a named piece stays, empty or not
    // An unnamed run without its own fill is written bare; any other run gets a tspan.
    if (run.fill.empty() && run.cls.empty()) {
      body_ += EscapeXml(run.text);
      continue;
    }
    body_ += "<tspan";
    if (!run.cls.empty()) body_ += " class=\"" + EscapeXml(run.cls) + "\"";
    if (!run.fill.empty()) body_ += " fill=\"" + EscapeXml(run.fill) + "\"";
    body_ += '>' + EscapeXml(run.text) + "</tspan>";
  }
  body_ += "</text>\n";
}

// In as-given mode every box passes. Otherwise the box must lie one unit inside the bounds and
// keep kTextGap from earlier texts. Reserved boxes are tested against the bare box, and are
// skipped when overReserved is set.
bool Svg::Free(const Box& box, const std::optional<Box>& bounds, bool overReserved) const {
  if (mode_ == Texts::kAsGiven) return true;
  // Inside by a pixel: antialiasing must not be cut at the edge.
  if (!box.Within(bounds.value_or(Canvas()).Grown(-1))) return false;
  const Box wide = box.Grown(kTextGap);
  for (const Box& t : texts_) {
    if (wide.Overlaps(t)) return false;
  }
  if (overReserved) return true;
  for (const Box& r : reserved_) {
    if (box.Overlaps(r)) return false;
  }
  return true;
}

// Ignores reserved areas, so a stamp may lie over lines and pictures, but not over text or past
// the canvas.
std::optional<Box> Svg::Stamp(double x, double y, std::string_view text, const TextStyle& style) {
  const Box box = TextBox(x, y, text, style);
  if (!Free(box, std::nullopt, true)) return std::nullopt;
  WriteText(x, y, {{std::string(text)}}, style);
  texts_.push_back(box);
  return box;
}

std::optional<Box> Svg::Text(double x, double y, std::string_view text, const TextStyle& style) {
  return Text(x, y, std::vector<TextRun>{{std::string(text)}}, style);
}

// The box is measured from the joined runs. On failure nothing is written; on success the box is
// recorded so that later texts avoid it.
std::optional<Box> Svg::Text(double x, double y, const std::vector<TextRun>& runs, const TextStyle& style) {
  const Box box = TextBox(x, y, Joined(runs), style);
  if (!Free(box)) return std::nullopt;
  WriteText(x, y, runs, style);
  texts_.push_back(box);
  return box;
}

namespace {

// The anchor and baseline of a text that hangs from (x, y) in the direction (c, s).
Spot Hanging(double x, double y, double c, double s, double fontSize) {
  // SVG y grows downward. A spot to the right (c = 1, s = 0) starts the text there, vertically
  // centred; a spot below (c = 0, s = 1) centres it with its top at y.
  const Anchor anchor = c > 0.38 ? Anchor::kStart : c < -0.38 ? Anchor::kEnd : Anchor::kMiddle;
  const double baseline = s > 0.38    ? y + kAscent * fontSize
                          : s < -0.38 ? y - kDescent * fontSize
                                      : y + (kAscent - kDescent) / 2 * fontSize;
  return {x, baseline, anchor};
}

// `count` directions from `prefer` on, ordered by how far they turn from it.
std::vector<double> Directions(double prefer, int count) {
  std::vector<double> angles;
  // count equal steps around the circle, starting at prefer.
  for (int k = 0; k < count; ++k) angles.push_back(prefer + 2 * std::numbers::pi * k / count);
  // The sort is stable, so directions that turn equally far keep the order in which they were
  // made; the opposite direction comes last.
  std::stable_sort(angles.begin(), angles.end(), [&](double a, double b) {
    return std::abs(std::remainder(a - prefer, 2 * std::numbers::pi)) <
           std::abs(std::remainder(b - prefer, 2 * std::numbers::pi));
  });
  return angles;
}

}  // namespace

// Eight spots at distance gap around the point, nearest preferAngle first, each anchored so the
// text hangs away from the point.
std::vector<Spot> SpotsAround(double x, double y, double gap, double fontSize, double preferAngle) {
  std::vector<Spot> spots;
  for (const double a : Directions(preferAngle, 8)) {
    spots.push_back(Hanging(x + gap * std::cos(a), y + gap * std::sin(a), std::cos(a), std::sin(a), fontSize));
  }
  return spots;
}

void Svg::ReserveLine(double x1, double y1, double x2, double y2, double halfWidth) {
  // Pieces short enough that a slanted line's boxes stay close to it.
  const double length = std::hypot(x2 - x1, y2 - y1);
  // Pieces are at most max(4·halfWidth, 3) long: a 100-unit slanted line with halfWidth 1 gives 25
  // boxes.
  const int pieces = std::max(1, static_cast<int>(std::ceil(length / std::max(4 * halfWidth, 3.0))));
  // A box fits an axis-parallel line exactly, so one box covers it.
  const bool straight = x1 == x2 || y1 == y2;
  for (int i = 0; i < (straight ? 1 : pieces); ++i) {
    const double ax = x1 + (x2 - x1) * i / (straight ? 1 : pieces), ay = y1 + (y2 - y1) * i / (straight ? 1 : pieces);
    const double bx = straight ? x2 : x1 + (x2 - x1) * (i + 1) / pieces, by = straight ? y2 : y1 + (y2 - y1) * (i + 1) / pieces;
    reserved_.push_back({std::min(ax, bx) - halfWidth, std::min(ay, by) - halfWidth, std::max(ax, bx) + halfWidth,
                         std::max(ay, by) + halfWidth});
  }
}

void LeftOut::Add(std::string_view name) {
  // The count is compared before it is raised, so a comma goes before every name but the first.
  if (count_++ > 0) names_ += ", ";
  names_ += name;
}

// After Add("a") and Add("b") this gives "+2 more, not labelled for lack of room: a, b".
std::string LeftOut::Note() const {
  std::string note = "+";
  note.append(std::to_string(count_)).append(" more, not labelled for lack of room: ").append(names_);
  return note;
}

bool Svg::LeaderCrossesText(double x, double y, const Box& box) const {
  // Samples about every 2 units from the point to the nearest point of the box. The inequalities
  // are strict, so touching an edge does not count. The candidate box is not yet in texts_, so it
  // does not count against itself.
  const double tx = std::clamp(x, box.left, box.right), ty = std::clamp(y, box.top, box.bottom);
  const double length = std::hypot(tx - x, ty - y);
  const int steps = static_cast<int>(length / 2) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double px = x + (tx - x) * i / steps, py = y + (ty - y) * i / steps;
    for (const Box& t : texts_) {
      if (px > t.left && px < t.right && py > t.top && py < t.bottom) return true;
    }
  }
  return false;
}

// The first free spot in the label's order wins; failing that, a ring search with a leader runs if
// leaderFrom is set; otherwise nothing is placed.
std::optional<Box> Svg::Place(const Label& label) {
  const std::string text = Joined(label.runs);
  for (const Spot& spot : label.spots) {
    TextStyle style = label.style;
    style.anchor = spot.anchor;
    const Box box = TextBox(spot.x, spot.y, text, style);
    if (!Free(box, label.bounds)) continue;
    WriteText(spot.x, spot.y, label.runs, style);
    texts_.push_back(box);
    return box;
  }
  if (!label.leaderFrom) return std::nullopt;
  const auto [fx, fy] = *label.leaderFrom;
  // Search outwards, the directions nearest the first spot's first.
  double prefer = 0;
  // The search starts toward the first spot, or along +x when there are no spots.
  if (!label.spots.empty()) prefer = std::atan2(label.spots.front().y - fy, label.spots.front().x - fx);
  const std::vector<double> angles = Directions(prefer, 24);
  // Radii run 20, 25, 31.25 and so on up to label.farthest; if farthest is below 20 the search is
  // skipped.
  for (double r = 20; r <= label.farthest; r *= 1.25) {
    for (const double a : angles) {
      const Spot spot = Hanging(fx + r * std::cos(a), fy + r * std::sin(a), std::cos(a), std::sin(a), label.style.size);
      TextStyle style = label.style;
      style.anchor = spot.anchor;
      const double qx = spot.x, baseline = spot.y;
      const Box box = TextBox(qx, baseline, text, style);
      if (!Free(box, label.bounds) || LeaderCrossesText(fx, fy, box)) continue;
      // The leader: from just off the point to just off the text.
      const double tx = std::clamp(fx, box.left, box.right), ty = std::clamp(fy, box.top, box.bottom);
      const double length = std::hypot(tx - fx, ty - fy);
      // With 3 units off the point and 2 off the text, a leader of 6 or less would be at most one
      // unit long, so none is drawn.
      if (length > 6) {
        const double ux = (tx - fx) / length, uy = (ty - fy) / length;
        Line(fx + 3 * ux, fy + 3 * uy, tx - 2 * ux, ty - 2 * uy, {"#777777", "none", 0.8});
      }
      WriteText(qx, baseline, label.runs, style);
      texts_.push_back(box);
      return box;
    }
  }
  return std::nullopt;
}

double Svg::Paragraph(double x, double y, double width, const std::vector<TextRun>& runs, const TextStyle& style,
                      double lineHeight) {
  // Atoms: the words of unnamed runs (each with the blank after it) and named runs whole.
  std::vector<TextRun> atoms;
  // For example, "ab cd" gives the atoms "ab " and "cd"; a run with a class stays one atom.
  for (const TextRun& run : runs) {
    if (!run.cls.empty()) {
      atoms.push_back(run);
      continue;
    }
    std::size_t from = 0;
    while (from < run.text.size()) {
      std::size_t end = run.text.find(' ', from);
      end = end == std::string::npos ? run.text.size() : end + 1;
      atoms.push_back({run.text.substr(from, end - from), run.fill, run.cls});
      from = end;
    }
  }
  const auto widthOf = [&](const std::vector<TextRun>& line) {
    std::string t = Joined(line);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return TextWidth(t, style.size, style.bold, style.monospace);
  };
  std::vector<std::vector<TextRun>> lines(1);
  for (TextRun& atom : atoms) {
    std::vector<TextRun> trial = lines.back();
    trial.push_back(atom);
    // The first atom on an empty line is taken even if too wide, so no line is left empty.
    if (widthOf(trial) <= width || lines.back().empty()) {
      lines.back() = std::move(trial);
    } else {
      lines.push_back({atom});
    }
    // A word wider than the whole line: broken at characters (UTF-8 sequences kept whole).
    while (widthOf(lines.back()) > width && Joined(lines.back()).size() > 1) {
      TextRun& last = lines.back().back();
      std::string rest;
      while (widthOf(lines.back()) > width && last.text.size() > 1) {
        std::size_t cut = last.text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(last.text[cut]) & 0xC0) == 0x80) --cut;
        rest.insert(0, last.text.substr(cut));
        last.text.erase(cut);
      }
      // Nothing could be cut, so stop instead of looping.
      if (rest.empty()) break;
      lines.push_back({{rest, last.fill, last.cls}});
    }
  }
  // Lines no closer than their cells allow.
  lineHeight = std::max(lineHeight, (kAscent + kDescent) * style.size + kTextGap + 0.5);
  double baseline = y;
  bool first = true;
  for (std::vector<TextRun>& pieces : lines) {
    // Words of one ink and name in one run again: blanks at the ends of a <tspan> would be lost.
    std::vector<TextRun> line;
    for (TextRun& piece : pieces) {
      // Only unnamed runs are merged; named runs stay separate so their class survives.
      if (!line.empty() && line.back().fill == piece.fill && line.back().cls == piece.cls && piece.cls.empty()) {
        line.back().text += piece.text;
      } else {
        line.push_back(std::move(piece));
      }
    }
    if (!line.empty()) {
      std::string& tail = line.back().text;
      while (!tail.empty() && tail.back() == ' ') tail.pop_back();
    }
    if (!first) baseline += lineHeight;
    first = false;
    // Down a line at a time until the line is free; the canvas grows under it.
    for (int tries = 0;; ++tries, baseline += lineHeight) {
      // The canvas is grown first; otherwise Free's inside-the-canvas test would refuse a line
      // below the current bottom.
      GrowTo(baseline + kDescent * style.size + 8);
      if (Text(x, baseline, line, style) || tries > 20) break;
    }
  }
  return baseline;
}

void Svg::BeginClippedGroup(double x, double y, double w, double h) {
  // The counter keeps ids distinct within one picture, and prefix_ keeps them apart between
  // pictures inlined on one page.
  const std::string id = prefix_ + "clip" + std::to_string(++clips_);
  body_ += "<clipPath id=\"" + EscapeXml(id) + "\"><rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) +
           "\" height=\"" + Num(h) + "\"/></clipPath>\n<g clip-path=\"url(#" + EscapeXml(id) + ")\">\n";
}

void Svg::BeginGroup(std::string_view tooltip) {
  body_ += "<g>";
  // The title child is shown as a tooltip over the group.
  if (!tooltip.empty()) body_ += "<title>" + EscapeXml(tooltip) + "</title>";
  body_ += "\n";
}

void Svg::EndGroup() { body_ += "</g>\n"; }

void Svg::Embed(double x, double y, const Svg& picture) {
  // Without the declaration, the element begins with "<svg ", so x and y go in right after those
  // five characters.
  std::string element = picture.Finish(false);
  element.insert(std::string_view("<svg ").size(), "x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" ");
  body_ += element;
  // The embedded area is reserved so that later texts avoid it.
  Reserve({x, y, x + picture.width_, y + picture.height_});
}

std::string Svg::Finish(bool standalone) const {
  std::string doc;
  if (standalone) doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string w = Num(width_), h = Num(height_);
  // viewBox matches width and height, so one user unit is one pixel.
  doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\"";
  if (mode_ == Texts::kPlaced) doc += std::string(" font-family=\"") + kSansFonts + "\"";
  doc += ">\n";
  doc += "<title id=\"" + EscapeXml(prefix_) + "title\">" + EscapeXml(title_) + "</title>\n";
  doc += "<desc id=\"" + EscapeXml(prefix_) + "desc\">" + EscapeXml(desc_) + "</desc>\n";
  // Drawn before body_, so it lies under everything.
  doc += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
  doc += body_;
  doc += "</svg>\n";
  return doc;
}

}  // namespace gon::picture
