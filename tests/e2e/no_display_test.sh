#!/usr/bin/env bash
# With no display to open, start-up fails: the "Application Error" text goes to standard error
# and the exit status is 1 (not a crash). The report names the failure's kind (no display), what
# is missing and what to do instead; Qt's advice to reinstall is not passed on. Both cases: no
# display variable at all, and a DISPLAY that nothing answers. Usage: no_display_test.sh PROGRAM
set -uo pipefail
check() {
  local name=$1 want=$2 err status line msg
  shift 2
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$@" QT_QPA_PLATFORM=xcb timeout 20 "$program" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || { echo "FAIL: $name: exit status $status; stderr: $err" >&2; exit 1; }
  line=$(grep -E '^Exception ENoDisplay in module [^ ]+ at [0-9A-F]{8}\.$' <<<"$err") ||
    { echo "FAIL: $name: no start-up failure report of kind ENoDisplay in: $err" >&2; exit 1; }
  [[ $line == *" in module $(basename "$program") at "* ]] || { echo "FAIL: $name: wrong module in: $line" >&2; exit 1; }
  msg=$(grep -A1 -E '^Exception ' <<<"$err" | tail -n1)
  [[ $msg == *"$want"* && $msg == *'"gon65537-cli run"'* && $msg == *. ]] ||
    { echo "FAIL: $name: message line '$msg'" >&2; exit 1; }
  if grep -qi reinstall <<<"$err"; then echo "FAIL: $name: Qt's advice passed on: $err" >&2; exit 1; fi
  echo "$name: $line / $msg"
}
program=$1
check "no variable" "weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt"
# A display number no server listens on (X servers use the sockets below 1000).
check "unreachable" "Keine Anzeige erreichbar unter DISPLAY=:4711" DISPLAY=:4711
echo "PASS"
