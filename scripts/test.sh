#!/usr/bin/env bash
# Runs the whole test suite of one build folder. Vulkan tests use Mesa's software
# device; tests that open windows share the virtual X display the suite starts
# for itself (cmake/scripts/test_display.sh).
set -euo pipefail
build=${1:-build}
export VK_ICD_FILENAMES=${VK_ICD_FILENAMES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
exec ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
