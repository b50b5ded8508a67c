// Every text of every picture stands apart and inside the canvas: the written SVG is read back,
// each <text> measured with the picture's own font metrics (held against Chromium's layout of the
// same documents below), and no two boxes may intersect, none may leave the canvas or the
// clipped inset it is drawn in. Over every vertex of 17, 50 of 257 and 100 of 65537 (those that
// crowded their labels once among them), in the 80-bit arithmetic and with MPFR at 128 bits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "picture_data.hpp"
#include "pictures.hpp"
#include "svg.hpp"

namespace gon::test {
namespace {

using picture::Anchor;
using picture::Box;
using picture::TextStyle;

// One <text> element as written.
struct WrittenText {
  std::string content;  // its characters, tags dropped, entities read
  TextStyle style;
  double x = 0, y = 0;
  std::optional<Box> clip;  // the clip rectangle of the group it stands in
  Box box;                  // by our metrics
};

std::string Attribute(std::string_view tag, std::string_view name) {
  std::string key = " ";
  key.append(name).append("=\"");
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + key.size();
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    const std::string_view entity = text.substr(i + 1, end - i - 1);
    out += entity == "amp" ? "&" : entity == "lt" ? "<" : entity == "gt" ? ">" : entity == "quot" ? "\"" : "'";
    i = end;
  }
  return out;
}

struct Document {
  double width = 0, height = 0;
  std::vector<WrittenText> texts;
};

// The canvas and every text of an SVG document (as the pictures write them: one element a line
// at most, attributes in double quotes).
Document Read(std::string_view svg) {
  Document doc;
  const std::size_t root = svg.find("<svg ");
  const std::string_view rootTag = svg.substr(root, svg.find('>', root) - root);
  doc.width = std::stod(Attribute(rootTag, "width"));
  doc.height = std::stod(Attribute(rootTag, "height"));
  std::map<std::string, Box> clips;
  std::vector<std::optional<Box>> groups;  // the clip of each open <g>
  for (std::size_t at = svg.find('<', root + 1); at != std::string_view::npos; at = svg.find('<', at + 1)) {
    const std::string_view tag = svg.substr(at, svg.find('>', at) - at + 1);
    if (tag.starts_with("<clipPath ")) {
      const std::size_t rectAt = svg.find("<rect ", at);
      const std::string_view rect = svg.substr(rectAt, svg.find('>', rectAt) - rectAt);
      const double x = std::stod(Attribute(rect, "x")), y = std::stod(Attribute(rect, "y"));
      clips[Attribute(tag, "id")] = {x, y, x + std::stod(Attribute(rect, "width")), y + std::stod(Attribute(rect, "height"))};
    } else if (tag.starts_with("<g")) {
      const std::string url = Attribute(tag, "clip-path");
      groups.push_back(url.empty() ? (groups.empty() ? std::nullopt : groups.back())
                                   : std::optional<Box>(clips.at(url.substr(5, url.size() - 6))));
    } else if (tag.starts_with("</g")) {
      groups.pop_back();
    } else if (tag.starts_with("<text ")) {
      WrittenText t;
      t.x = std::stod(Attribute(tag, "x"));
      t.y = std::stod(Attribute(tag, "y"));
      const std::string anchor = Attribute(tag, "text-anchor");
      const std::string transform = Attribute(tag, "transform");
      t.style = TextStyle(std::stod(Attribute(tag, "font-size")),
                          anchor == "middle" ? Anchor::kMiddle : anchor == "end" ? Anchor::kEnd : Anchor::kStart, "",
                          Attribute(tag, "font-weight") == "bold",
                          Attribute(tag, "font-family").find("Mono") != std::string::npos,
                          transform.empty() ? 0 : std::stod(transform.substr(7)));
      const std::size_t end = svg.find("</text>", at);
      std::string raw;
      for (std::size_t i = at + tag.size(); i < end; ++i) {
        if (svg[i] == '<') {
          i = svg.find('>', i);
        } else {
          raw += svg[i];
        }
      }
      t.content = Unescaped(raw);
      t.clip = groups.empty() ? std::nullopt : groups.back();
      t.box = picture::TextBox(t.x, t.y, t.content, t.style);
      doc.texts.push_back(std::move(t));
      at = end;
    }
  }
  return doc;
}

// What is wrong with the layout of `svg`: texts that meet, or that leave the canvas or their clip.
std::vector<std::string> LayoutFaults(std::string_view svg) {
  const Document doc = Read(svg);
  std::vector<std::string> faults;
  // Coordinates are written to 0.1: boxes may come closer by that much than the placer kept them.
  constexpr double kRounding = 0.1;
  const Box canvas{-kRounding, -kRounding, doc.width + kRounding, doc.height + kRounding};
  for (std::size_t i = 0; i < doc.texts.size(); ++i) {
    const WrittenText& a = doc.texts[i];
    if (!a.box.Within(canvas)) faults.push_back("'" + a.content + "' leaves the canvas");
    if (a.clip && !a.box.Within(a.clip->Grown(kRounding))) faults.push_back("'" + a.content + "' is clipped");
    for (std::size_t j = i + 1; j < doc.texts.size(); ++j) {
      if (a.box.Grown(-kRounding).Overlaps(doc.texts[j].box)) {
        faults.push_back("'" + a.content + "' meets '" + doc.texts[j].content + "'");
      }
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& f : faults) text += "\n  " + f;
  return text;
}

// The faults are found: a text over another, one beyond the right edge, one cut by its clip.
TEST(TextLayout, TheCheckFindsOverlapsAndTextsOutside) {
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">\n"
      "<text x=\"10\" y=\"20\" font-size=\"14\" font-family=\"DejaVu Sans\" fill=\"#000\">vertex 1</text>\n"
      "<text x=\"40\" y=\"25\" font-size=\"14\" font-family=\"DejaVu Sans\" fill=\"#000\">vertex <tspan>2</tspan></text>\n"
      "<text x=\"195\" y=\"60\" font-size=\"14\" font-family=\"DejaVu Sans\" fill=\"#000\">x</text>\n"
      "<clipPath id=\"c1\"><rect x=\"0\" y=\"70\" width=\"50\" height=\"30\"/></clipPath>\n<g clip-path=\"url(#c1)\">\n"
      "<text x=\"45\" y=\"90\" font-size=\"14\" font-family=\"DejaVu Sans\" fill=\"#000\">cut</text>\n</g>\n"
      "<text x=\"150\" y=\"90\" font-size=\"14\" font-family=\"DejaVu Sans\" fill=\"#000\" text-anchor=\"end\">apart</text>\n"
      "</svg>\n";
  const std::vector<std::string> faults = LayoutFaults(svg);
  EXPECT_EQ(faults, (std::vector<std::string>{"'vertex 1' meets 'vertex 2'", "'x' leaves the canvas", "'cut' is clipped"}))
      << Joined(faults);
}

struct Sample {
  std::int32_t prime;
  std::vector<std::int32_t> vertices;
};

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  for (const std::int32_t p : {3, 5, 17}) {
    Sample s{p, {}};
    for (std::int32_t k = 1; k < p; ++k) s.vertices.push_back(k);
    samples.push_back(s);
  }
  Sample s257{257, {3, 128, 129, 64, 192, 1, 256}};
  for (std::int32_t i = 0; s257.vertices.size() < 50; ++i) s257.vertices.push_back(2 + i * 5);
  samples.push_back(s257);
  // The vertices whose labels once met (8589, 1785, 2, 16384, 31869) and others over the circle.
  Sample big{65537, {8589, 1785, 2, 16384, 31869, 8192, 1, 7, 65536, 32768, 32769, 49152, 21845}};
  for (std::int32_t i = 0; big.vertices.size() < 100; ++i) big.vertices.push_back(1 + (i * 757 + 311) % 65536);
  samples.push_back(big);
  return samples;
}

TEST(TextLayout, NoTextMeetsAnotherOrLeavesItsPlace) {
  int pictures = 0;
  for (const Sample& sample : Samples()) {
    for (const std::int32_t k : sample.vertices) {
      for (const int bits : {0, 128}) {
        const cli::ChainStudy study({sample.prime, k, bits, '.'}, true);
        const std::string where = "vertex " + std::to_string(k) + " of " + std::to_string(sample.prime) + " at " +
                                  (bits == 0 ? std::string("80") : std::to_string(bits)) + " bits";
        std::vector<std::pair<std::string, std::string>> docs = {{"polygon", picture::PolygonPicture(study.Polygon())},
                                                                 {"error", picture::ErrorPicture(study.Errors())}};
        if (bits == 0) docs.emplace_back("tree", picture::TreePicture(study.Trees()));
        for (const auto& [kind, svg] : docs) {
          ++pictures;
          const std::vector<std::string> faults = LayoutFaults(svg);
          EXPECT_TRUE(faults.empty()) << kind << ", " << where << ":" << Joined(faults);
        }
      }
    }
  }
  EXPECT_GT(pictures, 800);
}

// Our metrics against Chromium's: every text of a sample of pictures laid out by a headless
// Chromium (getBBox of each <text>) lies within the box we measured, which is not much wider.
TEST(TextLayout, OurMetricsHoldAgainstChromium) {
  const std::string chromium = GON_CHROMIUM_PATH;
  ASSERT_FALSE(chromium.empty()) << "tools/setup.sh installs chromium";
  std::vector<std::string> svgs;
  for (const auto& [prime, k, bits] : {std::tuple{17, 3, 0}, {65537, 16384, 0}, {65537, 8589, 128}, {65537, 1785, 64},
                                       {65537, 2, 0}, {257, 128, 128}}) {
    const cli::ChainStudy study({prime, k, bits, '.'}, true);
    svgs.push_back(picture::PolygonPicture(study.Polygon(), false));
    svgs.push_back(picture::TreePicture(study.Trees(), false));
    svgs.push_back(picture::ErrorPicture(study.Errors(), false));
  }
  char dir[] = "/tmp/gon_text_layout_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string page = std::string(dir) + "/page.html";
  {
    std::ofstream html(page, std::ios::binary);
    html << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"/></head><body>\n";
    for (const std::string& svg : svgs) html << svg;
    html << "<pre id=\"boxes\"></pre><script>\nvar lines = [];\n"
            "document.querySelectorAll('svg').forEach(function (svg, i) {\n"
            "  svg.querySelectorAll('text').forEach(function (t) {\n"
            "    var b = t.getBBox(); lines.push([i, b.x, b.y, b.width, b.height].join(' '));\n  });\n});\n"
            "document.getElementById('boxes').textContent = '\\n' + lines.join('\\n') + '\\n';\n</script></body></html>\n";
  }
  std::string dom;
  const std::string command = "timeout 120 '" + chromium +
                              "' --headless --no-sandbox --disable-gpu --disable-background-networking "
                              "--disable-component-update --disable-sync --no-first-run --user-data-dir='" +
                              std::string(dir) + "/profile' --dump-dom 'file://" + page + "' 2>/dev/null";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) dom += buffer;
    ::pclose(p);
  }
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  const std::size_t from = dom.find("<pre id=\"boxes\">");
  ASSERT_NE(from, std::string::npos) << "Chromium gave no boxes:\n" << dom.substr(0, 500);
  std::istringstream lines(dom.substr(from + 16, dom.find("</pre>", from) - from - 16));
  std::vector<std::vector<WrittenText>> ours;
  for (const std::string& svg : svgs) ours.push_back(Read(svg).texts);
  std::vector<std::size_t> next(svgs.size(), 0);
  int compared = 0;
  std::size_t i = 0;
  double x = 0, y = 0, w = 0, h = 0;
  while (lines >> i >> x >> y >> w >> h) {
    ASSERT_LT(i, ours.size());
    ASSERT_LT(next[i], ours[i].size()) << "Chromium sees more texts in picture " << i;
    WrittenText t = ours[i][next[i]++];
    // getBBox is in the text's own coordinates, before its rotation.
    t.style.rotate = 0;
    const Box box = picture::TextBox(t.x, t.y, t.content, t.style);
    const Box drawn{x, y, x + w, y + h};
    EXPECT_TRUE(drawn.Within(box.Grown(0.6))) << "'" << t.content << "': Chromium " << x << " " << y << " " << w << " "
                                              << h << ", ours " << box.left << " " << box.top << " "
                                              << box.right - box.left << " " << box.bottom - box.top;
    EXPECT_LE(box.right - box.left, w * 1.06 + 2) << "'" << t.content << "' measured far too wide";
    EXPECT_LE(box.bottom - box.top, h + 2) << "'" << t.content << "' measured far too tall";
    ++compared;
  }
  for (std::size_t k = 0; k < svgs.size(); ++k) EXPECT_EQ(next[k], ours[k].size()) << "picture " << k;
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace gon::test
