#!/bin/sh
# Builds locales for tests into DIR, without root, so that tests can run with
#   LOCPATH=DIR LC_ALL=de_DE.UTF-8     (decimal mark ",")
#   LOCPATH=DIR LC_ALL=xx_MULTI.UTF-8  (decimal point of two bytes, U+066B in UTF-8)
# The files are in the build machine's byte order unless ENDIAN (--big-endian or
# --little-endian) names the byte order of the C library that will read them.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 DIR [--big-endian|--little-endian]" >&2
  exit 2
fi
dir=$1
endian=${2:-}
case $endian in
  ''|--big-endian|--little-endian) ;;
  *) echo "$0: unknown byte order '$endian'" >&2; exit 2 ;;
esac
mkdir -p "$dir"
localedef $endian -i de_DE -f UTF-8 "$dir/de_DE.UTF-8"

src=$(mktemp)
trap 'rm -f "$src"' EXIT
{
  echo 'comment_char %'
  echo 'escape_char /'
  for category in LC_CTYPE LC_COLLATE LC_MONETARY LC_TIME LC_MESSAGES LC_PAPER LC_NAME \
                  LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION; do
    printf '%s\ncopy "de_DE"\nEND %s\n' "$category" "$category"
  done
  printf 'LC_NUMERIC\ndecimal_point "<U066B>"\nthousands_sep ""\ngrouping -1\nEND LC_NUMERIC\n'
} >"$src"
localedef $endian -i "$src" -f UTF-8 "$dir/xx_MULTI.UTF-8"
