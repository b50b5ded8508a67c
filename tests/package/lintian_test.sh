#!/usr/bin/env bash
# lintian finds no error and no warning in the package (overrides explain themselves in
# packaging/gon65537.lintian-overrides). Usage: lintian_test.sh OUT_DIR
set -euo pipefail
deb=$(echo "$1"/gon65537_*.deb)
[ -f "$deb" ] || { echo "FAIL: no package in $1" >&2; exit 1; }
# Shown with the information tags and the overrides; judged by the error and warning lines
# (with --show-overrides, --fail-on would count the overridden ones too).
report=$(lintian --fail-on none --display-info --show-overrides "$deb")
echo "$report"
if grep -qE '^[EW]: ' <<<"$report"; then
  echo "FAIL: lintian reports errors or warnings" >&2
  exit 1
fi
echo "lintian: no error, no warning in $(basename "$deb")"
