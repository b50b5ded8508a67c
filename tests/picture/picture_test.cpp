// The SVG writer and the pictures from small hand-made inputs: escaping, numbers, documents that
// a real XML parser accepts (libxml2's xmllint, valid against nothing but XML itself), and what
// each picture must show whatever the chain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "period_tree.hpp"
#include "pictures.hpp"
#include "report_page.hpp"
#include "svg.hpp"

// glibc's newlocale keeps the list it builds from LOCPATH (about 50 bytes a call, the C
// library's, not ours); the locale test below sets LOCPATH.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace gon::picture {
namespace {

// xmllint's verdict on `doc`: empty when well-formed, else its complaint.
std::string XmlProblems(const std::string& doc) {
  // GON_XMLLINT_PATH is fixed at build time. When it is empty the helper returns a non-empty
  // message, so every EXPECT_EQ(XmlProblems(doc), "") fails and names the missing tool instead of
  // passing.
  const std::string xmllint = GON_XMLLINT_PATH;
  if (xmllint.empty()) return "xmllint is not installed (tools/setup.sh installs it)";
  // mkstemp rewrites the trailing XXXXXX in place and creates the file, so the name must be a
  // writable array and not a string literal.
  char name[] = "/tmp/gon_picture_test_XXXXXX";
  const int fd = ::mkstemp(name);
  // The descriptor is closed at once; the document is written again through an ofstream opened by
  // name.
  if (fd < 0) return "no temporary file";
  ::close(fd);
  // The temporary stream is flushed and closed at the end of this statement, so xmllint reads the
  // whole document.
  std::ofstream(name, std::ios::binary) << doc;
  // --noout keeps xmllint from echoing the parsed document, so only complaints reach the pipe.
  // --nonet keeps it from fetching anything. 2>&1 puts its error stream on the same pipe.
  const std::string command = xmllint + " --noout --nonet '" + name + "' 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    // A non-zero exit with nothing printed still becomes a complaint. The result is empty only
    // when xmllint printed nothing and exited with 0.
    if (::pclose(p) != 0 && out.empty()) out = "xmllint failed";
  }
  // The temporary file is removed whatever the verdict.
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
  // Each case is checked on its own, with the input in the failure message, so one bad escape does
  // not hide the others.
  for (const Case& c : cases) EXPECT_EQ(EscapeXml(c.in), c.out) << c.in;
}

// Under the German locale of the comma_locale fixture (LOCPATH), whose decimal mark is ",".
TEST(SvgWriter, NumbersAreShortAndIgnoreTheLocale) {
  // The de_DE.UTF-8 locale below is looked up under LOCPATH, which only the ctest fixture sets.
  ASSERT_NE(std::getenv("LOCPATH"), nullptr) << "run through ctest (comma_locale fixture)";
  // A named locale passed to std::locale::global also becomes the C locale, which is why
  // localeconv shows the comma. The destructor restores the classic locale even when an ASSERT
  // returns early.
  struct Global {
    explicit Global(const std::locale& l) { std::locale::global(l); }
    ~Global() { std::locale::global(std::locale::classic()); }
  } german(std::locale("de_DE.UTF-8"));
  // Guards the test's premise: if the comma is not the decimal mark, the checks below prove
  // nothing about locale independence.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // 1.25 is exact in binary, so this is a true tie, and it rounds to even: 1.2, not 1.3.
  EXPECT_EQ(Num(1.25, 1), "1.2");
  // Trailing zeros and a bare decimal point are dropped: 3.00 is written as 3.
  EXPECT_EQ(Num(3.0, 2), "3");
  // -0.04 rounds to -0.0, which is written as plain 0 with no sign.
  EXPECT_EQ(Num(-0.04, 1), "0");
  EXPECT_EQ(Num(-12.5, 2), "-12.5");
  // NaN gets no special text; it is written as 0.
  EXPECT_EQ(Num(std::numeric_limits<double>::quiet_NaN()), "0");
}

// Num's own rounding against std::to_chars's, which it stands in for below 2^50: exact ties
// (to even), random values at every scale the pictures use, both signs, the edge at 2^50.
TEST(SvgWriter, NumRoundsAsToChars) {
  // The reference result: to_chars in fixed notation with exactly `decimals` places, then trimmed.
  // Zeros are stripped only after a point, so 100 with no decimals keeps its zeros. Example: -0.04
  // at one decimal gives -0.0, then -0., then -0, then 0.
  const auto expected = [](double v, int decimals) {
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string s(buffer, end);
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? std::string("0") : s;
  };
  // A fixed seed, so a failing value is the same on every run.
  std::mt19937_64 random(8192);
  for (int decimals = 0; decimals <= 4; ++decimals) {
    for (int k = -4000; k <= 4000; ++k) {
      // k/16 and k/1024 are exact binary fractions, giving exact ties at low decimal counts.
      // k*0.05 and k*1e-3 are not exact, so they land just beside a tie.
      for (const double v : {k / 16.0, k / 1024.0, k * 0.05, k * 1.0e-3}) ASSERT_EQ(Num(v, decimals), expected(v, decimals)) << v;
    }
    for (int i = 0; i < 20000; ++i) {
      // Shifting right by 11 leaves a 53-bit integer, a full double mantissa. The exponent runs
      // from -100 to 9, so magnitudes range from about 2^-100 to just under 2^62.
      const double v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 110) - 100);
      const double signed_v = (random() & 1) != 0 ? -v : v;
      ASSERT_EQ(Num(signed_v, decimals), expected(signed_v, decimals)) << signed_v << " " << decimals;
    }
    // The edge values: 2^50 and the double just below it, both zeros, and two tiny values (the
    // last is the smallest subnormal) that must round to 0.
    for (const double v : {0x1p50, std::nextafter(0x1p50, 0.0), -0x1p50, 0.0, -0.0, 1e-300, 5e-324}) {
      EXPECT_EQ(Num(v, decimals), expected(v, decimals)) << v;
    }
  }
}

TEST(SvgWriter, HostileTitleStillGivesAWellFormedDocument) {
  // The title closes the title element and opens a script. The description carries a byte that is
  // not valid UTF-8.
  Svg svg(100, 50, "</title><script>alert(1)</script>", "a & b \xFF", "x-");
  // This text holds the CDATA end and start markers and an already-escaped entity; all of it must
  // be escaped again.
  svg.Text(1, 2, "]]> <![CDATA[ &amp;", {});
  // Four pieces: plain text, an empty piece with a class, a piece with a fill and a class that
  // both hold quotes, and an empty piece with nothing else. The expected string shows the empty
  // classed piece still gets a tspan, the last piece writes nothing, and class comes before fill.
  svg.Text(1, 2, {{"a<b"}, {"", "", "empty-but-named"}, {"c&d", "\"red", "n\"x"}, {""}}, {});
  const std::string doc = svg.Finish();
  EXPECT_NE(doc.find(">a&lt;b<tspan class=\"empty-but-named\"></tspan><tspan class=\"n&quot;x\" fill=\"&quot;red\">c&amp;d"
                     "</tspan></text>"),
            std::string::npos);
  EXPECT_EQ(XmlProblems(doc), "");
  // The script markup may appear only in escaped form.
  EXPECT_EQ(doc.find("<script>"), std::string::npos);
  // Inline form: no XML declaration, the document alone.
  EXPECT_EQ(svg.Finish(false).rfind("<svg", 0), 0u);
}

// The placer: a text goes only where it meets nothing and stays inside; a label takes the first
// free spot offered, else a free place joined to its point by a leader, else nothing.
TEST(Placer, WritesATextOnlyWhereItFits) {
  // In placed mode a text is written only where it fits. Text calls then return whether the text
  // was placed.
  Svg svg(300, 120, "t", "d", "p-", Svg::Texts::kPlaced);
  const TextStyle style{14};
  EXPECT_TRUE(svg.Text(10, 30, "first", style));
  // At (14, 34) the second text would overlap the first, at (10, 30) in the same size, so it is
  // refused.
  EXPECT_FALSE(svg.Text(14, 34, "second", style));        // over the first
  EXPECT_FALSE(svg.Text(280, 30, "beyond the edge", style));
  // Two candidate spots are offered. The first overlaps "first", so the label takes the second,
  // which lies below y = 40.
  const std::optional<Box> next = svg.Place({{{"next"}}, style, {{12, 32, Anchor::kStart}, {12, 70, Anchor::kStart}}});
  ASSERT_TRUE(next);
  EXPECT_GT(next->top, 40);
  // The right half of the canvas is now taken.
  svg.Reserve({150, 0, 300, 120});
  const std::optional<Box> led =
      svg.Place({{{"led"}}, style, {{12, 32, Anchor::kStart}}, std::pair{20.0, 50.0}});  // its one spot is taken
  ASSERT_TRUE(led);
  EXPECT_LT(led->right, 150);
  // With the extra box given, no place is found. Place returns nothing, and the label text never
  // reaches the document.
  EXPECT_FALSE(svg.Place({{{"nowhere"}}, style, {{12, 32, Anchor::kStart}}, std::pair{20.0, 50.0}, Box{0, 0, 40, 40}}));
  const std::string doc = svg.Finish();
  EXPECT_EQ(doc.find("second"), std::string::npos);
  EXPECT_EQ(doc.find("beyond"), std::string::npos);
  EXPECT_EQ(doc.find("nowhere"), std::string::npos);
  // A refused text leaves no trace in the output. The leader line shows up by its stroke colour.
  EXPECT_NE(doc.find("stroke=\"#777777\""), std::string::npos);  // the leader
}

TEST(Placer, ParagraphBreaksAtBlanksAndKeepsNamedPiecesWhole) {
  Svg svg(300, 60, "t", "d", "p-", Svg::Texts::kPlaced);
  // A paragraph at x = 10, y = 20, at most 140 wide, in 14-unit text with 18-unit lines. The
  // return value is compared with 20 + 18 below, so more than one line was needed.
  const double last = svg.Paragraph(10, 20, 140, {{"x = "}, {"0.70711525513", "", "digits-right"}, {"92549", "#888", "digits-wrong"},
                                                  {" then some words: "}, {"not a cosine", "#c00"}},
                                    {14}, 18);
  EXPECT_GT(last, 20 + 18);         // more than one line
  EXPECT_GE(svg.Height(), last);    // the canvas grew under them
  const std::string doc = svg.Finish();
  // A named piece stays whole in a single tspan; the break falls only at blanks between pieces.
  EXPECT_NE(doc.find("<tspan class=\"digits-right\">0.70711525513</tspan>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<tspan fill=\"#c00\">not a cosine</tspan>"), std::string::npos) << doc;
  // Rebuilds each text element's visible characters and checks that every line fits the 140-unit
  // width.
  for (std::size_t at = doc.find("<text "); at != std::string::npos; at = doc.find("<text ", at + 1)) {
    std::string line;
    for (std::size_t i = doc.find('>', at) + 1; doc.compare(i, 7, "</text>") != 0; ++i) {
      // On '<', i jumps to the matching '>', and the loop's ++i then steps past it, so only
      // characters outside tags are collected.
      if (doc[i] == '<') i = doc.find('>', i); else line += doc[i];
    }
    EXPECT_LE(TextWidth(line, 14, false, false), 140) << line;
  }
}

// A small chain of the 17-gon, vertex 1 (as the construction gives it).
TreeInput Tree17() { return {17, 1, 7, {{1, true}, {2, false}, {3, true}, {4, true}, {7, true}}}; }

ErrorInput Errors17(bool failing) {
  // Five nodes with levels 1, 1, 2, 2, 3. These are the same nodes as in Tree17.
  ErrorInput in{17, 1, 7, {1, 2, 3, 4, 7}, {1, 1, 2, 2, 3}, {}};
  ErrorSeries s{"80-bit extended arithmetic", 64, {}, {}, {}, {}, {}, {}, {}};
  // The fourth error is minus infinity, an exact step. Only the passing series gets as far as that
  // point.
  const double e[] = {-19.1, -19.1, -19, -std::numeric_limits<double>::infinity(), -18.7};
  // A failing series keeps only the first three points. It stops at node 4, which is the node
  // failedNode names.
  for (int i = 0; i < (failing ? 3 : 5); ++i) s.points.push_back({in.nodes[static_cast<std::size_t>(i)], 1, e[i]});
  if (failing) {
    s.failedNode = 4;
    s.failedAt = "node 4 (level 2)";
    s.failure = "Invalid floating point operation";
  } else {
    // Only a series that ran to the end has an error for x. A failing series gets the failure
    // fields instead.
    s.xLog10Error = -19.05;
    s.xErrorText = "8.90e-20";
  }
  s.worstText = "node 7 (level 3), absolute error 1.78e-19";
  in.series.push_back(s);
  return in;
}

// The polygon's input with x split as the core would: `right` digits, then `wrong` ones.
PolygonInput Polygon(std::uint64_t prime, std::uint64_t vertex, double x, const std::string& exact, const std::string& right,
                     const std::string& wrong, int rightDigits, int outside = 0) {
  XDigits d;
  d.right = right;
  d.wrong = wrong;
  d.rightDigits = rightDigits;
  // Both digit counts are 15, which is why the captions below say "of its 15 digits".
  d.shownDigits = d.writtenDigits = 15;
  // outside is the side of [-1, 1] that x falls on: 1 above, -1 below, 0 inside, as the tests
  // below use it.
  d.outside = outside;
  return {prime, vertex, x, exact, d, "80-bit extended arithmetic"};
}

TEST(Pictures, AreWellFormedWithTitleAndDescription) {
  const std::string docs[] = {
      PolygonPicture(Polygon(17, 1, 0.93247222940435581, "0.932472229404356", "0.932472229404356", "", 15)),
      PolygonPicture(Polygon(257, 128, -0.99992530, "-0.999925298", "-0.99992529", "8", 8)),
      PolygonPicture({17, 3, 0.44573835577653825, "0.445738355776538", std::nullopt, "the chain fails"}),
      TreePicture(Tree17()),
      ErrorPicture(Errors17(false)),
      ErrorPicture(Errors17(true)),
  };
  // Every picture, including the failing polygon and the failing error series, must be
  // well-formed. Each needs a title and a description with ids, and a viewBox whose origin is 0 0.
  for (const std::string& doc : docs) {
    EXPECT_EQ(XmlProblems(doc), "");
    EXPECT_NE(doc.find("<title id="), std::string::npos);
    EXPECT_NE(doc.find("<desc id="), std::string::npos);
    EXPECT_NE(doc.find("viewBox=\"0 0 "), std::string::npos);
  }
}

TEST(Pictures, PolygonLabelsTheGivenValueAndInsetOnlyForLargePolygons) {
  // Both digit strings use a comma. The picture writes the given text as it is rather than
  // formatting x itself.
  const std::string small = PolygonPicture(Polygon(17, 1, 0.9324722294, "0,932472229404356", "0,932472229404356", "", 15));
  EXPECT_NE(small.find("x = <tspan class=\"digits-right\">0,932472229404356</tspan>"), std::string::npos);
  EXPECT_EQ(small.find("Inset"), std::string::npos);
  const std::string large =
      PolygonPicture(Polygon(257, 1, 0.99970115784, "0.999701157843094", "0.999701157843094", "", 15));
  // The 257-gon gets a magnified inset around its vertex, with a scale bar; the 17-gon gets none.
  EXPECT_NE(large.find("Inset: around vertex 1"), std::string::npos);
  EXPECT_NE(large.find("magnified \xC3\x97"), std::string::npos);
  EXPECT_NE(large.find("scale bar: 0.02 (radius = 1)"), std::string::npos);
}

// x beside the cosine: the wrong digits grey and named apart, the verdict, a value outside [-1, 1]
// called so, and no x at all when the chain failed.
TEST(Pictures, PolygonSetsTheWrongDigitsApart) {
  const std::string own =
      PolygonPicture(Polygon(65537, 8192, 0.707115255192549, "0.707115255133166", "0.7071152551", "92549", 10));
  // The caption gives the exact cosine for vertex 8192 of 65537.
  EXPECT_NE(own.find(">cos(2\xCF\x80\xC2\xB7" "8192/65537) = 0.707115255133166</text>"), std::string::npos);
  EXPECT_NE(own.find("x = <tspan class=\"digits-right\">0.7071152551</tspan><tspan class=\"digits-wrong\" "
                     "fill=\"#8c8c8c\">92549</tspan>"),
            std::string::npos);
  // With 10 right digits out of 15, the verdict counts them and names the grey ones.
  EXPECT_NE(own.find(">10 of its 15 digits correct, grey: not the cosine&#39;s;"), std::string::npos);
  EXPECT_EQ(own.find("not a cosine"), std::string::npos);
  // x is shown only as its two split pieces, never as one number.
  EXPECT_EQ(own.find("0.707115255192549"), std::string::npos);  // never the whole x as one number

  const std::string above =
      PolygonPicture(Polygon(65537, 2, 1.00000000065294, "0.99999998161699", "1.0000000", "0065294", 8, 1));
  EXPECT_NE(above.find("above 1: not a cosine"), std::string::npos);
  // No right digits and outside = -1: x is called below -1, and none of its digits count as
  // correct.
  const std::string below = PolygonPicture(Polygon(257, 128, -1.0000002, "-0.999925298", "", "-1.0000002", 0, -1));
  EXPECT_NE(below.find("below \xE2\x88\x92" "1: not a cosine"), std::string::npos);
  EXPECT_NE(below.find("none of its 15 digits correct"), std::string::npos);

  const std::string none =
      PolygonPicture({65537, 1785, 0.985392600555002, "0.985392600555002", std::nullopt, "the chain fails at node 33006"});
  EXPECT_NE(none.find(">no x: the chain fails at node 33006</text>"), std::string::npos);
  EXPECT_EQ(none.find("digits-right"), std::string::npos);
}

TEST(Pictures, ThePolygonOf65537StaysSmall) {
  const std::string doc =
      PolygonPicture(Polygon(65537, 8192, 0.70711525513316, "0.707115255133166", "0.7071152551", "92549", 10));
  // Even the largest polygon must stay under a megabyte.
  EXPECT_LT(doc.size(), 1'000'000u);
  EXPECT_NE(doc.find("Inset: around vertex 8192"), std::string::npos);
}

TEST(Pictures, TreeCountsSignsPerLevelAndMarksTheTarget) {
  // From Tree17's signs: level 1 holds nodes 1 (+) and 2 (-); level 2 holds nodes 3 and 4, both +;
  // level 3 holds only node 7 (+). Each count is set against the 2, 4 or 8 nodes the level has,
  // and the third field, 7, is the target.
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
  // A failed series shows where it failed, marks the spot, and shows no x error.
  EXPECT_NE(failed.find("fails at node 4 (level 2): Invalid floating point operation"), std::string::npos);
  EXPECT_NE(failed.find("fails here"), std::string::npos);
  EXPECT_EQ(failed.find("x error"), std::string::npos);
}

// The numbers of a path's "M x y" commands, as (x, y).
std::vector<std::pair<double, double>> MoveTos(const std::string& doc, const std::string& pathStart) {
  std::vector<std::pair<double, double>> points;
  // Only the first path that matches is read.
  const std::size_t at = doc.find(pathStart);
  if (at == std::string::npos) return points;
  // d is the path's data, from just after pathStart up to the closing quote.
  const std::string d = doc.substr(at + pathStart.size(), doc.find('"', at + pathStart.size()) - at - pathStart.size());
  // Every uppercase M starts a point. Numbers that cannot be read are left as 0, so the count of
  // points still matches the count of M commands.
  for (std::size_t m = d.find('M'); m != std::string::npos; m = d.find('M', m + 1)) {
    double x = 0, y = 0;
    std::sscanf(d.c_str() + m + 1, "%lf %lf", &x, &y);
    points.emplace_back(x, y);
  }
  return points;
}

// The exponents of the "10⁻ⁿ" labels written in `ink`.
std::vector<long> ScaleExponents(const std::string& doc, const std::string& ink) {
  // Each entry's index is the digit it stands for, which the parser uses directly as the digit's
  // value.
  static const std::vector<std::string> digits = {"\xE2\x81\xB0", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3", "\xE2\x81\xB4",
                                                  "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"};
  std::vector<long> exponents;
  // The tag includes the fill colour, so each scale's labels are read apart from the others'.
  const std::string tag = "fill=\"" + ink + "\">10\xE2\x81\xBB";
  for (std::size_t at = doc.find(tag); at != std::string::npos; at = doc.find(tag, at + 1)) {
    long e = 0;
    // Digits are read until the next tag. The value is negated because the tag already holds the
    // exponent's minus sign.
    for (std::size_t i = at + tag.size(); doc[i] != '<';) {
      std::size_t d = 0;
      while (doc.compare(i, digits[d].size(), digits[d]) != 0) ++d;
      e = 10 * e + static_cast<long>(d);
      i += digits[d].size();
    }
    exponents.push_back(-e);
  }
  return exponents;
}

// The error picture at any precision: the points of both evaluations inside the plot, each
// precision with a scale whose ticks reach its errors, two evaluations that agree both visible
// and said to agree.
TEST(Pictures, ErrorPictureScalesEveryPrecision) {
  // Each precision builds 300 steps. The extended errors spread evenly from 10^-19.2 to 10^-10.2,
  // and point 7 is exact.
  for (const int bits : {64, 128, 4096, 65536}) {
    ErrorInput in{65537, 8192, 63487, {}, {}, {}};
    ErrorSeries extended{"80-bit extended arithmetic", 64, {}, {}, {}, {}, -10.3, "5.94e-11", "node 5 (level 2), absolute error 3.08e-10"};
    ErrorSeries mpfr{"MPFR at " + std::to_string(bits) + " bits", bits, {}, {}, {}, {}, {}, "", ""};
    // Decimal digits per precision: 128 bits gives 38.5, so the MPFR errors run from about
    // 10^-37.5 to 10^-28.5.
    const double unit = bits * std::log10(2.0);
    for (int i = 0; i < 300; ++i) {
      in.nodes.push_back(i + 1);
      in.levels.push_back(LevelOf(i + 1));
      const double spread = 9.0 * i / 300;
      extended.points.push_back({i + 1, 1, i == 7 ? -std::numeric_limits<double>::infinity() : -19.2 + spread});
      // At 64 bits the MPFR series copies the extended errors exactly, so the two series agree at
      // every step.
      mpfr.points.push_back({i + 1, 1, bits == 64 ? extended.points.back().log10Error : -unit + 1 + spread});
    }
    mpfr.xLog10Error = bits == 64 ? -10.3 : -unit + 8;
    mpfr.xErrorText = "1e-5";
    in.series = {extended, mpfr};
    const std::string doc = ErrorPicture(in);
    EXPECT_EQ(XmlProblems(doc), "");
    // The dotted series is found by its stroke style. dotsPath is the path that carries that
    // style; dashesPath is the next path after it.
    const std::size_t dots = doc.find("stroke-width=\"5\" stroke-linecap=\"round\"");
    ASSERT_NE(dots, std::string::npos);
    const std::size_t dotsPath = doc.rfind("<path d=\"", dots);
    const std::size_t dashesPath = doc.find("<path d=\"", dots);
    for (const std::size_t at : {dotsPath, dashesPath}) {
      const std::vector<std::pair<double, double>> points = MoveTos(doc.substr(at), "<path d=\"");
      ASSERT_EQ(points.size(), 300u) << bits;
      for (std::size_t i = 0; i < points.size(); ++i) {
        // An exact point is drawn in a band below the plot. That is point 7 of the dotted series,
        // and of the dashed one only at 64 bits, where it was copied.
        if (i == 7 && (at == dotsPath || bits == 64)) continue;  // exact: the band below the plot
        // The plot spans y from 110 to 470; the half-unit slack allows for rounding in the written
        // numbers.
        EXPECT_GE(points[i].second, 110 - 0.5) << bits << " bits, point " << i;
        EXPECT_LE(points[i].second, 470 + 0.5) << bits << " bits, point " << i;
      }
    }
    // Each precision's scale has ticks within a decade or two of its errors.
    const auto near = [&](const std::vector<long>& ticks, double low, double high) {
      int inside = 0;
      for (const long e : ticks) inside += static_cast<double>(e) >= low - 2 && static_cast<double>(e) <= high + 2;
      return inside >= 2;
    };
    if (bits == 64) {
      // When the errors agree, one shared scale serves both series, and the agreement is stated in
      // words.
      EXPECT_TRUE(near(ScaleExponents(doc, "#1a1a1a"), -19.2, -10.2)) << "one scale for both";
      EXPECT_NE(doc.find("the same error as the 80-bit extended arithmetic at every step"), std::string::npos);
    } else {
      EXPECT_TRUE(near(ScaleExponents(doc, "#1f6fb2"), -19.2, -10.2)) << bits;
      EXPECT_TRUE(near(ScaleExponents(doc, "#1e8449"), -unit + 1, -unit + 10)) << bits;
      EXPECT_EQ(doc.find("the same error"), std::string::npos);
    }
  }
}

TEST(ReportPage, IsSelfContainedHtmlWithTheChainCollapsed) {
  ReportInput in;
  in.sides = 17;
  in.vertex = 1;
  in.exactText = "0.99999998161699";  // as for vertex 2 of 65537, whose 80-bit x is above 1
  // Only the digit field of the Polygon helper's input is used. The second entry has no x at all,
  // only its failure.
  in.xs = {{"80-bit extended arithmetic", Polygon(17, 1, 1, "", "1.0000000", "0065294", 8, 1).computed, ""},
           {"MPFR at 16 bits", std::nullopt, "fails at node 4 (level 2): Invalid floating point operation"}};
  in.heading = "check <text> & more";
  in.summary = {{"", {{"cos(2*pi*1/17)", "0.932472229404355804573115136533"}}},
                {"80-bit extended arithmetic", {{"x as shown", "1.00000000065294"}}}};
  // The false argument gives the inline form, with no XML declaration, so no declaration appears
  // inside the page.
  in.polygonSvg = PolygonPicture(Polygon(17, 1, 0.93, "0.93", "0.93", "", 2), false);
  in.treeSvg = TreePicture(Tree17(), false);
  in.errorSvg = ErrorPicture(Errors17(false), false);
  const std::vector<std::string> chain = {"(* Sequence *)", "a1 = (a0 + Sqrt[a0^2 - 4*prod])/2"};
  in.chain = chain;
  const std::string page = ReportPage(in);
  EXPECT_NE(page.find("cos(2\xCF\x80\xC2\xB7" "1/17) = <span class=\"value\">0.99999998161699</span>"), std::string::npos);
  EXPECT_NE(page.find("80-bit extended arithmetic: x = <span class=\"value\"><span class=\"digits-right\">1.0000000"
                      "</span><span class=\"digits-wrong\">0065294</span></span> \xE2\x80\x94 <span class=\"outside\">above 1: "
                      "not a cosine</span>; 8 of its 15 digits correct</p>"),
            std::string::npos);
  EXPECT_NE(page.find("MPFR at 16 bits: no x, fails at node 4 (level 2)"), std::string::npos);
  // The page must also pass the XML check, not only HTML.
  EXPECT_EQ(XmlProblems(page), "");  // the page is also well-formed XML
  EXPECT_NE(page.find("check &lt;text&gt; &amp; more"), std::string::npos);
  EXPECT_NE(page.find("<details>"), std::string::npos);
  EXPECT_EQ(page.find("<details open"), std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // No address but the SVG namespace.
  std::size_t links = 0, namespaces = 0;
  // Each SVG namespace contains one "//". Equal counts therefore mean there is no other address,
  // and three namespaces mean the three inline pictures.
  for (std::size_t at = page.find("//"); at != std::string::npos; at = page.find("//", at + 1)) ++links;
  for (std::size_t at = page.find("http://www.w3.org/2000/svg"); at != std::string::npos;
       at = page.find("http://www.w3.org/2000/svg", at + 1)) {
    ++namespaces;
  }
  EXPECT_EQ(links, namespaces);
  EXPECT_EQ(namespaces, 3u);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_NE(page.find(">x as shown</th><td>1.00000000065294</td>"), std::string::npos);
  // Every value here is short, so no folding note appears.
  EXPECT_EQ(page.find("every digit:"), std::string::npos);  // nothing was cut
  EXPECT_NE(page.find("a1 = (a0 + Sqrt[a0^2 - 4*prod])/2"), std::string::npos);
}

// At any precision the page stays short: numbers of more than 44 significant digits show 40
// and the command that writes them all; a long script shows only the root line of each step.
TEST(ReportPage, FoldsLongNumbersAndLongChains) {
  ReportInput in;
  in.sides = 65537;
  in.vertex = 16384;
  // 19728 digits after "2." make 19729 significant digits, the longest number on the page.
  const std::string digits(19728, '7');
  in.summary = {{"", {{"cos(2*pi*16384/65537)", std::string("2.").append(digits).append("E-5")}, {"exact values", "1.0 ms"}}},
                {"MPFR at 65536 bits", {{"x as shown", std::string("-0.000").append(digits)}, {"correct digits", "19711"}}}};
  in.checkCommand = "gon65537-cli check --prime 65537 --vertex 16384 --precision 65536";
  in.scriptCommand = "gon65537-cli script --prime 65537 --vertex 16384";
  std::vector<std::string> chain;
  for (int i = 1; i <= 2000; ++i) {
    chain.push_back("");
    chain.push_back(std::string("prod = ").append(60, '+'));
    chain.push_back(std::string("a").append(std::to_string(i)).append(" = (a0 + Sqrt[a0^2 - 4*prod])/2"));
  }
  in.chain = chain;
  const std::string page = ReportPage(in);
  EXPECT_LT(page.size(), 150'000u);
  const std::string ellipsis = "\xE2\x80\xA6";
  // The first number keeps 40 significant digits, "2." and then 39 sevens, before the ellipsis and
  // its exponent.
  EXPECT_NE(page.find(std::string("<td>2.").append(39, '7').append(ellipsis).append("E-5</td>")), std::string::npos);
  // The leading zeros are not significant, so this number keeps all 40 of its sevens before the
  // ellipsis.
  EXPECT_NE(page.find(std::string("<td>-0.000").append(40, '7').append(ellipsis).append("</td>")), std::string::npos);
  EXPECT_NE(page.find("<td>19711</td>"), std::string::npos);
  EXPECT_NE(page.find("(the longest has 19729); every digit: <code>" + in.checkCommand + "</code>"), std::string::npos);
  // The 60-character prod lines are folded away entirely; only the root line of each step stays.
  EXPECT_EQ(page.find("prod = +"), std::string::npos);
  // From this marker, 13 bytes on (the marker text, the ellipsis and ", "), the size of the whole
  // script follows.
  const std::size_t size = page.find("(prod = \xE2\x80\xA6, ");
  ASSERT_NE(size, std::string::npos);
  EXPECT_EQ(page.substr(size + 13, 30), "211 kB of the script in all). ");
  EXPECT_NE(page.find("a2000 = (a0 + Sqrt[a0^2 - 4*prod])/2"), std::string::npos);
  EXPECT_NE(page.find("The chain: 2000 steps"), std::string::npos);
  EXPECT_NE(page.find("The whole script: <code>" + in.scriptCommand + "</code>"), std::string::npos);
  // Even the folded page must remain well-formed XML.
  EXPECT_EQ(XmlProblems(page), "");
}

}  // namespace
}  // namespace gon::picture
