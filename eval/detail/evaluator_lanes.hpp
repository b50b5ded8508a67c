#pragma once
// The program's evaluator machine (line_scanner.hpp) that evaluates independent product lines
// side by side. An extended addition is a chain of some thirty dependent instructions, and a
// product line is a chain of additions; four lines in four lanes keep the processor busy where
// one line leaves it waiting. Every value is still rounded as the steps of evaluator_steps.hpp
// round it, in the same order within each line, and every fault ends the evaluation at the
// same step, with the lines before it emitted and none after it.
//
// The machine collects the lines' events (product lines as lists of terms, root lines) in a
// batch and evaluates the batch on Flush: first the product lines, in lanes, then the root lines
// in order. A product line that reads a node which a root line of the batch writes first flushes
// the batch before it. Flush also before anything leaves the evaluation (an exception) and
// before the table is read.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "detail/evaluator_steps.hpp"
#include "extended.hpp"
#include "extended_inline.hpp"

namespace gon::evaluator_lanes {

// What a machine keeps between evaluations: the node table, reset entry by entry rather than
// filled anew, and the batch's buffers.
struct Workspace {
  explicit Workspace(std::int32_t lastNode);
  // All nodes +0 but node 0 = -1, an empty batch.
  void Reset();

  // A term as read, and its product c x a[k] as the step rounds it, negated when subtracted:
  // the table entry is final when its term is read (a node written in the batch flushes it).
  struct Term {
    std::uint64_t significand;  // of the product, its top bit replaced by the signed product's sign
    std::uint32_t field;        // its exponent field
    std::uint32_t node;         // bit 31: subtracted
    std::int32_t coefficient;
  };
  struct RootLine {
    std::int32_t target;
    std::int32_t source;
    std::int32_t product;  // the product line whose sum it takes; -1: the one before the batch
    char sign;
  };

  evaluator_steps::NodeTable table;
  std::vector<std::int32_t> written;         // every node a root line wrote since the last Reset
  std::vector<std::uint64_t> pendingWrites;  // a bit per node that a root line of the batch writes
  std::vector<Term> terms;                   // the batch's product lines, one after the other
  std::vector<std::uint32_t> productBegin;   // where each product line's terms begin
  std::vector<RootLine> roots;
};

inline Workspace::Workspace(std::int32_t lastNode)
    : table(static_cast<std::size_t>(lastNode) + 1), pendingWrites((static_cast<std::size_t>(lastNode) + 64) / 64) {
  table[0] = evaluator_steps::kMinusOne;
  terms.reserve(4096);
}

inline void Workspace::Reset() {
  for (const std::int32_t node : written) table[static_cast<std::size_t>(node)] = Extended();
  table[0] = evaluator_steps::kMinusOne;
  written.clear();
  std::fill(pendingWrites.begin(), pendingWrites.end(), 0u);
  terms.clear();
  productBegin.clear();
  roots.clear();
}

// `emit(target, value)` receives the value of each root line as stored, in the script's order.
template <typename Emit>
class LaneMachine {
 public:
  static constexpr std::size_t kMaxProducts = 8;  // per batch: two rounds of four lanes
  static constexpr std::size_t kMaxRoots = 64;

  // `workspace` as Reset left it.
  LaneMachine(Workspace& workspace, Emit emit)
      : w_(workspace),
        table_(workspace.table.data()),
        pending_(workspace.pendingWrites.data()),
        lastNode_(static_cast<std::int32_t>(workspace.table.size()) - 1),
        emit_(emit) {}

  std::int32_t LastNode() const { return lastNode_; }

  void ResetAccumulator() {
    if (w_.productBegin.size() == kMaxProducts) Flush();
    w_.productBegin.push_back(static_cast<std::uint32_t>(w_.terms.size()));
  }
  [[gnu::always_inline]] void Term(std::int32_t c, std::int32_t k, bool minus) {
    if (Pending(k)) FlushBeforeLastProduct();
    const Extended x = table_[static_cast<std::size_t>(k)];
    // Most coefficients of the script are 1 or 2 (93 % of the terms): exact for a normal x,
    // c = 2^doubling. Any other product that is not normal (a faulted one among them) marks its
    // line, which is then evaluated step by step: the lanes add normal terms only.
    const unsigned doubling = static_cast<unsigned>(c) - 1u;
    Extended product;
    if (doubling < 2u && x.IsNormalBelowTopBinade()) [[likely]] {
      product = x.TimesTwoToExact(doubling);
    } else {
      unsigned flags = 0;
      product = MulInline(Extended::FromInt32(c), x, flags);
      const bool normal = product.ExponentField() - 1u < 0x7FFEu && product.Significand() >> 63 != 0;
      if (!normal) offProducts_ |= 1u << (w_.productBegin.size() - 1);
    }
    // (A normal significand's top bit is set: the sign takes its place.)
    const auto negative = static_cast<std::uint64_t>(minus != product.SignBit());
    w_.terms.push_back({(product.Significand() & ~kTop) | negative << 63, product.ExponentField(),
                        static_cast<std::uint32_t>(k) | static_cast<std::uint32_t>(minus) << 31, c});
  }
  void AddTerm(std::int32_t c, std::int32_t k) { Term(c, k, false); }
  void SubtractTerm(std::int32_t c, std::int32_t k) { Term(c, k, true); }
  void Root(std::int32_t target, std::int32_t source, char sign) {
    if (w_.roots.size() == kMaxRoots) Flush();
    w_.roots.push_back({target, source, static_cast<std::int32_t>(w_.productBegin.size()) - 1, sign});
    pending_[static_cast<std::size_t>(target) / 64] |= std::uint64_t{1} << (target % 64);
  }

  // Evaluates everything collected; throws the first fault in the script's order.
  void Flush() { Evaluate(w_.productBegin.size()); }

  // A node's value; only after Flush.
  Extended At(std::int32_t k) const { return w_.table[static_cast<std::size_t>(k)]; }

 private:
  static constexpr unsigned kLanes = 4;
  // A line's grid puts its first term 30 places up: room for the smaller terms below it and
  // the larger ones and the sum's growth above.
  static constexpr std::int32_t kFirstShift = 30;

  static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

  static std::uint32_t ShiftOn(std::int32_t field, const Workspace::Term& t) {
    return t.field - static_cast<std::uint32_t>(field);
  }

  // Whether the line's sum can be taken on the grid of `field`, from its terms' largest shift
  // less one (a term at the grid's bottom or below it has a huge one).
  bool FitsGrid(const Workspace::Term* begin, std::uint32_t length, std::int32_t field) const {
    std::uint32_t most = 0;
    for (std::uint32_t i = 0; i < length; ++i) most = std::max(most, ShiftOn(field, begin[i]) - 1);
    return GridHolds(field, most, length);
  }
  static bool GridHolds(std::int32_t field, std::uint32_t mostShiftLessOne, std::uint32_t length) {
    return field >= kGridLeastField && field <= kGridMostField &&
           mostShiftLessOne < kGridMostPlaces - static_cast<std::uint32_t>(std::bit_width(length - (length != 0)));
  }

  bool Pending(std::int32_t k) const {
    return ((pending_[static_cast<std::size_t>(k) / 64] >> (k % 64)) & 1u) != 0;
  }

  // The product line being read reads a node written before it in the batch: everything
  // before that line is evaluated, and the line (with its terms so far) starts the next batch.
  void FlushBeforeLastProduct() {
    const std::size_t last = w_.productBegin.size() - 1;
    const std::uint32_t begin = w_.productBegin[last];
    const std::uint32_t lastOff = (offProducts_ >> last) & 1u;
    Evaluate(last);
    offProducts_ = lastOff;
    w_.terms.erase(w_.terms.begin(), w_.terms.begin() + static_cast<std::ptrdiff_t>(begin));
    w_.productBegin.assign(1, 0);
  }

  std::uint32_t End(std::size_t product) const {
    return product + 1 < w_.productBegin.size() ? w_.productBegin[product + 1]
                                                : static_cast<std::uint32_t>(w_.terms.size());
  }

  // Products `first` to `first + kN - 1` side by side as far as the shortest goes, the rest of
  // each on its own, each on its grid (extended_inline.hpp) from +0: the first term then is the
  // sum, exactly. Whether the grids held is known at the end, from the largest shift of all
  // lanes (then of each, when that is too large); a line that leaves its grid, or one marked
  // when read, is evaluated again step by step.
  template <unsigned kN>
  void Lanes(std::size_t first) {
    const Workspace::Term* begin[kN];
    std::uint32_t length[kN];
    std::int32_t field[kN];
    GridSum sum[kN];
    std::uint32_t common = UINT32_MAX, longest = 0;
    for (unsigned l = 0; l < kN; ++l) {
      begin[l] = w_.terms.data() + w_.productBegin[first + l];
      length[l] = End(first + l) - w_.productBegin[first + l];
      common = std::min(common, length[l]);
      longest = std::max(longest, length[l]);
      field[l] = length[l] != 0 ? static_cast<std::int32_t>(begin[l][0].field) - kFirstShift : kGridLeastField;
    }
    std::uint32_t most = 0;  // the largest shift less one of any lane
    auto add = [&](unsigned l, const Workspace::Term& t) {
      const std::uint32_t shift = ShiftOn(field[l], t);
      most = std::max(most, shift - 1);
      AddOnGrid(sum[l], t.significand | kTop, shift & 63u, static_cast<std::uint64_t>(static_cast<std::int64_t>(t.significand) >> 63));
    };
    for (std::uint32_t i = 0; i < common; ++i) {
      // Unrolled, so that the lanes' sums stay in registers.
#pragma GCC unroll 4
      for (unsigned l = 0; l < kN; ++l) add(l, begin[l][i]);
    }
    for (unsigned l = 0; l < kN; ++l) {
      for (std::uint32_t i = common; i < length[l]; ++i) add(l, begin[l][i]);
    }
    bool all = true;
    for (unsigned l = 0; l < kN; ++l) all = all && GridHolds(field[l], most, longest);
    for (unsigned l = 0; l < kN; ++l) {
      const bool fits = all || FitsGrid(begin[l], length[l], field[l]);
      sums_[first + l] = FromGrid(sum[l], field[l]);
      off_[first + l] = !fits || ((offProducts_ >> (first + l)) & 1u) != 0;
    }
  }

  // The product line evaluated the way evaluator_steps does it, so that a fault is thrown at
  // the step that raised it.
  Extended StepByStep(std::size_t product) const {
    Extended sum;
    for (std::uint32_t i = w_.productBegin[product]; i < End(product); ++i) {
      const Workspace::Term t = w_.terms[i];
      const Extended term = evaluator_steps::Product(t.coefficient, w_.table[t.node & 0x7FFFFFFFu]);
      sum = (t.node >> 31) != 0 ? evaluator_steps::Difference(sum, term) : evaluator_steps::Sum(sum, term);
    }
    return sum;
  }

  // Evaluates the first `products` product lines and every root line of the batch, then
  // empties the batch but for the product lines after those.
  void Evaluate(std::size_t products) {
    // After a failure the batch stays as it was; the evaluation is over.
    if (failed_) return;
    failed_ = true;
    std::size_t p = 0;
    for (; p + kLanes <= products; p += kLanes) Lanes<kLanes>(p);
    if (p + 2 <= products) {
      Lanes<2>(p);
      p += 2;
    }
    if (p < products) Lanes<1>(p);

    std::size_t checked = 0;  // product lines off the short path evaluated again
    auto check = [&](std::size_t upTo) {
      for (; checked < upTo; ++checked) {
        if (off_[checked]) sums_[checked] = StepByStep(checked);
      }
    };
    for (const Workspace::RootLine& r : w_.roots) {
      check(static_cast<std::size_t>(r.product + 1));
      if (r.sign == '+') sign_ = evaluator_steps::kPlusOne;
      if (r.sign == '-') sign_ = evaluator_steps::kMinusOne;
      const Extended sum = r.product < 0 ? carried_ : sums_[static_cast<std::size_t>(r.product)];
      const Extended value = evaluator_steps::RootFormula(At(r.source), sum, sign_);
      w_.table[static_cast<std::size_t>(r.target)] = value;
      w_.written.push_back(r.target);
      emit_(r.target, value);
    }
    check(products);
    if (products != 0) carried_ = sums_[products - 1];
    ClearPending();
    w_.roots.clear();
    if (products == w_.productBegin.size()) {
      w_.terms.clear();
      w_.productBegin.clear();
      offProducts_ = 0;
    }
    failed_ = false;
  }

  void ClearPending() {
    for (const Workspace::RootLine& r : w_.roots) pending_[static_cast<std::size_t>(r.target) / 64] = 0;
  }

  Workspace& w_;
  Extended* const table_;
  std::uint64_t* const pending_;
  const std::int32_t lastNode_;
  Emit emit_;
  Extended sums_[kMaxProducts];
  bool off_[kMaxProducts] = {};  // evaluated again step by step
  std::uint32_t offProducts_ = 0;  // a bit per product line of the batch with a term that is not normal
  Extended carried_;  // +0: the sum of the last product line evaluated
  Extended sign_;     // +0 until a root line sets it
  bool failed_ = false;
};

}  // namespace gon::evaluator_lanes
