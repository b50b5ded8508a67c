#!/usr/bin/env bash
# gon65537 as a screen reader sees it over at-spi (run inside its own D-Bus session with
# dbus-run-session): see atspi_check.py. Usage: atspi_test.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

x_session_start 1280 1024 || { echo "FAIL: no X session" >&2; exit 1; }
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" 2>"$work/program.log" &
app=$!
/usr/bin/python3 "$(dirname "$0")/atspi_check.py" || { cat "$work/program.log" >&2; exit 1; }
