// `picture` and `report` end to end: the real companion writes them, libxml2 parses them, librsvg
// renders the pictures, a headless Chromium lays out the report at a wide and a narrow window,
// and the numbers on the pictures are held against what `chain` prints.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli_process.hpp"

namespace {

using namespace gon::test;

const std::string kXmllint = GON_XMLLINT_PATH;
const std::string kRsvg = GON_RSVG_PATH;
const std::string kConvert = GON_CONVERT_PATH;
const std::string kChromium = GON_CHROMIUM_PATH;

// Standard output and status of a shell command.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return {"popen failed", -1};
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  return {out, ::pclose(p)};
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// What `chain` says about the chain of a vertex: its steps, its last node and its x.
struct ChainFacts {
  int steps = 0;
  std::string target;
  std::string x;
};
ChainFacts FactsOf(const std::string& prime, const std::string& vertex) {
  const Outcome o = Start(Invocation({"chain", "--prime", prime, "--vertex", vertex}));
  EXPECT_TRUE(o.Exited(0)) << Describe(o);
  ChainFacts f;
  std::size_t start = 0;
  for (std::size_t nl = o.out.find('\n'); nl != std::string::npos; start = nl + 1, nl = o.out.find('\n', start)) {
    const std::string line = o.out.substr(start, nl - start);
    if (line.rfind("a ", 0) == 0) {
      ++f.steps;
      f.target = line.substr(2, line.find(' ', 2) - 2);
    } else if (line.rfind("x-Koordinate P", 0) == 0) {
      f.x = line.substr(line.find(" = ") + 3);
    }
  }
  return f;
}

// Well-formed XML by libxml2; a PNG by librsvg with more than a handful of colours.
void ExpectWellFormedAndDrawn(const std::string& svg, const TempDir& dir, const std::string& name) {
  ASSERT_FALSE(kXmllint.empty() || kRsvg.empty() || kConvert.empty()) << "tools/setup.sh installs the tools";
  const std::string file = dir.File(name + ".svg"), png = dir.File(name + ".png");
  WriteFile(file, svg);
  const auto [lint, lintStatus] = Shell(kXmllint + " --noout --nonet '" + file + "'");
  EXPECT_EQ(lintStatus, 0) << name << ": " << lint;
  const auto [render, renderStatus] = Shell(kRsvg + " -o '" + png + "' '" + file + "'");
  ASSERT_EQ(renderStatus, 0) << name << ": " << render;
  const auto [colours, status] = Shell(kConvert + " '" + png + "' -format %k info:");
  ASSERT_EQ(status, 0) << colours;
  EXPECT_GT(std::atoi(colours.c_str()), 20) << name << " renders (nearly) blank";
}

struct Case {
  std::string prime, vertex;
};
void PrintTo(const Case& c, std::ostream* os) { *os << "vertex " << c.vertex << " of " << c.prime; }

class PictureCommand : public ::testing::TestWithParam<Case> {};

TEST_P(PictureCommand, AreWellFormedRenderAndAgreeWithChain) {
  const Case& c = GetParam();
  const ChainFacts facts = FactsOf(c.prime, c.vertex);
  ASSERT_FALSE(facts.x.empty());
  const TempDir dir;
  for (const std::string kind : {"polygon", "tree", "error"}) {
    const Outcome o = Start(Invocation({"picture", kind, "--prime", c.prime, "--vertex", c.vertex}));
    ASSERT_TRUE(o.Exited(0)) << kind << ": " << Describe(o);
    ExpectWellFormedAndDrawn(o.out, dir, kind + c.prime);
    if (kind == std::string("polygon")) {
      // The vertex is labelled with chain's x, its right digits and the rest apart.
      const std::string right = "x = <tspan class=\"digits-right\">";
      const std::size_t at = o.out.find(right);
      ASSERT_NE(at, std::string::npos);
      std::string shown;
      for (std::size_t i = at + right.size(); o.out.compare(i, 7, "</text>") != 0; ++i) {
        if (o.out[i] == '<') {
          i = o.out.find('>', i);
        } else {
          shown += o.out[i];
        }
      }
      EXPECT_EQ(shown.substr(0, shown.find("   (")), facts.x);  // the line below the drawing names the arithmetic
      EXPECT_LE(o.out.size(), 4u << 20);
    } else if (kind == std::string("tree")) {
      EXPECT_NE(o.out.find(std::to_string(facts.steps) + " steps; target a" + facts.target), std::string::npos);
      EXPECT_NE(o.out.find(">target a" + facts.target + "</text>"), std::string::npos);
    } else {
      EXPECT_NE(o.out.find("(" + std::to_string(facts.steps) + " steps)"), std::string::npos);
      // The errors written on it are those of `check`.
      const Outcome check = Start(Invocation({"check", "--prime", c.prime, "--vertex", c.vertex}));
      ASSERT_TRUE(check.Exited(0)) << Describe(check);
      const auto row = [&](const std::string& label) {
        const std::size_t at = check.out.find("  " + label);
        if (at == std::string::npos) return std::string("(no row '" + label + "')");
        const std::size_t from = check.out.find_first_not_of(' ', at + 2 + label.size());
        return check.out.substr(from, check.out.find('\n', from) - from);
      };
      EXPECT_NE(o.out.find("x error " + row("absolute error") + ";"), std::string::npos) << row("absolute error");
      EXPECT_NE(o.out.find("worst step (ringed): " + row("worst step") + "<"), std::string::npos) << row("worst step");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Primes, PictureCommand,
                         ::testing::Values(Case{"17", "3"}, Case{"257", "100"}, Case{"65537", "8192"}),
                         [](const ::testing::TestParamInfo<Case>& p) { return "P" + p.param.prime; });

// --output FILE: the same bytes as standard output would get, or no file at all.
TEST(PictureCommand, OutputFileIsWrittenWholeOrNotAtAll) {
  const TempDir dir;
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"picture", "tree", "--prime", "17"}, {"report", "--prime", "17", "--vertex", "5"}}) {
    const Outcome plain = Start(Invocation(command));
    ASSERT_TRUE(plain.Exited(0)) << Describe(plain);
    const std::string file = dir.File(command[0] + ".out");
    WriteFile(file, "old\n");
    std::vector<std::string> args = command;
    args.insert(args.end(), {"--output", file});
    const Outcome written = Start(Invocation(args));
    ASSERT_TRUE(written.Exited(0)) << Describe(written);
    EXPECT_EQ(written.out, "");
    // The report's times differ from run to run.
    const auto timeless = [](std::string text) {
      for (std::size_t at = text.find(" ms"); at != std::string::npos; at = text.find(" ms", at + 1)) {
        std::size_t from = at;
        while (from > 0 && (std::isdigit(static_cast<unsigned char>(text[from - 1])) || text[from - 1] == '.')) --from;
        text.erase(from, at - from);
        at = from;
      }
      return text;
    };
    EXPECT_EQ(timeless(ReadFile(file)), timeless(plain.out)) << command[0];

    args.back() = dir.File("missing/" + command[0]);
    const Outcome refused = Start(Invocation(args));
    EXPECT_TRUE(refused.Exited(1)) << Describe(refused);
    EXPECT_NE(refused.err.find("cannot write '" + args.back() + "'"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 2u) << "a partial file was left behind";
}

// Chromium at `width` x 4000 pixels (taller than the collapsed page): the right-most columns of
// the screenshot must be the page's background only. Content wider than the window would be
// drawn over them (overflow is visible by default), and a blank shot has no other colours.
struct Shot {
  std::string rightEdge;  // the colours of the right-most 6 columns
  int colours = 0;        // of the whole shot
};
Shot Screenshot(const std::string& page, int width, const TempDir& dir) {
  const std::string png = dir.File("shot" + std::to_string(width) + ".png");
  std::remove(png.c_str());
  const std::string profile = dir.File("profile" + std::to_string(width));
  const auto [log, status] =
      Shell("timeout 120 '" + kChromium + "' --headless --no-sandbox --disable-gpu --disable-background-networking "
            "--disable-component-update --disable-sync --no-first-run --hide-scrollbars --user-data-dir='" + profile +
            "' --window-size=" + std::to_string(width) + ",4000 --screenshot='" + png + "' 'file://" + page + "'");
  EXPECT_EQ(status, 0) << log;
  Shot shot;
  shot.rightEdge = Trimmed(Shell(kConvert + " '" + png + "' -crop 6x4000+" + std::to_string(width - 6) +
                                 "+0 +repage -unique-colors -format '%[pixel:p{0,0}] %w' info:")
                               .first);
  shot.colours = std::atoi(Shell(kConvert + " '" + png + "' -format %k info:").first.c_str());
  return shot;
}

// The smallest text Chromium draws on `page` at `width` pixels (SVG text scaled as shown), with
// the chain opened: "SIZE TAG: TEXT".
std::string SmallestText(const std::string& page, int width, const TempDir& dir) {
  std::string html = ReadFile(page);
  html.replace(html.find("<details>"), 9, "<details open=\"open\">");
  html.replace(html.rfind("</body>"), 7,
               "<pre id=\"smallest\"></pre><script>\nvar least = 1e9, what = '';\n"
               "document.querySelectorAll('body *').forEach(function (e) {\n"
               "  var own = Array.prototype.some.call(e.childNodes, function (n) { return n.nodeType == 3 && n.textContent.trim(); });\n"
               "  if (!own || e.id == 'smallest' || e.closest('title, desc, style, script')) return;\n"
               "  var size = parseFloat(getComputedStyle(e).fontSize);\n"
               "  if (e.ownerSVGElement) size *= e.ownerSVGElement.getScreenCTM().a;\n"
               "  if (size < least) { least = size; what = e.tagName + ': ' + e.textContent.slice(0, 40); }\n"
               "});\ndocument.getElementById('smallest').textContent = least + ' ' + what;\n</script></body>");
  const std::string probe = dir.File("smallest" + std::to_string(width) + ".html");
  WriteFile(probe, html);
  const std::string dom =
      Shell("timeout 120 '" + kChromium + "' --headless --no-sandbox --disable-gpu --disable-background-networking "
            "--disable-component-update --disable-sync --no-first-run --user-data-dir='" + dir.File("dom") +
            "' --window-size=" + std::to_string(width) + ",2000 --dump-dom 'file://" + probe + "' 2>/dev/null")
          .first;
  const std::string tag = "<pre id=\"smallest\">";
  const std::size_t at = dom.find(tag);
  if (at == std::string::npos) return "(no answer from Chromium)";
  return dom.substr(at + tag.size(), dom.find("</pre>", at) - at - tag.size());
}

// The report at 65536 bits: small, every text at least 11 pixels at 400 pixels as at 1280, and
// nothing wider than the window.
TEST(Report, ReadsInWideAndNarrowWindowsWithoutOverflow) {
  ASSERT_FALSE(kChromium.empty() || kConvert.empty()) << "tools/setup.sh installs chromium and imagemagick";
  const TempDir dir;
  const Outcome o = Start(Invocation({"report", "--precision", "65536"}));
  ASSERT_TRUE(o.Exited(0)) << Describe(o);
  EXPECT_LE(o.out.size(), 300'000u);
  for (const int width : {1280, 400}) {
    WriteFile(dir.File("page.html"), o.out);
    const std::string smallest = SmallestText(dir.File("page.html"), width, dir);
    EXPECT_GE(std::atof(smallest.c_str()), 11) << "at " << width << " px: " << smallest;
  }
  const std::string page = dir.File("report.html");
  WriteFile(page, o.out);
  for (const int width : {1280, 400}) {
    const Shot shot = Screenshot(page, width, dir);
    EXPECT_EQ(shot.rightEdge, "srgb(246,246,243) 1") << "at " << width << " px something reaches the right edge";
    EXPECT_GT(shot.colours, 50) << "at " << width << " px the page is (nearly) blank";
  }
  // Opened, the chain's long product lines wrap inside the window too.
  std::string opened = o.out;
  opened.replace(opened.find("<details>"), 9, "<details open=\"open\">");
  const std::string openedPage = dir.File("opened.html");
  WriteFile(openedPage, opened);
  EXPECT_EQ(Screenshot(openedPage, 400, dir).rightEdge, "srgb(246,246,243) 1") << "the opened chain overflows";
  // The method sees an overflow: the same background with one element wider than the window.
  const std::string wide = dir.File("wide.html");
  WriteFile(wide, "<!DOCTYPE html><html><body style=\"margin:0;background:#f6f6f3\"><main style=\"padding:8px\">"
                  "<div style=\"width:900px;height:40px;background:#333\"></div></main></body></html>");
  EXPECT_NE(Screenshot(wide, 400, dir).rightEdge, "srgb(246,246,243) 1");
}

}  // namespace
