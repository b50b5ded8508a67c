#!/usr/bin/env bash
# gon65537 on Wayland under weston (QT_QPA_PLATFORM=wayland). On weston's headless backend the
# window starts, shows its caption, asks for its size as the minimum and is painted
# (SHOT_DIR/wayland.png by weston-screenshooter). The headless backend has no input devices, so
# the key press runs on weston's X11 backend inside Xvfb: Alt+B computes the 2029 result lines
# (SHOT_DIR/wayland-computed.png); a click on the maximise button that Qt's title bar draws
# leaves the window as it was, and it goes on working (SHOT_DIR/wayland-maximise.png). The requests come from the
# client's protocol log (WAYLAND_DEBUG). Usage: wayland_test.sh PROGRAM SHOT_DIR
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
[ "$min" = "(1028, 501)" ] || fail "the window asks for the minimum size $min, not its own (1028, 501)"
echo "caption set, size $min"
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

# Qt's title bar on Wayland draws a maximise button on every window; a click on it must leave
# the window as it was. The window (title bar and client area, #EFEFEF) is found on a
# screenshot of weston's output; the button sits 38 pixels left of its right edge, 15 below
# its top.
decorated() {
  import -window "$output" "$work/output.png" &&
    convert "$work/output.png" -fill black +opaque "#EFEFEF" -fill white -opaque "#EFEFEF" -trim -format '%w %h %X %Y' info:
}
read -r dw dh dx dy <<<"$(decorated)" || fail "the window was not found on weston's output"
echo "window with title bar ${dw}x${dh} at ${dx#+},${dy#+}"
xdotool mousemove --window "$output" $((${dx#+} + dw - 38)) $((${dy#+} + 15)) click 1
x_session_wait 50 grep -q 'xdg_toplevel@[0-9]*\.set_maximized()' "$work/program.log" || fail "the click missed the maximise button"
x_session_wait 50 grep -q 'xdg_toplevel@[0-9]*\.unset_maximized()' "$work/program.log" || fail "the window stayed maximised"
sleep 1
read -r dw2 dh2 dx2 dy2 <<<"$(decorated)" || fail "the window was not found after the click"
[ "${dw2}x${dh2}" = "${dw}x${dh}" ] || fail "after the maximise button the window is ${dw2}x${dh2}, not ${dw}x${dh}"
cp "$work/output.png" "$shots/wayland-maximise.png"
# It goes on working: a press paints the lines again.
xdotool key --window "$output" alt+b
x_session_wait 100 sh -c "[ \$(grep -c 'click to 2029 painted result lines' '$work/program.log') -ge 2 ]" ||
  fail "no press after the maximise button: $(grep -v '^\[' "$work/program.log" | tail -n3)"
kill -0 "$app" 2>/dev/null || fail "the program ended: $(grep -v '^\[' "$work/program.log" | tail -n3)"
echo "maximise button: asked for, undone, still ${dw}x${dh}, a press computes again"
echo "PASS"
