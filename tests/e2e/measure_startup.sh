#!/usr/bin/env bash
# Start-up time of gon65537 on a virtual X server under openbox: from just before the launch to
# the first frame showing the script list (the program prints that moment when GON_TRACE_STARTUP
# is set), against a Qt window of the same size with one label started the same way, alternating.
# bench/app_bench measures the same from a C++ launcher, also on the offscreen platform.
# Usage: measure_startup.sh PROGRAM BASELINE [RUNS]
set -uo pipefail
program=$1
baseline=$2
runs=${3:-15}
work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

x_session_start || exit 1

# Launches $1 and prints milliseconds from launch to the traced paint.
one() {
  local start end app
  rm -f "$work/log"
  start=$(date +%s%N)
  GON_TRACE_STARTUP=1 QT_QPA_PLATFORM=xcb "$1" 2>"$work/log" &
  app=$!
  for ((n = 0; n < 100; n++)); do
    grep -q 'painted at' "$work/log" 2>/dev/null && break
    sleep 0.05
  done
  end=$(sed -n 's/.*painted at \([0-9]*\)\.\([0-9]*\).*/\1\2/p' "$work/log" | head -n1)
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  cpu=$(sed -n 's/.*after \([0-9.]*\) ms of processor time.*/\1/p' "$work/log" | head -n1)
  [ -n "$end" ] && echo "$(((end - start) / 100000)) $cpu"
}

# Median of column $1, divided by $2.
median() { awk -v c="$1" '{print $c}' | sort -n | awk -v d="$2" '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f", m / d}'; }

: >"$work/program.ms"
: >"$work/baseline.ms"
for ((r = 0; r < runs; r++)); do
  one "$baseline" >>"$work/baseline.ms"
  one "$program" >>"$work/program.ms"
done
p=$(median 1 10 <"$work/program.ms")
b=$(median 1 10 <"$work/baseline.ms")
pc=$(median 2 1 <"$work/program.ms")
bc=$(median 2 1 <"$work/baseline.ms")
echo "runs: $runs each, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "gon65537 launch to painted script list: median $p ms"
echo "Qt window with a label, to painted:     median $b ms"
awk -v p="$p" -v b="$b" 'BEGIN {printf "ratio: %.2f\n", p / b}'
echo "processor time of the process up to that paint (less sensitive to load):"
echo "  gon65537 median $pc ms, Qt window with a label median $bc ms"
awk -v p="$pc" -v b="$bc" 'BEGIN {printf "  ratio: %.2f\n", p / b}'
