#include "svg.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace gon::picture {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence of two to four bytes at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const auto cont = [&](std::size_t k) { return i + k < text.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogates
    if (c == 0xEF && b(1) == 0xBF && b(2) >= 0xBE) return 0;  // U+FFFE and U+FFFF are not XML
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

const char* AnchorName(Anchor a) {
  switch (a) {
    case Anchor::kMiddle: return "middle";
    case Anchor::kEnd: return "end";
    case Anchor::kStart: break;
  }
  return "start";
}

}  // namespace

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t n = Utf8Length(text, i);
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
      default:
        if (u < 0x20 && c != '\t' && c != '\n') {
          out += kReplacement;
        } else if (u == 0x7F) {
          out += kReplacement;
        } else {
          out += c;
        }
    }
    ++i;
  }
  return out;
}

std::string Num(double v, int decimals) {
  if (!std::isfinite(v)) return "0";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string s(buffer, end);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

Svg::Svg(double width, double height, std::string_view title, std::string_view desc, std::string_view idPrefix)
    : width_(width), height_(height), title_(title), desc_(desc), prefix_(idPrefix) {}

void Svg::Attributes(const Style& style) {
  body_ += " stroke=\"" + EscapeXml(style.stroke) + "\" fill=\"" + EscapeXml(style.fill) + "\"";
  if (style.stroke != "none") body_ += " stroke-width=\"" + Num(style.strokeWidth, 2) + "\"";
  if (!style.dash.empty()) body_ += " stroke-dasharray=\"" + EscapeXml(style.dash) + "\"";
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

void Svg::TextStart(double x, double y, const TextStyle& style) {
  body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(style.size) + "\" font-family=\"" +
           (style.monospace ? "DejaVu Sans Mono, Menlo, Consolas, monospace" : "DejaVu Sans, Verdana, Arial, sans-serif") +
           "\" fill=\"" + EscapeXml(style.fill) + "\"";
  if (style.anchor != Anchor::kStart) body_ += std::string(" text-anchor=\"") + AnchorName(style.anchor) + "\"";
  if (style.bold) body_ += " font-weight=\"bold\"";
  if (style.rotate != 0) body_ += " transform=\"rotate(" + Num(style.rotate) + " " + Num(x) + " " + Num(y) + ")\"";
  body_ += '>';
}

void Svg::Text(double x, double y, std::string_view text, const TextStyle& style) {
  TextStart(x, y, style);
  body_ += EscapeXml(text);
  body_ += "</text>\n";
}

void Svg::Text(double x, double y, const std::vector<TextRun>& runs, const TextStyle& style) {
  TextStart(x, y, style);
  for (const TextRun& run : runs) {
    if (run.text.empty() && run.cls.empty()) continue;  // a named piece stays, empty or not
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

void Svg::BeginClippedGroup(double x, double y, double w, double h) {
  const std::string id = prefix_ + "clip" + std::to_string(++clips_);
  body_ += "<clipPath id=\"" + EscapeXml(id) + "\"><rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) +
           "\" height=\"" + Num(h) + "\"/></clipPath>\n<g clip-path=\"url(#" + EscapeXml(id) + ")\">\n";
}

void Svg::BeginGroup(std::string_view tooltip) {
  body_ += "<g>";
  if (!tooltip.empty()) body_ += "<title>" + EscapeXml(tooltip) + "</title>";
  body_ += "\n";
}

void Svg::EndGroup() { body_ += "</g>\n"; }

std::string Svg::Finish(bool standalone) const {
  std::string doc;
  if (standalone) doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string w = Num(width_), h = Num(height_);
  doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  doc += "<title id=\"" + EscapeXml(prefix_) + "title\">" + EscapeXml(title_) + "</title>\n";
  doc += "<desc id=\"" + EscapeXml(prefix_) + "desc\">" + EscapeXml(desc_) + "</desc>\n";
  doc += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
  doc += body_;
  doc += "</svg>\n";
  return doc;
}

}  // namespace gon::picture
