#!/usr/bin/env bash
# Runs gon65537 on a virtual X server under openbox: the window appears with its caption and
# fixed size, centred, refusing full screen; a click on "Berechnung" changes what is on screen; a second click after
# scrolling the result list to its end shows the list from its first line again; a close
# request ends the program with status 0. Usage: window_test.sh PROGRAM SHOT_DIR
set -uo pipefail

program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

screen_w=1280
screen_h=1024
x_session_start "$screen_w" "$screen_h" || fail "no X session"
echo "display $DISPLAY"

start_ns=$(date +%s%N)
GON_TRACE_STARTUP=1 QT_QPA_PLATFORM=xcb "$program" 2>"$work/program.log" &
app=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^65537-Eck Berechnung$' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no window appeared"
x_session_wait 150 grep -q 'painted at' "$work/program.log" || fail "window never painted: $(cat "$work/program.log")"
painted=$(sed -n 's/.*painted at \([0-9]*\)\.\([0-9]*\).*/\1\2/p' "$work/program.log" | head -n1)
echo "start to painted script list: $(((painted - start_ns) / 1000000)) ms"

caption=$(xdotool getwindowname "$wid")
[ "$caption" = "65537-Eck Berechnung" ] || fail "caption is '$caption'"

# Let the window manager settle its frame and the one re-centring.
sleep 0.5
info=$(xwininfo -id "$wid")
width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
abs_x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
abs_y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
echo "client area ${width}x${height} at ${abs_x},${abs_y}"

# The client size is the design size 1028 x 501 scaled by text height H / 14.
size_ok=0
for h in $(seq 10 40); do
  if [ "$width" -eq $(((1028 * h * 2 + 14) / 28)) ] && [ "$height" -eq $(((501 * h * 2 + 14) / 28)) ]; then
    size_ok=1
    text_height=$h
  fi
done
[ "$size_ok" -eq 1 ] || fail "client area ${width}x${height} is not 1028x501 scaled"
echo "text height $text_height"

# Not resizable: the size hints fix minimum and maximum at the same size.
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q "minimum size: ${width} by ${height}" <<<"$hints" || fail "minimum size not fixed: $hints"
grep -q "maximum size: ${width} by ${height}" <<<"$hints" || fail "maximum size not fixed: $hints"

# No maximising and no resizing through the window manager either.
actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions" || fail "close not allowed: $actions"
grep -q '_NET_WM_ACTION_MINIMIZE' <<<"$actions" || fail "minimise not allowed: $actions"
if grep -Eq '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$actions"; then fail "resizable or maximisable: $actions"; fi

# Full screen asked for through the window manager (as its menu does): refused, the window keeps
# its size and its place.
wmctrl -i -r "$wid" -b add,fullscreen || fail "wmctrl could not ask for full screen"
sleep 1
import -window root "$shots/fullscreen.png" || fail "screenshot failed"
info_after=$(xwininfo -id "$wid")
size_after="$(awk '/^ *Width:/ {print $2}' <<<"$info_after")x$(awk '/^ *Height:/ {print $2}' <<<"$info_after")"
[ "$size_after" = "${width}x${height}" ] || fail "after asking for full screen the client area is $size_after"
if xprop -id "$wid" _NET_WM_STATE | grep -q FULLSCREEN; then fail "the window stayed in full screen"; fi
echo "full screen refused: still ${width}x${height}"

# Centred by its outer size (frame included), as the window manager reports the frame.
extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
if [ -n "$extents" ]; then
  IFS=, read -r fl fr ft fb <<<"$extents"
  outer_w=$((width + fl + fr))
  outer_h=$((height + ft + fb))
  want_x=$(((screen_w - outer_w) / 2))
  want_y=$(((screen_h - outer_h) / 2))
  got_x=$((abs_x - fl))
  got_y=$((abs_y - ft))
  echo "outer ${outer_w}x${outer_h} at ${got_x},${got_y}; centred would be ${want_x},${want_y}"
  [ "${got_x#-}" -le $((want_x + 1)) ] && [ "$got_x" -ge $((want_x - 1)) ] || fail "not centred horizontally"
  [ "$got_y" -le $((want_y + 1)) ] && [ "$got_y" -ge $((want_y - 1)) ] || fail "not centred vertically"
fi

# The window carries an icon for the title bar and task bar.
# (Captured first: grep -q would stop reading early and fail the pipe.)
icon=$(xprop -id "$wid" _NET_WM_ICON)
grep -q '_NET_WM_ICON(CARDINAL) =' <<<"$icon" || fail "no window icon"

import -window root "$shots/before.png" || fail "screenshot failed"

# Click the middle of Button1 (design 864,16 145x25, scaled like the window).
bx=$((((864 + 72) * text_height * 2 + 14) / 28))
by=$((((16 + 12) * text_height * 2 + 14) / 28))
xdotool mousemove --window "$wid" "$bx" "$by" click 1

changed=0
for ((n = 0; n < 50; n++)); do
  sleep 0.2
  import -window root "$shots/after.png" || continue
  diff=$(compare -metric AE "$shots/before.png" "$shots/after.png" null: 2>&1)
  diff=${diff%% *}
  if [ "${diff%.*}" -gt 1000 ] 2>/dev/null; then
    changed=1
    break
  fi
done
[ "$changed" -eq 1 ] || fail "the screen did not change after the click"
echo "pixels changed by the click: $diff"
x_session_wait 50 grep -q 'painted result lines' "$work/program.log" && grep 'painted result lines' "$work/program.log"
# Give the last rows their paint, then keep the picture for a person to look at.
sleep 0.5
import -window root "$shots/after.png"
import -window "$wid" "$shots/window.png" || fail "window screenshot failed"

# Pixels that differ between the result lists (design 704,48 305x433, scaled) of two window
# screenshots.
scaled() { echo $((($1 * text_height * 2 + 14) / 28)); }
list_geometry="$(($(scaled $((704 + 305))) - $(scaled 704)))x$(($(scaled $((48 + 433))) - $(scaled 48)))+$(scaled 704)+$(scaled 48)"
list_diff() {
  local d
  convert "$1" -crop "$list_geometry" +repage "$work/list1.png" &&
    convert "$2" -crop "$list_geometry" +repage "$work/list2.png" &&
    d=$(compare -metric AE "$work/list1.png" "$work/list2.png" null: 2>&1)
  d=${d%% *}
  echo "${d%.*}"
}

# A second press after the result list was scrolled to its end (End key) shows the new list
# from its first line: the list looks as after the first press.
xdotool mousemove --window "$wid" "$(scaled $((704 + 150)))" "$(scaled $((48 + 200)))" click 1
sleep 0.2
xdotool key End
sleep 0.5
import -window "$wid" "$shots/scrolled.png" || fail "screenshot failed"
scrolled=$(list_diff "$shots/window.png" "$shots/scrolled.png")
echo "result list pixels changed by End: $scrolled"
[ "$scrolled" -gt 1000 ] 2>/dev/null || fail "End did not scroll the result list"
xdotool mousemove --window "$wid" "$bx" "$by" click 1
x_session_wait 100 sh -c "[ \$(grep -c 'painted result lines' '$work/program.log') -ge 2 ]" ||
  fail "no second result list painted"
grep 'painted result lines' "$work/program.log" | tail -n1
sleep 0.5
import -window "$wid" "$shots/second.png" || fail "screenshot failed"
second=$(list_diff "$shots/window.png" "$shots/second.png")
echo "result list pixels that differ from the first press: $second"
[ "$second" -eq 0 ] 2>/dev/null || fail "after the second press the result list does not show its first line at the top"

# A close request through the window manager: Alt+F4 on the active window.
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool key --clearmodifiers alt+F4
status=
for ((n = 0; n < 100; n++)); do
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app"
    status=$?
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || fail "the program did not end after the close request"
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS: closed with status 0"
