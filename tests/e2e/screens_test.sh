#!/usr/bin/env bash
# gon65537 on real screen sizes and resolutions: at Xft.dpi 96, 120, 144 and 192 on 1280 x 800
# and 1920 x 1080 screens, and at 96 on a 1024 x 600 screen. Every time the whole window (frame
# included) lies on the screen, its client area keeps the design's proportions, the middle of
# "Berechnung" is on screen, and a click there fills the result list (2029 lines painted).
# Usage: screens_test.sh PROGRAM SHOT_DIR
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

# One run of the program at resolution $3 on a screen of $1 x $2 (the session is running).
check() {
  local screen_w=$1 screen_h=$2 dpi=$3 name="${1}x${2}-dpi${3}"
  x_session_set_dpi "$dpi"
  GON_TRACE_STARTUP=1 QT_QPA_PLATFORM=xcb "$program" 2>"$work/program.log" &
  app=$!
  local wid
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^65537-Eck Berechnung$' 2>/dev/null | head -n1)
  [ -n "$wid" ] || fail "$name: no window appeared; the program said: $(cat "$work/program.log")"
  x_session_wait 150 grep -q 'painted at' "$work/program.log" || fail "$name: window never painted"
  # The frame is known once the window manager has framed the window; fitting and centring
  # follow it.
  x_session_wait 50 sh -c "xprop -id $wid _NET_FRAME_EXTENTS | grep -q '='" || fail "$name: no frame"
  sleep 0.4
  local info width height abs_x abs_y fl fr ft fb
  info=$(xwininfo -id "$wid")
  width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  abs_x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  abs_y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  IFS=, read -r fl fr ft fb <<<"$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')"
  local left=$((abs_x - fl)) top=$((abs_y - ft)) right=$((abs_x + width + fr)) bottom=$((abs_y + height + fb))
  echo "$name: client ${width}x${height}, frame from ${left},${top} to ${right},${bottom}"
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le "$screen_w" ] && [ "$bottom" -le "$screen_h" ] ||
    fail "$name: the window reaches beyond the ${screen_w}x${screen_h} screen"
  # Proportions: 1028 x 501 scaled by one factor, up to a pixel of rounding.
  local skew=$((width * 501 - height * 1028))
  [ "${skew#-}" -le 1028 ] || fail "$name: client ${width}x${height} is not 1028x501 scaled"
  sizes+=("$dpi:$width")

  # The middle of Button1 (design 864,16 145x25) at the window's scale.
  local bx=$((abs_x + (936 * width + 514) / 1028)) by=$((abs_y + (28 * height + 250) / 501))
  [ "$bx" -ge 0 ] && [ "$bx" -lt "$screen_w" ] && [ "$by" -ge 0 ] && [ "$by" -lt "$screen_h" ] ||
    fail "$name: button middle $bx,$by is off screen"
  xdotool mousemove "$bx" "$by" click 1
  x_session_wait 100 grep -q 'click to 2029 painted result lines' "$work/program.log" ||
    fail "$name: a click at $bx,$by did not fill the result list: $(cat "$work/program.log")"
  echo "$name: $(grep -o 'click to .*' "$work/program.log" | head -n1)"
  sleep 0.3
  import -window root "$shots/$name.png" || fail "$name: screenshot failed"
  x_session_stop_program
}

for screen in 1280x800 1920x1080 1024x600; do
  w=${screen%x*}
  h=${screen#*x}
  x_session_start "$w" "$h" || fail "no X session"
  sizes=()
  dpis="96 120 144 192"
  [ "$screen" = 1024x600 ] && dpis=96
  for dpi in $dpis; do check "$w" "$h" "$dpi"; done
  # Where the screen has room, a higher resolution gives a larger window.
  if [ "$screen" = 1920x1080 ]; then
    previous=0
    for entry in "${sizes[@]}"; do
      [ "${entry#*:}" -gt "$previous" ] || fail "1920x1080: the window does not grow with the resolution: ${sizes[*]}"
      previous=${entry#*:}
    done
  fi
  x_session_stop
done
echo "PASS"
