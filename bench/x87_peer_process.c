/* The x87 peer as a process, the yardstick of start_bench: what `gon65537-cli run` does, in C
   on long double. The script's text and line starts are the companion's own, compiled in from
   what the build wrote (script/write_program_script.cpp); each root line's value and the
   x-coordinate are printed as the companion prints them, with printf's digits. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "x87_peer.h"

/* A megabyte in one literal: more than C asks a compiler to take, not more than gcc and clang
   do take. */
#pragma GCC diagnostic ignored "-Woverlength-strings"
static const char text[] =
#include "program_script_text.inc"
    ;
static const uint32_t starts[] = {
#include "program_script_starts.inc"
};
#define LINE_COUNT (sizeof starts / sizeof starts[0] - 1)
static const char *lines[LINE_COUNT];
static size_t lengths[LINE_COUNT];

int main(void) {
  for (size_t i = 0; i < LINE_COUNT; ++i) {
    lines[i] = text + starts[i];
    lengths[i] = starts[i + 1] - starts[i] - 1;
  }
  const long double x = x87_peer_evaluate(lines, lengths);
  for (size_t i = 5; i <= 6087; ++i) {
    if (lengths[i] > 0 && lines[i][0] == 'a') {  /* "aT = (aS ..." */
      const int target = atoi(lines[i] + 1);
      printf("a %d = %.15Lg\n", target, x87_peer_node(target));
    }
  }
  printf("x-Koordinate P8192 = %.15Lg\n", x);
  return 0;
}
