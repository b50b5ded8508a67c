#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the sanitizer build, the fuzz targets,
# then the cross builds (Windows, s390x, aarch64, i686) against the native companion.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --cross
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Every build goes through ccache (the user's cache), so that a fresh clone compiles only what
# differs from an earlier run. Paths below the clone count relative to it (a clone elsewhere
# hits the same entries), and the build folder is left out of the key.
if [ -z "${GON_NO_CCACHE:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi

# Each workflow configures, builds and tests; its test step fails when it finds no test.
cmake --workflow --preset default
cmake --workflow --preset sanitize

# Every fuzz target for about a minute in all (builds the preset fuzz with clang).
bash tools/fuzz.sh 60

# The same bits on every platform: Windows under wine, s390x, aarch64 and i686 under qemu-user.
bash tools/cross-test.sh
