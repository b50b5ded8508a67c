#!/usr/bin/env bash
# The manual page is the reference for the companion's commands, options and exit codes; it
# must say what --help says, and the bash completion must offer what both say. All three are
# held to the companion's own table of commands (the hidden "gon65537-cli --command-table": what
# each command registers with the parser), so a command or option added in one place only fails.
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

# The table: a line per command, its options and the words of its operand; an empty line; a
# line per option that takes a value, with the words offered for it (FILE: a file name).
table=$("$cli" --command-table)
table_commands=$(sed '/^$/,$d' <<<"$table")
table_values=$(sed '1,/^$/d' <<<"$table")
if [ -z "$table_commands" ] || [ -z "$table_values" ]; then
  fail "--command-table lacks its commands or its values"
fi

# The synopsis: the same lines, in the same order.
help_synopsis=$(sed -n '1,/^$/p' <<<"$help" | synopsis_lines)
man_synopsis=$(section SYNOPSIS | synopsis_lines)
[ -n "$help_synopsis" ] || fail "no synopsis lines in --help"
if ! diff <(echo "$help_synopsis") <(echo "$man_synopsis"); then
  fail "the synopsis of the manual page (>) differs from --help (<)"
fi

commands=$(awk '{ print $1 }' <<<"$table_commands")
if ! diff <(echo "$commands") <(awk '$2 !~ /^-/ { print $2 }' <<<"$help_synopsis"); then
  fail "the commands of the synopsis of --help (>) differ from the table's (<)"
fi
man_commands=$(section COMMANDS | sed -n 's/^   \([a-z][a-z]*\)$/\1/p')
if ! diff <(echo "$commands") <(echo "$man_commands"); then
  fail "the subsections under COMMANDS (>) differ from the commands of the table (<)"
fi

# Each command's synopsis names the options it takes and the words of its operand.
while read -r command words; do
  entry=$(awk -v c="$command" '$2 == c' <<<"$help_synopsis")
  table_options=$(tr ' ' '\n' <<<"$words" | grep -- '^--' | sort -u || true)
  if ! diff <(echo "$table_options") <(options_in <<<"$entry"); then
    fail "the synopsis of '$command' in --help (>) names other options than it takes (<)"
  fi
  for word in $words; do
    [[ $word == -* ]] && continue
    tr '[]| ' '\n' <<<"$entry" | grep -x -- "$word" >/dev/null || fail "the synopsis of '$command' lacks its operand '$word'"
  done
done <<<"$table_commands"

# Every option the commands take, and --help and --version, has its entry under "Options:" in
# --help and under OPTIONS in the page, and there is no other.
all_options=$({ echo --help; echo --version; tr ' ' '\n' <<<"$table_commands" | grep -- '^--'; } | sort -u)
help_options=$(sed -n '/^Options:$/,$p' <<<"$help" | grep -E '^  --' | awk '{ print $1 }' | sort -u)
if ! diff <(echo "$all_options") <(echo "$help_options"); then
  fail "the options explained by --help (>) differ from those the commands take (<)"
fi
man_options=$(section OPTIONS | grep -E '^ {7}--' | awk '{ print $1 }' | sort -u)
if ! diff <(echo "$all_options") <(echo "$man_options"); then
  fail "the options of the manual page (>) differ from those the commands take (<)"
fi

# The exit codes the page lists, and one run that ends with each.
listed=$(section "EXIT STATUS" | grep -E '^ {7}[0-9]+( |$)' | awk '{ printf "%s ", $1 }')
[ "$listed" = "0 1 2 " ] || fail "EXIT STATUS lists '$listed', expected '0 1 2 '"
run_status() { local s=0; "$@" >/dev/null 2>&1 || s=$?; echo $s; }
[ "$(run_status "$cli" --version)" = 0 ] || fail "--version does not exit with 0"
[ "$(run_status sh -c '"$1" script >/dev/full' sh "$cli")" = 1 ] || fail "a refused output does not exit with 1"
[ "$(run_status "$cli" --no-such-option)" = 2 ] || fail "an unknown option does not exit with 2"

# The completion: its two tables are the companion's; and offered on a command line: the
# commands, each command's options, the words of its operand, the values of each option.
# shellcheck source=completion_driver.sh
source "$(dirname "$0")/completion_driver.sh"
# shellcheck disable=SC1090
source "$completion"
squeeze() { sed '/^$/d; s/^ *//; s/ *$//' | tr -s ' '; }
# shellcheck disable=SC2154 # the tables are the completion file's
if ! diff <(echo "$table_commands") <(squeeze <<<"$_gon65537_cli_commands"); then
  fail "the completion's table of commands (>) differs from gon65537-cli --command-table (<)"
fi
# shellcheck disable=SC2154
if ! diff <(echo "$table_values") <(squeeze <<<"$_gon65537_cli_values"); then
  fail "the completion's table of values (>) differs from gon65537-cli --command-table (<)"
fi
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
while read -r command words; do
  same "gon65537-cli $command -<Tab>" "$(tr ' ' '\n' <<<"$words" | grep -- '^--' || true)" \
    "$(complete_line gon65537-cli "$command" -)"
  operand=$(tr ' ' '\n' <<<"$words" | grep -v -- '^--' || true)
  if [ "$operand" = FILE ]; then
    same "gon65537-cli $command ch<Tab>" "chain.txt" "$(complete_line gon65537-cli "$command" ch)"
  else
    same "gon65537-cli $command <Tab>" "$operand" "$(complete_line gon65537-cli "$command" '')"
  fi
done <<<"$table_commands"
while read -r option words; do
  command=$(grep -m1 -- " $option\( \|$\)" <<<"$table_commands" | awk '{ print $1 }')
  if [ "$words" = FILE ]; then
    same "gon65537-cli $command $option ch<Tab>" "chain.txt" "$(complete_line gon65537-cli "$command" "$option" ch)"
  else
    same "gon65537-cli $command $option <Tab>" "$words" "$(complete_line gon65537-cli "$command" "$option" '')"
  fi
done <<<"$table_values"

[ $status -eq 0 ] && echo "manual page, --help and completion agree (commands: $(echo $commands))"
exit $status
