# Sourced by the end-to-end scripts: a virtual X server under openbox, as a desktop would have.
#   x_session_start [WIDTH HEIGHT [DPI]]   starts Xvfb (1280 x 1024 by default; the server
#       picks a free display number) and openbox, waits until the window manager is ready and
#       exports DISPLAY. Returns non-zero, with the reason on standard error, if either fails.
#   x_session_set_dpi DPI   sets Xft.dpi, the resolution that desktops hand to programs started
#       from now on (Qt reads it at start).
#   x_session_stop   ends both; a new session may be started afterwards.
#   x_session_stop_program   ends the program under test, whose process id the script keeps in
#       `app` (empty when none runs).
#   x_session_cleanup   for `trap ... EXIT`: the program, the session, and the script's `work`
#       folder.
#   fail MESSAGE   "FAIL: MESSAGE" on standard error, and the script ends with status 1.
x_session_pids=()
app=

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
x_session_wait() {
  local tries=$1 n
  shift
  for ((n = 0; n < tries; n++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

x_session_start() {
  local width=${1:-1280} height=${2:-1024} dpi=${3:-} dir
  dir=$(mktemp -d)
  local dpi_args=()
  [ -n "$dpi" ] && dpi_args=(-dpi "$dpi")
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" "${dpi_args[@]}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  x_session_pids+=($!)
  if ! x_session_wait 100 test -s "$dir/display"; then
    echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
    rm -rf "$dir"
    return 1
  fi
  export DISPLAY=":$(head -n1 "$dir/display")"
  rm -rf "$dir"
  # On a busy machine openbox has been seen to end before it took the screen: it is started
  # again, up to three times, and given a minute in all.
  local attempt wm n
  for ((attempt = 0; attempt < 3; attempt++)); do
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    x_session_pids+=("$wm")
    for ((n = 0; n < 200; n++)); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "openbox did not start" >&2
  return 1
}

x_session_set_dpi() {
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1
"
}

x_session_stop() {
  local i pid
  for ((i = ${#x_session_pids[@]} - 1; i >= 0; i--)); do kill "${x_session_pids[i]}" 2>/dev/null; done
  for pid in "${x_session_pids[@]}"; do wait "$pid" 2>/dev/null; done
  x_session_pids=()
  unset DISPLAY
}

x_session_stop_program() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    app=
  fi
}

x_session_cleanup() {
  x_session_stop_program
  x_session_stop
  [ -n "${work:-}" ] && rm -rf "$work"
}
