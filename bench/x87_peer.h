/* The x87 yardstick of eval_bench: one evaluation of the script's lines, given by position
   (each with its length), on long double; returns the x-coordinate. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

long double x87_peer_evaluate(const char *const *lines, const size_t *lengths);

#ifdef __cplusplus
}
#endif
