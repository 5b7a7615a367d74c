#!/usr/bin/env bash
# Runs the whole test suite of one build folder. Vulkan tests use Mesa's software
# device; tests that open windows get a virtual X server. The server must not
# reset when its last client leaves: tests run in parallel, and one connecting
# while it resets would find no display.
set -euo pipefail
build=${1:-build}
export VK_ICD_FILENAMES=${VK_ICD_FILENAMES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cmd=(ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "${cmd[@]}"
fi
exec "${cmd[@]}"
