#include "report_page.hpp"

#include "pictures.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

// Narrow screens: the pictures shrink with their viewBox, long lines wrap anywhere, nothing
// is wider than the window.
constexpr const char* kStyle = R"(
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:#f6f6f3;color:#1a1a1a;font:16px/1.5 "DejaVu Sans",Verdana,Arial,sans-serif}
main{max-width:1240px;margin:0 auto;padding:16px}
h1{font-size:1.5em;margin:.3em 0 .6em}
h2{font-size:1.2em;margin:1.4em 0 .5em}
section,details{background:#fff;border:1px solid #ddd;border-radius:6px;padding:12px;margin:0 0 16px}
figure{margin:0}
figcaption{font-size:.9em;color:#444;margin-top:6px}
svg{display:block;max-width:100%;height:auto}
pre{margin:0;font:13px/1.45 "DejaVu Sans Mono",Menlo,Consolas,monospace;white-space:pre-wrap;overflow-wrap:anywhere}
summary{cursor:pointer;font-weight:bold}
details pre{margin-top:10px;font-size:12px}
.x p{margin:.3em 0;overflow-wrap:anywhere}
.value{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace}
.digits-wrong{color:#8c8c8c}
.outside{color:#c0392b;font-weight:bold}
@media (max-width:600px){main{padding:8px}h1{font-size:1.25em}section,details{padding:8px}pre{font-size:11px}}
)";

void Figure(std::string& html, const std::string& heading, const std::string& svg, const std::string& caption) {
  html += "<section>\n<h2>" + EscapeXml(heading) + "</h2>\n<figure>\n";
  html += svg;
  html += "<figcaption>" + EscapeXml(caption) + "</figcaption>\n</figure>\n</section>\n";
}

// The cosine, then each evaluation's x with its wrong digits set apart and what its digits are worth.
void XSection(std::string& html, const ReportInput& in) {
  const std::string cosine =
      "cos(2\xCF\x80\xC2\xB7" + std::to_string(in.vertex) + "/" + std::to_string(in.prime) + ")";
  html += "<section class=\"x\">\n<h2>x against the cosine</h2>\n<p><b>" + EscapeXml(cosine) +
          " = <span class=\"value\">" + EscapeXml(in.exactText) + "</span></b> (exact)</p>\n";
  for (const ReportX& e : in.xs) {
    html += "<p>" + EscapeXml(e.source) + ": ";
    if (!e.x) {
      html += "no x, " + EscapeXml(e.failure) + "</p>\n";
      continue;
    }
    const XDigits& x = *e.x;
    html += "x = <span class=\"value\"><span class=\"digits-right\">" + EscapeXml(x.right) + "</span>";
    if (!x.wrong.empty()) html += "<span class=\"digits-wrong\">" + EscapeXml(x.wrong) + "</span>";
    if (x.cut) html += "\xE2\x80\xA6";
    html += EscapeXml(x.exponent) + "</span> \xE2\x80\x94 ";
    if (x.outside != 0) html += "<span class=\"outside\">" + EscapeXml(OutsideVerdict(x)) + "</span>; ";
    html += EscapeXml(DigitsVerdict(x)) + "</p>\n";
  }
  html += "<p>Black digits are the cosine cut or rounded to their last place; grey ones are not the cosine's. "
          "The correct digits below count from the relative error instead, floor(\xE2\x88\x92log<sub>10</sub> of it), "
          "which may say a little more or less: 0.99998399\xE2\x80\xA6 against 0.99998400\xE2\x80\xA6 is close, "
          "but only 0.99998 are the cosine's digits.</p>\n</section>\n";
}

}  // namespace

std::string ReportPage(const ReportInput& in) {
  const std::string p = std::to_string(in.prime), k = std::to_string(in.vertex);
  const std::string title = "Vertex " + k + " of the regular " + p + "-gon: the construction and its accuracy";
  std::string html;
  html.reserve(in.polygonSvg.size() + in.treeSvg.size() + in.errorSvg.size() + in.chain.size() * 200 + 8000);
  // Well-formed XML as well as HTML: every element closed, so that an XML parser can check it.
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>";
  html += EscapeXml(title);
  html += "</title>\n<style>";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n<main>\n<h1>";
  html += EscapeXml(title);
  html += "</h1>\n";
  XSection(html, in);
  html += "<section>\n<h2>How exact the chain is</h2>\n<pre>";
  html += EscapeXml(in.checkText);
  html += "</pre>\n</section>\n";
  Figure(html, "The polygon", in.polygonSvg,
         "The regular " + p + "-gon in the unit circle; vertex " + k + " and its x-coordinate, as the chain computes it.");
  Figure(html, "The period tree", in.treeSvg,
         "Every period the chain computes, joined to its parent; the target and its ancestors in red.");
  Figure(html, "The error of every step", in.errorSvg,
         "The absolute error of each step against the exact period, in script order, on a log scale.");
  html += "<details>\n<summary>The chain: " + std::to_string(in.chain.size()) + " lines of the calculation script</summary>\n<pre>";
  for (const std::string& line : in.chain) {
    html += EscapeXml(line);
    html += '\n';
  }
  html += "</pre>\n</details>\n</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace gon::picture
