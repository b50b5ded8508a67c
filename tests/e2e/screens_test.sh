#!/usr/bin/env bash
# gon65537 on real screen sizes and resolutions: at Xft.dpi 96, 120, 144 and 192 on 1280 x 800
# and 1920 x 1080 screens, at 96 on a 1024 x 600 screen, and at 96 with QT_SCREEN_SCALE_FACTORS
# 1.5 on 1920 x 1080. Every time the whole window (frame included) lies on the screen, its client
# area keeps the design's proportions, the middle of "Berechnung" is on screen, and a click there
# fills the result list (2029 lines painted). The context menu (and on the large screen the save
# dialog) grows by the same factor as the window. Where the window had to be fitted to the screen (1280 x 800 at 120, 144 and 192, 1024 x
# 600), End shows the x-coordinate line whole (read back by tesseract). Usage: screens_test.sh PROGRAM SHOT_DIR
set -uo pipefail

program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

# The width of the program's viewable popup menu (a window of its own that the window manager
# does not frame, and no tooltip), waiting up to $1 tenths of a second.
menu_width() {
  local n id info
  for ((n = 0; n < $1; n++)); do
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
      if info=$(xwininfo -id "$id") && grep -q 'Map State: IsViewable' <<<"$info" &&
        grep -q 'Override Redirect State: yes' <<<"$info" &&
        xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"gon65537"' &&
        ! xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP; then
        awk '/^ *Width:/ {print $2}' <<<"$info"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# One run of the program at resolution $3 on a screen of $1 x $2 (the session is running), with
# the scale factor $4 asked of Qt through QT_SCREEN_SCALE_FACTORS (1: none).
check() {
  local screen_w=$1 screen_h=$2 dpi=$3 screen_factor=${4:-1} name="${1}x${2}-dpi${3}"
  [ "$screen_factor" = 1 ] || name+="-screen${screen_factor}"
  local factor_env=()
  [ "$screen_factor" = 1 ] || factor_env=(QT_SCREEN_SCALE_FACTORS="$screen_factor")
  x_session_set_dpi "$dpi"
  env "${factor_env[@]}" GON_TRACE_STARTUP=1 QT_QPA_PLATFORM=xcb "$program" 2>"$work/program.log" &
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

  # The context menu of the result list (design 704,48 305x433), by the window's factor: the
  # resolution and the screen factor over 96 dpi, against its width at 96 dpi without.
  local lx=$((abs_x + (856 * width + 514) / 1028)) ly=$((abs_y + (264 * height + 250) / 501))
  xdotool mousemove "$lx" "$ly" click 3
  local menu
  menu=$(menu_width 30) || fail "$name: no context menu"
  import -window root "$shots/$name-menu.png" || fail "$name: screenshot failed"
  xdotool key Escape
  if [ -z "$menu96" ]; then
    menu96=$menu
  else
    local want
    want=$(awk -v w="$menu96" -v d="$dpi" -v f="$screen_factor" 'BEGIN { printf "%d", w * d / 96 * f + 0.5 }')
    echo "$name: context menu $menu pixels wide, $want expected"
    [ $((menu * 100)) -ge $((want * 94)) ] && [ $((menu * 100)) -le $((want * 106)) ] ||
      fail "$name: the context menu is $menu pixels wide, not about $want"
  fi

  # The save dialog (Ctrl+S in the result list) grows by the same factor, on the large screen.
  if [ "$screen_w" = 1920 ]; then
    xdotool mousemove "$lx" "$ly" click 1 sleep 0.2 key ctrl+s
    local dialog dialog_width
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Speichern unter$' 2>/dev/null | head -n1)
    [ -n "$dialog" ] || fail "$name: no save dialog"
    sleep 0.5
    import -window root "$shots/$name-dialog.png" || fail "$name: screenshot failed"
    dialog_width=$(xwininfo -id "$dialog" | awk '/^ *Width:/ {print $2}')
    xdotool key Escape
    if [ -z "$dialog96" ]; then
      dialog96=$dialog_width
    else
      local want_dialog
      want_dialog=$(awk -v w="$dialog96" -v d="$dpi" -v f="$screen_factor" 'BEGIN { printf "%d", w * d / 96 * f + 0.5 }')
      echo "$name: save dialog $dialog_width pixels wide, $want_dialog expected"
      [ $((dialog_width * 100)) -ge $((want_dialog * 94)) ] && [ $((dialog_width * 100)) -le $((want_dialog * 106)) ] ||
        fail "$name: the save dialog is $dialog_width pixels wide, not about $want_dialog"
    fi
  fi

  # A window fitted to the screen shows every result line whole: End brings the x line to view.
  # (A fitted window fills the screen's width or height, up to a few pixels of rounding.)
  if [ $((right - left)) -ge $((screen_w - 8)) ] || [ $((bottom - top)) -ge $((screen_h - 8)) ]; then
    # (Up after End: the current line, white on blue, would be harder to read back.)
    xdotool mousemove "$lx" "$ly" click 1 sleep 0.2 key End key Up
    # The result list's rows, read back scaled up for the OCR; read again after a while should
    # a loaded machine not have painted them yet.
    local lw=$(((305 * width + 514) / 1028)) lh=$(((433 * height + 250) / 501)) text attempt
    for attempt in 1 2 3; do
      sleep 0.5
      import -window root "$shots/$name-end.png" || fail "$name: screenshot failed"
      convert "$shots/$name-end.png" -crop "${lw}x${lh}+$((abs_x + (704 * width + 514) / 1028))+$((abs_y + (48 * height + 250) / 501))" \
        +repage -colorspace Gray -resize 400% "$work/list.png" || fail "$name: crop failed"
      text=$(tesseract "$work/list.png" - 2>/dev/null)
      grep -q 'x-Koordinate P8192 = 0.707115255192549' <<<"$text" && break
    done
    grep -q 'x-Koordinate P8192 = 0.707115255192549' <<<"$text" ||
      fail "$name: the x line is not shown whole on the fitted window; read: $(tail -n3 <<<"$text")"
    echo "$name: fitted, x line whole: $(grep 'x-Koordinate' <<<"$text")"
  fi
  sleep 0.3
  import -window root "$shots/$name.png" || fail "$name: screenshot failed"
  x_session_stop_program
}

menu96= dialog96=
for screen in 1920x1080 1280x800 1024x600; do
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
    check "$w" "$h" 96 1.5
  fi
  x_session_stop
done
echo "PASS"
