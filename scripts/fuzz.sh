#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time each. New inputs go to
# a work corpus inside the build folder; the committed seeds are only read.
# A finding is saved as <build>/fuzz-findings/<target>-crash-... and fails the
# run: add it to fuzz/corpus/<target> once fixed, so the test suite keeps it.
set -euo pipefail
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"
failed=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  name=${name#fuzz_}
  work="$build/fuzz-work/$name"
  mkdir -p "$work"
  echo "== $name: ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$findings/$name-" "$work" "$source_dir/fuzz/corpus/$name"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz findings in: ${failed[*]} (see $findings)"
  exit 1
fi
echo "Every fuzz target ran ${seconds}s without a finding."
