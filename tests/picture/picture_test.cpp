// The SVG writer and the pictures from small hand-made inputs: escaping, numbers, documents that
// a real XML parser accepts (libxml2's xmllint, valid against nothing but XML itself), and what
// each picture must show whatever the chain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <locale>
#include <string>

#include "pictures.hpp"
#include "report_page.hpp"
#include "svg.hpp"

namespace gon::picture {
namespace {

// xmllint's verdict on `doc`: empty when well-formed, else its complaint.
std::string XmlProblems(const std::string& doc) {
  const std::string xmllint = GON_XMLLINT_PATH;
  if (xmllint.empty()) return "xmllint is not installed (tools/setup.sh installs it)";
  char name[] = "/tmp/gon_picture_test_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return "no temporary file";
  ::close(fd);
  std::ofstream(name, std::ios::binary) << doc;
  const std::string command = xmllint + " --noout --nonet '" + name + "' 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    if (::pclose(p) != 0 && out.empty()) out = "xmllint failed";
  }
  std::remove(name);
  return out;
}

TEST(SvgWriter, EscapesTextForXml) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a < b & c > \"d\" 'e'", "a &lt; b &amp; c &gt; &quot;d&quot; &#39;e&#39;"},
      {"\xCF\x80 and \xE2\x88\x92", "\xCF\x80 and \xE2\x88\x92"},        // valid UTF-8 stays
      {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},                    // NUL is no XML character
      {"x\x01y\x7Fz", "x\xEF\xBF\xBDy\xEF\xBF\xBDz"},
      {"\xFF\xC3", "\xEF\xBF\xBD\xEF\xBF\xBD"},                            // broken sequences
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},            // a surrogate
      {"tab\tand\nline", "tab\tand\nline"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeXml(c.in), c.out) << c.in;
}

TEST(SvgWriter, NumbersAreShortAndIgnoreTheLocale) {
  try {
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
    // no German locale here: the numbers below are checked all the same
  }
  EXPECT_EQ(Num(1.25, 1), "1.2");
  EXPECT_EQ(Num(3.0, 2), "3");
  EXPECT_EQ(Num(-0.04, 1), "0");
  EXPECT_EQ(Num(-12.5, 2), "-12.5");
  EXPECT_EQ(Num(std::numeric_limits<double>::quiet_NaN()), "0");
  std::locale::global(std::locale::classic());
}

TEST(SvgWriter, HostileTitleStillGivesAWellFormedDocument) {
  Svg svg(100, 50, "</title><script>alert(1)</script>", "a & b \xFF", "x-");
  svg.Text(1, 2, "]]> <![CDATA[ &amp;", {});
  const std::string doc = svg.Finish();
  EXPECT_EQ(XmlProblems(doc), "");
  EXPECT_EQ(doc.find("<script>"), std::string::npos);
  // Inline form: no XML declaration, the document alone.
  EXPECT_EQ(svg.Finish(false).rfind("<svg", 0), 0u);
}

// A small chain of the 17-gon, vertex 1 (as the construction gives it).
TreeInput Tree17() { return {17, 1, 7, {{1, true}, {2, false}, {3, true}, {4, true}, {7, true}}}; }

ErrorInput Errors17(bool failing) {
  ErrorInput in{17, 1, 7, {1, 2, 3, 4, 7}, {}};
  ErrorSeries s{"80-bit extended arithmetic", {}, {}, {}, {}, {}, {}};
  const double e[] = {-19.1, -19.1, -19, -std::numeric_limits<double>::infinity(), -18.7};
  for (int i = 0; i < (failing ? 3 : 5); ++i) s.points.push_back({in.nodes[static_cast<std::size_t>(i)], 1, e[i]});
  if (failing) {
    s.failedNode = 4;
    s.failure = "Invalid floating point operation";
  } else {
    s.xLog10Error = -19.05;
    s.xErrorText = "8.90e-20";
  }
  s.worstText = "node 7 (level 3), absolute error 1.78e-19";
  in.series.push_back(s);
  return in;
}

TEST(Pictures, AreWellFormedWithTitleAndDescription) {
  const std::string docs[] = {
      PolygonPicture({17, 1, 0.93247222940435581, "0.932472229404356", "80-bit extended arithmetic"}),
      PolygonPicture({257, 128, -0.99992530, "-0.9999253", "80-bit extended arithmetic"}),
      TreePicture(Tree17()),
      ErrorPicture(Errors17(false)),
      ErrorPicture(Errors17(true)),
  };
  for (const std::string& doc : docs) {
    EXPECT_EQ(XmlProblems(doc), "");
    EXPECT_NE(doc.find("<title id="), std::string::npos);
    EXPECT_NE(doc.find("<desc id="), std::string::npos);
    EXPECT_NE(doc.find("viewBox=\"0 0 "), std::string::npos);
  }
}

TEST(Pictures, PolygonLabelsTheGivenValueAndInsetOnlyForLargePolygons) {
  const std::string small = PolygonPicture({17, 1, 0.9324722294, "0,932472229404356", "80-bit chain"});
  EXPECT_NE(small.find("x = 0,932472229404356"), std::string::npos);
  EXPECT_EQ(small.find("Inset"), std::string::npos);
  const std::string large = PolygonPicture({257, 1, 0.99970115784, "0.999701157843094", "80-bit chain"});
  EXPECT_NE(large.find("Inset: around vertex 1"), std::string::npos);
  EXPECT_NE(large.find("magnified \xC3\x97"), std::string::npos);
  EXPECT_NE(large.find("scale bar: 0.02 (radius = 1)"), std::string::npos);
}

TEST(Pictures, ThePolygonOf65537StaysSmall) {
  const std::string doc = PolygonPicture({65537, 8192, 0.70711525513316, "0.707115255192549", "80-bit chain"});
  EXPECT_LT(doc.size(), 1'000'000u);
  EXPECT_NE(doc.find("Inset: around vertex 8192"), std::string::npos);
}

TEST(Pictures, TreeCountsSignsPerLevelAndMarksTheTarget) {
  const std::string doc = TreePicture(Tree17());
  EXPECT_NE(doc.find("2 of 2: 1 +, 1 \xE2\x88\x92"), std::string::npos);
  EXPECT_NE(doc.find("2 of 4: 2 +, 0 \xE2\x88\x92"), std::string::npos);
  EXPECT_NE(doc.find("1 of 8: 1 +, 0 \xE2\x88\x92"), std::string::npos);
  EXPECT_NE(doc.find("target a7"), std::string::npos);
  EXPECT_NE(doc.find("node 2: - root"), std::string::npos);
}

TEST(Pictures, ErrorPictureShowsXOrWhereTheChainFailed) {
  const std::string ran = ErrorPicture(Errors17(false));
  EXPECT_NE(ran.find("x error 8.90e-20"), std::string::npos);
  EXPECT_NE(ran.find("worst step (ringed): node 7 (level 3), absolute error 1.78e-19"), std::string::npos);
  EXPECT_EQ(ran.find("fails"), std::string::npos);
  const std::string failed = ErrorPicture(Errors17(true));
  EXPECT_NE(failed.find("fails at node 4 (level 2): Invalid floating point operation"), std::string::npos);
  EXPECT_NE(failed.find("fails here"), std::string::npos);
  EXPECT_EQ(failed.find("x error"), std::string::npos);
}

TEST(ReportPage, IsSelfContainedHtmlWithTheChainCollapsed) {
  ReportInput in{17, 1, "check <text> & more", PolygonPicture({17, 1, 0.93, "0.93", "80-bit"}, false),
                 TreePicture(Tree17(), false), ErrorPicture(Errors17(false), false),
                 {"(* Sequence *)", "a1 = (a0 + Sqrt[a0^2 - 4*prod])/2"}};
  const std::string page = ReportPage(in);
  EXPECT_EQ(XmlProblems(page), "");  // the page is also well-formed XML
  EXPECT_NE(page.find("check &lt;text&gt; &amp; more"), std::string::npos);
  EXPECT_NE(page.find("<details>"), std::string::npos);
  EXPECT_EQ(page.find("<details open"), std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // No address but the SVG namespace.
  std::size_t links = 0, namespaces = 0;
  for (std::size_t at = page.find("//"); at != std::string::npos; at = page.find("//", at + 1)) ++links;
  for (std::size_t at = page.find("http://www.w3.org/2000/svg"); at != std::string::npos;
       at = page.find("http://www.w3.org/2000/svg", at + 1)) {
    ++namespaces;
  }
  EXPECT_EQ(links, namespaces);
  EXPECT_EQ(namespaces, 3u);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_NE(page.find("max-width:100%"), std::string::npos);
}

}  // namespace
}  // namespace gon::picture
