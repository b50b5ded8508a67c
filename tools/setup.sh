#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and packaging need, when any
# is missing. With --start only what building and running the two programs needs
# (tools/start.sh); with --cross also what the cross-platform tests need (tools/setup-cross.sh).
# With --list it prints the packages of its set-up, one a line, and installs nothing.
set -euo pipefail
start= cross= list=
for arg in "$@"; do
  case $arg in
    --start) start=1 ;;
    --cross) cross=1 ;;
    --list) list=1 ;;
    *) echo "usage: $0 [--start | --cross] [--list]" >&2; exit 2 ;;
  esac
done
if [ -n "$start" ] && [ -n "$cross" ]; then
  echo "usage: $0 [--start | --cross] [--list]" >&2; exit 2
fi

# Building and running gon65537 and gon65537-cli: the compiler and build tools, Qt 6 Widgets
# with its platform plugins and a font, CLI11, MPFR with GMP, JSON for the companion.
start_packages=(
  cmake ninja-build g++
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core
  # Qt's own German texts in the window's dialogs and menus
  qt6-translations-l10n
  libcli11-dev libmpfr-dev libgmp-dev nlohmann-json3-dev
)

# The rest: tests, benchmarks, fuzzing, the Debian package. A package stands in one list only.
packages=(
  pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # a compiler cache: the test command's builds take again what an earlier run compiled
  ccache
  xvfb xauth xdotool openbox x11-utils imagemagick wmctrl
  # the window on Wayland: the compositor and Qt's Wayland platform plugin
  weston qt6-wayland
  # the accessibility check: a session bus, the at-spi registry and its Python client
  dbus at-spi2-core python3-pyatspi
  clang libclang-rt-dev locales
  # the systems that run the exported scripts in the tests
  pari-gp python3-mpmath
  # the Debian package and its checks: CPack's dependency scan, the icon sizes, lintian,
  # the installed desktop file, metainfo, manual pages and completion; dpkg-repack saves an
  # installed gon65537 that the install test replaces for a while
  dpkg-dev file librsvg2-bin lintian desktop-file-utils appstream man-db bash-completion
  dpkg-repack
  # the pictures and the report: an XML parser, and a real browser for the page; a terminal
  # (tmux) for the progress of long work
  libxml2-utils chromium tmux
  # the construction's exports, run by the real programs; OCR of GeoGebra's screenshot
  eukleides geogebra tesseract-ocr
)

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$p"
    fi
  done
}

updated=
install_missing() {
  local missing
  mapfile -t missing < <(missing_of "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  local cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo_cmd=(sudo)
    else
      echo "Missing Debian packages. Install them with:" >&2
      echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
      exit 1
    fi
  fi
  echo "Installing: ${missing[*]}" >&2
  if [ -z "$updated" ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "${cmd[@]}"
}

if [ -n "$start" ]; then
  wanted=("${start_packages[@]}")
else
  wanted=("${start_packages[@]}" "${packages[@]}")
fi
if [ -n "$list" ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi
install_missing "${wanted[@]}"
[ -n "$start" ] && exit 0

# The fuzzer and sanitizer runtime must be the one of the clang that `clang` runs: when that
# is not Debian's default version (which libclang-rt-dev follows), add the matching one.
clang_major=$(clang -dumpversion | cut -d. -f1)
install_missing "libclang-rt-${clang_major}-dev"

if [ -n "$cross" ]; then
  bash "$(dirname "$0")/setup-cross.sh"
fi
