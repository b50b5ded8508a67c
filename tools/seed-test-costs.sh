#!/usr/bin/env bash
# Gives a fresh build folder the test times of another build, so that ctest -j starts the
# longest tests first instead of ending on them with one core idle: a build without times of
# its own runs its tests in the order they were declared.
#   bash tools/seed-test-costs.sh FROM_BUILD TO_BUILD
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 FROM_BUILD TO_BUILD" >&2; exit 2; }
from=$1/Testing/Temporary/CTestCostData.txt
to=$2/Testing/Temporary/CTestCostData.txt
[ -f "$from" ] || exit 0
[ -f "$to" ] && exit 0  # times of its own are better
mkdir -p "$(dirname "$to")"
# Only the times: the list after "---" names the tests that failed in that build.
sed '/^---$/,$d' "$from" >"$to"
