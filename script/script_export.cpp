#include "script_export.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cstdint>
#include <stdexcept>

#include "constructible.hpp"
#include "period_tree.hpp"

namespace gon {
namespace {

// Reads a run of decimal digits at the front of `s` into n; false if there is none.
bool TakeNumber(std::string_view& s, long& n) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end == s.data() || s.front() == '-' || s.front() == '+') return false;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return true;
}

bool TakeText(std::string_view& s, std::string_view text) {
  if (!s.starts_with(text)) return false;
  s.remove_prefix(text.size());
  return true;
}

// The terms of a product line, " + 16384*a0 - 16*a1": the same text in both target systems.
bool IsTermList(std::string_view s) {
  if (s.empty()) return false;
  while (!s.empty()) {
    long n = 0;
    if (!(TakeText(s, " + ") || TakeText(s, " - ")) || !TakeNumber(s, n) || !TakeText(s, "*a") || !TakeNumber(s, n)) {
      return false;
    }
  }
  return true;
}

constexpr int kLeastWorkingDigits = 32;

// What each system writes differently.
struct Dialect {
  std::string_view comment;        // opens a comment to the end of the line
  std::string_view product;        // name of the product accumulator
  std::string_view square;         // "^2" or "**2"
  std::string_view end;            // after each statement
  std::string_view start;          // right-hand side of a0
  std::string_view pi;
};

constexpr Dialect kGp{"\\\\ ", "pr", "^2", ";", "-1.0", "Pi"};  // "prod" is a GP function
constexpr Dialect kPython{"# ", "prod", "**2", "", "mpf(-1)", "pi"};

class Translator {
 public:
  Translator(ScriptSyntax syntax, int digits, int workingDigits)
      : syntax_(syntax), d_(syntax == ScriptSyntax::kGp ? kGp : kPython), digits_(digits), workingDigits_(workingDigits) {}

  void ExactStart() { d_.start = "-1"; }

  // Before the first statement: the working precision. GP reading a file as its argument
  // frees nothing until the end, so its stack may grow (silently) to hold every step.
  void Prologue(int workingDigits) {
    const std::string w = std::to_string(workingDigits);
    if (syntax_ == ScriptSyntax::kGp) {
      const long stack = std::max(1000000000L, 200000L * workingDigits);
      Statement({"default(debugmem, 0)"});
      Statement({"default(parisizemax, ", std::to_string(stack), ")"});
      Statement({"default(realprecision, ", w, ")"});
    } else {
      Statement({"from mpmath import mp, mpf, sqrt, cos, pi"});
      Statement({"mp.dps = ", w});
    }
  }
  void Epilogue() {
    if (!started_) throw std::invalid_argument("script export: the script has no start value line");
    if (syntax_ == ScriptSyntax::kGp) Line({"quit"});
  }

  void Translate(std::string_view line) {
    std::string_view s = line;
    long t = 0, u = 0, v = 0;
    std::string step;
    if (line.empty()) {
      Line({});
    } else if (TakeText(s, "(*") && line.ends_with("*)")) {
      std::string_view inner = line.substr(2, line.size() - 4);
      while (inner.starts_with(' ')) inner.remove_prefix(1);
      while (inner.ends_with(' ')) inner.remove_suffix(1);
      Line({d_.comment, inner});
    } else if (line == "a0 = -1.000000000000000") {
      if (started_) Unknown(line);
      started_ = true;
      Prologue(workingDigits_);
      Statement({"a0 = ", d_.start});
    } else if (s = line; TakeText(s, "prod = ") && IsTermList(s)) {
      Statement({d_.product, " =", s});
    } else if (s = line; RootLine(s, t, u, v)) {
      const std::string target = std::to_string(t), source = std::to_string(u);
      Statement({"a", target, " = (a", source, v > 0 ? " + " : " - ", "sqrt(a", source, d_.square, " - 4*", d_.product,
                 "))/2"});
    } else if (s = line; StepLine(s, t, step)) {
      Statement({"a", std::to_string(t), " = ", step});
    } else if (s = line; TakeText(s, "x") && TakeNumber(s, t) && TakeText(s, " = a") && TakeNumber(s, u) &&
                         s == "/2") {
      Statement({"x", std::to_string(t), " = a", std::to_string(u), "/2"});
    } else if (s = line; CosineLine(s, t, u)) {
      Statement({"shouldbe = cos(", std::to_string(t), "*2*", d_.pi, "/", std::to_string(u), ")"});
    } else if (s = line; TakeText(s, "Print[\"") && s.ends_with("]") && s.find("\",") != std::string_view::npos) {
      const std::size_t comma = s.rfind("\",");
      const std::string_view name = s.substr(comma + 2, s.size() - comma - 3);
      if (name != "shouldbe" && !(name.starts_with('x') && name.size() > 1)) Unknown(line);
      if (syntax_ == ScriptSyntax::kGp) {
        Statement({"printf(\"%.", std::to_string(digits_), "g\\n\", ", name, ")"});
      } else {
        Statement({"print(mp.nstr(", name, ", ", std::to_string(digits_), ", strip_zeros=False))"});
      }
    } else {
      Unknown(line);
    }
  }

  // "a" T " = (a" S " " sign " Sqrt[a" S "^2 - 4*prod])/2"; sign as +1 or -1.
  static bool RootLine(std::string_view s, long& target, long& source, long& sign) {
    long again = 0;
    if (!TakeText(s, "a") || !TakeNumber(s, target) || !TakeText(s, " = (a") || !TakeNumber(s, source)) return false;
    if (TakeText(s, " + Sqrt[a")) {
      sign = 1;
    } else if (TakeText(s, " - Sqrt[a")) {
      sign = -1;
    } else {
      return false;
    }
    return TakeNumber(s, again) && again == source && s == "^2 - 4*prod])/2";
  }

  // The step lines of an N-gon's chain (sides_script.hpp), "a" T " = " and the right-hand side,
  // which `step` gets in the target's words: the same but for the square root's name.
  static bool StepLine(std::string_view s, long& target, std::string& step) {
    long x = 0, y = 0;
    if (!TakeText(s, "a") || !TakeNumber(s, target) || !TakeText(s, " = ")) return false;
    const std::string_view sign = TakeText(s, "-") ? "-" : "";
    const auto set = [&step](std::initializer_list<std::string_view> pieces) {
      step.clear();
      for (const std::string_view piece : pieces) step += piece;
      return true;
    };
    if (TakeText(s, "Sqrt[(1 - a") && TakeNumber(s, x) && TakeText(s, ")*(1 + a") && TakeNumber(s, y) && x == y &&
        s == ")]") {
      const std::string a = std::to_string(x);
      return set({sign, "sqrt((1 - a", a, ")*(1 + a", a, "))"});
    }
    if (TakeText(s, "Sqrt[(1 + a") && TakeNumber(s, x) && s == ")/2]") {
      const std::string a = std::to_string(x);
      return set({sign, "sqrt((1 + a", a, ")/2)"});
    }
    if (!sign.empty() || !TakeText(s, "a") || !TakeNumber(s, x)) return false;
    const std::string a = std::to_string(x);
    if (s == "/2") return set({"a", a, "/2"});
    for (const std::string_view op : {"*a", " + a", " - a"}) {
      std::string_view rest = s;
      if (TakeText(rest, op) && TakeNumber(rest, y) && rest.empty()) {
        const std::string b = std::to_string(y);
        return set({"a", a, op, b});
      }
    }
    return false;
  }

  // "shouldbe = N[Cos[" K "*2*Pi/" P "]]"
  static bool CosineLine(std::string_view s, long& vertex, long& prime) {
    return TakeText(s, "shouldbe = N[Cos[") && TakeNumber(s, vertex) && TakeText(s, "*2*Pi/") &&
           TakeNumber(s, prime) && s == "]]";
  }

  std::string Text() && { return std::move(text_); }

 private:
  [[noreturn]] static void Unknown(std::string_view line) {
    throw std::invalid_argument("script export: a line of unknown form: " + std::string(line.substr(0, 80)));
  }
  void Line(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) text_ += piece;
    text_ += '\n';
  }
  void Statement(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) text_ += piece;
    text_ += d_.end;
    text_ += '\n';
  }

  ScriptSyntax syntax_;
  Dialect d_;
  int digits_;
  int workingDigits_;
  bool started_ = false;  // the start value line, and the working precision before it
  std::string text_;
};

}  // namespace

std::optional<ScriptSyntax> ParseScriptSyntax(std::string_view name) {
  if (name == "mathematica") return ScriptSyntax::kMathematica;
  if (name == "gp") return ScriptSyntax::kGp;
  if (name == "python") return ScriptSyntax::kPython;
  return std::nullopt;
}

int ExportGuardDigits(int prime) {
  // The most that the chain of any vertex loses, measured with MPFR at 64 to 512 bits over every
  // vertex (bench/accuracy_sweep): 0 digits for 3 (x is -1/2 exactly), 0.2 for 5, 0.9 for 17,
  // 4.5 for 257 (vertex 55), 16.6 for 65537 (vertex 27796). The guard is that, rounded up,
  // and 3 more.
  switch (prime) {
    case 3:
      return 3;
    case 5:
    case 17:
      return 4;
    case 257:
      return 8;
    case 65537:
      return 20;
    default:
      throw std::invalid_argument("script export: " + NotFermatPrime(prime));
  }
}

int ExportGuardDigitsForSides(std::uint64_t sides) {
  if (IsFermatPrime(sides)) return ExportGuardDigits(static_cast<int>(sides));
  const std::optional<SidesFactors> factors = ConstructibleFactors(sides);
  if (!factors) throw std::invalid_argument(std::string("script export: no constructible N: ").append(std::to_string(sides)));
  // A sine from a cosine near +-1 and a half angle near pi lose up to log10 of the inverse
  // angle, 2 pi / N at the least: at most the number of N's digits.
  int guard = 3;
  for (const std::int32_t p : factors->primes) guard = std::max(guard, ExportGuardDigits(p));
  return guard + static_cast<int>(std::to_string(sides).size());
}

std::string ExportScript(const std::vector<std::string>& script, ScriptSyntax syntax, int digits) {
  if (digits < 1 || digits > kMaxExportDigits) {
    throw std::invalid_argument("script export: digits must lie in 1.." + std::to_string(kMaxExportDigits));
  }
  if (syntax == ScriptSyntax::kMathematica) {
    std::string text;
    for (const std::string& line : script) {
      text += line;
      text += '\n';
    }
    return text;
  }
  // The polygon, for the guard digits, from the reference line of the trailer.
  long vertex = 0, prime = 0;
  bool found = false;
  for (auto it = script.rbegin(); it != script.rend() && !found; ++it) {
    found = Translator::CosineLine(*it, vertex, prime);
  }
  if (!found) throw std::invalid_argument("script export: the script has no line \"shouldbe = N[Cos[...]]\"");
  // Below about 74 bits (22 digits) some chains of 65537 fail outright, whatever they lose
  // elsewhere: never work with fewer than kLeastWorkingDigits.
  const auto sides = static_cast<std::uint64_t>(prime);
  Translator t(syntax, digits, std::max(kLeastWorkingDigits, digits + ExportGuardDigitsForSides(sides)));
  // GP's inexact zero carries the exponent of what cancelled, and a square root halves it: the
  // half angles from cos(pi) and the sine of a half turn would keep half the digits. An exact
  // a0 = -1 makes those zeros exact (the prime chains alone keep their text).
  if (syntax == ScriptSyntax::kGp && !IsFermatPrime(sides)) {
    t.ExactStart();
  }
  for (const std::string& line : script) t.Translate(line);
  t.Epilogue();
  return std::move(t).Text();
}

}  // namespace gon
