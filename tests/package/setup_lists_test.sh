#!/usr/bin/env bash
# tools/start.sh installs only what building and running the two programs needs, and that is
# enough: its package list is a part of the test set-up's, none of its packages pulls in a
# package of the test set-up, and the packages behind every REQUIRED find of the start build's
# configuration, every library the programs load, Qt's X11 platform plugin and a font come
# with it. Judged on this machine's installed packages and their dependencies.
# Usage: setup_lists_test.sh SOURCE_DIR WORK_DIR PROGRAM...
set -euo pipefail
src=$1 work=$2
shift 2
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

start_list=$(bash "$src/tools/setup.sh" --start --list)
full_list=$(bash "$src/tools/setup.sh" --list)
[ -n "$start_list" ] || fail "the start set-up lists no packages"
repeated=$(sort <<<"$full_list" | uniq -d)
[ -z "$repeated" ] || fail "packages listed twice: $(echo $repeated)"
not_in_full=$(comm -23 <(sort -u <<<"$start_list") <(sort -u <<<"$full_list"))
[ -z "$not_in_full" ] || fail "the start set-up installs what the test set-up does not: $(echo $not_in_full)"
test_only=$(comm -13 <(sort -u <<<"$start_list") <(sort -u <<<"$full_list"))

# What the start packages bring along: the closure over Pre-Depends and Depends of the
# installed packages, taking from each set of alternatives the first one installed here (or
# provided by an installed package), as apt does on a machine that has none of them.
# Prints "package<TAB>the start package that pulls it in".
closure() {
  dpkg-query -W -f='${db:Status-Abbrev}\t${Architecture}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
    awk -F '\t' -v roots="$1" -v arch="$(dpkg --print-architecture)" '
      function bare(d) { sub(/\(.*/, "", d); gsub(/[ \t]/, "", d); sub(/:.*/, "", d); return d }
      $1 ~ /^ii/ && ($2 == arch || $2 == "all") {
        installed[$3] = 1; deps[$3] = $5
        n = split($4, provided, ","); for (i = 1; i <= n; i++) { v = bare(provided[i]); if (v != "" && !(v in provider)) provider[v] = $3 }
      }
      END {
        n = split(roots, queue, " "); head = 1
        for (i = 1; i <= n; i++) { if (!(queue[i] in installed)) { print "MISSING\t" queue[i]; continue } via[queue[i]] = queue[i] }
        for (; head <= n; head++) {
          p = queue[head]; if (!(p in via)) continue
          groups = split(deps[p], group, ",")
          for (g = 1; g <= groups; g++) {
            alternatives = split(group[g], alternative, "|"); chosen = ""
            for (a = 1; a <= alternatives && chosen == ""; a++) {
              d = bare(alternative[a])
              if (d in installed) chosen = d; else if (d in provider) chosen = provider[d]
            }
            if (chosen != "" && !(chosen in via)) { via[chosen] = via[p]; queue[++n] = chosen }
          }
        }
        for (p in via) print p "\t" via[p]
      }'
}
closure_out=$(closure "$(echo $start_list)")
missing=$(awk -F '\t' '$1 == "MISSING" { print $2 }' <<<"$closure_out")
if [ -n "$missing" ]; then
  echo "FAIL: start packages not installed here, so their dependencies cannot be judged: $(echo $missing)" >&2
  exit 1
fi
# Every Debian system has the essential packages and what they depend on.
declare -A brought base
while IFS=$'\t' read -r p v; do brought[$p]=$v; done <<<"$closure_out"
essential=$(dpkg-query -W -f='${Essential} ${Package}\n' | awk '$1 == "yes" { print $2 }')
while IFS=$'\t' read -r p _; do base[$p]=1; done < <(closure "$(echo $essential)")
added=0
for p in "${!brought[@]}"; do [ -n "${base[$p]:-}" ] || added=$((added + 1)); done
echo "the start set-up installs at most $added packages besides the essential ones: $(echo $start_list) and their dependencies"

for p in $test_only; do
  [ -z "${brought[$p]:-}" ] || [ -n "${base[$p]:-}" ] ||
    fail "the start set-up installs the test set-up's $p (a dependency of ${brought[$p]})"
done

# The packages that own PATH (a file or directory), as dpkg records it: also under its real
# path, and with or without /usr in front (merged /usr).
owners() {
  local path=$1 real candidates=() c found
  real=$(realpath -e "$path" 2>/dev/null) || real=$path
  for c in "$path" "$real"; do
    candidates+=("$c")
    case $c in
      /usr/*) candidates+=("${c#/usr}") ;;
      *) candidates+=("/usr$c") ;;
    esac
  done
  for c in "${candidates[@]}"; do
    found=$({ dpkg-query -S "$c" 2>/dev/null || true; } | sed '/^diversion by/d; s/: [^:]*$//' | tr ',' '\n' |
      sed 's/^ *//; s/:.*//' | sort -u)
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
  done
}
# NEED comes with the start set-up: a package that owns PATH is among the brought ones
# (said unless QUIET is given).
covered() {
  local need=$1 path=$2 quiet=${3:-} p list
  list=$(owners "$path")
  if [ -z "$list" ]; then
    fail "$need: no Debian package owns $path"
    return
  fi
  for p in $list; do
    if [ -n "${brought[$p]:-}" ]; then
      [ -n "$quiet" ] || echo "  $need: $path from $p (start package ${brought[$p]})"
      return
    fi
    if [ -n "${base[$p]:-}" ]; then
      [ -n "$quiet" ] || echo "  $need: $path from $p (every Debian system has it)"
      return
    fi
  done
  fail "$need: $path comes from $(echo $list), which the start set-up does not install"
}

# The start build's configuration, traced in our own CMake files only.
build=$work/start-build
trace=$work/start-trace.txt
rm -rf "$build"
mkdir -p "$work"
sources=()
while IFS= read -r f; do sources+=("--trace-source=$f"); done < <(
  find "$src" -path "$src/build" -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print)
(cd "$src" && cmake --preset start -B "$build" --trace-expand --trace-redirect="$trace" "${sources[@]}" >/dev/null) ||
  { echo "FAIL: the start preset does not configure" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -1; }

finds=0
while IFS= read -r call; do
  read -r -a words <<<"$(sed 's/^[^(]*(//; s/)[^)]*$//' <<<"$call")"
  command=${call%%(*}
  [[ " ${words[*]} " == *" REQUIRED "* ]] || continue
  finds=$((finds + 1))
  var=${words[0]}
  case $command in
    find_package)
      # The package and each component it is asked for (Qt6 Widgets: Qt6Widgets_DIR).
      names=("$var") in_components=
      for w in "${words[@]:1}"; do
        case $w in
          COMPONENTS) in_components=1 ;;
          REQUIRED | OPTIONAL_COMPONENTS | CONFIG | NO_MODULE | QUIET | EXACT | GLOBAL) in_components= ;;
          *) [ -z "$in_components" ] || names+=("$var$w") ;;
        esac
      done
      for name in "${names[@]}"; do
        dir=$(cache_value "${name}_DIR")
        config=$(compgen -G "$dir/*[Cc]onfig.cmake" | sed -n 1p) || true
        if [ -z "$config" ]; then fail "find_package($name): no config file in '${dir}'"; continue; fi
        covered "find_package($name)" "$config"
      done ;;
    find_path) covered "find_path($var)" "$(cache_value "$var")/${words[1]}" ;;
    find_library | find_program) covered "$command($var)" "$(cache_value "$var")" ;;
  esac
done < <(grep -oE '\b(find_package|find_library|find_path|find_program)\(.*' "$trace")
[ "$finds" -gt 0 ] || fail "no REQUIRED find in the trace of the start configuration"
covered "cmake" "$(command -v cmake)"
covered "the compiler" "$(cache_value CMAKE_CXX_COMPILER)"
covered "the build tool" "$(cache_value CMAKE_MAKE_PROGRAM)"

# What the programs load, and what the window needs to open on X11 and to draw text.
for program in "$@"; do
  libraries=$(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }')
  [ -n "$libraries" ] || fail "ldd finds no library of $program"
  for lib in $libraries; do covered "$(basename "$program")" "$lib" quiet; done
  echo "  $(basename "$program"): $(wc -w <<<"$libraries") libraries, each from a package the start set-up installs"
done
xcb=$({ dpkg-query -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null || true; } | sed -n '1s/^.*: //p')
if [ -n "$xcb" ]; then covered "the X11 platform plugin" "$xcb"; else fail "Qt 6's X11 platform plugin is not installed"; fi
font=
for p in "${!brought[@]}"; do
  [[ $p == *font* ]] || continue
  font=$(dpkg-query -L "$p" | awk '/^\/usr\/share\/fonts\/.*\.(ttf|otf)$/ && !found { print; found = 1 }')
  [ -z "$font" ] || break
done
if [ -n "$font" ]; then covered "a font" "$font"; else fail "the start set-up installs no font"; fi

[ $status -eq 0 ] && echo "the start set-up ($(echo $start_list)) is a part of the test set-up and has what the build needs"
exit $status
