#include "report_page.hpp"

#include <algorithm>
#include <string_view>

#include "pictures.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

// The pictures keep their size (no text below 11 pixels) and scroll sideways in a window too
// narrow for them; long numbers and lines wrap anywhere; nothing is wider than the window.
constexpr const char* kStyle = R"(
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:#f6f6f3;color:#1a1a1a;font:16px/1.5 "DejaVu Sans",Verdana,Arial,sans-serif}
main{max-width:1300px;margin:0 auto;padding:16px}
h1{font-size:1.5em;margin:.3em 0 .6em}
h2{font-size:1.2em;margin:1.4em 0 .5em}
h3{font-size:1em;margin:1em 0 .3em}
section,details{background:#fff;border:1px solid #ddd;border-radius:6px;padding:12px;margin:0 0 16px}
figure{margin:0}
.scroll{overflow-x:auto}
figure svg{display:block;max-width:none;height:auto}
figcaption{font-size:.9em;color:#444;margin-top:6px}
.hint{display:none}
table{border-collapse:collapse;width:100%}
th{text-align:left;font-weight:normal;color:#555;padding:2px 1em 2px 0;vertical-align:top;white-space:nowrap;width:1%}
td{padding:2px 0;overflow-wrap:anywhere}
.note{color:#555;font-size:.9em}
code{font:.95em "DejaVu Sans Mono",Menlo,Consolas,monospace;overflow-wrap:anywhere}
pre{margin:0;font:13px/1.45 "DejaVu Sans Mono",Menlo,Consolas,monospace;white-space:pre-wrap;overflow-wrap:anywhere}
summary{cursor:pointer;font-weight:bold}
details pre,details p{margin-top:10px;font-size:12px}
.x p{margin:.3em 0;overflow-wrap:anywhere}
.value{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace}
.digits-wrong{color:#8c8c8c}
.outside{color:#c0392b;font-weight:bold}
@media (max-width:700px){main{padding:8px}body{font-size:15px}h1{font-size:1.25em}section,details{padding:8px}
pre{font-size:12px}th{white-space:normal;width:35%}.hint{display:block;font-size:.9em;color:#555}}
)";

// `text` with every run of more than kReportDigits + 4 significant digits (a number, its decimal
// mark within) cut after kReportDigits of them; `longest` gets the most digits a run had.
std::string Folded(const std::string& text, int& longest) {
  const auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (!digit(i)) {
      out += text[i++];
      continue;
    }
    // The run: digits, and one decimal mark (any other character but a blank, a sign or an
    // exponent's "E") between two of them.
    std::size_t end = i;
    int digits = 0;
    bool mark = false;
    bool leading = true;  // zeros before the first other digit are not significant
    for (;;) {
      if (digit(end)) {
        leading = leading && text[end] == '0';
        digits += leading ? 0 : 1;
        ++end;
      } else if (!mark && digit(end + 1) && std::string_view(" +-Ee").find(text[end]) == std::string_view::npos) {
        mark = true;
        ++end;
      } else {
        break;
      }
    }
    if (digits <= kReportDigits + 4) {
      out.append(text, i, end - i);
    } else {
      longest = std::max(longest, digits);
      for (int kept = 0; kept < kReportDigits; ++i) {
        out += text[i];
        if (digit(i) && (kept > 0 || text[i] != '0')) ++kept;
      }
      out += "\xE2\x80\xA6";
    }
    i = end;
  }
  return out;
}

void Summary(std::string& html, const ReportInput& in) {
  html += "<section>\n<h2>How exact the chain is</h2>\n<p>" + EscapeXml(in.heading) + "</p>\n";
  int longest = 0;
  for (const SummarySection& section : in.summary) {
    if (!section.title.empty()) html += "<h3>" + EscapeXml(section.title) + "</h3>\n";
    html += "<table>\n";
    for (const SummaryRow& row : section.rows) {
      html += "<tr><th scope=\"row\">" + EscapeXml(row.label) + "</th><td>" + EscapeXml(Folded(row.value, longest)) +
              "</td></tr>\n";
    }
    html += "</table>\n";
  }
  if (longest > 0) {
    html += "<p class=\"note\">Numbers of more than " + std::to_string(kReportDigits + 4) + " significant digits show their first " +
            std::to_string(kReportDigits) + " (the longest has " + std::to_string(longest) + "); every digit: <code>" +
            EscapeXml(in.checkCommand) + "</code></p>\n";
  }
  html += "</section>\n";
}

// The chain: the whole script when it is short; else the root line of every step, which names
// the step's node, its parent and its sign, with the command that writes the whole script.
void Chain(std::string& html, const ReportInput& in) {
  std::size_t bytes = 0, steps = 0;
  for (const std::string& line : in.chain) {
    bytes += line.size() + 1;
    steps += line.find("Sqrt[") != std::string::npos;
  }
  const bool whole = bytes <= kWholeScriptBytes;
  html += "<details>\n<summary>The chain: " + std::to_string(steps) + (steps == 1 ? " step, " : " steps, ") +
          std::to_string(in.chain.size()) + " lines of the calculation script</summary>\n";
  if (!whole) {
    const std::string size = bytes >= 1'000'000 ? Num(static_cast<double>(bytes) / 1e6, 1) + " MB"
                                                 : std::to_string((bytes + 500) / 1000) + " kB";
    html += "<p>The root line of every step; the product lines before them are left out here (prod = \xE2\x80\xA6, " +
            size + " of the script in all). The whole script: <code>" + EscapeXml(in.scriptCommand) + "</code></p>\n";
  }
  html += "<pre>";
  for (const std::string& line : in.chain) {
    if (!whole && (line.empty() || line.starts_with("prod"))) continue;
    html += EscapeXml(line);
    html += '\n';
  }
  html += "</pre>\n</details>\n";
}

void Figure(std::string& html, const std::string& heading, const std::string& svg, const std::string& caption) {
  html += "<section>\n<h2>" + EscapeXml(heading) + "</h2>\n<figure>\n<p class=\"hint\">Wider than the window: "
          "scroll the picture sideways.</p>\n<div class=\"scroll\">\n";
  html += svg;
  html += "</div>\n<figcaption>" + EscapeXml(caption) + "</figcaption>\n</figure>\n</section>\n";
}

// The cosine, then each evaluation's x with its wrong digits set apart and what its digits are worth.
void XSection(std::string& html, const ReportInput& in) {
  const std::string cosine =
      "cos(2\xCF\x80\xC2\xB7" + std::to_string(in.vertex) + "/" + std::to_string(in.sides) + ")";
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
  const std::string p = std::to_string(in.sides), k = std::to_string(in.vertex);
  const std::string title = "Vertex " + k + " of the regular " + p + "-gon: the construction and its accuracy";
  std::string html;
  html.reserve(in.polygonSvg.size() + in.treeSvg.size() + in.errorSvg.size() + in.chain.size() * 50 + 16000);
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
  Summary(html, in);
  Figure(html, "The polygon", in.polygonSvg,
         "The regular " + p + "-gon in the unit circle; vertex " + k + " and its x-coordinate, as the chain computes it.");
  Figure(html, "The period tree", in.treeSvg,
         "Every period the chain computes, joined to its parent; the target and its ancestors in red.");
  Figure(html, "The error of every step", in.errorSvg,
         "The error of each step against the exact period, in script order, on a log scale: in units of the last "
         "bit of each arithmetic, and beside it the absolute error.");
  Chain(html, in);
  html += "</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace gon::picture
