# shellcheck shell=bash
# Sourced by the package tests: bash-completion's helpers, and `complete_line WORD...`, which
# prints, one per line, what the completion of gon65537-cli offers for a command line whose
# last word is the one being completed (give "" for an empty one). The completion must be
# registered (by sourcing its file, or through bash-completion's loader) before the call.
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion

complete_line() {
  local spec function
  spec=$(complete -p gon65537-cli) || return 1
  function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$spec")
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local prev=
  (($# > 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  "$function" gon65537-cli "${COMP_WORDS[COMP_CWORD]}" "$prev"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}"
}
