// The exported programs, run by PARI/GP and by Python 3 with mpmath: the constructed x and the
// system's own cosine agree, and both are right to the digits asked for.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calculation_script.hpp"
#include "exact_periods.hpp"
#include "script_export.hpp"
#include "sides_script.hpp"

namespace gon {
namespace {

// Whether `word` stands in `line` as a word of its own (an identifier, not part of one).
bool HasWord(const std::string& line, const std::string& word) {
  const auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !is_name(line[at - 1])) && (end == line.size() || !is_name(line[end]))) return true;
  }
  return false;
}

struct ProgramRun {
  std::string out;
  int status = -1;
};

// Runs `command` (a shell word list) on the file holding `text`, at most two minutes.
ProgramRun RunProgram(const std::string& command, const std::string& text, const std::string& suffix) {
  char dir[] = "/tmp/gon_export_test_XXXXXX";
  const std::string path = std::string(::mkdtemp(dir)) + "/chain" + suffix;
  std::ofstream(path, std::ios::binary) << text;
  ProgramRun run;
  FILE* pipe = ::popen(("timeout 120 " + command + " '" + path + "' 2>&1 </dev/null").c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  run.status = ::pclose(pipe);
  std::remove(path.c_str());
  std::remove(dir);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Significant digits of a number as printed: "0.70710", "-2.5e-5", "1.25E+3".
int SignificantDigits(const std::string& number) {
  const std::string mantissa = number.substr(0, number.find_first_of("eE"));
  int digits = 0;
  bool leading = true;
  for (const char c : mantissa) {
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++digits;
  }
  return digits;
}

struct Vertex {
  std::int32_t prime, vertex;
};

class ExportRun : public testing::TestWithParam<ScriptSyntax> {};

TEST_P(ExportRun, ConstructedXAgreesWithTheSystemsCosineAndIsRightToEveryDigit) {
  constexpr int kDigits = 100;
  const ScriptSyntax syntax = GetParam();
  const std::string program = syntax == ScriptSyntax::kGp ? GON_GP_PATH : GON_PYTHON3_PATH;
  ASSERT_FALSE(program.empty()) << "PARI/GP or python3 is missing: run tools/setup.sh";
  // GP quietly and without a user's settings file.
  const std::string command = "'" + program + "'" + (syntax == ScriptSyntax::kGp ? " -q -f" : "");
  // 27796 of 65537: its chain fails at 80 bits (a discriminant of nearly equal siblings rounds
  // below zero), and loses the most digits of any vertex.
  const Vertex vertices[] = {{17, 1}, {257, 32}, {65537, 8192}, {65537, 27796}};
  for (const Vertex& v : vertices) {
    SCOPED_TRACE(std::to_string(v.vertex) + " of " + std::to_string(v.prime));
    const std::string text = ExportScript(BuildCalculationScript(v.prime, v.vertex), syntax, kDigits);
    const ProgramRun run = RunProgram(command, text, syntax == ScriptSyntax::kGp ? ".gp" : ".py");
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out.substr(0, 2000);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out.substr(0, 2000);
    MpfrNumber x(1000), system(1000), diff(1000), bound(1000);
    ASSERT_EQ(mpfr_set_str(x.get(), lines[0].c_str(), 10, MPFR_RNDN), 0) << lines[0];
    ASSERT_EQ(mpfr_set_str(system.get(), lines[1].c_str(), 10, MPFR_RNDN), 0) << lines[1];
    EXPECT_EQ(SignificantDigits(lines[0]), kDigits) << lines[0];
    EXPECT_EQ(SignificantDigits(lines[1]), kDigits) << lines[1];

    // The two agree to 95 digits at least: |x - c| <= 1e-95 |c|.
    mpfr_sub(diff.get(), x.get(), system.get(), MPFR_RNDN);
    mpfr_abs(diff.get(), diff.get(), MPFR_RNDN);
    mpfr_set_str(bound.get(), "1e-95", 10, MPFR_RNDN);
    mpfr_mul(bound.get(), bound.get(), system.get(), MPFR_RNDN);
    mpfr_abs(bound.get(), bound.get(), MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(diff.get(), bound.get()), 0) << lines[0] << "\n" << lines[1];

    // And the constructed x is the exact cosine rounded to 100 digits: off by at most half a
    // unit of its last digit (and a trace of the chain's own error).
    const MpfrNumber exact = ExactCosine(v.vertex, v.prime, 1000);
    mpfr_sub(diff.get(), x.get(), exact.get(), MPFR_RNDN);
    mpfr_abs(diff.get(), diff.get(), MPFR_RNDN);
    const long e = static_cast<long>(std::floor(std::log10(std::abs(mpfr_get_d(exact.get(), MPFR_RNDN)))));
    mpfr_set_str(bound.get(), ("0.5000001e" + std::to_string(e - kDigits + 1)).c_str(), 10, MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(diff.get(), bound.get()), 0) << lines[0];
  }
}

// The same for the chains of N-gons that are no Fermat primes: their step lines, and a vertex
// whose prime angle lies next to half a turn (1 of 131074: 32769 of 65537 and 1/2).
TEST_P(ExportRun, ChainsOfAnyConstructibleN) {
  constexpr int kDigits = 100;
  const ScriptSyntax syntax = GetParam();
  const std::string program = syntax == ScriptSyntax::kGp ? GON_GP_PATH : GON_PYTHON3_PATH;
  ASSERT_FALSE(program.empty()) << "PARI/GP or python3 is missing: run tools/setup.sh";
  const std::string command = "'" + program + "'" + (syntax == ScriptSyntax::kGp ? " -q -f" : "");
  const struct {
    std::uint64_t sides, vertex;
  } cases[] = {{15, 1}, {96, 35}, {131074, 1}, {4294967295u, 2147483647u}, {std::uint64_t{3} << 30, 12345677}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertex) + " of " + std::to_string(c.sides));
    const std::string text = ExportScript(BuildSidesScript(c.sides, c.vertex), syntax, kDigits);
    const ProgramRun run = RunProgram(command, text, syntax == ScriptSyntax::kGp ? ".gp" : ".py");
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out.substr(0, 2000);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out.substr(0, 2000);
    EXPECT_EQ(SignificantDigits(lines[0]), kDigits) << lines[0];
    MpfrNumber x(1000), exact(1000), diff(1000), bound(1000);
    ASSERT_EQ(mpfr_set_str(x.get(), lines[0].c_str(), 10, MPFR_RNDN), 0) << lines[0];
    mpfr_const_pi(exact.get(), MPFR_RNDN);
    mpfr_mul_ui(exact.get(), exact.get(), 2 * c.vertex, MPFR_RNDN);
    mpfr_div_ui(exact.get(), exact.get(), c.sides, MPFR_RNDN);
    mpfr_cos(exact.get(), exact.get(), MPFR_RNDN);
    mpfr_sub(diff.get(), x.get(), exact.get(), MPFR_RNDN);
    mpfr_abs(diff.get(), diff.get(), MPFR_RNDN);
    const long e = static_cast<long>(std::floor(std::log10(std::abs(mpfr_get_d(exact.get(), MPFR_RNDN)))));
    mpfr_set_str(bound.get(), ("0.5000001e" + std::to_string(e - kDigits + 1)).c_str(), 10, MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(diff.get(), bound.get()), 0) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(RealSystems, ExportRun, testing::Values(ScriptSyntax::kGp, ScriptSyntax::kPython),
                         [](const testing::TestParamInfo<ScriptSyntax>& param) {
                           return param.param == ScriptSyntax::kGp ? std::string("Gp") : std::string("Python");
                         });

TEST(ScriptExport, MathematicaIsTheScriptByteForByte) {
  const std::vector<std::string> script = BuildCalculationScript();
  std::string joined;
  for (const std::string& line : script) joined += line + "\n";
  EXPECT_EQ(ExportScript(script, ScriptSyntax::kMathematica, 50), joined);
  EXPECT_EQ(ExportScript(script, ScriptSyntax::kMathematica, 7), joined);
}

TEST(ScriptExport, KeepsTheOrderOfTheStepsAndAvoidsReservedNames) {
  const std::vector<std::string> script = BuildCalculationScript();
  for (const ScriptSyntax syntax : {ScriptSyntax::kGp, ScriptSyntax::kPython}) {
    const std::vector<std::string> lines = Lines(ExportScript(script, syntax, 50));
    // Every root line of the script, in order, as an assignment to its target.
    std::vector<std::string> targets, exported;
    for (const std::string& l : script) {
      if (l.find("Sqrt[") != std::string::npos) targets.push_back(l.substr(0, l.find(' ')));
    }
    for (const std::string& l : lines) {
      if (l.find("sqrt(") != std::string::npos) exported.push_back(l.substr(0, l.find(' ')));
    }
    EXPECT_EQ(exported, targets);
    if (syntax == ScriptSyntax::kGp) {
      for (const std::string& l : lines) ASSERT_FALSE(HasWord(l, "prod")) << l;
    }
  }
  // The script's own first block, in both systems.
  const std::string gp = ExportScript(script, ScriptSyntax::kGp, 50);
  EXPECT_NE(gp.find("\npr = + 16384*a0;\na1 = (a0 + sqrt(a0^2 - 4*pr))/2;\n"), std::string::npos);
  const std::string py = ExportScript(script, ScriptSyntax::kPython, 50);
  EXPECT_NE(py.find("\nprod = + 16384*a0\na1 = (a0 + sqrt(a0**2 - 4*prod))/2\n"), std::string::npos);
}

TEST(ScriptExport, RefusesWhatItCannotTranslate) {
  std::vector<std::string> script = BuildCalculationScript();
  EXPECT_THROW(ExportScript(script, ScriptSyntax::kGp, 0), std::invalid_argument);
  EXPECT_THROW(ExportScript(script, ScriptSyntax::kPython, kMaxExportDigits + 1), std::invalid_argument);
  EXPECT_NO_THROW(ExportScript(script, ScriptSyntax::kPython, kMaxExportDigits));
  const std::string bad[] = {"a1 = (a0 + Sqrt[a2^2 - 4*prod])/2", "prod =  + 16384*a0 +", "prod = ", "__import__('os')",
                             "Print[\"x: \",os.system]"};
  for (const std::string& line : bad) {
    std::vector<std::string> broken = script;
    broken[6] = line;
    EXPECT_THROW(ExportScript(broken, ScriptSyntax::kPython, 50), std::invalid_argument) << line;
  }
  // A polygon that no chain has: 2^32 + 3 is no 3, nor anything else cut to fewer bits.
  for (const char* cosine : {"shouldbe = N[Cos[1*2*Pi/4294967299]]", "shouldbe = N[Cos[1*2*Pi/18446744073709551619]]",
                             "shouldbe = N[Cos[1*2*Pi/7]]"}) {
    std::vector<std::string> other = script;
    other[other.size() - 2] = cosine;
    EXPECT_THROW(ExportScript(other, ScriptSyntax::kGp, 50), std::invalid_argument) << cosine;
  }
  script.pop_back();
  script.pop_back();  // the line with the prime and the vertex is gone
  EXPECT_THROW(ExportScript(script, ScriptSyntax::kGp, 50), std::invalid_argument);
}

}  // namespace
}  // namespace gon
