#!/usr/bin/env bash
# gon65537 on Wayland under weston (QT_QPA_PLATFORM=wayland). On weston's headless backend the
# window starts, shows its caption, asks for a fixed size (minimum = maximum) and is painted
# (SHOT_DIR/wayland.png by weston-screenshooter). The headless backend has no input devices, so
# the key press runs on weston's X11 backend inside Xvfb: Alt+B computes the 2029 result lines
# (SHOT_DIR/wayland-computed.png). The requests come from the client's protocol log
# (WAYLAND_DEBUG). Usage: wayland_test.sh PROGRAM SHOT_DIR
set -uo pipefail

program=$1
shots=$(realpath -m "$2")
mkdir -p "$shots"
work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
weston_pid=
cleanup() {
  x_session_stop_program
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
  fi
  x_session_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# weston with the backend $1 and further options; its socket in a runtime folder of our own.
start_weston() {
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  weston --backend="$1" --use-pixman --debug --socket=gon65537-test --idle-time=0 "${@:2}" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  x_session_wait 150 test -S "$XDG_RUNTIME_DIR/gon65537-test" || fail "weston did not start: $(tail -n5 "$work/weston.log")"
  export WAYLAND_DISPLAY=gon65537-test
}

stop_weston() {
  x_session_stop_program
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  weston_pid=
  unset WAYLAND_DISPLAY
}

start_program() {
  env -u DISPLAY WAYLAND_DEBUG=client GON_TRACE_STARTUP=1 QT_QPA_PLATFORM=wayland "$program" >"$work/program.log" 2>&1 &
  app=$!
  x_session_wait 200 grep -q 'script list painted at' "$work/program.log" ||
    fail "the window was not painted on Wayland: $(grep -v '^\[' "$work/program.log" | tail -n5)"
}

# Headless: start, caption, fixed size, screenshot.
start_weston headless-backend.so --width=1280 --height=1024
start_program
grep -q 'xdg_toplevel@[0-9]*\.set_title("65537-Eck Berechnung")' "$work/program.log" || fail "no caption set"
min=$(grep -o 'xdg_toplevel@[0-9]*\.set_min_size([0-9]*, [0-9]*)' "$work/program.log" | tail -n1 | grep -o '([0-9, ]*)')
max=$(grep -o 'xdg_toplevel@[0-9]*\.set_max_size([0-9]*, [0-9]*)' "$work/program.log" | tail -n1 | grep -o '([0-9, ]*)')
[ -n "$min" ] && [ "$min" = "$max" ] || fail "not of fixed size: minimum $min, maximum $max"
echo "caption set, fixed size $min"
sleep 0.5
(cd "$work" && weston-screenshooter) || fail "weston-screenshooter failed"
mv "$work"/wayland-screenshot-*.png "$shots/wayland.png" || fail "no screenshot"
echo "screenshot $shots/wayland.png"
stop_weston

# weston's X11 backend inside Xvfb: the key press reaches the window through weston.
x_session_start 1280 1024 || fail "no X session"
start_weston x11-backend.so --width=1280 --height=1024
start_program
output=$(xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}')
[ -n "$output" ] || fail "no weston output window on the X server"
sleep 0.5
xdotool windowfocus --sync "$output" 2>/dev/null
# The window has weston's keyboard focus when it opens.
xdotool key --window "$output" alt+b
x_session_wait 100 grep -q 'click to 2029 painted result lines' "$work/program.log" ||
  fail "Alt+B did not fill the result list: $(grep -v '^\[' "$work/program.log" | tail -n5)"
grep -o 'gon65537: click to .*' "$work/program.log"
sleep 0.5
import -window root "$shots/wayland-computed.png" || fail "screenshot failed"
echo "PASS"
