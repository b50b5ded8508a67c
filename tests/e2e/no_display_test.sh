#!/usr/bin/env bash
# With no display to open, start-up fails: the "Application Error" text goes to standard error
# and the exit status is 1 (not a crash). Usage: no_display_test.sh PROGRAM
set -uo pipefail
err=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$1" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status; stderr: $err" >&2; exit 1; }
line=$(grep -E '^Exception [A-Za-z]+ in module [^ ]+ at [0-9A-F]{8}\.$' <<<"$err") ||
  { echo "FAIL: no start-up failure report in: $err" >&2; exit 1; }
[[ $line == *" in module $(basename "$1") at "* ]] || { echo "FAIL: wrong module in: $line" >&2; exit 1; }
# The message line after the report ends in a full stop.
msg=$(grep -A1 -E '^Exception ' <<<"$err" | tail -n1)
[[ -n $msg && $msg == *. ]] || { echo "FAIL: message line '$msg'" >&2; exit 1; }
echo "PASS: $line / $msg"
