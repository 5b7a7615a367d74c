#!/usr/bin/env bash
# Paints the golden-image test documents again and writes the pictures into the
# source tree (lib/uicore/tests/data/golden and the UI widgets' in
# lib/KestroFrontend/kestroui/tests/data/golden), for review with git diff before a commit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cmake --build "$root/$build" --target uicore_tests
UICORE_UPDATE_GOLDEN=1 "$root/$build/lib/uicore/uicore_tests" --gtest_filter='PaintTest.*:TextPaintTest.*'
# The UI widgets' pictures (lib/KestroFrontend/kestroui/tests/data/golden).
cmake --build "$root/$build" --target kestroui_widget_picture_tests
KESTROUI_UPDATE_GOLDEN=1 "$root/$build/lib/KestroFrontend/kestroui/kestroui_widget_picture_tests"
