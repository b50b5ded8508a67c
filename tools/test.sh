#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Each workflow configures, builds and tests; its test step fails when it finds no test.
cmake --workflow --preset default
cmake --workflow --preset sanitize

# Every fuzz target for about a minute in all (builds the preset fuzz with clang).
bash tools/fuzz.sh 60
