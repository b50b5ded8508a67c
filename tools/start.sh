#!/usr/bin/env bash
# Installs what building and running needs, builds the two programs only (no tests, no
# benchmarks: tools/test.sh builds and installs those) and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --start
cmake --preset start >/dev/null
cmake --build --preset start
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/start/app/gon65537
fi
echo "No display found (DISPLAY is not set): printing the result list instead." >&2
exec build/start/cli/gon65537-cli run
