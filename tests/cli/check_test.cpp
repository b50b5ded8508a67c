// `gon65537-cli check`, run as a real process: the JSON object parsed and its fields held
// against the core and against each other, the text, and the usage errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "chain_evaluator.hpp"
#include "cli_process.hpp"
#include "evaluator.hpp"
#include "exact_periods.hpp"
#include "mpfr_number.hpp"
#include "period_tree.hpp"
#include "product_expression.hpp"

namespace {

using namespace gon::test;
using nlohmann::json;

gon::MpfrNumber Read(const std::string& text) {
  gon::MpfrNumber x(512);
  EXPECT_EQ(mpfr_set_str(x.get(), text.c_str(), 10, MPFR_RNDN), 0) << text;
  return x;
}

double Distance(const gon::MpfrNumber& a, mpfr_srcptr b) {
  gon::MpfrNumber d(53);
  mpfr_sub(d.get(), a.get(), b, MPFR_RNDN);
  return std::abs(mpfr_get_d(d.get(), MPFR_RNDN));
}

// An error of the JSON object from its log10 (full precision), held against its text (three
// digits, as `check` writes it).
double Error(const json& object, const std::string& key) {
  const double value = std::pow(10.0, object["log10_" + key].get<double>());
  char text[32];
  std::snprintf(text, sizeof text, "%.2e", value);
  EXPECT_EQ(object[key], text) << key;
  return value;
}

struct Case {
  std::vector<std::string> args;
  std::int32_t prime, vertex;
  int bits;                 // 0: no MPFR evaluation
  std::int32_t failedNode;  // of the 80-bit chain; -1 when it runs through
};

TEST(CliCheck, JsonFieldsAgreeWithTheCoreAndWithEachOther) {
  const Case cases[] = {
      {{"check", "--json"}, 65537, 8192, 0, -1},
      {{"check", "--prime", "17", "--json"}, 17, 1, 0, -1},
      {{"check", "--prime=257", "--vertex=32", "--precision", "128", "--json"}, 257, 32, 128, -1},
      {{"check", "--json", "--vertex", "27796", "--precision", "200"}, 65537, 27796, 200, 60360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertex) + " of " + std::to_string(c.prime));
    const Outcome o = Start(Invocation(c.args));
    ASSERT_TRUE(o.Exited(0)) << Describe(o);
    EXPECT_EQ(o.err, "");
    const json report = json::parse(o.out);
    const gon::ConstructionChain chain = gon::BuildConstructionChain(gon::ProductTables::For(c.prime), c.vertex);
    EXPECT_EQ(report["prime"], c.prime);
    EXPECT_EQ(report["vertex"], c.vertex);
    EXPECT_EQ(report["target"], chain.target);
    EXPECT_EQ(report["steps"], chain.blocks.size());
    const gon::MpfrNumber cosine = gon::ExactCosine(c.vertex, c.prime, 400);
    const gon::MpfrNumber exact = Read(report["exact"]);
    EXPECT_LE(Distance(exact, cosine.get()), 0.5e-40) << report["exact"];
    EXPECT_GE(report["exact_milliseconds"].get<double>(), 0);

    const json& evaluations = report["evaluations"];
    ASSERT_EQ(evaluations.size(), c.bits > 0 ? 2u : 1u);
    for (std::size_t i = 0; i < evaluations.size(); ++i) {
      const json& e = evaluations[i];
      const bool extended = i == 0;
      SCOPED_TRACE(e.dump());
      EXPECT_EQ(e["arithmetic"], extended ? "extended80" : "mpfr");
      EXPECT_EQ(e["bits"], extended ? 64 : c.bits);
      EXPECT_GE(e["milliseconds"].get<double>(), 0);
      const json& worst = e["worst_step"];
      EXPECT_EQ(worst["level"], gon::LevelOf(worst["node"].get<std::int32_t>()));
      const double worstError = Error(worst, "abs_error");
      EXPECT_GT(worstError, 0);
      if (extended && c.failedNode >= 0) {
        EXPECT_EQ(e["failure"], "Invalid floating point operation.");
        EXPECT_EQ(e["failed_node"], c.failedNode);
        for (const char* key : {"x", "abs_error", "log10_abs_error", "rel_error", "log10_rel_error", "correct_digits"}) {
          EXPECT_TRUE(e[key].is_null()) << key;
        }
        continue;
      }
      EXPECT_TRUE(e["failure"].is_null());
      EXPECT_TRUE(e["failed_node"].is_null());
      // The errors are those of the printed x (21 digits or more: off by at most half a unit
      // in its last place) against the exact cosine.
      const std::string text = e["x"];
      const gon::MpfrNumber x = Read(text);
      const double abs = Error(e, "abs_error"), rel = Error(e, "rel_error");
      EXPECT_GE(text.size(), 22u);
      const double printing = 0.6 * std::pow(10.0, -static_cast<double>(text.size()) + 3);
      EXPECT_NEAR(Distance(x, cosine.get()), abs, printing + abs * 1e-6);
      EXPECT_NEAR(rel, abs / std::abs(mpfr_get_d(cosine.get(), MPFR_RNDN)), rel * 1e-9);
      EXPECT_EQ(e["correct_digits"], static_cast<int>(std::floor(-std::log10(rel))));
      // Every step is at least as exact as x's own period once halved, and at most as the worst.
      EXPECT_LE(2 * abs, worstError * (1 + 1e-9));
    }
  }
}

// The 80-bit x is the program's: its 21 digits round to the text of the window's last line.
TEST(CliCheck, TheProgramsXAndTheText) {
  const Outcome json80 = Start(Invocation({"check", "--json"}));
  ASSERT_TRUE(json80.Exited(0)) << Describe(json80);
  const std::string x21 = json::parse(json80.out)["evaluations"][0]["x"];
  const gon::MpfrNumber x = Read(x21);
  gon::MpfrNumber shown(64);
  mpfr_set_str(shown.get(), "0.707115255192549", 10, MPFR_RNDN);
  EXPECT_LT(Distance(x, shown.get()), 0.5e-15);
  EXPECT_EQ(x21, "0.707115255192548991026");

  const Outcome text = Start(Invocation({"check", "--decimal-mark", ",", "--precision", "100"}));
  ASSERT_TRUE(text.Exited(0)) << Describe(text);
  for (const char* line : {"Vertex 8192 of the regular 65537-gon: target node 63487, 2028 steps\n",
                           "cos(2*pi*8192/65537) = 0,7071152551331658546158674642250221296702\n",
                           "\n80-bit extended arithmetic:\n", "  x as shown        0,707115255192549\n",
                           "  x to 21 digits    0,707115255192548991026\n", "  correct digits    10\n",
                           "\nMPFR at 100 bits:\n", "  worst step        node "}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  const Outcome failing = Start(Invocation({"check", "--vertex", "27796"}));
  ASSERT_TRUE(failing.Exited(0)) << Describe(failing);
  EXPECT_NE(failing.out.find("  failed            at node 60360 (level 15): Invalid floating point operation.\n"),
            std::string::npos)
      << failing.out;
  EXPECT_NE(failing.out.find("of the 2027 steps before the failure\n"), std::string::npos) << failing.out;
  const Outcome one = Start(Invocation({"check", "--prime", "5"}));
  EXPECT_EQ(one.out.substr(0, one.out.find('\n')), "Vertex 1 of the regular 5-gon: target node 1, 1 step");
}

// The value after `label` in the rows of the text, one per evaluation ("" for none).
std::vector<std::string> Rows(const std::string& text, const std::string& label) {
  std::vector<std::string> rows;
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    const std::size_t end = text.find('\n', at);
    rows.push_back(text.substr(at + label.size(), end - at - label.size()));
  }
  return rows;
}

// log10 of "m.mme-N", from its parts: no double could hold the number itself.
double Log10OfText(const std::string& text) {
  const std::size_t e = text.find('e');
  return std::log10(std::stod(text.substr(0, e))) + std::stod(text.substr(e + 1));
}

// The errors of the JSON object are those of the text at every precision (a double underflows
// from about 1100 bits on), each with the log10 of its value.
TEST(CliCheck, JsonErrorsAreTheTextsAtEveryPrecision) {
  for (const int bits : {64, 1100, 4096, 65536}) {
    SCOPED_TRACE(bits);
    const std::vector<std::string> args = {"check", "--vertex", "8192", "--precision", std::to_string(bits)};
    const Outcome text = Start(Invocation(args));
    std::vector<std::string> withJson = args;
    withJson.push_back("--json");
    const Outcome object = Start(Invocation(withJson));
    ASSERT_TRUE(text.Exited(0)) << Describe(text);
    ASSERT_TRUE(object.Exited(0)) << Describe(object);
    const json report = json::parse(object.out);
    const json& evaluations = report["evaluations"];
    const struct {
      std::string label;  // in the text
      std::string key;    // in the object
      bool worst;         // of the worst step
    } errors[] = {{"  absolute error    ", "abs_error", false},
                  {"  relative error    ", "rel_error", false},
                  {"), absolute error ", "abs_error", true}};
    for (const auto& e : errors) {
      const std::vector<std::string> rows = Rows(text.out, e.label);
      ASSERT_EQ(rows.size(), 2u) << text.out;
      for (std::size_t i = 0; i < 2; ++i) {
        const json& field = e.worst ? evaluations[i]["worst_step"] : evaluations[i];
        EXPECT_EQ(field[e.key], rows[i]);
        // Three digits of the text: within log10(1 + 0.005) of the exact log10.
        EXPECT_NEAR(field["log10_" + e.key].get<double>(), Log10OfText(rows[i]), 0.0022);
      }
    }
    if (bits >= 1100) {
      EXPECT_LT(evaluations[1]["log10_abs_error"].get<double>(), -308);  // beyond every double
    }
  }
}

TEST(CliCheck, UsageErrorsNameTheOptionAndTheAllowed) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"check", "--prime", "7"}, "invalid value '7' for --prime: P is one of 3, 5, 17, 257, 65537"},
      {{"check", "--prime", "17", "--vertex", "17"}, "invalid value '17' for --vertex: K is an integer from 1 to P - 1 = 16 for P = 17"},
      {{"check", "--vertex", "0"}, "invalid value '0' for --vertex: K is an integer from 1 to P - 1 = 65536 for P = 65537"},
      {{"check", "--precision", "15"}, "invalid value '15' for --precision: BITS is an integer from 16 to 65536"},
      {{"check", "--precision", "65537"},
       "invalid value '65537' for --precision: more than the 65536 bits that 'check' supports; BITS is an integer "
       "from 16 to 65536"},
      {{"check", "--json=yes"}, "option --json takes no value"},
      {{"check", "FILE"}, "unexpected argument 'FILE' for 'check'"},
  };
  for (const auto& c : cases) {
    const Outcome o = Start(Invocation(c.args));
    EXPECT_TRUE(o.Exited(2)) << Describe(o);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "gon65537-cli: " + c.message);
  }
}

}  // namespace
