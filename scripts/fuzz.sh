#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time each (the
# translator's differential target for a fixed number of programs). New inputs go to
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
  # The translator's differential target runs a fixed number of programs
  # (DIFFERENTIAL_RUNS, a million by default) rather than a time.
  limit=(-max_total_time="$seconds")
  if [ "$name" = translator_differential ]; then
    limit=(-runs="${DIFFERENTIAL_RUNS:-1000000}")
    echo "== $name: ${DIFFERENTIAL_RUNS:-1000000} programs"
  else
    echo "== $name: ${seconds}s"
  fi
  if ! "$target" "${limit[@]}" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$findings/$name-" "$work" "$source_dir/fuzz/corpus/$name"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz findings in: ${failed[*]} (see $findings)"
  exit 1
fi
echo "Every fuzz target ran ${seconds}s without a finding."
