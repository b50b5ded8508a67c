/* The yardstick of one evaluation: the script's lines 5 to 6087 read in place and scanned from
   the front exactly as the program's evaluator scans them, the arithmetic on the compiler's long
   double (the x87 unit on x86), a fresh table of 63491 nodes per run, no text written. */
#include "x87_peer.h"

#include <string.h>

static long double table[63491];

static const char *skip(const char *p, const char *end, size_t n) {
  return (size_t)(end - p) < n ? end : p + n;
}

static int digits(const char **p, const char *end) {
  int v = 0;
  while (*p != end && **p >= '0' && **p <= '9') v = v * 10 + (*(*p)++ - '0');
  return v;
}

static int has_root(const char *p, const char *end) {
  for (; end - p >= 6; ++p) {
    if (*p == '4' && memcmp(p, "4*prod", 6) == 0) return 1;
  }
  return 0;
}

long double x87_peer_evaluate(const char *const *lines, const size_t *lengths) {
  long double prod = 0.0L, sign = 0.0L;
  memset(table, 0, sizeof table);
  table[0] = -1.0L;
  for (int i = 5; i <= 6087; ++i) {
    const char *p = lines[i], *end = p + lengths[i];
    if (end - p >= 4 && memcmp(p, "prod", 4) == 0) {
      prod = 0.0L;
      p = skip(p, end, 8);
      while (p != end) {
        if (*p == ' ') ++p;
        if (p != end && (*p == '+' || *p == '-')) {
          const char s = *p;
          p = skip(p, end, 2);
          const long double c = (long double)digits(&p, end);
          p = skip(p, end, 2);
          const long double t = c * table[digits(&p, end)];
          prod = s == '+' ? prod + t : prod - t;
        } else if (p != end) {
          break; /* not a script line: the evaluator would stop here too */
        }
      }
    } else if (has_root(p, end)) {
      p = skip(p, end, 1);
      const int target = digits(&p, end);
      while (p != end && (*p < '0' || *p > '9')) ++p;
      const long double as = table[digits(&p, end)];
      p = skip(p, end, 1);
      if (p != end && *p == '+') sign = 1.0L;
      if (p != end && *p == '-') sign = -1.0L;
      table[target] = (__builtin_sqrtl(as * as - 4.0L * prod) * sign + as) / 2.0L;
    }
  }
  return table[63487] / 2.0L;
}

long double x87_peer_node(int node) { return table[node]; }
