#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each for a share of SECONDS (default
# 240) in all, one after the other. The corpora grow in build/fuzz/corpus and are reused by
# the next run; a crash, leak, timeout or mismatch leaves its input in build/fuzz/findings
# and makes the script fail. Replay one with: build/fuzz/fuzz/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-240}
targets=(evaluator chain format_value cli_format cli_run check replay extended mpfr_text)
share=$(( total / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2 --target gon65537-cli $(printf 'fuzz_%s ' "${targets[@]}")

build=build/fuzz
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/findings"
for t in "${targets[@]}"; do mkdir -p "$build/corpus/$t" "$seeds/$t"; done

# Seeds from the real script: its first evaluated lines (positions 5 on), and a complete
# script of the evaluated length, so that finishing with the coordinate line is reached.
script=$(mktemp)
trap 'rm -f "$script"' EXIT
"$build/cli/gon65537-cli" script >"$script"
sed -n '6,40p' "$script" >"$seeds/evaluator/script_head"
sed -n '6,60p' "$script" >"$seeds/evaluator/script_longer"
{ sed -n '6,12p' "$script"; printf '\n%.0s' $(seq 6073); echo 'a63487 = (a1 + Sqrt[a1^2 - 4*prod])/2'; } \
  >"$seeds/evaluator/script_complete"
cp fuzz/seeds/evaluator/* "$seeds/evaluator/"
# The companion's inputs start with a flag byte (its low bit is --bits).
for f in "$seeds/evaluator"/*; do
  { printf '0'; cat "$f"; } >"$seeds/cli_run/$(basename "$f")"
  { printf '1'; cat "$f"; } >"$seeds/cli_run/$(basename "$f")-bits"
done
# The chain's inputs start with a flag byte: prime (mod 5) and arithmetic (/ 5 mod 4). Here
# 65537 in the extended arithmetic and at 400 bits, 257 at 113 bits.
for f in "$seeds/evaluator"/*; do
  for flag in 04 13 0d; do { printf "\\x$flag"; cat "$f"; } >"$seeds/chain/$(basename "$f")-$flag"; done
done
# 80-bit values: the program's own results and the edge cases of the number text.
values=$( { "$build/cli/gon65537-cli" run --bits | sed -n '1,40p;550,560p;1390,1395p;2025,2029p' | cut -f2;
            printf '%s\n' 00000000000000000000 80000000000000000000 00000000000000000001 \
              3FFF8000000000000000 7FFEFFFFFFFFFFFFFFFF 00018000000000000000 7FFF8000000000000000 \
              FFFF8000000000000000 7FFF0000000000000001 7FFFC000000000000000 3D768000000000000000 \
              4002A000000000000000 4030E35FA931A0000000 40009FFFFFFFFFFFFFFF 3FF1D1B71758E219652C \
              40340000000000000001 3FFF0000000000000001 ; } )
i=0
for v in $values; do
  printf "$(printf '%s' "$v" | sed 's/../\\x&/g')" >"$seeds/format_value/v$i"
  i=$((i + 1))
done
printf '%s\n' $values | sed -n '1,30p' >"$seeds/cli_format/values"
for f in fuzz/seeds/cli_format/* "$seeds/cli_format/values"; do
  { printf '0'; cat "$f"; } >"$seeds/cli_format/$(basename "$f")-plain"
  { printf '1'; cat "$f"; } >"$seeds/cli_format/$(basename "$f")-bits"
done
rm -f "$seeds/cli_format/values"
# check: prime (mod 5), vertex (2 bytes), precision (2 bytes, 0 mod 4: the 80-bit arithmetic
# alone) and mark: vertex 3 of 17, vertex 5 of 257 at 212 bits with ",", 8192 of 65537.
printf '\x02\x02\x00\x00\x00\x00' >"$seeds/check/17-3"
printf '\x03\x04\x00\x11\x03\x01' >"$seeds/check/257-5-212"
printf '\x04\xff\x1f\x00\x00\x00' >"$seeds/check/65537-8192"
# Protocols: hand-written ones and the builder's, each after its byte for the polygon and vertex.
cp fuzz/seeds/replay/* "$seeds/replay/"

declare -A max_len=([evaluator]=8192 [chain]=8192 [format_value]=10 [cli_format]=4096 [cli_run]=8192 [check]=6
                   [replay]=16384 [extended]=22 [mpfr_text]=1024)
failed=()
for t in "${targets[@]}"; do
  log=$build/fuzz_$t.log
  echo "== fuzz_$t for ${share}s"
  if "$build/fuzz/fuzz_$t" -max_total_time="$share" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2560 \
       -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
       "$build/corpus/$t" "$seeds/$t" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log" || true
  else
    failed+=("$t")
    tail -n 40 "$log"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/findings, logs in $build/fuzz_*.log)" >&2
  exit 1
fi
