#!/usr/bin/env bash
# One licence everywhere: the MIT licence of LICENSE, with the same copyright holder and the
# same text, in the Debian copyright file (where it is called Expat), the AppStream metadata,
# the companion's --version and the README.
# Usage: licence_test.sh SOURCE_DIR CLI
set -euo pipefail
src=$1 cli=$2
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

licence=$src/LICENSE
[ "$(sed -n 1p "$licence")" = "MIT License" ] || fail "LICENSE does not begin with 'MIT License'"
holder=$(sed -n 's/^Copyright (c) //p' "$licence")
[ -n "$holder" ] || fail "LICENSE has no 'Copyright (c) YEAR HOLDER' line"
# The licence's own words: from the permission to the end.
terms=$(sed -n '/^Permission is hereby granted/,$p' "$licence")
[ -n "$terms" ] || fail "LICENSE has no permission notice"

# The copyright file: the stanza for every file names the holder and the licence, whose text
# (indented by one blank, "." for an empty line) is LICENSE's.
copyright=$src/packaging/copyright
stanza=$(awk '/^Files: \*$/ { on = 1 } on && /^$/ { exit } on' "$copyright")
[ -n "$stanza" ] || fail "packaging/copyright has no 'Files: *' stanza"
[ "$(sed -n 's/^Copyright: //p' <<<"$stanza")" = "$holder" ] ||
  fail "packaging/copyright does not name '$holder' as the copyright holder"
[ "$(sed -n 's/^License: //p' <<<"$stanza")" = "Expat" ] || fail "packaging/copyright does not say 'License: Expat'"
copied=$(sed -n '/^License: /,$p' <<<"$stanza" | sed '1d; s/^ //; s/^\.$//')
diff <(echo "$terms") <(echo "$copied") >&2 || fail "the licence text in packaging/copyright (>) differs from LICENSE (<)"

metainfo=$src/app/io.github.gon65537.metainfo.xml
[ "$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$metainfo")" = "MIT" ] ||
  fail "the AppStream metadata's project_license is not MIT"

version=$("$cli" --version)
grep -qF "Copyright $holder; MIT License" <<<"$version" || fail "--version does not name the holder and the MIT License: $version"

grep -q "MIT License" "$src/README.md" || fail "the README does not name the MIT License"

[ $status -eq 0 ] && echo "MIT License, copyright $holder: LICENSE, packaging/copyright, metainfo, --version and README agree"
exit $status
