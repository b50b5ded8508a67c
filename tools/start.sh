#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ -x build/default/app/gon65537 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/default/app/gon65537
fi
if [ -x build/default/app/gon65537 ]; then
  echo "No display found (DISPLAY is not set): printing the result list instead." >&2
fi
exec build/default/cli/gon65537-cli run
