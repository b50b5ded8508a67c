// The process-wide decimal mark, and reading it from the user's numeric locale.
#include <langinfo.h>
#include <locale.h>

#include <atomic>

#include "number_text.hpp"

namespace gon {
namespace {

// Written rarely (start-up, settings change), read by every formatted value.
std::atomic<char> g_mark{'.'};

}  // namespace

char DecimalMark() { return g_mark.load(std::memory_order_relaxed); }

void SetDecimalMark(char mark) { g_mark.store(mark, std::memory_order_relaxed); }

void ReadDecimalMark() {
  // A private locale object: the process locale (setlocale) stays as it is, so nothing
  // else in the program changes behaviour. "" resolves LC_ALL, LC_NUMERIC and LANG the
  // way the C library always does.
  char mark = '.';
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (loc != nullptr) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // Exactly one byte, else ".": a longer mark would not fit the one character we keep.
    if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') mark = radix[0];
    freelocale(loc);
  }
  SetDecimalMark(mark);
}

}  // namespace gon
