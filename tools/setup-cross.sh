#!/usr/bin/env bash
# What the cross-platform tests (tools/cross-test.sh) need beyond tools/setup.sh: the cross
# compilers for Windows x86-64 (mingw-w64), s390x, aarch64 and i686, qemu-user and wine; then
# GoogleTest, MPFR and GMP for each Linux target, unpacked from Debian's packages of that
# architecture into build/cross/sysroot/<multiarch>. Unpacking, not installing them, keeps
# the build machine's own packages as they are: a foreign-architecture install would have to
# match the exact version of every shared package (libc6, linux-libc-dev, ...), which fails
# whenever the security archive carries one architecture and not another.
# Debian has no GMP, MPFR or GoogleTest for mingw-w64: those are built here from Debian's
# sources of the installed versions (a deb-src entry of our own for the archive), static,
# into build/cross/sysroot/x86_64-w64-mingw32/usr, once per version and machine (kept in
# ~/.cache/gon65537, or $GON_CACHE_DIR).
#   bash tools/setup-cross.sh [--packages]   (--packages: only install the packages)
set -euo pipefail
cd "$(dirname "$0")/.."
packages_only=
case ${1:-} in
  "") ;;
  --packages) packages_only=1 ;;
  *) echo "usage: $0 [--packages]" >&2; exit 2 ;;
esac

packages=(
  g++-mingw-w64-x86-64-posix
  g++-s390x-linux-gnu g++-aarch64-linux-gnu g++-i686-linux-gnu
  qemu-user wine64 locales
  # building GMP and MPFR for Windows from Debian's sources (GMP's Debian patches change its
  # configure.ac and Makefile.am: autoreconf, as Debian's build does); GoogleTest's sources
  dpkg-dev m4 make autoconf automake libtool googletest
)
architectures=(s390x arm64 i386)
declare -A multiarch_of=([s390x]=s390x-linux-gnu [arm64]=aarch64-linux-gnu [i386]=i386-linux-gnu)
target_packages=(libgtest-dev libmpfr-dev libgmp-dev)

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo_cmd=(sudo)
else
  sudo_cmd=(false)
fi
as_root() {
  if [ "${sudo_cmd[0]:-}" = false ]; then
    echo "Needs root: $*" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "$@"
}

# The package lists must know the target architectures for apt-get download.
update=0
for a in "${architectures[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$a"; then
    as_root dpkg --add-architecture "$a"
    update=1
  fi
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -ne 0 ] || [ "$update" -eq 1 ]; then
  echo "Installing: ${missing[*]:-(package lists for ${architectures[*]})}" >&2
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -ne 0 ]; then
  as_root apt-get install -y --no-install-recommends "${missing[@]}"
fi
[ -n "$packages_only" ] && exit 0

# Unpacks the target packages once per version (the stamp holds the versions unpacked). The
# header-only libraries (architecture "all") go into every sysroot, the Windows one included.
root=build/cross/sysroot
common_packages=(libcli11-dev nlohmann-json3-dev)
targets=(x86_64-w64-mingw32 "${architectures[@]}")
queries=("${common_packages[@]}")
for a in "${architectures[@]}"; do queries+=($(printf '%s:'"$a"' ' "${target_packages[@]}")); done
candidates=$(apt-cache policy "${queries[@]}")
candidate() {  # package[:arch] -> "package[:arch] version", or nothing
  awk -v q="$1:" '$0 == q { found = 1; next } found && /Candidate:/ { print $0 " " q; exit }' \
    <<<"$candidates" | awk '{ print $3, $2 }'
}
for t in "${targets[@]}"; do
  if [ "$t" = x86_64-w64-mingw32 ]; then
    multiarch=$t
    wanted=("${common_packages[@]}")
  else
    multiarch=${multiarch_of[$t]}
    wanted=("${common_packages[@]}" $(printf '%s:'"$t"' ' "${target_packages[@]}"))
  fi
  dest=$root/$multiarch
  want=$(for p in "${wanted[@]}"; do candidate "$p"; done)
  if [ "$(wc -l <<<"$want")" -ne ${#wanted[@]} ] || grep -q ' (none)$' <<<"$want"; then
    echo "Not every package has a candidate for $t: ${wanted[*]} -> $want" >&2
    exit 1
  fi
  if [ -f "$dest/.stamp" ] && [ "$(cat "$dest/.stamp")" = "$want" ]; then
    continue
  fi
  rm -rf "$dest" "$root/debs-$t"
  mkdir -p "$dest" "$root/debs-$t"
  (cd "$root/debs-$t" && apt-get download -q "${wanted[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed') || true
  for p in "${wanted[@]}"; do
    deb=$(ls "$root/debs-$t/${p%%:*}"_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || { echo "apt-get download gave no package $p" >&2; exit 1; }
    dpkg-deb -x "$deb" "$dest"
  done
  # Only the static libraries: the shared ones are in packages we do not unpack, and a
  # dangling libfoo.so would hide libfoo.a from the linker.
  find "$dest" -name '*.so' -delete
  if [ "$t" != x86_64-w64-mingw32 ]; then
    for lib in libgtest.a libmpfr.a libgmp.a; do
      [ -f "$dest/usr/lib/$multiarch/$lib" ] || { echo "$lib missing in $dest" >&2; exit 1; }
    done
  fi
  rm -rf "$root/debs-$t"
  printf '%s\n' "$want" >"$dest/.stamp"
done

# --- GMP and MPFR for Windows, from Debian's sources of the versions installed here (the
# same numbers as the native build's), and GoogleTest from /usr/src/googletest.
win=$root/x86_64-w64-mingw32
source_of() {  # source_of PACKAGE -> "source=version"
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1"
}
gmp_source=$(source_of libgmp-dev)
mpfr_source=$(source_of libmpfr-dev)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
# GMP for a generic x86-64 (no --enable-fat: its code is the same on every machine, with the
# assembly of the x86-64 baseline, which wine runs natively); MPFR on that GMP.
gmp_options=(--host=x86_64-w64-mingw32 --disable-shared --enable-static)
mpfr_options=(--host=x86_64-w64-mingw32 --disable-shared --enable-static)
win_stamp=$(printf '%s\n' "$gmp_source ${gmp_options[*]}" "$mpfr_source ${mpfr_options[*]}" \
  "googletest=$gtest_version" "$(x86_64-w64-mingw32-gcc-posix -dumpversion)")
# Built once per machine and kept outside the source tree, so that a fresh clone (CI's) takes
# them as they are while their versions and options stay the same.
cache=${GON_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/gon65537}
win_cache=$cache/windows-libs-$(printf '%s\n' "$win_stamp" | sha256sum | cut -c 1-16)
if [ ! -f "$win/.stamp-built" ] || [ "$(cat "$win/.stamp-built")" != "$win_stamp" ]; then
  if [ ! -f "$win_cache/.stamp-built" ] || [ "$(cat "$win_cache/.stamp-built")" != "$win_stamp" ]; then
    started=$(date +%s)
    # apt-get source needs a deb-src entry: the Debian archive's entries of this machine again,
    # as deb-src, in a file of our own (the one-line format, read by every apt).
    if ! apt-cache showsrc "${gmp_source%%=*}" 2>/dev/null | grep -q "^Version: ${gmp_source#*=}\$" ||
       ! apt-cache showsrc "${mpfr_source%%=*}" 2>/dev/null | grep -q "^Version: ${mpfr_source#*=}\$"; then
      list=/etc/apt/sources.list.d/gon65537-deb-src.list
      entries=$(
        { [ -f /etc/apt/sources.list ] && grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
          sed 's/^deb /deb-src /'
        for f in /etc/apt/sources.list.d/*.sources; do
          [ -f "$f" ] || continue
          # deb822 stanzas: every URI and suite of a stanza whose types include deb.
          awk 'BEGIN { RS = ""; FS = "\n" }
               {
                 types = uris = suites = comps = signed = ""; enabled = 1
                 for (i = 1; i <= NF; i++) {
                   if ($i ~ /^#/) continue
                   split($i, kv, ":[ \t]*"); key = tolower(kv[1]); value = substr($i, length(kv[1]) + 2)
                   sub(/^[ \t]+/, "", value)
                   if (key == "types") types = value
                   else if (key == "uris") uris = value
                   else if (key == "suites") suites = value
                   else if (key == "components") comps = value
                   else if (key == "signed-by") signed = value
                   else if (key == "enabled" && tolower(value) == "no") enabled = 0
                 }
                 if (!enabled || (" " types " ") !~ / deb /) next
                 option = signed != "" && signed !~ / / ? "[signed-by=" signed "] " : ""
                 n = split(uris, u, /[ \t]+/); m = split(suites, s, /[ \t]+/)
                 for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) print "deb-src " option u[a] " " s[b] " " comps
               }' "$f"
        done | grep ' [^ ]*debian[^ ]* ' | sort -u)
      [ -n "$entries" ] || { echo "No Debian archive among apt's sources: no deb-src entry to add" >&2; exit 1; }
      echo "Adding deb-src entries for the Debian archive in $list" >&2
      printf '# Added by gon65537 tools/setup-cross.sh: the sources of GMP and MPFR for Windows.\n%s\n' \
        "$entries" | as_root tee "$list" >/dev/null
      as_root apt-get update -qq
    fi

    src=build/cross/src
    rm -rf "$src" "$win_cache"
    mkdir -p "$src" "$win_cache"
    (cd "$src" && apt-get source -q --only-source "$gmp_source" "$mpfr_source" 2>&1 |
       grep -v '^W: Download is performed unsandboxed') || true
    gmp_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'gmp-*')
    mpfr_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'mpfr4-*')
    [ -n "$gmp_dir" ] && [ -n "$mpfr_dir" ] ||
      { echo "apt-get source gave no sources of $gmp_source and $mpfr_source" >&2; exit 1; }
    (cd "$gmp_dir" && autoreconf -fi >../gmp-autoreconf.log 2>&1) ||
      { tail -n 30 "$src/gmp-autoreconf.log" >&2; echo "autoreconf of GMP failed" >&2; exit 1; }
    jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
    prefix=$(cd "$win_cache" && pwd)/usr
    # Out of the source folder: the sources stay as Debian ships them.
    mkdir -p "$src/gmp-build" "$src/mpfr-build"
    (cd "$src/gmp-build" && "$PWD/../${gmp_dir##*/}/configure" "${gmp_options[@]}" --prefix="$prefix" \
       CC=x86_64-w64-mingw32-gcc-posix >../gmp-configure.log 2>&1 &&
     make -j "$jobs" >../gmp-build.log 2>&1 && make install >>../gmp-build.log 2>&1) ||
      { tail -n 30 "$src"/gmp-*.log >&2; echo "GMP for Windows failed (logs in $src)" >&2; exit 1; }
    (cd "$src/mpfr-build" && "$PWD/../${mpfr_dir##*/}/configure" "${mpfr_options[@]}" --prefix="$prefix" \
       --with-gmp="$prefix" CC=x86_64-w64-mingw32-gcc-posix >../mpfr-configure.log 2>&1 &&
     make -j "$jobs" >../mpfr-build.log 2>&1 && make install >>../mpfr-build.log 2>&1) ||
      { tail -n 30 "$src"/mpfr-*.log >&2; echo "MPFR for Windows failed (logs in $src)" >&2; exit 1; }
    cmake -S /usr/src/googletest -B "$src/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >"$src/gtest-build.log" 2>&1 &&
    cmake --build "$src/gtest-build" -j "$jobs" >>"$src/gtest-build.log" 2>&1 &&
    cmake --install "$src/gtest-build" >>"$src/gtest-build.log" 2>&1 ||
      { tail -n 30 "$src/gtest-build.log" >&2; echo "GoogleTest for Windows failed (log in $src)" >&2; exit 1; }
    rm -rf "$src"
    printf '%s\n' "$win_stamp" >"$win_cache/.stamp-built"
    echo "GMP, MPFR and GoogleTest for Windows built in $(( $(date +%s) - started )) s (kept in $win_cache)" >&2
  fi
  mkdir -p "$win/usr"
  cp -a "$win_cache/usr/." "$win/usr/"
  printf '%s\n' "$win_stamp" >"$win/.stamp-built"
fi
