#!/usr/bin/env bash
# The manual page is the reference for the companion's commands, options and exit codes; it
# must say what --help says, and the bash completion must offer what both say.
# Usage: man_help_test.sh CLI MANPAGE COMPLETION
set -euo pipefail
cli=$1 page=$2 completion=$3
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# A section of the rendered page: the lines after its heading, up to the next heading.
section() { awk -v s="$1" '/^[A-Z]/ { on = ($0 == s); next } on' <<<"$man_text"; }
# The "gon65537-cli ..." entries of a synopsis, one a line (an entry wrapped onto indented
# lines joined again), blanks squeezed.
synopsis_lines() {
  awk '{ sub(/^usage:/, "") }
       /^ *gon65537-cli / { if (entry != "") print entry; entry = $0; next }
       /^ +[^ ]/ && entry != "" { entry = entry " " $0; next }
       { if (entry != "") print entry; entry = "" }
       END { if (entry != "") print entry }' | tr -s ' ' | sed 's/^ //; s/ $//'
}
options_in() { grep -o -- '--[a-z][a-z-]*' | sort -u; }

help=$("$cli" --help)
man_text=$(LC_ALL=C MANWIDTH=1000 man -l "$page")  # one line for each synopsis entry

# The synopsis: the same lines, in the same order.
help_synopsis=$(sed -n '1,/^$/p' <<<"$help" | synopsis_lines)
man_synopsis=$(section SYNOPSIS | synopsis_lines)
[ -n "$help_synopsis" ] || fail "no synopsis lines in --help"
if ! diff <(echo "$help_synopsis") <(echo "$man_synopsis"); then
  fail "the synopsis of the manual page (>) differs from --help (<)"
fi

commands=$(awk '$2 !~ /^-/ { print $2 }' <<<"$help_synopsis")
[ -n "$commands" ] || fail "no commands in the synopsis of --help"
for c in $commands; do
  # grep reads to the end: with -q it would stop at the first match, and the writer's broken pipe
  # would fail the pipeline under pipefail.
  section COMMANDS | grep -x "   $c" >/dev/null || fail "command '$c' has no subsection under COMMANDS"
done

# Every option --help names is explained under OPTIONS, and nothing more.
help_options=$(options_in <<<"$help")
man_options=$(section OPTIONS | grep -E '^ {7}--' | awk '{ print $1 }' | sort -u)
if ! diff <(echo "$help_options") <(echo "$man_options"); then
  fail "the options of the manual page (>) differ from those of --help (<)"
fi

# The exit codes the page lists, and one run that ends with each.
listed=$(section "EXIT STATUS" | grep -E '^ {7}[0-9]+( |$)' | awk '{ printf "%s ", $1 }')
[ "$listed" = "0 1 2 " ] || fail "EXIT STATUS lists '$listed', expected '0 1 2 '"
run_status() { local s=0; "$@" >/dev/null 2>&1 || s=$?; echo $s; }
[ "$(run_status "$cli" --version)" = 0 ] || fail "--version does not exit with 0"
[ "$(run_status sh -c '"$1" script >/dev/full' sh "$cli")" = 1 ] || fail "a refused output does not exit with 1"
[ "$(run_status "$cli" --no-such-option)" = 2 ] || fail "an unknown option does not exit with 2"

# The completion: the commands, each command's options, the values of the options that have
# a fixed set, and file names where a FILE goes.
# shellcheck source=completion_driver.sh
source "$(dirname "$0")/completion_driver.sh"
# shellcheck disable=SC1090
source "$completion"
same() {  # same WHAT EXPECTED ACTUAL (lists of words, order ignored)
  diff <(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort) <(tr ' ' '\n' <<<"$3" | sed '/^$/d' | sort) >/dev/null ||
    fail "completion of $1: offered '$(echo $3)', expected '$(echo $2)'"
}
same "gon65537-cli <Tab>" "$commands" "$(complete_line gon65537-cli '')"
same "gon65537-cli -<Tab>" "--help --version" "$(complete_line gon65537-cli -)"
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
touch "$workdir/chain.txt"
cd "$workdir"
while read -r _ command rest; do
  [[ $command == -* ]] && continue
  same "gon65537-cli $command -<Tab>" "$(options_in <<<"$rest")" "$(complete_line gon65537-cli "$command" -)"
  if [[ $rest == *"[FILE"* ]]; then
    same "gon65537-cli $command ch<Tab>" "chain.txt" "$(complete_line gon65537-cli "$command" ch)"
  fi
  if [[ $rest == *"--output FILE"* ]]; then
    same "gon65537-cli $command --output ch<Tab>" "chain.txt" "$(complete_line gon65537-cli "$command" --output ch)"
  fi
done <<<"$help_synopsis"
declare -A values=([--prime]="3 5 17 257 65537" [--syntax]="mathematica gp python" [--decimal-mark]=""
                   [--format]="protocol euk ggb svg")
for option in "${!values[@]}"; do
  command=$(grep -m1 -- " $option" <<<"$help_synopsis" | awk '{ print $2 }') || continue
  same "gon65537-cli $command $option <Tab>" "${values[$option]}" "$(complete_line gon65537-cli "$command" "$option" '')"
done

[ $status -eq 0 ] && echo "manual page, --help and completion agree (commands: $(echo $commands))"
exit $status
