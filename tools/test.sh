#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the sanitizer build, the fuzz targets,
# then the cross builds (Windows, s390x, aarch64, i686) against the native companion.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/setup-cross.sh --packages
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Every build goes through ccache (the user's cache), so that a fresh clone compiles only what
# differs from an earlier run. Paths below the clone count relative to it (a clone elsewhere
# hits the same entries), and the build folder is left out of the key.
if [ -z "${GON_NO_CCACHE:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi

# The cross sysroots and the Windows libraries are prepared beside the first build: with
# nothing kept, that is minutes of configure scripts on one core. Its own process group, so
# that a failure here stops it too.
mkdir -p build
cross_log=build/setup-cross.log
set -m
bash tools/setup-cross.sh >"$cross_log" 2>&1 &
cross_setup=$!
set +m
trap 'kill -- -"$cross_setup" 2>/dev/null || true' EXIT

# Configure, build and test; a test step fails when it finds no test.
cmake --preset default
cmake --build --preset default
cross_status=0
wait "$cross_setup" || cross_status=$?
cat "$cross_log" >&2
[ "$cross_status" -eq 0 ] || { echo "test.sh: preparing the cross builds failed (log: $cross_log)" >&2; exit 1; }
ctest --preset default
cmake --preset sanitize
bash tools/seed-test-costs.sh build/default build/sanitize
cmake --build --preset sanitize
ctest --preset sanitize

# Every fuzz target for about a minute in all (builds the preset fuzz with clang).
bash tools/fuzz.sh 60

# The same bits on every platform: Windows under wine, s390x, aarch64 and i686 under qemu-user.
bash tools/cross-test.sh
