#!/usr/bin/env bash
# The same bits on every platform. Builds the core and the companion for Windows x86-64
# (mingw-w64, with GMP and MPFR built from Debian's sources by tools/setup-cross.sh), s390x
# (big-endian, 128-bit long double), aarch64 and i686 (no 128-bit integers: the portable
# helpers), runs the core's unit tests under qemu-user and wine, and compares the companion's
# output on every target, byte for byte with its exit status and standard error, with the
# native build's. A native build without MPFR is held to the same lines for what it has (its
# `chain` in the 80-bit arithmetic). A missing tool, a failed build or test, or one differing
# byte fails the script; at the end a table per target.
#   bash tools/cross-test.sh [TARGET...]     (targets: windows s390x aarch64 i686)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all_targets=(windows s390x aarch64 i686)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
declare -A triplet=([windows]=x86_64-w64-mingw32 [s390x]=s390x-linux-gnu
                    [aarch64]=aarch64-linux-gnu [i686]=i686-linux-gnu)
declare -A qemu=([s390x]=qemu-s390x [aarch64]=qemu-aarch64 [i686]=qemu-i386)
declare -A byte_order=([s390x]=--big-endian [aarch64]=--little-endian [i686]=--little-endian)
for t in "${targets[@]}"; do
  [ -n "${triplet[$t]:-}" ] || { echo "unknown target '$t' (known: ${all_targets[*]})" >&2; exit 2; }
done

bash tools/setup.sh --cross

# Every tool the run needs, up front: a missing one fails, nothing is skipped for want of it.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
need=(cmake ninja localedef awk cmp)
for t in "${targets[@]}"; do
  if [ "$t" = windows ]; then
    need+=(x86_64-w64-mingw32-g++-posix "$wine" "$wineserver")
  else
    need+=("${triplet[$t]}-g++" "${qemu[$t]}")
  fi
done
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null || { echo "cross-test: '$tool' is missing (tools/setup.sh --cross installs it)" >&2; exit 1; }
done

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
work=build/cross
out=$work/out
rm -rf "$out"
mkdir -p "$out"

declare -A result_build result_tests result_same result_time
failed=0
fail() { echo "cross-test: $*" >&2; failed=1; }

# --- The native companion: the reference every target is compared with; and one built
# without MPFR, whose commands must give the same bytes.
cmake --preset default >/dev/null
cmake --build build/default -j "$jobs" --target gon65537-cli
native=$root/build/default/cli/gon65537-cli
cmake -S . -B "$work/native-without-mpfr" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGON_WITH_MPFR=OFF \
  -DGON_BUILD_APP=OFF -DGON_BUILD_TESTS=OFF -DGON_BUILD_BENCH=OFF >/dev/null
cmake --build "$work/native-without-mpfr" -j "$jobs" --target gon65537-cli
without_mpfr=$root/$work/native-without-mpfr/cli/gon65537-cli

# --- Inputs shared by every target.
inputs=$work/inputs
rm -rf "$inputs"
mkdir -p "$inputs/a-folder"
awk -v n=4000 -f tools/cross-values.awk >"$inputs/values.txt"
printf '3FFF8000000000000000\n\x1a\n4000C000000000000000\n' >"$inputs/ctrl-z.txt"
printf '3FFF8000000000000000\nC0018181D1AD6EB7770\n' >"$inputs/short-value.txt"
"$native" script >"$inputs/script.txt"
sed 's/$/\r/' "$inputs/script.txt" >"$inputs/script-crlf.txt"
{ sed -n '1,5p' "$inputs/script.txt"; cat fuzz/seeds/evaluator/negative_discriminant; } >"$inputs/failing.txt"
has_command() {  # has_command COMMAND RUNNER...: the companion's usage lists COMMAND
  local command=$1
  shift
  "$@" --help 2>/dev/null | grep -q "^ *gon65537-cli $command\( \|$\)"
}

# The cases: name, standard input (a file or -), then the arguments. Files are named
# relative to the inputs folder, where every run starts.
cases=(
  "help - --help"
  "script - script"
  "run-bits - run --bits"
  "run-comma - run --decimal-mark ,"
  "run-crlf-stdin script-crlf.txt run --bits -"
  "run-file - run --decimal-mark ; script.txt"
  "run-failure - run failing.txt"
  "run-missing - run no-such-file.txt"
  "run-folder - run a-folder"
  "run-folder-absolute - run /tmp"
  "run-bad-mark - run --decimal-mark 5"
  "run-unknown-option - run --bogus"
  "unknown-command - bogus"
  "format-bits values.txt format --bits"
  "format-comma values.txt format --decimal-mark ,"
  "format-ctrl-z ctrl-z.txt format"
  "format-short short-value.txt format --bits"
)
# Commands that are younger than this script: compared once the native companion has them.
optional_cases=(
  "chain chain-bits - chain --bits"
  "chain chain-257 - chain --prime 257 --vertex 3"
  "chain chain-failure failing.txt chain -"
  "chain chain-precision-256 - chain --precision 256"
  "chain chain-digits-60 - chain --prime 257 --vertex 3 --digits 60"
  "polygon polygon-17 - polygon --prime 17"
  "polygon polygon-257 - polygon --prime 257"
  "check check-json - check --json"
  "check check-257-json - check --prime 257 --vertex 3 --precision 128 --json"
  "picture picture-tree-17 - picture tree --prime 17"
  "report report-17 - report --prime 17 --vertex 3 --precision 128"
  "construct construct-257 - construct --prime 257 --vertex 3"
  "construct construct-17-all - construct --prime 17 --vertex all"
  "construct construct-17-summary - construct --prime 17 --summary"
  "construct construct-own-summary - construct --summary"
)
# Cases whose output holds the time taken: every "milliseconds" field (JSON) or "N.N ms" (the
# report's page) is set to 0 in both outputs before they are compared (the rest must be the
# same bytes).
declare -A timed=([check-json]=1 [check-257-json]=1 [report-17]=1)
for c in "${optional_cases[@]}"; do
  read -r command rest <<<"$c"
  if has_command "$command" "$native"; then
    cases+=("$rest")
  else
    echo "cross-test: the native companion has no '$command' command yet: case ${rest%% *} not compared"
  fi
done

# run_case CASE DIR RUNNER...: one case through RUNNER into DIR/<case>.{out,err,rc}.
run_case() {
  local c=$1 dir=$2 name input args
  shift 2
  read -r name input args <<<"$c"
  read -ra argv <<<"$args"
  if [ "$input" = - ]; then input=/dev/null; fi
  (cd "$inputs" && "$@" "${argv[@]}" <"$input" >"$root/$dir/$name.out" 2>"$root/$dir/$name.err"
   echo $? >"$root/$dir/$name.rc") || true
  if [ -n "${timed[$name]:-}" ]; then
    sed -Ei -e 's/"((exact_)?milliseconds)":[0-9.eE+-]+/"\1":0/g' -e 's/[0-9]+\.[0-9] ms/0 ms/g' "$dir/$name.out"
  fi
}

# run_cases DIR RUNNER...: every case.
run_cases() {
  local dir=$1 c
  shift
  mkdir -p "$dir"
  for c in "${cases[@]}"; do run_case "$c" "$dir" "$@"; done
}

# rerun_differing REFERENCE DIR RUNNER...: each case whose results differ from the reference
# runs once more. Wine now and then ends a program at once with status 1 and no output (seen
# once in some hundred runs, never twice in a row); a second run tells that from a real
# difference, which comes back. Each rerun is said on standard error.
rerun_differing() {
  local reference=$1 dir=$2 c name f
  shift 2
  for c in "${cases[@]}"; do
    read -r name _ <<<"$c"
    for f in out err rc; do
      if ! cmp -s "$reference/$name.$f" "$dir/$name.$f"; then
        echo "  $name differs (status $(cat "$dir/$name.rc"), $(wc -c <"$dir/$name.out") bytes out): run once more" >&2
        run_case "$c" "$dir" "$@"
        break
      fi
    done
  done
}

# rerun_failed_tests BUILD LOG TESTER...: under wine, the unit tests that failed run once more,
# for the same stray exit (a unit test once failed there in 0.00 s with no output, and passed
# in every run before and after); a test that fails again fails the target. Each rerun is said
# on standard error and appended to LOG.
rerun_failed_tests() {
  local build=$1 log=$2
  shift 2
  grep -E '^[[:space:]]+[0-9]+ - .* \((Failed|Timeout|Exception)' "$log" | sed 's/^[[:space:]]*/  run once more: /' >&2 || true
  echo "=== the failed tests once more" >>"$log"
  "$@" ctest --test-dir "$build" --rerun-failed --no-tests=error --output-on-failure >>"$log" 2>&1
}

# compare REFERENCE DIR: DIR's results equal the reference ones; lists the differing cases.
compare() {
  local reference=$1 dir=$2 name same=1 c f
  for c in "${cases[@]}"; do
    read -r name _ <<<"$c"
    for f in out err rc; do
      if ! cmp -s "$reference/$name.$f" "$dir/$name.$f"; then
        echo "  $name.$f differs from the native build:" >&2
        cmp "$reference/$name.$f" "$dir/$name.$f" 2>&1 | head -n 3 >&2 || true
        same=0
      fi
    done
  done
  [ "$same" -eq 1 ]
}

# same_bytes NAME EXPECTED ACTUAL: one extra check, reported by name.
same_bytes() {
  if cmp -s "$2" "$3"; then
    echo "  $1: identical"
  else
    echo "  $1: DIFFERS" >&2
    cmp "$2" "$3" 2>&1 | head -n 3 >&2 || true
    return 1
  fi
}

seconds_of() {  # seconds_of COMMAND...: wall time of one run, output discarded
  local start end
  start=$(date +%s%N)
  "$@" run >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f s", ns / 1e9 }'
}

run_cases "$out/native" "$native"
# The expected texts under a "," locale: the native run with the mark given.
LC_ALL=C "$native" run --decimal-mark , >"$out/native/locale-comma.out"
result_time[native]=$(seconds_of "$native")
# Sanity: the error cases really are errors, natively.
for c in run-failure:1 run-missing:2 run-folder:2 run-folder-absolute:2 run-bad-mark:2 format-ctrl-z:2 format-short:2; do
  [ "$(cat "$out/native/${c%%:*}.rc")" = "${c##*:}" ] || fail "native ${c%%:*} exits $(cat "$out/native/${c%%:*}.rc"), not ${c##*:}"
done
# The timed cases give times (else there is nothing to set to 0), and nothing else differs.
for name in "${!timed[@]}"; do
  grep -Eq '"milliseconds":0,|>0 ms<' "$out/native/$name.out" || fail "native $name: no time field set to 0"
done

# --- The native build without MPFR: the commands it has give the full build's bytes (`chain`
# in the 80-bit arithmetic among them); the others, and chain's --precision and --digits,
# are usage errors that say MPFR is left out.
echo "== without-mpfr (native, GON_WITH_MPFR=OFF)"
result_build[without-mpfr]=ok
result_tests[without-mpfr]="-"
result_same[without-mpfr]=ok
run_cases "$out/without-mpfr" "$without_mpfr"
for c in "${cases[@]}"; do
  read -r name _ args <<<"$c"
  needs_mpfr=
  case " $args " in
    " polygon "* | " check "* | " picture "* | " report "* | " chain "*"--precision "* | " chain "*"--digits "*)
      needs_mpfr=1 ;;
  esac
  if [ -n "$needs_mpfr" ]; then
    if [ "$(cat "$out/without-mpfr/$name.rc")" != 2 ] || ! grep -q 'needs MPFR' "$out/without-mpfr/$name.err"; then
      echo "  $name: not refused as needing MPFR" >&2
      result_same[without-mpfr]=DIFFERS
    fi
  elif [ "$name" != help ] && [ "$name" != unknown-command ]; then
    # help and unknown-command list the commands, which differ.
    for f in out err rc; do
      if ! cmp -s "$out/native/$name.$f" "$out/without-mpfr/$name.$f"; then
        if [ "$name" = chain-failure ] && [ "$f" = err ]; then continue; fi  # its advice needs MPFR
        echo "  $name.$f differs from the full build" >&2
        result_same[without-mpfr]=DIFFERS
      fi
    done
  fi
done
[ "${result_same[without-mpfr]}" = ok ] || fail "without-mpfr: differs from the full build"
result_time[without-mpfr]=$(seconds_of "$without_mpfr")

# --- Wine prefixes: one as installed (decimal symbol "."), one with the user's decimal symbol
# set to "," in the registry (Control Panel, Region), as a Windows user would set it. Wine
# takes its locale from LC_ALL: the same value for every run keeps the registry as set.
wine_env=(env LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
wine_prefix() {  # wine_prefix NAME: a fresh, initialised prefix; prints its path
  local prefix=$root/$work/wine/$1
  rm -rf "$prefix"
  mkdir -p "$prefix"
  WINEPREFIX=$prefix "${wine_env[@]}" "$wine" wineboot --init >/dev/null 2>&1
  WINEPREFIX=$prefix "${wine_env[@]}" "$wineserver" -w
  echo "$prefix"
}
set_user_decimal() {  # set_user_decimal PREFIX SYMBOL
  WINEPREFIX=$1 "${wine_env[@]}" "$wine" reg add 'HKCU\Control Panel\International' \
    /v sDecimal /t REG_SZ /d "$2" /f >/dev/null
  WINEPREFIX=$1 "${wine_env[@]}" "$wineserver" -w
}

for t in "${targets[@]}"; do
  echo "== $t (${triplet[$t]})"
  build=$work/$t
  options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/${triplet[$t]}.cmake
           -DGON_BUILD_APP=OFF -DGON_BUILD_BENCH=OFF)
  if cmake -S . -B "$build" -G Ninja "${options[@]}" >"$work/$t-configure.log" 2>&1 &&
     cmake --build "$build" -j "$jobs" >"$work/$t-build.log" 2>&1; then
    result_build[$t]=ok
  else
    result_build[$t]=FAILED
    tail -n 30 "$work/$t-configure.log" "$work/$t-build.log" 2>/dev/null >&2 || true
    fail "$t: build failed (logs in $work/$t-*.log)"
    result_tests[$t]=-; result_same[$t]=-; result_time[$t]=-
    continue
  fi

  if [ "$t" = windows ]; then
    cli=$root/$build/cli/gon65537-cli.exe
    point=$(wine_prefix point)
    runner=(env WINEPREFIX="$point" "${wine_env[@]}" "$wine" "$cli")
    tester=(env WINEPREFIX="$point" "${wine_env[@]}")
    echo "  unit tests under wine"
  else
    cli=$root/$build/cli/gon65537-cli
    runner=("${qemu[$t]}" -L "/usr/${triplet[$t]}" "$cli")
    tester=()
    echo "  unit tests under ${qemu[$t]}"
  fi
  bash tools/seed-test-costs.sh build/default "$build"
  if "${tester[@]}" ctest --test-dir "$build" -j "$jobs" --no-tests=error --output-on-failure \
       >"$work/$t-ctest.log" 2>&1; then
    result_tests[$t]="ok ($(grep -Eo 'out of [0-9]+' "$work/$t-ctest.log" | tail -n 1 | cut -d' ' -f3) tests)"
    grep -E 'tests passed|Total Test time' "$work/$t-ctest.log"
  elif [ "$t" = windows ] && rerun_failed_tests "$build" "$work/$t-ctest.log" "${tester[@]}"; then
    result_tests[$t]="ok ($(grep -Eo 'out of [0-9]+' "$work/$t-ctest.log" | head -n 1 | cut -d' ' -f3) tests, $(grep -Eo 'out of [0-9]+' "$work/$t-ctest.log" | tail -n 1 | cut -d' ' -f3) run once more)"
    grep -E 'tests passed|Total Test time' "$work/$t-ctest.log"
  else
    result_tests[$t]=FAILED
    grep -E 'tests passed|Failed|Timeout|Not Run' "$work/$t-ctest.log" >&2 || true
    fail "$t: unit tests failed (log in $work/$t-ctest.log)"
  fi

  echo "  companion against the native build (${#cases[@]} cases)"
  same=ok
  run_cases "$out/$t" "${runner[@]}"
  if [ "$t" = windows ]; then rerun_differing "$out/native" "$out/$t" "${runner[@]}"; fi
  compare "$out/native" "$out/$t" || same=DIFFERS

  # The decimal mark from the platform's own locale settings.
  if [ "$t" = windows ]; then
    comma=$(wine_prefix comma)
    set_user_decimal "$comma" ,
    wine_comma=(env WINEPREFIX="$comma" "${wine_env[@]}" "$wine" "$cli")
    "${wine_comma[@]}" run >"$out/$t/locale-comma.out" 2>&1 || true
    same_bytes "run, user decimal symbol \",\"" "$out/native/locale-comma.out" "$out/$t/locale-comma.out" || same=DIFFERS
    # One character that the ANSI code page (1252) holds: that byte; anything longer, ".".
    set_user_decimal "$comma" "$(printf '\302\267')"
    "${wine_comma[@]}" run >"$out/$t/locale-middle-dot.out" 2>&1 || true
    sed 's/\./\xb7/g' "$out/native/run-bits.out" | cut -f1 >"$out/$t/expected-middle-dot.out"
    same_bytes "run, user decimal symbol U+00B7 (byte B7)" "$out/$t/expected-middle-dot.out" \
      "$out/$t/locale-middle-dot.out" || same=DIFFERS
    set_user_decimal "$comma" ',,'
    "${wine_comma[@]}" run >"$out/$t/locale-two.out" 2>&1 || true
    cut -f1 "$out/native/run-bits.out" >"$out/$t/expected-point.out"
    same_bytes "run, user decimal symbol \",,\" (gives \".\")" "$out/$t/expected-point.out" \
      "$out/$t/locale-two.out" || same=DIFFERS
    "$wineserver" -k >/dev/null 2>&1 || true
  else
    locales=$work/$t-locale
    sh tools/make-test-locale.sh "$locales" "${byte_order[$t]}"
    LOCPATH=$locales LC_ALL=de_DE.UTF-8 "${runner[@]}" run >"$out/$t/locale-comma.out" 2>&1 || true
    same_bytes "run, LC_ALL=de_DE.UTF-8 (${byte_order[$t]#--} locale files)" \
      "$out/native/locale-comma.out" "$out/$t/locale-comma.out" || same=DIFFERS
  fi
  result_same[$t]=$same
  [ "$same" = ok ] || fail "$t: the companion's output differs from the native build's"
  result_time[$t]=$(seconds_of "${runner[@]}")
done

echo
echo "target       | build  | unit tests | output identical | run (native ${result_time[native]})"
for t in without-mpfr "${targets[@]}"; do
  printf '%-12s | %-6s | %s | %s | %s\n' "$t" "${result_build[$t]}" "${result_tests[$t]}" \
    "${result_same[$t]}" "${result_time[$t]}"
done
exit "$failed"
