#!/usr/bin/env bash
# What the cross-platform tests (tools/cross-test.sh) need beyond tools/setup.sh: the cross
# compilers for Windows x86-64 (mingw-w64), s390x, aarch64 and i686, qemu-user and wine; then
# GoogleTest, MPFR and GMP for each Linux target, unpacked from Debian's packages of that
# architecture into build/cross/sysroot/<multiarch>. Unpacking, not installing them, keeps
# the build machine's own packages as they are: a foreign-architecture install would have to
# match the exact version of every shared package (libc6, linux-libc-dev, ...), which fails
# whenever the security archive carries one architecture and not another.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++-mingw-w64-x86-64-posix
  g++-s390x-linux-gnu g++-aarch64-linux-gnu g++-i686-linux-gnu
  qemu-user wine64 locales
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
