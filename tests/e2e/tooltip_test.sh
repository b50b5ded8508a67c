#!/usr/bin/env bash
# The x-coordinate line's tooltip on a virtual X server under openbox, with the decimal mark of
# the locale the caller sets (LC_ALL, LOCPATH): after a press, End in the result list makes the
# x line current and its tooltip shows the exact cosine and how many digits of x are right. The
# screenshot is kept for a person to look at (SHOT_DIR/tooltip.png); tesseract reads the
# tooltip back. Usage: tooltip_test.sh PROGRAM SHOT_DIR
set -uo pipefail

program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

x_session_start 1280 1024 || fail "no X session"
GON_TRACE_STARTUP=1 QT_QPA_PLATFORM=xcb "$program" 2>"$work/program.log" &
app=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^65537-Eck Berechnung$' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no window appeared"
x_session_wait 150 grep -q 'painted at' "$work/program.log" || fail "window never painted: $(cat "$work/program.log")"
sleep 0.5

# The client area is the design's 1028 x 501 scaled: the button's middle (design 936, 28) and a
# point in the result list (design 850, 250) scale with it.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $(((936 * WIDTH + 514) / 1028)) $(((28 * HEIGHT + 250) / 501)) click 1
x_session_wait 100 grep -q 'click to 2029 painted result lines' "$work/program.log" ||
  fail "the press did not fill the result list: $(cat "$work/program.log")"
xdotool mousemove --window "$wid" $(((850 * WIDTH + 514) / 1028)) $(((250 * HEIGHT + 250) / 501)) click 1
sleep 0.3
xdotool key End

# The tooltip: a viewable window of type TOOLTIP.
tip=
for ((n = 0; n < 50; n++)); do
  [ -n "$tip" ] && break
  sleep 0.1
  for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP &&
      xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      tip=$id
    fi
  done
done
[ -n "$tip" ] || fail "no tooltip shown for the x-coordinate line"
info=$(xwininfo -id "$tip")
geometry="$(awk '/^ *Width:/ {print $2}' <<<"$info")x$(awk '/^ *Height:/ {print $2}' <<<"$info")"
geometry+="+$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")+$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")"
import -window root "$shots/tooltip.png" || fail "screenshot failed"
echo "tooltip $geometry, screenshot $shots/tooltip.png"

# Read back, scaled up for the OCR.
convert "$shots/tooltip.png" -crop "$geometry" +repage -scale 300% "$work/tip.png" || fail "crop failed"
text=$(tesseract "$work/tip.png" - 2>/dev/null)
echo "tooltip reads: $text"
grep -q '= 0,707115255133166' <<<"$text" || fail "the tooltip does not give the cosine with the locale's mark"
grep -q '10 richtige Stellen' <<<"$text" || fail "the tooltip does not give the number of right digits"
echo "PASS"
