/*
 * Replays a protocol text in MPFR numbers of options.bits and checks that it really constructs the
 * polygon's vertices. Run splits the text into lines, gives the leading "#" lines to SummaryLine,
 * and sends every other line through ParseStep and Step, which resolve names and compute
 * coordinates into x_, y_ and radius_. Finish then compares each vertex with cos and sin of 2πK/N,
 * and each summary count with the replay's own count. Near-degenerate cases are judged against the
 * object's scale times 2^(-bits/4), and the closest passing margins are recorded. Every failure
 * throws ReplayError carrying its line.
 */
#include "replay.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <gmp.h>
#include <mpfr.h>

#include "mpfr_number.hpp"

namespace gon::construct {
namespace {

// Coordinates and radii stay below 2^kLargestExponent (see the header).
constexpr int kLargestExponent = 40;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// Only space and tab; a "\r" before the newline is removed separately in Run.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A piece of the input for a message: printable ASCII as it is, anything else as \xNN, cut
// short, so that a hostile line cannot fill a terminal or carry control characters.
std::string Quoted(std::string_view s) {
  // At most 40 bytes are shown, with "..." after; a tab, for example, appears as \x09.
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < s.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (s.size() > kShown) out += "...";
  return out + "'";
}

// |v| < 2^e (mpfr_get_exp: 2^(exp-1) <= |v| < 2^exp).
bool AbsBelow(mpfr_srcptr v, mpfr_exp_t e) {
  // mpfr_get_exp means nothing for zero, so zero is handled first, and NaN or an infinity is never
  // below. For example, 3 has exponent 2, so AbsBelow(3, 2) holds, while 4 has exponent 3 and does
  // not.
  if (mpfr_zero_p(v)) return true;
  return mpfr_number_p(v) && mpfr_get_exp(v) <= e;
}

std::string Show(mpfr_srcptr x, int digits = 3) {
  char buf[128];
  // digits are significant digits; snprintf cuts anything past 127 characters.
  mpfr_snprintf(buf, sizeof buf, "%.*Rg", digits, x);
  return buf;
}

// One step as written, before any name is looked up.
enum class Verb { kPoint, kLine, kCircle, kIntersect, kSegment };

// The views point into the protocol text passed to Replay, so that text must outlive the replay.
struct Parsed {
  std::string_view name;  // empty for a Segment
  Verb verb = Verb::kLine;
  std::array<std::string_view, 3> args{};
  int argc = 0;
};

// Reads one trimmed step line from left to right. Each reading method skips spaces first, so any
// spacing between tokens is accepted.
class Cursor {
 public:
  Cursor(std::string_view s, std::int64_t line) : s_(s), line_(line) {}

  void SkipSpace() {
    while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
  }
  bool AtEnd() {
    SkipSpace();
    return i_ == s_.size();
  }
  // A run of letters, digits and "_" (possibly empty).
  std::string_view Word() {
    // Callers check for an empty result: a name, verb or argument must not be empty.
    SkipSpace();
    const std::size_t start = i_;
    while (i_ < s_.size() && IsWordChar(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }
  bool Accept(char c) {
    SkipSpace();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(char c, const std::string& where) {
    if (!Accept(c)) Fail(std::string("expected '") + c + "' " + where + Here());
  }
  // What the cursor is on, for a message.
  std::string Here() const {
    if (i_ >= s_.size()) return ", found the end of the line";
    return ", found " + Quoted(s_.substr(i_, 12));
  }
  [[noreturn]] void Fail(const std::string& what) const { throw ReplayError(line_, what); }

 private:
  std::string_view s_;
  std::int64_t line_;
  std::size_t i_ = 0;
};

// word must not be empty, because front() is read; ParseStep rejects an empty word before calling
// this.
void CheckName(std::string_view word, std::int64_t line) {
  if (word.size() > kReplayMaxNameLength) {
    throw ReplayError(line, "the name " + Quoted(word) + " is longer than " + std::to_string(kReplayMaxNameLength) +
                                " characters");
  }
  if (!IsLetter(word.front())) throw ReplayError(line, Quoted(word) + " is not a name (a name begins with a letter)");
}

Parsed ParseStep(std::string_view text, std::int64_t line) {
  Cursor c(text, line);
  Parsed p;
  std::string_view first = c.Word();
  if (first.empty()) c.Fail("expected a name or Segment" + c.Here());
  std::string_view verb;
  // "Segment" counts as the verb only when "(" follows, so "Segment = Line(A, B)" defines an
  // ordinary name.
  if (first == "Segment" && c.Accept('(')) {
    verb = first;
  } else {
    CheckName(first, line);
    p.name = first;
    c.Expect('=', "after the name");
    verb = c.Word();
    c.Expect('(', "after " + (verb.empty() ? std::string("'='") : Quoted(verb)));
  }
  // least is 2 for every verb. Circle (centre and radius, or centre and two radius points) and
  // Intersect (two objects and a choice) accept a third argument.
  std::size_t least = 2, most = 2;
  if (verb == "Point") {
    p.verb = Verb::kPoint;
  } else if (verb == "Line") {
    p.verb = Verb::kLine;
  } else if (verb == "Circle") {
    p.verb = Verb::kCircle;
    most = 3;
  } else if (verb == "Intersect") {
    p.verb = Verb::kIntersect;
    most = 3;
  } else if (verb == "Segment") {
    p.verb = Verb::kSegment;
  } else {
    c.Fail("unknown step " + Quoted(verb) + " (Point, Line, Circle, Intersect or Segment)");
  }
  std::size_t n = 0;
  do {
    const std::string_view arg = c.Word();
    if (arg.empty()) c.Fail("expected a name" + c.Here());
    // This check comes before storing, so args, which has three slots, is never written past. In
    // Circle(A, B, C, D), D is met with n at 3 and fails.
    if (n == most) c.Fail(std::string(verb) + " takes at most " + std::to_string(most) + " arguments");
    p.args[n++] = arg;
  } while (c.Accept(','));
  c.Expect(')', "after the arguments");
  if (!c.AtEnd()) c.Fail("unexpected text after ')'" + c.Here());
  // The count is checked only after ")" and the line end, so "Line(A)" is reported as one argument
  // found.
  if (n < least) c.Fail(std::string(verb) + " takes " + std::to_string(least) + " arguments, found " + std::to_string(n));
  p.argc = static_cast<int>(n);
  return p;
}

// The name a line defines, if it looks like a definition (for telling a forward reference from
// a name that is never defined).
std::string_view DefinedName(std::string_view line) {
  // Used only for messages: "V = Intersect(l9, unit, 2)" gives "V", while comment lines and
  // Segment lines give an empty view.
  line = Trim(line);
  std::size_t i = 0;
  while (i < line.size() && IsWordChar(line[i])) ++i;
  const std::string_view name = line.substr(0, i);
  const std::string_view rest = Trim(line.substr(i));
  if (name.empty() || !IsLetter(name.front()) || rest.empty() || rest.front() != '=') return {};
  return name;
}

enum class Kind : std::uint8_t { kPoint, kLine, kCircle };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::kPoint:
      return "a point";
    case Kind::kLine:
      return "a line";
    case Kind::kCircle:
      return "a circle";
  }
  return "?";
}

struct Object {
  Kind kind;
  // A point: its slot in the coordinate arrays. A line: the slots of its two points. A circle:
  // the slot of its centre in `a`, of its radius in `b`.
  std::int32_t a = -1, b = -1;
  // The line of the definition, quoted by later messages.
  std::int64_t line = 0;
  std::string name;
};

// The summary keys in their order, and where each goes.
struct SummaryKey {
  // read and counted are member pointers, so Finish can compare each key's summary value with its
  // replayed count in one loop. The array index also picks the key's slot in summaryLines_.
  std::string_view key;
  std::optional<std::int64_t> ReplaySummary::*read;
  std::int64_t ReplayCounts::*counted;
  std::string_view what;
};
constexpr std::array<SummaryKey, 5> kSummaryKeys{{
    {"carlyle circles", &ReplaySummary::carlyleCircles, &ReplayCounts::carlyleCircles, "Carlyle circles"},
    {"circles", &ReplaySummary::circles, &ReplayCounts::circles, "circles"},
    {"lines", &ReplaySummary::lines, &ReplayCounts::lines, "lines"},
    {"points", &ReplaySummary::points, &ReplayCounts::points, "points"},
    {"simplicity", &ReplaySummary::simplicity, &ReplayCounts::simplicity, "for the simplicity"},
}};

// "carlyle" and digits, or "carlyle", digits, "_" and digits.
bool IsCarlyleName(std::string_view name) {
  // Carlyle circles are recognised only by name: "carlyle12" and "carlyle3_1" count, while
  // "carlyle" and "carlyle_1" do not.
  constexpr std::string_view kPrefix = "carlyle";
  if (!name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  const auto digits = [](std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit); };
  const std::size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return digits(name);
  return digits(name.substr(0, underscore)) && digits(name.substr(underscore + 1));
}

class Replayer {
 public:
  // With bits 256, thresholdExponent_ is -64. The 16 scratch numbers t_ are reused by every
  // geometric step: 0 to 11 hold working values, and 12 to 15 hold the two candidates of an
  // intersection.
  explicit Replayer(const ReplayOptions& options)
      : options_(options),
        bits_(options.bits),
        thresholdExponent_(-(options.bits / 4)),
        t_{MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits),
           MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits),
           MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits),
           MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits), MpfrNumber(options.bits)} {}

  ReplayResult Run(std::string_view text) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t line = 0;
    bool leading = true;  // still in the comments before the first step: the summary
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      std::string_view raw = text.substr(0, nl);
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
      // rest_ is set before the line is handled, so Lookup can search the lines not yet read for a
      // forward definition.
      rest_ = text;
      if (++line > kReplayMaxLines) {
        throw ReplayError(line, "more than " + std::to_string(kReplayMaxLines) + " lines");
      }
      // Removing the "\r" first lets CRLF text replay and keeps it out of the length limit.
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      if (raw.size() > kReplayMaxLineLength) {
        throw ReplayError(line, "longer than " + std::to_string(kReplayMaxLineLength) + " characters");
      }
      const std::string_view s = Trim(raw);
      if (s.empty()) continue;
      if (s.front() == '#') {
        // Only "#" lines before the first step are read as summary; later comments, and leading
        // ones that match no key, are ignored.
        if (leading) SummaryLine(s.substr(1), line);
        continue;
      }
      leading = false;
      Step(ParseStep(s, line), line);
    }
    lastLine_ = line;
    Finish();
    result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result_;
  }

 private:
  // ---- the summary ----

  void SummaryLine(std::string_view s, std::int64_t line) {
    s = Trim(s);
    for (const SummaryKey& k : kSummaryKeys) {
      // The key must be followed directly by ":", so "circles" does not match a "carlyle circles"
      // line or "circlesx:".
      if (!s.starts_with(k.key) || s.size() == k.key.size() || s[k.key.size()] != ':') continue;
      const std::string_view value = Trim(s.substr(k.key.size() + 1));
      // At most 18 digits keep stoll below 2^63, since 10^18 - 1 fits.
      if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), IsDigit)) {
        throw ReplayError(line, "the summary count " + Quoted(k.key) + " is not a number: " + Quoted(value));
      }
      std::optional<std::int64_t>& read = result_.summary.*k.read;
      if (read) throw ReplayError(line, "the summary count " + Quoted(k.key) + " is given twice");
      read = std::stoll(std::string(value));
      summaryLines_[static_cast<std::size_t>(&k - kSummaryKeys.data())] = line;
      return;
    }
  }

  // ---- names ----

  std::int32_t Lookup(std::string_view name, std::int64_t line) {
    // name is never empty here, because ParseStep refuses empty arguments. A digit choice such as
    // "1" fails here when it is used as a name.
    if (!IsLetter(name.front()) || name.size() > kReplayMaxNameLength) {
      throw ReplayError(line, Quoted(name) + " is not a name");
    }
    const auto it = names_.find(std::string(name));
    if (it != names_.end()) return it->second;
    // Defined further down, or nowhere: the text not yet read says which.
    std::string_view rest = rest_;
    std::int64_t later = line;
    // The search is bounded like the main loop: each later line is cut at one character past the
    // line limit, and the first later definition found gives the reported line number.
    while (!rest.empty() && later < kReplayMaxLines) {
      const std::size_t nl = rest.find('\n');
      ++later;
      if (DefinedName(rest.substr(0, std::min(nl, kReplayMaxLineLength + 1))) == name) {
        throw ReplayError(line, Quoted(name) + " is used before it is defined (on line " + std::to_string(later) + ")");
      }
      rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    }
    throw ReplayError(line, Quoted(name) + " is not defined");
  }

  const Object& Use(std::string_view name, Kind kind, std::int64_t line) {
    const Object& o = objects_[static_cast<std::size_t>(Lookup(name, line))];
    if (o.kind != kind) {
      throw ReplayError(line, Quoted(name) + " is " + KindName(o.kind) + " where " + KindName(kind) + " is needed");
    }
    return o;
  }

  void Define(std::string_view name, Kind kind, std::int32_t a, std::int32_t b, std::int64_t line) {
    // try_emplace keeps the first definition, so a repeated name is refused and the message points
    // to the earlier line. The new index is objects_.size() before the push.
    auto [it, fresh] = names_.try_emplace(std::string(name), static_cast<std::int32_t>(objects_.size()));
    if (!fresh) {
      throw ReplayError(line, Quoted(name) + " is defined again (first on line " +
                                  std::to_string(objects_[static_cast<std::size_t>(it->second)].line) + ")");
    }
    objects_.push_back({kind, a, b, line, std::string(name)});
  }

  // ---- the steps ----

  void Step(const Parsed& p, std::int64_t line) {
    ++result_.steps;
    const std::int64_t index = result_.steps - 1;  // 0 and 1 are O and E
    // The first two steps must be exactly O and E, with their arguments compared as text, and any
    // later Point is refused. Points are otherwise created only by Intersect, so counts.points
    // does not include O and E.
    if (p.verb == Verb::kPoint || index < 2) {
      const bool o = index == 0 && p.verb == Verb::kPoint && p.name == "O" && p.argc == 2 && p.args[0] == "0" &&
                     p.args[1] == "0";
      const bool e = index == 1 && p.verb == Verb::kPoint && p.name == "E" && p.argc == 2 && p.args[0] == "1" &&
                     p.args[1] == "0";
      if (!o && !e) {
        throw ReplayError(line, index == 0   ? "the first step must be O = Point(0, 0)"
                                : index == 1 ? "the second step must be E = Point(1, 0)"
                                             : "a Point other than the given O = Point(0, 0) and E = Point(1, 0)");
      }
      const std::int32_t slot = NewPoint();
      mpfr_set_ui(X(slot), o ? 0 : 1, MPFR_RNDN);
      mpfr_set_ui(Y(slot), 0, MPFR_RNDN);
      pointMagnitude_[static_cast<std::size_t>(slot)] = o ? 0 : 1;
      Define(p.name, Kind::kPoint, slot, -1, line);
      return;
    }
    switch (p.verb) {
      case Verb::kPoint:
        break;  // handled above
      case Verb::kLine: {
        const std::int32_t a = Use(p.args[0], Kind::kPoint, line).a;
        const std::int32_t b = Use(p.args[1], Kind::kPoint, line).a;
        Apart(a, b, line, "its two points");
        ++result_.counts.lines;
        // Simplicity adds 3 per line and 3 or 4 per circle, by its argument count. Segments change
        // neither the simplicity nor any count.
        result_.counts.simplicity += 3;
        Define(p.name, Kind::kLine, a, b, line);
        return;
      }
      case Verb::kCircle: {
        const std::int32_t centre = Use(p.args[0], Kind::kPoint, line).a;
        const std::int32_t b = Use(p.args[1], Kind::kPoint, line).a;
        const std::int32_t c = p.argc == 3 ? Use(p.args[2], Kind::kPoint, line).a : centre;
        // Circle(A, B): radius |AB|; Circle(A, B, C): radius |BC|.
        const std::int32_t from = p.argc == 3 ? b : centre, to = p.argc == 3 ? c : b;
        Apart(from, to, line, "the two points of its radius");
        // A circle object keeps its centre's point slot in a and its radius's slot in radius_ in
        // b. Magnitude refuses a radius of 2^40 or more.
        const std::int32_t slot = static_cast<std::int32_t>(radius_.size());
        radius_.emplace_back(bits_);
        Distance(radius_.back().get(), from, to);
        radiusMagnitude_.push_back(Magnitude(radius_.back().get(), line));
        ++result_.counts.circles;
        result_.counts.simplicity += p.argc == 3 ? 4 : 3;
        if (IsCarlyleName(p.name)) ++result_.counts.carlyleCircles;
        Define(p.name, Kind::kCircle, centre, slot, line);
        return;
      }
      case Verb::kIntersect:
        Intersect(p, line);
        return;
      case Verb::kSegment: {
        const std::int32_t a = Use(p.args[0], Kind::kPoint, line).a;
        const std::int32_t b = Use(p.args[1], Kind::kPoint, line).a;
        Apart(a, b, line, "its two points");
        ++result_.segments;
        return;
      }
    }
  }

  void Intersect(const Parsed& p, std::int64_t line) {
    const auto object = [&](std::string_view name) -> const Object& {
      const Object& o = objects_[static_cast<std::size_t>(Lookup(name, line))];
      if (o.kind == Kind::kPoint) throw ReplayError(line, Quoted(name) + " is a point where a line or circle is needed");
      return o;
    };
    const Object& x = object(p.args[0]);
    const Object& y = object(p.args[1]);
    const std::string both = Quoted(p.args[0]) + " and " + Quoted(p.args[1]);
    // The slot is taken before any geometry. If a check throws, the replay ends, so an unfilled
    // slot is never read.
    const std::int32_t slot = NewPoint();
    if (x.kind == Kind::kLine && y.kind == Kind::kLine) {
      if (p.argc == 3) throw ReplayError(line, "two lines meet in one point: no choice after them");
      LineLine(x, y, slot, line, both);
    } else {
      if (p.argc != 3) throw ReplayError(line, "a circle meets in two points: say which (1, 2 or a point)");
      // The choosing point first, so that its use is checked before any geometry.
      std::int32_t near = -1;
      int choice = 0;
      if (p.args[2] == "1" || p.args[2] == "2") {
        choice = p.args[2] == "1" ? 1 : 2;
      } else if (IsLetter(p.args[2].front())) {
        near = Use(p.args[2], Kind::kPoint, line).a;
      } else {
        throw ReplayError(line, "the choice " + Quoted(p.args[2]) + " is neither 1, 2 nor a point");
      }
      if (x.kind == Kind::kCircle && y.kind == Kind::kCircle) {
        CircleCircle(x, y, line, both);
      } else {
        // The line is always passed first, so the order of candidates follows the line's direction
        // whichever argument order was written.
        LineCircle(x.kind == Kind::kLine ? x : y, x.kind == Kind::kLine ? y : x, line, both);
      }
      Choose(choice, near, slot, line, both);
    }
    // This also refuses a new point with a coordinate of 2^40 or more.
    pointMagnitude_[static_cast<std::size_t>(slot)] = PointMagnitude(slot, line);
    ++result_.counts.points;
    Define(p.name, Kind::kPoint, slot, -1, line);
  }

  // ---- geometry; the two candidates of an intersection go to (t_[12], t_[13]) and
  // (t_[14], t_[15]) ----

  mpfr_ptr T(int i) { return t_[static_cast<std::size_t>(i)].get(); }
  // x_ and y_ grow together in NewPoint, so one slot indexes both.
  mpfr_ptr X(std::int32_t slot) { return x_[static_cast<std::size_t>(slot)].get(); }
  mpfr_ptr Y(std::int32_t slot) { return y_[static_cast<std::size_t>(slot)].get(); }
  mpfr_ptr R(std::int32_t slot) { return radius_[static_cast<std::size_t>(slot)].get(); }
  double PM(std::int32_t slot) const { return pointMagnitude_[static_cast<std::size_t>(slot)]; }
  double RM(std::int32_t slot) const { return radiusMagnitude_[static_cast<std::size_t>(slot)]; }

  std::int32_t NewPoint() {
    x_.emplace_back(bits_);
    y_.emplace_back(bits_);
    pointMagnitude_.push_back(0);
    return static_cast<std::int32_t>(x_.size() - 1);
  }

  // |v| as a double, refused beyond the largest coordinate.
  double Magnitude(mpfr_srcptr v, std::int64_t line) {
    // The double is kept only as a scale for the zero thresholds.
    if (!AbsBelow(v, kLargestExponent)) {
      throw ReplayError(line, "a coordinate or radius of 2^" + std::to_string(kLargestExponent) + " or more: " + Show(v));
    }
    return std::fabs(mpfr_get_d(v, MPFR_RNDN));
  }
  double PointMagnitude(std::int32_t slot, std::int64_t line) {
    return std::max(Magnitude(X(slot), line), Magnitude(Y(slot), line));
  }

  void Distance(mpfr_ptr out, std::int32_t a, std::int32_t b) {
    // Distance overwrites T(0) and T(1), so callers must hold nothing there.
    mpfr_sub(T(0), X(b), X(a), MPFR_RNDN);
    mpfr_sub(T(1), Y(b), Y(a), MPFR_RNDN);
    mpfr_hypot(out, T(0), T(1), MPFR_RNDN);
  }

  // Whether v counts as zero at this scale: v < scale x 2^(-bits/4).
  bool Negligible(mpfr_srcptr v, double scale) {
    // A scale below 1 counts as 1. With bits 256 and scale 10, v counts as zero exactly when |v /
    // 10| < 2^-64.
    mpfr_div_d(T(11), v, std::max(scale, 1.0), MPFR_RNDN);
    return AbsBelow(T(11), thresholdExponent_);
  }
  std::string Threshold(double scale) {
    MpfrNumber t(53);
    // The same bound as Negligible, computed as a 53-bit number, only for messages.
    mpfr_set_d(t.get(), std::max(scale, 1.0), MPFR_RNDN);
    mpfr_mul_2si(t.get(), t.get(), thresholdExponent_, MPFR_RNDN);
    return Show(t.get(), 2);
  }

  static void Smallest(ReplayMargin& m, mpfr_srcptr v, std::int64_t line) {
    const double d = mpfr_get_d(v, MPFR_RNDN);
    // m.line is 0 until a value is kept, since lines start at 1; after that only a smaller value
    // replaces the stored one.
    if (m.line == 0 || d < m.value) m = {d, line};
  }

  void Apart(std::int32_t a, std::int32_t b, std::int64_t line, const char* what) {
    Distance(T(2), a, b);
    // The scale is the larger point magnitude, so the same distance counts as zero more readily
    // far from O.
    const double scale = std::max(PM(a), PM(b));
    if (Negligible(T(2), scale)) {
      throw ReplayError(line, std::string(what) + " are the same (" + Show(T(2)) + " apart, below " + Threshold(scale) + ")");
    }
  }

  void LineLine(const Object& l1, const Object& l2, std::int32_t slot, std::int64_t line, const std::string& both) {
    mpfr_sub(T(0), X(l1.b), X(l1.a), MPFR_RNDN);  // d1
    mpfr_sub(T(1), Y(l1.b), Y(l1.a), MPFR_RNDN);
    mpfr_sub(T(2), X(l2.b), X(l2.a), MPFR_RNDN);  // d2
    mpfr_sub(T(3), Y(l2.b), Y(l2.a), MPFR_RNDN);
    mpfr_fmms(T(4), T(0), T(3), T(1), T(2), MPFR_RNDN);  // d1 x d2
    mpfr_hypot(T(5), T(0), T(1), MPFR_RNDN);
    mpfr_hypot(T(6), T(2), T(3), MPFR_RNDN);
    mpfr_mul(T(5), T(5), T(6), MPFR_RNDN);
    mpfr_div(T(6), T(4), T(5), MPFR_RNDN);  // the sine of the angle
    mpfr_abs(T(6), T(6), MPFR_RNDN);
    // The sine has no unit, so the threshold uses scale 1.
    if (Negligible(T(6), 1)) {
      throw ReplayError(line, both + " are parallel (the sine of their angle is " + Show(T(6)) + ", below " +
                                  Threshold(1) + ")");
    }
    Smallest(result_.angle, T(6), line);
    mpfr_sub(T(7), X(l2.a), X(l1.a), MPFR_RNDN);  // w = A2 - A1
    mpfr_sub(T(8), Y(l2.a), Y(l1.a), MPFR_RNDN);
    mpfr_fmms(T(9), T(7), T(3), T(8), T(2), MPFR_RNDN);  // w x d2
    // P = A1 + t d1 with t = (w x d2) / (d1 x d2). For lines through (0,0),(1,0) and
    // (0.5,-1),(0.5,1): d1 x d2 = 2, w x d2 = 1, t = 0.5, so P = (0.5, 0).
    mpfr_div(T(9), T(9), T(4), MPFR_RNDN);               // t
    mpfr_fma(X(slot), T(9), T(0), X(l1.a), MPFR_RNDN);
    mpfr_fma(Y(slot), T(9), T(1), Y(l1.a), MPFR_RNDN);
  }

  // Candidate 1 is met first going along the line from its first point to its second.
  void LineCircle(const Object& l, const Object& c, std::int64_t line, const std::string& both) {
    // Candidates are A + (t0 - h)u and A + (t0 + h)u. For the line O to E and the unit circle at
    // O: t0 = 0, the distance is 0 and h = 1, so candidate 1 is (-1, 0) and candidate 2 is (1, 0).
    const double scale = std::max({PM(l.a), PM(l.b), PM(c.a), RM(c.b)});
    mpfr_sub(T(0), X(l.b), X(l.a), MPFR_RNDN);
    mpfr_sub(T(1), Y(l.b), Y(l.a), MPFR_RNDN);
    mpfr_hypot(T(2), T(0), T(1), MPFR_RNDN);
    mpfr_div(T(0), T(0), T(2), MPFR_RNDN);  // u, the unit direction
    mpfr_div(T(1), T(1), T(2), MPFR_RNDN);
    mpfr_sub(T(3), X(c.a), X(l.a), MPFR_RNDN);  // w = C - A
    mpfr_sub(T(4), Y(c.a), Y(l.a), MPFR_RNDN);
    mpfr_fmma(T(5), T(3), T(0), T(4), T(1), MPFR_RNDN);  // t0 = w . u, the foot of C
    mpfr_fmms(T(6), T(3), T(1), T(4), T(0), MPFR_RNDN);  // w x u, the distance of C from the line
    mpfr_abs(T(6), T(6), MPFR_RNDN);
    mpfr_sub(T(7), R(c.b), T(6), MPFR_RNDN);
    mpfr_add(T(8), R(c.b), T(6), MPFR_RNDN);
    mpfr_mul(T(7), T(7), T(8), MPFR_RNDN);  // r^2 - dist^2
    if (mpfr_sgn(T(7)) < 0) {
      mpfr_sub(T(8), T(6), R(c.b), MPFR_RNDN);
      // Missed always throws, so the square root below never sees a negative value.
      Missed(T(8), scale, line, both);
    }
    mpfr_sqrt(T(7), T(7), MPFR_RNDN);  // half the chord
    mpfr_mul_2ui(T(8), T(7), 1, MPFR_RNDN);
    Separated(T(8), scale, line, both);
    mpfr_sub(T(9), T(5), T(7), MPFR_RNDN);
    mpfr_fma(T(12), T(9), T(0), X(l.a), MPFR_RNDN);
    mpfr_fma(T(13), T(9), T(1), Y(l.a), MPFR_RNDN);
    mpfr_add(T(9), T(5), T(7), MPFR_RNDN);
    mpfr_fma(T(14), T(9), T(0), X(l.a), MPFR_RNDN);
    mpfr_fma(T(15), T(9), T(1), Y(l.a), MPFR_RNDN);
    // Kept for Choose, which weighs its distance comparison on the same scale.
    scale_ = scale;
  }

  // Candidate 1 lies left of the direction from the first centre to the second.
  void CircleCircle(const Object& c1, const Object& c2, std::int64_t line, const std::string& both) {
    // Example: centres (0,0) and (2,0) with radii 2 and 2. Then d = 2, a = (0 + 4) / 4 = 1 and h^2
    // = (2 - 1)(2 + 1) = 3. M is (1, 0), and candidate 1 is (1, √3), to the left of the +x
    // direction. With radii 1 and 1, h is 0 and Separated reports that they touch.
    const double scale = std::max({PM(c1.a), PM(c2.a), RM(c1.b), RM(c2.b)});
    mpfr_sub(T(0), X(c2.a), X(c1.a), MPFR_RNDN);  // D
    mpfr_sub(T(1), Y(c2.a), Y(c1.a), MPFR_RNDN);
    mpfr_hypot(T(2), T(0), T(1), MPFR_RNDN);  // d
    if (Negligible(T(2), scale)) {
      throw ReplayError(line, both + " have the same centre (" + Show(T(2)) + " apart, below " + Threshold(scale) + ")");
    }
    mpfr_div(T(0), T(0), T(2), MPFR_RNDN);  // D / d
    mpfr_div(T(1), T(1), T(2), MPFR_RNDN);
    // a = (r1^2 - r2^2 + d^2) / 2d: how far along D the chord lies.
    mpfr_sub(T(3), R(c1.b), R(c2.b), MPFR_RNDN);
    mpfr_add(T(4), R(c1.b), R(c2.b), MPFR_RNDN);
    mpfr_mul(T(3), T(3), T(4), MPFR_RNDN);
    mpfr_fma(T(3), T(2), T(2), T(3), MPFR_RNDN);
    mpfr_div(T(3), T(3), T(2), MPFR_RNDN);
    mpfr_div_2ui(T(3), T(3), 1, MPFR_RNDN);
    // h^2 = r1^2 - a^2
    mpfr_sub(T(4), R(c1.b), T(3), MPFR_RNDN);
    mpfr_add(T(5), R(c1.b), T(3), MPFR_RNDN);
    mpfr_mul(T(4), T(4), T(5), MPFR_RNDN);
    if (mpfr_sgn(T(4)) < 0) {
      // Apart by d - (r1 + r2), or one inside the other by |r1 - r2| - d.
      mpfr_add(T(5), R(c1.b), R(c2.b), MPFR_RNDN);
      mpfr_sub(T(5), T(2), T(5), MPFR_RNDN);
      mpfr_sub(T(6), R(c1.b), R(c2.b), MPFR_RNDN);
      mpfr_abs(T(6), T(6), MPFR_RNDN);
      mpfr_sub(T(6), T(6), T(2), MPFR_RNDN);
      mpfr_max(T(5), T(5), T(6), MPFR_RNDN);
      Missed(T(5), scale, line, both);
    }
    mpfr_sqrt(T(4), T(4), MPFR_RNDN);
    mpfr_mul_2ui(T(8), T(4), 1, MPFR_RNDN);
    Separated(T(8), scale, line, both);
    mpfr_fma(T(6), T(3), T(0), X(c1.a), MPFR_RNDN);  // M, the middle of the chord
    mpfr_fma(T(7), T(3), T(1), Y(c1.a), MPFR_RNDN);
    // left: M + h (-Dy, Dx) / d
    mpfr_mul(T(9), T(4), T(1), MPFR_RNDN);
    mpfr_mul(T(10), T(4), T(0), MPFR_RNDN);
    mpfr_sub(T(12), T(6), T(9), MPFR_RNDN);
    mpfr_add(T(13), T(7), T(10), MPFR_RNDN);
    mpfr_add(T(14), T(6), T(9), MPFR_RNDN);
    mpfr_sub(T(15), T(7), T(10), MPFR_RNDN);
    scale_ = scale;
  }

  // Two objects that do not meet, by `gap`: a tangency when the gap is within the rounding.
  [[noreturn]] void Missed(mpfr_srcptr gap, double scale, std::int64_t line, const std::string& both) {
    // The gap separates a near tangency, within the rounding threshold, from circles or lines that
    // clearly do not meet. Both cases throw.
    if (Negligible(gap, scale)) {
      throw ReplayError(line, both + " touch: they miss each other by " + Show(gap) + ", below " + Threshold(scale) +
                                  ", so they meet in one point");
    }
    throw ReplayError(line, both + " do not meet (they miss each other by " + Show(gap) + ")");
  }

  void Separated(mpfr_srcptr gap, double scale, std::int64_t line, const std::string& both) {
    if (Negligible(gap, scale)) {
      throw ReplayError(line, both + " touch: their two common points are " + Show(gap) + " apart, below " +
                                  Threshold(scale));
    }
    // Records the shortest chord that still passed, as the result's separation margin.
    Smallest(result_.separation, gap, line);
  }

  // Puts candidate `choice` (1 or 2), or the one nearer to point `near`, into `slot`.
  void Choose(int choice, std::int32_t near, std::int32_t slot, std::int64_t line, const std::string& both) {
    // Candidate 1 is chosen only when it is strictly nearer to the point. A difference of
    // distances within the threshold is refused, because rounding could then pick either one. T(0)
    // to T(4) are reused, while the candidates stay in T(12) to T(15).
    if (near >= 0) {
      const double scale = std::max(scale_, PM(near));
      mpfr_sub(T(0), T(12), X(near), MPFR_RNDN);
      mpfr_sub(T(1), T(13), Y(near), MPFR_RNDN);
      mpfr_hypot(T(2), T(0), T(1), MPFR_RNDN);
      mpfr_sub(T(0), T(14), X(near), MPFR_RNDN);
      mpfr_sub(T(1), T(15), Y(near), MPFR_RNDN);
      mpfr_hypot(T(3), T(0), T(1), MPFR_RNDN);
      mpfr_sub(T(4), T(2), T(3), MPFR_RNDN);
      choice = mpfr_sgn(T(4)) < 0 ? 1 : 2;
      mpfr_abs(T(4), T(4), MPFR_RNDN);
      if (Negligible(T(4), scale)) {
        throw ReplayError(line, "the choosing point is as near to one common point of " + both +
                                    " as to the other (the distances differ by " + Show(T(4)) + ", below " +
                                    Threshold(scale) + ")");
      }
      Smallest(result_.choice, T(4), line);
    }
    mpfr_set(X(slot), T(choice == 1 ? 12 : 14), MPFR_RNDN);
    mpfr_set(Y(slot), T(choice == 1 ? 13 : 15), MPFR_RNDN);
  }

  // ---- the end ----

  void Finish() {
    if (result_.steps < 2) throw ReplayError(std::max<std::int64_t>(lastLine_, 1), "the protocol ends before O and E");
    const Object& last = objects_.back();
    const std::int64_t n = options_.sides;
    const auto vertex = [&](std::int64_t k, const std::string& name) {
      const auto it = names_.find(name);
      if (it == names_.end()) {
        throw ReplayError(lastLine_, "the protocol ends without the vertex " + name);
      }
      const Object& v = objects_[static_cast<std::size_t>(it->second)];
      if (v.kind != Kind::kPoint) throw ReplayError(v.line, "the vertex " + name + " is " + KindName(v.kind));
      CheckVertex(v, k);
      return &v == &last;
    };
    bool lastIsVertex = false;
    // options_.vertex 0 means every vertex V0 ... V(N-1); any other value checks only the single
    // vertex named V.
    if (options_.vertex != 0) {
      lastIsVertex = vertex(options_.vertex, "V");
    } else {
      for (std::int64_t k = 0; k < n; ++k) {
        char name[24];  // formatted, not "V" + std::to_string(k): gcc 12 warns wrongly about that
        std::snprintf(name, sizeof name, "V%lld", static_cast<long long>(k));
        // vertex is called before the ||, so every vertex is checked even once the last definition
        // has been found.
        lastIsVertex = vertex(k, name) || lastIsVertex;
      }
    }
    if (!lastIsVertex) {
      throw ReplayError(last.line, "the last definition is " + Quoted(last.name) + ", not " +
                                       (options_.vertex != 0 ? std::string("the vertex V") : "a vertex"));
    }
    // Only counts that the summary gives are compared; a missing key is skipped.
    for (std::size_t i = 0; i < kSummaryKeys.size(); ++i) {
      const SummaryKey& k = kSummaryKeys[i];
      const std::optional<std::int64_t>& read = result_.summary.*k.read;
      const std::int64_t counted = result_.counts.*k.counted;
      if (read && *read != counted) {
        throw ReplayError(summaryLines_[i], "the summary says " + std::to_string(*read) + " " + std::string(k.what) +
                                                ", the replay counts " + std::to_string(counted));
      }
    }
  }

  void CheckVertex(const Object& v, std::int64_t k) {
    // N below 2^32 fits an unsigned long everywhere (32 bits on i686 and Windows); K, below N,
    // is exact as a double.
    const auto n = static_cast<unsigned long>(options_.sides);
    mpfr_set_d(T(0), static_cast<double>(k), MPFR_RNDN);
    // mpfr_cosu(x, u) gives cos(2πx/u), so for N 17 and K 3 the target is (cos(6π/17),
    // sin(6π/17)).
    mpfr_cosu(T(1), T(0), n, MPFR_RNDN);
    mpfr_sinu(T(2), T(0), n, MPFR_RNDN);
    mpfr_sub(T(3), X(v.a), T(1), MPFR_RNDN);
    mpfr_sub(T(4), Y(v.a), T(2), MPFR_RNDN);
    mpfr_hypot(T(5), T(3), T(4), MPFR_RNDN);
    // The vertex fails when its distance from the target is at least 1 x 2^-toleranceExponent.
    if (mpfr_cmp_ui_2exp(T(5), 1, -options_.toleranceExponent) >= 0) {
      throw ReplayError(v.line, v.name + " = (" + Show(X(v.a), 20) + ", " + Show(Y(v.a), 20) + ") is " + Show(T(5)) +
                                    " from vertex " + std::to_string(k) + " of the " + std::to_string(n) +
                                    "-gon, not within 2^-" + std::to_string(options_.toleranceExponent));
    }
    const double error = mpfr_get_d(T(5), MPFR_RNDN);
    // finalError keeps the largest error over the checked vertices, together with the line of that
    // vertex.
    if (result_.finalLine == 0 || error > result_.finalError) {
      result_.finalError = error;
      result_.finalLine = v.line;
    }
  }

  const ReplayOptions options_;
  const mpfr_prec_t bits_;
  const mpfr_exp_t thresholdExponent_;
  std::array<MpfrNumber, 16> t_;
  double scale_ = 1;  // of the last two candidates

  std::vector<MpfrNumber> x_, y_, radius_;
  std::vector<double> pointMagnitude_, radiusMagnitude_;
  std::vector<Object> objects_;
  std::unordered_map<std::string, std::int32_t> names_;
  // A key's slot is still 0 when the summary omits it. It is read only for keys that were given.
  std::array<std::int64_t, kSummaryKeys.size()> summaryLines_{};
  // A view into the caller's text, valid only during Run.
  std::string_view rest_;  // the text after the line being replayed
  std::int64_t lastLine_ = 0;
  ReplayResult result_;
};

}  // namespace

ReplayResult Replay(std::string_view protocolText, const ReplayOptions& options) {
  // All options are checked before any MPFR number is made. Vertex 0 stands for every vertex,
  // which has its own, lower, limit on sides.
  if (options.bits < kReplayMinBits || options.bits > kReplayMaxBits) {
    throw std::invalid_argument("replay: bits outside " + std::to_string(kReplayMinBits) + ".." +
                                std::to_string(kReplayMaxBits));
  }
  if (options.sides < 3 || options.sides > kReplayMaxSides) {
    throw std::invalid_argument("replay: the polygon's number of vertices outside 3.." + std::to_string(kReplayMaxSides));
  }
  if (options.vertex < 0 || options.vertex >= options.sides) {
    throw std::invalid_argument("replay: the vertex outside 0.." + std::to_string(options.sides - 1));
  }
  if (options.vertex == 0 && options.sides > kReplayMaxAllSides) {
    throw std::invalid_argument("replay: every vertex is checked for at most " + std::to_string(kReplayMaxAllSides) +
                                " sides");
  }
  if (options.toleranceExponent < 1 || options.toleranceExponent > kReplayMaxBits) {
    throw std::invalid_argument("replay: the tolerance exponent outside 1.." + std::to_string(kReplayMaxBits));
  }
  return Replayer(options).Run(protocolText);
}

}  // namespace gon::construct
