#!/usr/bin/env bash
# Where a build's time goes: reads the build folder's .ninja_log and prints the
# time of every step summed per top folder of the source tree (compiles of
# test sources apart from the rest, links apart from compiles), then the
# slowest steps.
#   bash scripts/build_report.sh [build folder] [number of slowest steps]
# A step's time is its wall time; Ninja runs each step in one process, so on a
# machine that is not overloaded it is the step's CPU time. Only the latest run
# of each step counts: after an incremental build the steps that did not run
# keep the time of their last run. Steps served by ccache take almost nothing,
# so measure a build made with CCACHE_DISABLE=1.
set -euo pipefail
build=${1:-build}
slowest=${2:-20}
log="$build/.ninja_log"
if [ ! -f "$log" ]; then
  echo "No $log: build first (cmake --build $build)." >&2
  exit 1
fi
exec python3 - "$log" "$(cd "$build" && pwd)" "$slowest" <<'EOF'
import os
import re
import sys

log_path, build_dir, slowest = sys.argv[1], sys.argv[2], int(sys.argv[3])

# One line per output: start and end (ms), mtime, output, command hash. A step
# with several outputs writes one line for each; a later run of an output
# replaces its earlier line.
latest = {}
with open(log_path) as log:
    header = log.readline()
    if not header.startswith("# ninja log v"):
        sys.exit(f"{log_path}: not a ninja log")
    for line in log:
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 5:
            continue
        start, end, _, output, command = fields
        if output.startswith(build_dir + "/"):
            output = output[len(build_dir) + 1:]
        latest[output] = (int(start), int(end), command)

steps = {}
for output, (start, end, command) in latest.items():
    steps.setdefault((start, end, command), []).append(output)

object_re = re.compile(r"^(?:(.*)/)?CMakeFiles/([^/]+)\.dir/(.*)\.o$")


def describe(output):
    """(kind, source or output path relative to the source tree, target)."""
    match = object_re.match(output)
    if match:
        folder, target, source = match.groups()
        source = source.replace("__/", "../")
        if source.startswith("cmake_pch"):
            return "header", os.path.normpath(os.path.join(folder or ".", "pch")), target
        if source.startswith("Unity/"):
            # A unity batch of the target's sources: counted in its folder.
            return "compile", os.path.join(folder or ".", source), target
        path = os.path.normpath(os.path.join(folder or ".", source))
        return "compile", path, target
    if output.endswith(".gch") or output.endswith(".pch"):
        return "header", os.path.dirname(output) or ".", ""
    return "other", output, ""


def top_folder(folder):
    parts = folder.split("/")
    if parts[0] in ("", ".", "..", "CMakeFiles"):
        return "(top)"
    # The libraries and the game's subsystems each have a folder of their own,
    # the runtime's and the front end's libraries one level further down.
    depth = 1
    if parts[0] in ("lib", "game"):
        depth = 3 if parts[1:2] in (["Harrowgate"], ["KestroFrontend"]) else 2
    return "/".join(parts[:depth])


def is_test(path, target):
    return "/tests/" in "/" + path or target.endswith("_tests")


folders = {}
timed = []
total = 0
for (start, end, command), outputs in steps.items():
    seconds = (end - start) / 1000.0
    output = min(outputs, key=len)
    kind, path, target = describe(output)
    if kind == "other":
        # Links and generated files: counted in the folder of what they make.
        # The build's own files (build.ninja, discovery scripts) go to (top).
        path = os.path.dirname(output) or "."
        kind = "link" if not output.endswith((".cmake", ".txt", ".ninja")) else "other"
    folder = path if kind in ("link", "other", "header") else os.path.dirname(path)
    row = folders.setdefault(top_folder(folder), {"steps": 0, "total": 0.0, "tests": 0.0, "link": 0.0})
    row["steps"] += 1
    row["total"] += seconds
    if kind == "compile" and is_test(path, target):
        row["tests"] += seconds
    if kind == "link":
        row["link"] += seconds
    total += seconds
    timed.append((seconds, output))


def minutes(seconds):
    return f"{seconds / 60:8.1f}"


print(f"Build steps in {log_path}: {len(steps)}, {total / 60:.1f} min in total")
print()
print(f"{'folder':<32} {'steps':>6} {'min':>8} {'share':>6} {'tests':>8} {'links':>8}")
for folder, row in sorted(folders.items(), key=lambda item: -item[1]["total"]):
    share = 100.0 * row["total"] / total if total else 0.0
    print(f"{folder:<32} {row['steps']:>6} {minutes(row['total'])} {share:5.1f}% "
          f"{minutes(row['tests'])} {minutes(row['link'])}")
print()
print("min: time of every step; tests: compiling test sources; links: linking")
print()
print(f"The {min(slowest, len(timed))} slowest steps (seconds):")
for seconds, output in sorted(timed, reverse=True)[:slowest]:
    print(f"{seconds:8.1f}  {output}")
EOF
