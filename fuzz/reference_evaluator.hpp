#pragma once
// A second evaluator for the fuzzer to compare with, kept plain on purpose: it consumes each
// line one character at a time exactly as the steps are described, with none of the
// evaluator's shortcuts (the eight-digits-at-once scan, the view into the line), on the same
// extended arithmetic. Its failures are recorded, not thrown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "calculation_script.hpp"
#include "extended.hpp"
#include "decimal_mark.hpp"
#include "result_lines.hpp"

namespace gon::fuzz {

struct ReferenceOutcome {
  std::vector<std::string> lines;
  std::vector<Extended> shown;
  std::string failure;  // class name, empty after a complete evaluation
  std::string message;  // the failure's message (not compared for a script error)
};

class ReferenceEvaluator {
 public:
  // `line(position)` gives the line or sets `missing`.
  template <typename GetLine>
  ReferenceOutcome Run(GetLine line) {
    ReferenceOutcome out;
    table_.assign(63491, Extended());
    table_[0] = Extended::FromBits(0xBFFF, kInt);
    acc_ = Extended();
    sign_ = Extended();
    out_ = &out;
    for (int position = 5; position <= 6087; ++position) {
      bool missing = false;
      w_ = line(position, missing);
      i_ = 0;
      if (missing) return Fail("EStringListError", "List index out of bounds (" + std::to_string(position) + ")");
      if (!Empty() && w_.compare(0, 4, "prod") == 0) {
        if (!Product()) return out;
      }
      if (!Empty() && w_.find("4*prod", i_) != std::string::npos) {
        if (!Root()) return out;
      }
    }
    unsigned f = 0;
    const Extended x = Mul(table_[63487], Extended::FromBits(0x3FFE, kInt), f);
    if (!Faults(f)) return out;
    out.lines.push_back(CoordinateLine(kVertex, x, DecimalMark()));
    out.shown.push_back(x);
    return out;
  }

 private:
  static constexpr std::uint64_t kInt = 0x8000000000000000u;

  bool Empty() const { return i_ >= w_.size(); }
  char Front() const { return w_[i_]; }
  void Remove(std::size_t n) { i_ = n > w_.size() - i_ ? w_.size() : i_ + n; }

  ReferenceOutcome& Fail(const char* kind, std::string message) {
    out_->failure = kind;
    out_->message = std::move(message);
    return *out_;
  }
  bool Faults(unsigned f) {
    if ((f & kFlagInvalid) != 0) {
      Fail("EInvalidOp", "Invalid floating point operation");
      return false;
    }
    if ((f & kFlagOverflow) != 0) {
      Fail("EOverflow", "Floating point overflow");
      return false;
    }
    return true;
  }

  // A digit run converted to a 32-bit integer; false after a failure.
  bool Integer(std::int32_t& value) {
    std::string run;
    while (!Empty() && Front() >= '0' && Front() <= '9') {
      run += Front();
      Remove(1);
    }
    std::uint64_t v = 0;
    bool tooLarge = false;
    for (char c : run) {
      v = v * 10 + static_cast<unsigned>(c - '0');
      if (v > 2147483647u) {
        tooLarge = true;
        break;
      }
    }
    if (run.empty() || tooLarge) {
      Fail("EConvertError", "'" + run + "' is not a valid integer value");
      return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
  }
  bool Node(std::int32_t& k) {
    if (!Integer(k)) return false;
    if (k > 63490) {
      Fail("EScriptError", "");
      return false;
    }
    return true;
  }

  bool Term(bool add) {
    Remove(2);
    std::int32_t c = 0;
    if (!Integer(c)) return false;
    Remove(2);
    std::int32_t k = 0;
    if (!Node(k)) return false;
    unsigned f = 0;
    const Extended t = Mul(Extended::FromInt32(c), table_[static_cast<std::size_t>(k)], f);
    if (!Faults(f)) return false;
    acc_ = add ? Add(acc_, t, f) : Sub(acc_, t, f);
    return Faults(f);
  }

  bool Product() {
    acc_ = Extended();
    Remove(8);
    do {
      const std::size_t before = i_;
      if (!Empty() && Front() == ' ') Remove(1);
      if (!Empty() && Front() == '+' && !Term(true)) return false;
      if (!Empty() && Front() == '-' && !Term(false)) return false;
      // A pass without progress would repeat for ever: the evaluator ends the line.
      if (!Empty() && i_ == before) {
        Fail("EScriptError", "");
        return false;
      }
    } while (!Empty());
    return true;
  }

  bool Root() {
    Remove(1);
    std::int32_t t = 0;
    if (!Node(t)) return false;
    while (!Empty() && !(Front() >= '0' && Front() <= '9')) Remove(1);
    std::int32_t s = 0;
    if (!Node(s)) return false;
    Remove(1);
    if (!Empty() && Front() == '+') sign_ = Extended::FromBits(0x3FFF, kInt);
    if (!Empty() && Front() == '-') sign_ = Extended::FromBits(0xBFFF, kInt);
    const Extended a = table_[static_cast<std::size_t>(s)];
    unsigned f = 0;
    const Extended p = Mul(a, a, f);
    if (!Faults(f)) return false;
    const Extended q = Mul(Extended::FromBits(0x4001, kInt), acc_, f);
    if (!Faults(f)) return false;
    const Extended d = Sub(p, q, f);
    if (!Faults(f)) return false;
    Extended r = Sqrt(d, f);
    if (!Faults(f)) return false;
    r = Mul(r, sign_, f);
    if (!Faults(f)) return false;
    const Extended u = Add(r, a, f);
    if (!Faults(f)) return false;
    const Extended v = Mul(u, Extended::FromBits(0x3FFE, kInt), f);
    if (!Faults(f)) return false;
    table_[static_cast<std::size_t>(t)] = v;
    out_->lines.push_back(ResultLine(t, v, DecimalMark()));
    out_->shown.push_back(v);
    return true;
  }

  std::vector<Extended> table_;
  Extended acc_;
  Extended sign_;
  std::string w_;
  std::size_t i_ = 0;
  ReferenceOutcome* out_ = nullptr;
};

}  // namespace gon::fuzz
