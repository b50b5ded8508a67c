#!/usr/bin/env bash
# The keyboard's tooltips on a virtual X server under openbox, with the decimal mark of the locale
# the caller sets (LC_ALL, LOCPATH). After a press, End in the result list makes the x line
# current: its tooltip shows the exact cosine and how many digits of x are right (tesseract reads
# it back). A long script line made current by the keyboard shows its whole text. Each time the
# tooltip is shown again with the mouse pointer resting where it first opened: it must open
# elsewhere, beside the row and never over it, and stay. Screenshots for a person to look at:
# SHOT_DIR/tooltip.png, tooltip-script.png. Usage: tooltip_test.sh PROGRAM SHOT_DIR
set -uo pipefail

program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

# The geometry "W H X Y" of the viewable tooltip, waiting up to $1 tenths of a second.
tooltip() {
  local n id info
  for ((n = 0; n < $1; n++)); do
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
      if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP &&
        info=$(xwininfo -id "$id") && grep -q 'Map State: IsViewable' <<<"$info"; then
        awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
             END {print w, h, x, y}' <<<"$info"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

x_session_start 1280 1024 || fail "no X session"
GON_TRACE_STARTUP=1 QT_QPA_PLATFORM=xcb "$program" 2>"$work/program.log" &
app=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^65537-Eck Berechnung$' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no window appeared"
x_session_wait 150 grep -q 'painted at' "$work/program.log" || fail "window never painted: $(cat "$work/program.log")"
sleep 0.5

# The client area is the design's 1028 x 501 scaled: design points scale with it.
info=$(xwininfo -id "$wid")
X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
sx() { echo $((X + ($1 * WIDTH + 514) / 1028)); }
sy() { echo $((Y + ($1 * HEIGHT + 250) / 501)); }
xdotool mousemove "$(sx 936)" "$(sy 28)" click 1
x_session_wait 100 grep -q 'click to 2029 painted result lines' "$work/program.log" ||
  fail "the press did not fill the result list: $(cat "$work/program.log")"

# The current row is found on a screenshot by its highlight (blue) in a column just inside the
# list's left edge: "TOP BOTTOM" of the blue pixels there, screen y, and how many they are.
row_height=$(((14 * HEIGHT + 250) / 501))
highlight() {
  local shot=$1 x=$2 top=$3 bottom=$4
  convert "$shot" -crop "1x$((bottom - top))+$x+$top" +repage -depth 8 txt:- |
    awk -F '[(),: ]+' -v y0="$top" 'NR > 1 && $5 > $3 + 60 { y = y0 + $2; if (n == 0) first = y; last = y; n++ }
                                    END { print first + 0, last + 0, n + 0 }'
}

# $1 name, $2 the design x of the list's left edge, $3 of its right edge; the keys that make the
# row current follow. The tooltip must show beside the row (the row's highlight whole on the
# screenshot, outside the tooltip), then again with the pointer resting where it first was, away
# from the pointer, and stay.
check_tip() {
  local name=$1 left right w h x y w2 h2 x2 y2
  left=$(sx "$2")
  right=$(sx "$3")
  shift 3
  xdotool "$@"
  read -r w h x y <<<"$(tooltip 50)" || fail "$name: no tooltip for the current line"
  import -window root "$shots/$shot" || fail "screenshot failed"
  beside "$name" "$shots/$shot" "$x" "$y" "$w" "$h" "$left" "$right"
  # The pointer comes to rest in the middle of that tooltip (which takes it away); the row is
  # made current again.
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  sleep 0.5
  xdotool key Up key Down
  read -r w2 h2 x2 y2 <<<"$(tooltip 50)" || fail "$name: no tooltip under the resting pointer"
  import -window root "$work/again.png" || fail "screenshot failed"
  beside "$name again" "$work/again.png" "$x2" "$y2" "$w2" "$h2" "$left" "$right"
  if ((x + w / 2 >= x2 && x + w / 2 < x2 + w2 && y + h / 2 >= y2 && y + h / 2 < y2 + h2)); then
    fail "$name: the tooltip opened under the resting pointer"
  fi
  sleep 1
  tooltip 1 >/dev/null || fail "$name: the tooltip under the resting pointer vanished"
  echo "$name: tooltip ${w}x${h}+${x}+${y}, again ${w2}x${h2}+${x2}+${y2} with the pointer at $((x + w / 2)),$((y + h / 2))"
  tip_geometry="${w}x${h}+${x}+${y}"
}

# Fails unless the current row's highlight shows whole on screenshot $2 beside the tooltip
# $3..$6 (x y w h), in the list between $7 and $8.
beside() {
  local name=$1 shot=$2 x=$3 y=$4 w=$5 h=$6 left=$7 right=$8 first last n
  read -r first last n <<<"$(highlight "$shot" $((left + 3)) "$(sy 16)" "$(sy 481)")"
  ((n >= row_height - 2 && last - first + 1 == n)) ||
    fail "$name: the current row's highlight is not whole ($n pixels from $first to $last, a row has $row_height)"
  if ((x < right && x + w > left && y <= last && y + h > first)); then
    fail "$name: the tooltip ${w}x${h}+${x}+${y} covers the current row ($first..$last)"
  fi
}

# The x line in the result list (design 704 to 1009).
shot=tooltip.png
check_tip "x line" 704 1009 mousemove "$(sx 850)" "$(sy 250)" click 1 sleep 0.3 key End
convert "$shots/tooltip.png" -crop "$tip_geometry" +repage -scale 300% "$work/tip.png" || fail "crop failed"
text=$(tesseract "$work/tip.png" - 2>/dev/null)
echo "tooltip reads: $text"
grep -q '= 0,707115255133166' <<<"$text" || fail "the tooltip does not give the cosine with the locale's mark"
grep -q '10 richtige Stellen' <<<"$text" || fail "the tooltip does not give the number of right digits"

# Script line 383 (456 characters, six tooltip lines) in the script list (design 24 to 689).
shot=tooltip-script.png
check_tip "script line 383" 24 689 mousemove "$(sx 300)" "$(sy 250)" click 1 sleep 0.3 key Home key --delay 2 --repeat 383 Down
echo "PASS"
