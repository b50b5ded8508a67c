// The process-wide decimal mark, and reading it from the user's numeric locale.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

#include <atomic>

#include "decimal_mark.hpp"

namespace gon {
namespace {

// Written rarely (start-up, settings change), read by every formatted value.
std::atomic<char> g_mark{'.'};

#ifdef _WIN32
// The user's decimal symbol (Control Panel, Region), in the ANSI code page as the result
// lines are 8-bit text. One character that is one byte there, else ".".
char UserDecimalMark() {
  wchar_t symbol[8] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8);
  // The length counts the terminator: 2 is one UTF-16 unit, a character of the basic plane.
  if (length != 2) return '.';
  char bytes[4] = {};
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, symbol, 1, bytes, sizeof bytes,
                                    nullptr, &lossy);
  return n == 1 && !lossy && bytes[0] != '\0' ? bytes[0] : '.';
}
#else
char UserDecimalMark() {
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
  return mark;
}
#endif

}  // namespace

char DecimalMark() { return g_mark.load(std::memory_order_relaxed); }

void SetDecimalMark(char mark) { g_mark.store(mark, std::memory_order_relaxed); }

void ReadDecimalMark() { SetDecimalMark(UserDecimalMark()); }

}  // namespace gon
