#!/usr/bin/env bash
# Starts Velmoran from a build folder; extra arguments go to the program.
set -euo pipefail
build=${1:-build}; shift || true
exe="$build/src/main/velmoran"
if [ ! -x "$exe" ]; then
  echo "The program has not been built yet: $exe is missing." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a "$exe" "$@"
fi
exec "$exe" "$@"
