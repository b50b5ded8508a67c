#include "ggb_export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

#include "export_support.hpp"

namespace gon::construct {
namespace {

// The window GeoGebra opens, small enough for a 1280 x 800 screen; with the Algebra view at its
// default width, the Graphics view gets about kViewWidth x kViewHeight of it, which the view is
// framed for.
constexpr int kWindowWidth = 1180;
constexpr int kWindowHeight = 780;
constexpr int kAlgebraWidth = 320;
constexpr double kViewWidth = 840;
constexpr double kViewHeight = 600;
// GeoGebra 4.0's default toolbar, which a perspective must name.
constexpr std::string_view kToolbar =
    "0 39 59 || 1 501 67 , 5 19 , 72 | 2 15 45 , 18 65 , 7 37 | 4 3 8 9 , 13 44 , 58 , 47 || 16 51 64 , 70 | 10 34 53 "
    "11 , 24  20 22 , 21 23 | 55 56 57 , 12 || 36 46 , 38 49 50 , 71 | 30 29 54 32 31 33 | 17 26 62 , 14 66 68 | 25 "
    "52 60 61 || 40 41 42 , 27 28 35 , 6";

// Names GeoGebra reads as something else: its constants, the axes, the variables of equations
// and its functions.
const std::set<std::string, std::less<>>& Reserved() {
  static const std::set<std::string, std::less<>> words = {
      "x", "y", "z", "e", "i", "pi", "xAxis", "yAxis", "sin", "cos", "tan", "sec", "csc", "cot", "asin", "acos",
      "atan", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "sqrt", "cbrt",
      "exp", "ln", "log", "ld", "lg", "abs", "sgn", "floor", "ceil", "round", "random", "arg", "conjugate",
      "real", "imaginary", "gamma", "beta", "erf", "true", "false"};
  return words;
}

std::string Num(double v) {
  if (!std::isfinite(v)) throw std::invalid_argument("GeoGebra export: a coordinate is not finite");
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec != std::errc()) throw std::invalid_argument("GeoGebra export: a coordinate is too large");
  std::string s(buffer, end);
  return s == "-0" ? "0" : s;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

struct Rgb {
  int r, g, b;
};

// How a class of objects looks. The given points and the vertices are drawn on top (layer 2,
// then the sides), the Carlyle circles above the helpers.
struct Look {
  Rgb colour;
  int thickness;   // lines and circles; points: the size
  int lineType;    // 0 full, 15 dashed
  int layer;
  bool label;      // the name shown in the Graphics view
  bool auxiliary;  // left out of the Algebra view
};
constexpr Look kHelper{{200, 200, 200}, 1, 0, 0, false, true};
constexpr Look kHelperPoint{{160, 160, 160}, 2, 0, 0, false, true};
constexpr Look kAxis{{110, 110, 110}, 1, 0, 0, false, true};
constexpr Look kUnit{{40, 90, 200}, 3, 0, 0, false, false};
constexpr Look kCarlyle{{230, 100, 0}, 4, 0, 1, true, false};
constexpr Look kCarlyleCentre{{230, 100, 0}, 3, 0, 1, false, true};
constexpr Look kPeriod{{0, 120, 60}, 4, 0, 2, true, false};
constexpr Look kGiven{{0, 0, 160}, 5, 0, 2, true, false};
constexpr Look kVertex{{220, 0, 0}, 6, 0, 2, true, false};
constexpr Look kSide{{0, 0, 0}, 3, 0, 2, false, false};

class Writer {
 public:
  explicit Writer(const Construction& c) : c_(c), names_(SafeNames(c, Reserved(), "side")) {
    taken_.insert(names_.begin(), names_.end());
    // GeoGebra reads "_" as the start of an index, and then no longer parses the helpers' names
    // ("q5_0''"): the names of an N-gon's primes (a17_3) are written a17n3 (made unique by "'").
    for (std::string& name : names_) {
      if (name.find('_') == std::string::npos) continue;
      std::string plain;
      for (const char ch : name) plain += ch == '_' ? 'n' : ch;
      while (taken_.contains(plain)) plain += '\'';
      taken_.insert(plain);
      name = std::move(plain);
    }
    // J, the end of every Carlyle circle's diameter, is shown like the periods.
    for (const construct::Step& s : c.steps) {
      if (s.role == Role::kCarlyle && IsCircleStep(s)) through_.insert(s.args[1]);
    }
  }

  std::string Xml() {
    out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out_ += "<geogebra format=\"4.0\">\n";
    Gui();
    View();
    out_ += "<kernel>\n\t<continuous val=\"false\"/>\n\t<decimals val=\"5\"/>\n\t<angleUnit val=\"degree\"/>\n"
            "\t<coordStyle val=\"0\"/>\n</kernel>\n";
    out_ += "<construction title=\"" + Escape(Title()) + "\" author=\"gon65537\" date=\"\">\n";
    for (std::size_t i = 0; i < c_.steps.size(); ++i) Step(i);
    out_ += "</construction>\n</geogebra>\n";
    return std::move(out_);
  }

 private:
  std::string Title() const {
    const std::string p = std::to_string(c_.sides);
    const std::string what = c_.vertex == kAllVertices ? "The regular " + p + "-gon"
                                                       : "Vertex " + std::to_string(c_.vertex) + " of the regular " + p + "-gon";
    const std::int32_t n = c_.counts.carlyleCircles;
    return what + " by ruler and compass: " + std::to_string(n) + (n == 1 ? " Carlyle circle" : " Carlyle circles");
  }

  // The window: the Algebra view on the left (kAlgebraWidth), the Graphics view beside it, no
  // axes or grid of GeoGebra's own (the construction draws its axes from O and E). Without a
  // perspective GeoGebra applies its default one, which shows the axes whatever the view says.
  void Gui() {
    const std::string graphics = std::to_string(kWindowWidth - kAlgebraWidth);
    out_ += "<gui>\n\t<window width=\"" + std::to_string(kWindowWidth) + "\" height=\"" + std::to_string(kWindowHeight) +
            "\"/>\n";
    out_ += "\t<perspectives>\n<perspective id=\"tmp\">\n\t<panes>\n\t\t<pane location=\"\" divider=\"" +
            Num(static_cast<double>(kAlgebraWidth) / kWindowWidth) + "\" orientation=\"1\"/>\n\t</panes>\n\t<views>\n";
    out_ += "\t\t<view id=\"1\" visible=\"true\" inframe=\"false\" stylebar=\"false\" location=\"1\" size=\"" + graphics +
            "\" window=\"100,100,600,400\"/>\n";
    out_ += "\t\t<view id=\"2\" visible=\"true\" inframe=\"false\" stylebar=\"false\" location=\"3\" size=\"" +
            std::to_string(kAlgebraWidth) + "\" window=\"100,100,250,400\"/>\n";
    out_ += "\t</views>\n\t<toolbar show=\"true\" items=\"" + std::string(kToolbar) + "\"/>\n";
    out_ += "\t<show axes=\"false\" grid=\"false\"/>\n\t<input show=\"true\" cmd=\"true\" top=\"false\"/>\n";
    out_ += "</perspective>\n\t</perspectives>\n\t<labelingStyle val=\"0\"/>\n\t<font size=\"12\"/>\n</gui>\n";
  }

  void View() {
    const ViewBox box = MainView(c_);
    const double scale = std::min(kViewWidth / box.Width(), kViewHeight / box.Height());
    const double cx = (box.left + box.right) / 2, cy = (box.bottom + box.top) / 2;
    out_ += "<euclidianView>\n";
    out_ += "\t<size width=\"" + Num(kViewWidth) + "\" height=\"" + Num(kViewHeight) + "\"/>\n";
    out_ += "\t<coordSystem xZero=\"" + Num(std::round(kViewWidth / 2 - scale * cx)) + "\" yZero=\"" +
            Num(std::round(kViewHeight / 2 + scale * cy)) + "\" scale=\"" + Num(scale) + "\" yscale=\"" + Num(scale) +
            "\"/>\n";
    // The construction draws its own axes, from O and E.
    out_ += "\t<evSettings axes=\"false\" grid=\"false\" gridIsBold=\"false\" pointCapturing=\"3\" "
            "rightAngleStyle=\"1\" checkboxSize=\"13\" gridType=\"0\"/>\n";
    for (const char* axis : {"0", "1"}) {
      out_ += "\t<axis id=\"";
      out_ += axis;
      out_ += "\" show=\"false\" label=\"\" unitLabel=\"\" tickStyle=\"1\" showNumbers=\"true\"/>\n";
    }
    out_ += "\t<bgColor r=\"255\" g=\"255\" b=\"255\"/>\n</euclidianView>\n";
  }

  const construct::Step& At(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= c_.steps.size()) throw std::out_of_range("GeoGebra export: a step refers to no step");
    return c_.steps[static_cast<std::size_t>(i)];
  }
  const std::string& Name(std::int32_t i) const {
    At(i);
    return names_[static_cast<std::size_t>(i)];
  }

  // A name for one of the two points of an Intersect: the step's name with primes, never a
  // name in use.
  std::string Helper(const std::string& base) {
    std::string name = base + "''";
    while (taken_.contains(name)) name += '\'';
    taken_.insert(name);
    return name;
  }

  Look LookOf(std::size_t index) const {
    const construct::Step& s = c_.steps[index];
    const bool point = IsPointStep(s);
    if (point && through_.contains(static_cast<std::int32_t>(index))) return kPeriod;
    switch (s.role) {
      case Role::kGiven: return kGiven;
      case Role::kAxis: return point ? kHelperPoint : s.kind == StepKind::kLine ? kAxis : kHelper;
      case Role::kUnit: return kUnit;
      case Role::kCarry:
      case Role::kBisector: return point ? kHelperPoint : kHelper;
      case Role::kCarlyle: return point ? kCarlyleCentre : kCarlyle;
      case Role::kPeriod:
      case Role::kAngle: return kPeriod;
      case Role::kVertex: return kVertex;
      case Role::kSide: return kSide;
    }
    return kHelper;
  }

  void Element(std::string_view type, const std::string& label, const Look& look, bool shown = true) {
    out_ += "<element type=\"";
    out_ += type;
    out_ += "\" label=\"" + label + "\">\n";
    out_ += std::string("\t<show object=\"") + (shown ? "true" : "false") + "\" label=\"" +
            (shown && look.label ? "true" : "false") + "\"/>\n";
    out_ += "\t<objColor r=\"" + std::to_string(look.colour.r) + "\" g=\"" + std::to_string(look.colour.g) + "\" b=\"" +
            std::to_string(look.colour.b) + "\" alpha=\"0\"/>\n";
    out_ += "\t<layer val=\"" + std::to_string(look.layer) + "\"/>\n";
    out_ += "\t<labelMode val=\"0\"/>\n";
    if (look.auxiliary || !shown) out_ += "\t<auxiliary val=\"true\"/>\n";
    if (type == "point") {
      out_ += "\t<pointSize val=\"" + std::to_string(look.thickness) + "\"/>\n\t<pointStyle val=\"0\"/>\n";
    } else {
      out_ += "\t<lineStyle thickness=\"" + std::to_string(look.thickness) + "\" type=\"" + std::to_string(look.lineType) +
              "\"/>\n";
    }
    out_ += "</element>\n";
  }

  void Command(std::string_view command, std::initializer_list<std::string> inputs, std::initializer_list<std::string> outputs) {
    out_ += "<command name=\"";
    out_ += command;
    out_ += "\">\n\t<input";
    int n = 0;
    for (const std::string& in : inputs) out_ += " a" + std::to_string(n++) + "=\"" + Escape(in) + "\"";
    out_ += "/>\n\t<output";
    n = 0;
    for (const std::string& o : outputs) out_ += " a" + std::to_string(n++) + "=\"" + o + "\"";
    out_ += "/>\n</command>\n";
  }

  void Step(std::size_t index) {
    const construct::Step& s = c_.steps[index];
    const std::string& name = names_[index];
    const Look look = LookOf(index);
    switch (s.kind) {
      case StepKind::kPoint:
        out_ += "<element type=\"point\" label=\"" + name + "\">\n\t<coords x=\"" + Num(s.x) + "\" y=\"" + Num(s.y) +
                "\" z=\"1\"/>\n</element>\n";
        Element("point", name, look);
        break;
      case StepKind::kLine:
        Command("Line", {Name(s.args[0]), Name(s.args[1])}, {name});
        Element("line", name, look);
        break;
      case StepKind::kCircle:
        Command("Circle", {Name(s.args[0]), Name(s.args[1])}, {name});
        Element("conic", name, look);
        break;
      case StepKind::kCircleRadius:
        Command("Circle", {Name(s.args[0]), "Distance[" + Name(s.args[1]) + ", " + Name(s.args[2]) + "]"}, {name});
        Element("conic", name, look);
        break;
      case StepKind::kIntersect:
        Intersection(s, name, look);
        break;
      case StepKind::kSegment:
        Command("Segment", {Name(s.args[0]), Name(s.args[1])}, {name});
        Element("segment", name, look);
        break;
    }
  }

  void Intersection(const construct::Step& s, const std::string& name, const Look& look) {
    const construct::Step& a = At(s.args[0]);
    const construct::Step& b = At(s.args[1]);
    if (a.kind == StepKind::kLine && b.kind == StepKind::kLine) {
      Command("Intersect", {Name(s.args[0]), Name(s.args[1])}, {name});
      Element("point", name, look);
      return;
    }
    if (s.choice == Choice::kNone) throw std::invalid_argument("GeoGebra export: " + s.name + " does not say which point");
    const std::string first = Helper(name), second = Helper(name);
    const bool circles = a.kind != StepKind::kLine && b.kind != StepKind::kLine;
    if (circles) {
      // GeoGebra intersects two conics in up to four points; of two circles the first two are
      // the common points, the last two stay undefined (and need names all the same).
      const std::string third = Helper(name), fourth = Helper(name);
      Command("Intersect", {Name(s.args[0]), Name(s.args[1])}, {first, second, third, fourth});
      Element("point", third, kHelperPoint, false);
      Element("point", fourth, kHelperPoint, false);
    } else {
      Command("Intersect", {Name(s.args[0]), Name(s.args[1])}, {first, second});
    }
    Element("point", first, kHelperPoint, false);
    Element("point", second, kHelperPoint, false);
    // `test` is positive when `first` is the point the rule calls 1: a dot or cross product of
    // the vectors u = to - from and w, written out in coordinates. Built by appending: gcc 12
    // warns wrongly about "literal" + std::string here.
    const auto diff = [](char coordinate, const std::string& p, const std::string& q) {
      std::string d = "(";
      d += coordinate;
      d += '(';
      d += p;
      d += ") - ";
      d += coordinate;
      d += '(';
      d += q;
      d += "))";
      return d;
    };
    const auto product = [&](const std::string& from, const std::string& to, const std::string& wFrom,
                             const std::string& wTo, bool cross) {
      std::string t = diff('x', to, from);
      t += ' ';
      t += diff(cross ? 'y' : 'x', wTo, wFrom);
      t += cross ? " - " : " + ";
      t += diff('y', to, from);
      t += ' ';
      t += diff(cross ? 'x' : 'y', wTo, wFrom);
      return t;
    };
    const construct::Step& line = a.kind == StepKind::kLine ? a : b;
    const std::string test =
        circles ? product(Name(a.args[0]), Name(b.args[0]), second, first, true)  // `first` left of centre to centre
                : product(Name(line.args[0]), Name(line.args[1]), first, second, false);  // `first` met first
    const bool one = s.choice == Choice::kFirst;
    out_ += "<expression label=\"" + name + "\" exp=\"If[" + test + " &gt; 0, " + (one ? first : second) + ", " +
            (one ? second : first) + "]\"/>\n";
    Element("point", name, look);
  }

  const Construction& c_;
  std::vector<std::string> names_;
  std::set<std::string, std::less<>> taken_;
  std::set<std::int32_t> through_;
  std::string out_;
};

std::uint32_t Crc32(std::string_view data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : data) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Little-endian fields, as zip writes them.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFFu);
  out += static_cast<char>((v >> 8) & 0xFFu);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

}  // namespace

std::string GeoGebraXml(const Construction& construction) { return Writer(construction).Xml(); }

std::string GeoGebraFile(const Construction& construction) { return StoredZip("geogebra.xml", GeoGebraXml(construction)); }

std::string StoredZip(std::string_view fileName, std::string_view content) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  if (content.size() >= kLimit - 1024 || fileName.size() > 0xFFFFu) throw std::length_error("zip: the file is too large");
  const std::uint32_t crc = Crc32(content);
  const auto size = static_cast<std::uint32_t>(content.size());
  const auto nameSize = static_cast<std::uint32_t>(fileName.size());
  // A fixed time stamp (1 January 1980, the earliest zip has), so that the same construction
  // gives the same bytes.
  constexpr std::uint32_t kTime = 0, kDate = (1u << 5) | 1u;
  // Version 1.0 is enough to extract a stored file; no flags, no extra fields.
  const auto header = [&](std::string& out) {
    Put16(out, 10);  // version needed
    Put16(out, 0);   // flags
    Put16(out, 0);   // stored
    Put16(out, kTime);
    Put16(out, kDate);
    Put32(out, crc);
    Put32(out, size);  // compressed
    Put32(out, size);  // uncompressed
    Put16(out, nameSize);
    Put16(out, 0);  // extra field
  };
  std::string zip;
  zip.reserve(content.size() + 2 * fileName.size() + 128);
  Put32(zip, 0x04034B50u);  // local file header
  header(zip);
  zip += fileName;
  zip += content;

  const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
  Put32(zip, 0x02014B50u);  // central directory
  Put16(zip, 10);           // made by: MS-DOS file attributes, version 1.0
  header(zip);
  Put16(zip, 0);  // comment
  Put16(zip, 0);  // disk
  Put16(zip, 0);  // internal attributes
  Put32(zip, 0);  // external attributes
  Put32(zip, 0);  // offset of the local header
  zip += fileName;
  const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directoryOffset;

  Put32(zip, 0x06054B50u);  // end of central directory
  Put16(zip, 0);            // this disk
  Put16(zip, 0);            // the disk of the directory
  Put16(zip, 1);            // entries on this disk
  Put16(zip, 1);            // entries
  Put32(zip, directorySize);
  Put32(zip, directoryOffset);
  Put16(zip, 0);  // comment
  return zip;
}

}  // namespace gon::construct
