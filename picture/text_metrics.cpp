// The widths of the characters the pictures write, in DejaVu Sans and DejaVu Sans Bold (the
// fonts the pictures declare first, installed with fonts-dejavu-core): the advance widths of
// the fonts' hmtx tables, in units of 1/2048 em, read from DejaVuSans.ttf and
// DejaVuSans-Bold.ttf 2.37. Every glyph of DejaVu Sans Mono is 1233 units wide.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "svg.hpp"

namespace gon::picture {
namespace {

constexpr double kUnitsPerEm = 2048;
constexpr int kMonoWidth = 1233;
// Wider than any glyph listed: an unlisted character never makes a text look narrower.
constexpr int kUnlistedWidth = 2300;

// U+0020 to U+007E.
constexpr std::uint16_t kAsciiSans[95] = {
    651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024, 1716, 651, 739, 651, 690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690, 690, 1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604, 604, 1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799, 690, 799, 1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569, 1995, 1298, 1253,
    1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690, 1303, 1716};
constexpr std::uint16_t kAsciiBold[95] = {
    713, 934, 1067, 1716, 1425, 2052, 1786, 627, 936, 936, 1071, 1716, 778, 850, 778, 748,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819, 819, 1716, 1716, 1716, 1188,
    2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762, 762, 1587, 1305, 2038, 1714, 1741,
    1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936, 748, 936, 1716, 1024,
    1024, 1382, 1466, 1214, 1466, 1389, 891, 1466, 1458, 702, 702, 1362, 702, 2134, 1458, 1407,
    1466, 1466, 1010, 1219, 979, 1458, 1335, 1892, 1321, 1335, 1192, 1458, 748, 1458, 1716};

struct Wide {
  char32_t code;
  std::uint16_t sans, bold;
};
constexpr Wide kOthers[] = {
    {0x00A0, 651, 713},  // no-break space
    {0x00B0, 1024, 1024},  // degree
    {0x00B1, 1716, 1716},  // plus-minus
    {0x00B2, 821, 897},  // superscript 2
    {0x00B3, 821, 897},  // superscript 3
    {0x00B7, 651, 778},  // middle dot
    {0x00B9, 821, 897},  // superscript 1
    {0x00D7, 1716, 1716},  // times
    {0x03C0, 1233, 1620},  // pi
    {0x2013, 1024, 1024},  // en dash
    {0x2014, 2048, 2048},  // em dash
    {0x2022, 1208, 1309},  // bullet
    {0x2026, 2048, 2048},  // ellipsis
    {0x2070, 821, 897},  // superscript 0
    {0x2074, 821, 897},  // superscript 4
    {0x2075, 821, 897},  // superscript 5
    {0x2076, 821, 897},  // superscript 6
    {0x2077, 821, 897},  // superscript 7
    {0x2078, 821, 897},  // superscript 8
    {0x2079, 821, 897},  // superscript 9
    {0x207B, 1081, 1081},  // superscript minus
    {0x2190, 1716, 1716},  // arrow left
    {0x2191, 1716, 1716},  // arrow up
    {0x2192, 1716, 1716},  // arrow right
    {0x2193, 1716, 1716},  // arrow down
    {0x2212, 1716, 1716},  // minus
    {0x221A, 1305, 1366},  // square root
    {0x2248, 1716, 1716},  // almost equal
    {0x2264, 1716, 1716},  // less or equal
    {0x2265, 1716, 1716},  // greater or equal
    {0x2032, 465, 540},  // prime
    {0x1D47, 877, 981},  // modifier letter small b
};

int Units(char32_t c, bool bold) {
  if (c >= 0x20 && c <= 0x7E) return (bold ? kAsciiBold : kAsciiSans)[c - 0x20];
  for (const Wide& w : kOthers) {
    if (w.code == c) return bold ? w.bold : w.sans;
  }
  return kUnlistedWidth;
}

// The next code point of UTF-8 `text` at `i`, moving `i` past it; a broken sequence is one
// unlisted character per byte (the writer turns it into U+FFFD).
char32_t Next(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i++]);
  if (b < 0x80) return b;
  const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (more == 0) return 0xFFFD;
  char32_t c = b & (0x3Fu >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
  }
  return c;
}

}  // namespace

double TextWidth(std::string_view text, double size, bool bold, bool monospace) {
  long units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = Next(text, i);
    units += monospace ? kMonoWidth : Units(c, bold);
  }
  return static_cast<double>(units) / kUnitsPerEm * size;
}

Box TextBox(double x, double y, std::string_view text, const TextStyle& style) {
  const double w = TextWidth(text, style.size, style.bold, style.monospace);
  const double left = style.anchor == Anchor::kStart ? x : style.anchor == Anchor::kMiddle ? x - w / 2 : x - w;
  const double side = kSideBearing * style.size;
  const Box flat{left - side, y - kAscent * style.size, left + w + side, y + kDescent * style.size};
  if (style.rotate == 0) return flat;
  // Turned about the anchor: the box around the turned corners.
  const double a = style.rotate * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  Box turned{1e300, 1e300, -1e300, -1e300};
  for (const double px : {flat.left, flat.right}) {
    for (const double py : {flat.top, flat.bottom}) {
      const double tx = x + (px - x) * c - (py - y) * s, ty = y + (px - x) * s + (py - y) * c;
      turned = {std::min(turned.left, tx), std::min(turned.top, ty), std::max(turned.right, tx),
                std::max(turned.bottom, ty)};
    }
  }
  return turned;
}

}  // namespace gon::picture
