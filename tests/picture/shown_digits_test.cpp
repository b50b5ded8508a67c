// The pictures and the report never state a digit of x beyond its right ones as the cosine's:
// over every vertex of 17 and 257 and a sample of 65537 (failing vertices, vertices whose 80-bit
// x is above 1, and one whose cosine needs the scientific form among them), in the 80-bit
// arithmetic and with MPFR at 128 bits, their text is read back and held against cos(2 pi K / P)
// computed here with MPFR's own cosine. Run in-process: the same code as the companion's
// `report` and `picture`.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "mpfr_cosine.hpp"
#include "mpfr_number.hpp"
#include "picture_data.hpp"
#include "pictures.hpp"
#include "report_page.hpp"

namespace gon::test {
namespace {

// A number as written: sign, significant digits and the place of the last one.
struct Written {
  bool negative = false;
  std::string digits;  // significant digits
  long last = 0;       // the last digit stands at 10^last
};
// `text`: an optional "-", digits with at most one `mark`; `exponent` from an "E" part after it.
Written Read(std::string_view text, char mark, long exponent) {
  Written w;
  std::size_t i = 0;
  if (!text.empty() && text[0] == '-') w.negative = true, i = 1;
  const std::size_t markAt = text.find(mark);
  long place = exponent + static_cast<long>((markAt == std::string_view::npos ? text.size() : markAt) - i);
  for (; i < text.size(); ++i) {
    if (text[i] == mark) continue;
    --place;
    if (w.digits.empty() && text[i] == '0') continue;
    w.digits += text[i];
    w.last = place;
  }
  return w;
}

// True when the written digits are |c| cut or rounded at their last place: |c| - |w| in [-u/2, u).
bool CutOrRounded(const Written& w, mpfr_srcptr c) {
  if (w.digits.empty()) return true;  // nothing claimed
  if (w.negative != (mpfr_sgn(c) < 0)) return false;
  MpfrNumber v(800), u(800), d(800);
  mpfr_set_str(v.get(), (w.digits + "e" + std::to_string(w.last)).c_str(), 10, MPFR_RNDN);
  mpfr_set_str(u.get(), ("1e" + std::to_string(w.last)).c_str(), 10, MPFR_RNDN);
  mpfr_abs(d.get(), c, MPFR_RNDN);
  mpfr_sub(d.get(), d.get(), v.get(), MPFR_RNDN);
  if (mpfr_cmp(d.get(), u.get()) >= 0) return false;
  mpfr_mul_2si(d.get(), d.get(), 1, MPFR_RNDN);
  mpfr_neg(d.get(), d.get(), MPFR_RNDN);
  return mpfr_cmp(d.get(), u.get()) <= 0;
}

// The written number at `at` in `text`: the longest run of digits, "-" and the mark.
std::string_view NumberAt(std::string_view text, std::size_t at, char mark) {
  std::size_t end = at;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == mark || text[end] == '-')) ++end;
  return text.substr(at, end - at);
}

// An "E" exponent at `at`, or 0.
long ExponentAt(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != 'E') return 0;
  return std::stol(std::string(NumberAt(text, at + 1, '\0')));
}

// Past tags and an ellipsis: where the exponent of a number cut short would stand.
std::size_t PastMarkup(std::string_view doc, std::size_t at) {
  for (;;) {
    if (doc.substr(at, 1) == "<") {
      at = doc.find('>', at) + 1;
    } else if (doc.substr(at, 3) == "\xE2\x80\xA6") {
      at += 3;
    } else {
      return at;
    }
  }
}

// The text between `at` and the next "<".
std::string_view Content(std::string_view doc, std::size_t at) { return doc.substr(at, doc.find('<', at) - at); }

struct Group {
  std::string right, wrong;
};

// Reads `doc` (SVG or HTML) back and checks every statement about x and the cosine. Returns the
// groups of right and wrong digits found.
std::vector<Group> CheckDocument(std::string_view doc, mpfr_srcptr c, char mark, const std::string& where) {
  std::vector<Group> groups;
  EXPECT_EQ(doc.find("x = cos"), std::string_view::npos) << where;

  // Every "cos(...) = V" states the cosine: V is its rounding to V's digits.
  for (const std::string_view name : {std::string_view("cos(2\xCF\x80\xC2\xB7"), std::string_view("cos(2*pi*")}) {
    for (std::size_t at = doc.find(name); at != std::string_view::npos; at = doc.find(name, at + 1)) {
      const std::size_t close = doc.find(')', at);
      if (doc.substr(close, 4) != ") = ") continue;
      std::size_t v = close + 4;
      if (doc.substr(v, 20) == "<span class=\"value\">") v += 20;
      const std::string_view number = NumberAt(doc, v, mark);
      const Written w = Read(number, mark, ExponentAt(doc, v + number.size()));
      EXPECT_FALSE(w.digits.empty()) << where << ": no number after " << doc.substr(at, 40);
      std::string own(w.digits.size() + 8, '\0');
      mpfr_exp_t e = 0;
      mpfr_get_str(own.data(), &e, 10, w.digits.size(), c, MPFR_RNDN);
      own.resize(own.find('\0'));
      if (own[0] == '-') own.erase(0, 1);
      EXPECT_EQ(w.digits, own) << where << ": " << doc.substr(at, 80);
    }
  }

  // Every group of right digits is the cosine cut or rounded; one digit more would not be.
  const std::string rightTag = "class=\"digits-right\">";
  for (std::size_t at = doc.find(rightTag); at != std::string_view::npos; at = doc.find(rightTag, at + 1)) {
    const std::size_t start = at + rightTag.size();
    Group g{std::string(Content(doc, start)), {}};
    std::size_t next = doc.find('>', start + g.right.size() + 1) + 1;  // past </tspan> or </span>
    const std::size_t wrongAt = doc.find("class=\"digits-wrong\"", next);
    if (wrongAt != std::string_view::npos && wrongAt < next + 12) {
      const std::size_t content = doc.find('>', wrongAt) + 1;
      g.wrong = std::string(Content(doc, content));
      next = doc.find('>', content + g.wrong.size() + 1) + 1;
    }
    // Nothing goes on writing digits after the group as if they were right.
    const std::size_t after = PastMarkup(doc, next);
    EXPECT_EQ(NumberAt(doc, after, mark), "") << where << ": digits follow " << g.right << "|" << g.wrong;
    const long exponent = ExponentAt(doc, after);
    EXPECT_TRUE(CutOrRounded(Read(g.right, mark, exponent), c)) << where << ": right digits " << g.right;
    if (!g.wrong.empty()) {
      const std::size_t firstDigit = g.wrong.find_first_of("0123456789");
      const std::string longer = g.right + g.wrong.substr(0, firstDigit + 1);
      EXPECT_FALSE(CutOrRounded(Read(longer, mark, exponent), c)) << where << ": " << longer << " is right as well";
    }
    groups.push_back(g);
  }

  // Wherever "x = " stands, what follows is a group, or digits that are right.
  for (std::size_t at = doc.find("x = "); at != std::string_view::npos; at = doc.find("x = ", at + 1)) {
    const std::size_t v = at + 4;
    if (doc.substr(v, 6) == "<tspan" || doc.substr(v, 5) == "<span") {
      EXPECT_NE(doc.substr(v, 60).find(rightTag), std::string_view::npos) << where << ": " << doc.substr(at, 80);
      continue;
    }
    const std::string_view number = NumberAt(doc, v, mark);
    if (number.empty()) continue;
    EXPECT_TRUE(CutOrRounded(Read(number, mark, ExponentAt(doc, PastMarkup(doc, v + number.size()))), c))
        << where << ": " << doc.substr(at, 80);
  }
  return groups;
}

// The significant digits of a group's right part.
int SignificantDigits(const std::string& right, char mark) { return static_cast<int>(Read(right, mark, 0).digits.size()); }

struct Case {
  std::int32_t prime, vertex;
  int bits;
  char mark;
};

void CheckCase(const Case& c) {
  const std::string where = "vertex " + std::to_string(c.vertex) + " of " + std::to_string(c.prime) +
                            (c.bits ? " at " + std::to_string(c.bits) + " bits" : " at 80 bits");
  const cli::ChainStudy study({c.prime, c.vertex, c.bits, c.mark}, true);
  const MpfrNumber cosine = MpfrCosine(c.vertex, c.prime);
  const std::string report = picture::ReportPage(study.Report());
  const std::vector<Group> groups = CheckDocument(report, cosine.get(), c.mark, where + ", report");

  // Each evaluation that ran is shown, and said to be outside [-1, 1] exactly when it is.
  int ran = 0;
  bool outside = false;
  for (const ChainAccuracy& a : study.Evaluations()) {
    if (a.failure) continue;
    ++ran;
    outside = outside || mpfr_cmpabs_ui(a.x.get(), 1) > 0;
    const std::string above = mpfr_sgn(a.x.get()) > 0 ? "above 1: not a cosine" : "1: not a cosine";
    if (mpfr_cmpabs_ui(a.x.get(), 1) > 0) {
      EXPECT_NE(report.find(above), std::string::npos) << where;
    }
  }
  if (!outside) {
    EXPECT_EQ(report.find("not a cosine"), std::string::npos) << where;
  }
  // In the section on x one group per evaluation that ran, in the polygon two and the description.
  EXPECT_EQ(groups.size(), static_cast<std::size_t>(ran + (ran > 0 ? 2 : 0))) << where;
  // The count said is the count shown.
  for (const Group& g : groups) {
    const int n = SignificantDigits(g.right, c.mark);
    const bool said = report.find(std::to_string(n) + " of its ") != std::string::npos ||
                      (g.wrong.empty() && report.find(" digits correct") != std::string::npos) ||
                      (n == 0 && report.find("none of its") != std::string::npos);
    EXPECT_TRUE(said) << where << ": no verdict for " << g.right << "|" << g.wrong;
  }
}

TEST(ShownDigits, EveryVertexOf17And257) {
  for (const std::int32_t prime : {17, 257}) {
    for (std::int32_t k = 1; k < prime; ++k) {
      for (const int bits : {0, 128}) CheckCase({prime, k, bits, '.'});
    }
  }
}

TEST(ShownDigits, SampleOf65537) {
  // 8192 the program's own; 2 and 7 above 1 at 80 bits; 1785 fails at 80 bits; 16384 near 0
  // (scientific form); the others spread over the circle.
  for (const std::int32_t k : {8192, 2, 7, 1785, 16384, 1, 21845, 32768, 40000, 65536}) {
    for (const int bits : {0, 128}) CheckCase({65537, k, bits, '.'});
  }
}

TEST(ShownDigits, CommaAsDecimalMark) {
  for (const std::int32_t k : {8192, 2}) CheckCase({65537, k, 0, ','});
  CheckCase({257, 64, 128, ','});
}

// The check catches a picture that states too much: every digit of the 80-bit x written as right.
TEST(ShownDigits, ACheckThatCanFail) {
  const MpfrNumber c = MpfrCosine(8192, 65537);
  EXPECT_TRUE(CutOrRounded(Read("0.7071152551", '.', 0), c.get()));
  EXPECT_FALSE(CutOrRounded(Read("0.707115255192549", '.', 0), c.get()));
  EXPECT_TRUE(CutOrRounded(Read("0.707115255133166", '.', 0), c.get()));
  EXPECT_TRUE(CutOrRounded(Read("1.0000000", '.', 0), MpfrCosine(2, 65537).get()));
  EXPECT_FALSE(CutOrRounded(Read("1.00000000065294", '.', 0), MpfrCosine(2, 65537).get()));
  EXPECT_FALSE(CutOrRounded(Read("-0.7071152551", '.', 0), c.get()));
}

}  // namespace
}  // namespace gon::test
