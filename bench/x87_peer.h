/* The x87 yardstick of eval_bench: one evaluation of the script's lines, given by position
   (each with its length), on long double; returns the x-coordinate. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

long double x87_peer_evaluate(const char *const *lines, const size_t *lengths);
/* The value of a node after the last evaluation (for the result lines of the peer's process). */
long double x87_peer_node(int node);

#ifdef __cplusplus
}
#endif
