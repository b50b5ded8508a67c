#pragma once
// What `chain` must print for a script, worked out in the test's own process: the core's chain
// evaluator over the script's lines, its lines and bits written the way the contract says.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "chain_evaluator.hpp"
#include "failures.hpp"
#include "line_scanner.hpp"

namespace gon::test {

struct ChainExpected {
  std::string out;
  std::string lastErr;  // the displayed message; empty when the evaluation succeeds
};

// `script` is split as the companion reads a file: "\n" ends a line, a "\r" right before it is
// not part of it, the last line needs no terminator; a line from the sixth on that is longer
// than kMaxLineLength is refused.
inline ChainExpected Chained(std::string_view script, int precision = 0, bool bits = false,
                             std::int32_t prime = 65537, char mark = '.') {
  class Lines : public gon::LineStream {
   public:
    explicit Lines(std::string_view bytes) : rest_(bytes) {}
    bool Next(std::string& line) override {
      if (rest_.empty()) return false;
      const std::size_t nl = rest_.find('\n');
      std::string_view l = rest_.substr(0, nl);
      if (nl != std::string_view::npos && !l.empty() && l.back() == '\r') l.remove_suffix(1);
      rest_.remove_prefix(nl == std::string_view::npos ? rest_.size() : nl + 1);
      if (position_ >= 5 && l.size() > gon::line_scanner::kMaxLineLength) {
        line.clear();
        gon::line_scanner::ThrowLineTooLong(position_, l.size(), l.substr(0, 32));
      }
      ++position_;
      line.assign(l);
      return true;
    }

   private:
    std::string_view rest_;
    std::int64_t position_ = 0;
  } reader(script);
  class Sink : public gon::ChainSink {
   public:
    Sink(bool bits, char mark) : bits_(bits), mark_(mark) {}
    void Result(std::int32_t node, const gon::ChainValue& v) override { Add(gon::ChainResultLine(node, v, mark_), v); }
    void Coordinate(std::int64_t vertex, const gon::ChainValue& x) override {
      Add(gon::ChainCoordinateLine(vertex, x, mark_), x);
    }
    std::string text;

   private:
    void Add(const std::string& line, const gon::ChainValue& v) {
      text += line;
      if (bits_) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "\t%04X%016llX", v.AsExtended().SignExponent(),
                      static_cast<unsigned long long>(v.AsExtended().Significand()));
        text += hex;
      }
      text += "\n";
    }
    bool bits_;
    char mark_;
  } sink(bits, mark);
  ChainExpected e;
  gon::ChainOptions options;
  options.prime = prime;
  options.bits = precision;
  try {
    gon::EvaluateChain(reader, sink, options);
  } catch (const gon::Exception& failure) {
    e.lastErr = gon::DisplayedMessage(failure.Message());
  }
  e.out = sink.text;
  return e;
}

}  // namespace gon::test
