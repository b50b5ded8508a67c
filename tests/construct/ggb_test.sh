#!/usr/bin/env bash
# GeoGebra (Debian's 4.0.34) opens the companion's construction of the regular 17-gon (and of
# vertex 4 of the 15-gon, the 3- and 5-gon's vertices added):
#  - the file is a zip that Python's reader accepts, holding well-formed geogebra.xml;
#  - GeoGebra's own dump of every object (--regressionFile) holds vertex 1 (and the 15-gon's V)
#    where cos/sin put it, every vertex of the whole polygon, vertex 1 again after O and E are
#    moved (the file is made of commands: moving the given points plays the construction again),
#    and the points of a hand-made fixture that picks intersections every way the orientation
#    rule knows;
#  - in GeoGebra's window the disc of V lies where the discs of O and E say vertex 1 belongs,
#    and the Algebra view shows V's coordinates (read by tesseract).
# usage: ggb_test.sh COMPANION FIXTURE_WRITER SHOTS_DIR
set -euo pipefail
cli=$1
fixture_writer=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
check="$here/ggb_check.py"
# shellcheck source=../e2e/x_session.sh
source "$here/../e2e/x_session.sh"

for tool in geogebra Xvfb openbox xprop import convert tesseract python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
# The clean-up must run to its end whatever fails in it (errexit would stop it at the first
# non-zero status, leaving Xvfb running).
trap 'set +e; x_session_cleanup' EXIT
mkdir -p "$shots" "$work/home"
# GeoGebra keeps its preferences under HOME: a fresh one, so that nothing of a session before
# changes what it shows.
export HOME="$work/home"

"$cli" construct --prime 17 --vertex 1 --format ggb --output "$work/v1.ggb"
"$cli" construct --prime 17 --vertex all --format ggb --output "$work/all.ggb"
"$cli" construct --sides 15 --vertex 4 --format ggb --output "$work/n15.ggb"
"$fixture_writer" "$work/fixture.ggb" >"$work/fixture.expected"
for f in v1 all n15 fixture; do python3 "$check" zip "$work/$f.ggb"; done
# O and E moved: a turn, a larger unit and a shift.
python3 "$check" move "$work/v1.ggb" "$work/moved.ggb" 0.5 -0.25 1.4 0.75

x_session_start 1280 1024

# GeoGebra's dump of every object: it loads the file, writes the dump and ends.
dump() {
  local rc=0
  timeout 180 geogebra --showSplash=false --regressionFile="$work/$1.dump" "$work/$1.ggb" >"$work/$1.log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ] || [ ! -s "$work/$1.dump" ]; then
    echo "FAIL: GeoGebra wrote no dump of $1.ggb (status $rc):"
    tail -n 20 "$work/$1.log"
    exit 1
  fi
}
for f in v1 all n15 moved fixture; do dump "$f"; done
python3 "$check" values "$work/v1.dump" 17 1
python3 "$check" values "$work/all.dump" 17 all
python3 "$check" values "$work/n15.dump" 15 4
python3 "$check" values "$work/moved.dump" 17 1 0.5 -0.25 1.4 0.75
python3 "$check" points "$work/fixture.dump" "$work/fixture.expected"

# The window: wait until its discs are drawn, let it settle, then judge the screenshot.
geogebra --showSplash=false "$work/v1.ggb" >"$work/window.log" 2>&1 &
app=$!
shot="$shots/geogebra-17-vertex-1"
status=2
for ((i = 0; i < 90; i++)); do
  sleep 2
  kill -0 "$app" 2>/dev/null || { echo "FAIL: GeoGebra ended:"; tail -n 20 "$work/window.log"; exit 1; }
  import -window root "$shot.png"
  convert "$shot.png" -depth 8 "$work/shot.ppm"
  status=0
  python3 "$check" shot "$work/shot.ppm" "$work/v1.ggb" 17 1 >/dev/null 2>&1 || status=$?
  [ "$status" -ne 2 ] && break
done
if [ "$status" -eq 2 ]; then
  echo "FAIL: after 180 s GeoGebra's window shows no construction (see $shot.png)"
  exit 1
fi
sleep 3
import -window root "$shot.png"
convert "$shot.png" -depth 8 "$work/shot.ppm"
python3 "$check" shot "$work/shot.ppm" "$work/v1.ggb" 17 1
convert "$shot.png" -colorspace Gray -resize 200% "$work/ocr.png"
tesseract "$work/ocr.png" "$work/ocr" >/dev/null 2>&1
python3 "$check" ocr "$work/ocr.txt" 17 1
echo "PASS (screenshot: $shot.png)"
