#!/usr/bin/env bash
# Installs the package with dpkg as a user would, checks what the installed files do, removes
# it and checks that nothing of it is left. A gon65537 that was installed before is saved
# first and put back at the end. Needs root (skipped otherwise).
# Usage: install_test.sh OUT_DIR BUILD_CLI
set -euo pipefail
deb=$(echo "$1"/gon65537_*.deb)
build_cli=$2
[ -f "$deb" ] || { echo "FAIL: no package in $1" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root (CI runs as root); not run"
  exit 77
fi
export DEBIAN_FRONTEND=noninteractive

# One such test at a time on this machine, whichever build tree it comes from.
exec 9>/run/lock/gon65537-package-test.lock
flock -w 900 9 || { echo "FAIL: another package test held the lock for 15 minutes" >&2; exit 1; }

# dpkg, waiting while another process (apt-get, another dpkg) holds dpkg's lock.
dpkg_() {
  local out
  for _ in $(seq 120); do
    if out=$(dpkg "$@" 2>&1); then echo "$out"; return 0; fi
    grep -qi 'lock' <<<"$out" || { echo "$out" >&2; return 1; }
    sleep 2
  done
  echo "$out" >&2
  return 1
}
state() { dpkg-query -W -f='${db:Status-Abbrev}' gon65537 2>/dev/null | tr -d ' ' || true; }
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
saved=
case "$(state)" in
  "" | un | pn) ;;
  ii)
    echo "gon65537 $(dpkg-query -W -f='${Version}' gon65537) is installed: saving it to put it back"
    (cd "$work" && dpkg-repack gon65537 >/dev/null) || fail "dpkg-repack could not save the installed gon65537"
    saved=$(echo "$work"/gon65537_*.deb)
    ;;
  *) echo "SKIP: gon65537 is in dpkg state '$(state)'; left alone"; exit 77 ;;
esac

restore() {
  local status=$?
  if [ -n "$(state)" ] && [ "$(state)" != un ] && [ "$(state)" != pn ]; then
    dpkg_ -r gon65537 >/dev/null || status=1
  fi
  if [ -n "$saved" ]; then
    dpkg_ -i "$saved" >/dev/null || { echo "FAIL: could not put back $saved" >&2; status=1; }
  fi
  rm -rf "$work"
  exit $status
}
trap restore EXIT
trap 'exit 1' TERM INT HUP  # so that a stopped test still removes the package

dpkg_ -i "$deb"
[ "$(state)" = ii ] || fail "gon65537 is not installed after dpkg -i (state '$(state)')"
dpkg-query -L gon65537 | sort >"$work/files"

# The programs, from the installed path.
[ "$(command -v gon65537-cli)" = /usr/bin/gon65537-cli ] || fail "gon65537-cli is not /usr/bin/gon65537-cli"
/usr/bin/gon65537-cli run >"$work/run.txt"
[ "$(wc -l <"$work/run.txt")" -eq 2029 ] || fail "gon65537-cli run gave $(wc -l <"$work/run.txt") lines"
"$build_cli" run | cmp - "$work/run.txt" || fail "the installed gon65537-cli run differs from the built one"
for program in /usr/bin/gon65537 /usr/bin/gon65537-cli; do
  ! ldd "$program" | grep 'not found' || fail "$program misses a shared library"
done

desktop-file-validate /usr/share/applications/gon65537.desktop
appstreamcli validate --no-net /usr/share/metainfo/io.github.gon65537.metainfo.xml

for page in gon65537 gon65537-cli; do
  path=/usr/share/man/man1/$page.1.gz
  [ "$(man -w "$page")" = "$path" ] || fail "man finds $(man -w "$page" 2>&1) for $page, not $path"
  MANWIDTH=80 man --warnings -l "$path" >"$work/page" 2>"$work/warnings"
  [ ! -s "$work/warnings" ] || fail "man warns on $path: $(cat "$work/warnings")"
  grep -q "^NAME" "$work/page" || fail "$path renders without a NAME section"
done

# The completion as an interactive bash finds it: bash-completion loads it on first use.
commands=$(/usr/bin/gon65537-cli --help | sed -n '1,/^$/p' |
           sed -n 's/^\(usage:\)\? *gon65537-cli \([a-z][a-z]*\).*/\2/p' | sort)
offered=$(bash -c 'source "$1"; _completion_loader gon65537-cli; complete -p gon65537-cli >&2
                   complete_line gon65537-cli ""' bash "$(dirname "$0")/completion_driver.sh" | sort)
if [ -z "$commands" ] || [ "$commands" != "$offered" ]; then
  fail "gon65537-cli <Tab> offers '${offered//$'\n'/ }', expected '${commands//$'\n'/ }'"
fi

dpkg_ -r gon65537
[ -z "$(state)" ] || [ "$(state)" = un ] || [ "$(state)" = pn ] || fail "dpkg state after removal: '$(state)'"
while read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # A folder may stay only when it holds something else or belongs to another package.
    if [ -z "$(ls -A "$path")" ] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
      fail "empty folder left behind: $path"
    fi
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "left behind: $path"
  fi
done <"$work/files"
[ ! -e /usr/share/doc/gon65537 ] || fail "left behind: /usr/share/doc/gon65537"
echo "installed, checked and removed: $(basename "$deb") ($(wc -l <"$work/files") paths)"
