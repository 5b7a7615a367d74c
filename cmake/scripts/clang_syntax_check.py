#!/usr/bin/env python3
"""Compiles the sources the fuzz targets are built from with clang, syntax and
warnings only, with the flags of an ordinary (GCC) build folder: code that GCC
takes but clang warns about breaks the fuzz build (`make fuzz`, clang with
-Werror), and this finds it without building it.

    clang_syntax_check.py BUILD_DIR [JOBS]

The sources are those of the corpus tests of the fuzz targets (the same
sources and libraries as the fuzz programs, see fuzz/CMakeLists.txt), as Ninja
would compile them in BUILD_DIR.
"""
import concurrent.futures
import os
import shlex
import shutil
import subprocess
import sys

build_dir = os.path.abspath(sys.argv[1])
jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1

clang_cxx = shutil.which("clang++")
clang_c = shutil.which("clang")
ninja = shutil.which("ninja")
if clang_cxx is None or clang_c is None or ninja is None:
    sys.exit("clang and ninja are needed (scripts/setup.sh installs them)")


def ninja_output(*args):
    return subprocess.run([ninja, "-C", build_dir, *args], check=True, capture_output=True, text=True).stdout


targets = sorted({line.split(":")[0] for line in ninja_output("-t", "targets", "all").splitlines()
                  if line.split(":")[0].endswith("_corpus_tests") and "/fuzz_" in "/" + line.split(":")[0]})
if not targets:
    sys.exit(f"no fuzz corpus tests in {build_dir}: configure it with the tests")

# Options of the build that name its outputs, and GCC's precompiled headers.
dropped_with_value = {"-o", "-MT", "-MF", "-include"}
dropped = {"-MD", "-MMD", "-c", "-Winvalid-pch"}


def clang_command(line):
    """The clang command checking the source a compile line compiles, or None."""
    args = shlex.split(line)
    if "-c" not in args:
        return None
    source = args[args.index("-c") + 1]
    if not source.endswith((".c", ".cc", ".cpp", ".cxx")):
        return None
    # The compiler follows the launcher (ccache), if there is one.
    first = next(i for i, arg in enumerate(args) if not arg.endswith(("ccache", "ccache-launcher")))
    command = [clang_c if source.endswith(".c") else clang_cxx, "-fsyntax-only"]
    skip = False
    for arg in args[first + 1:]:
        if skip:
            skip = False
        elif arg in dropped_with_value:
            skip = True
        elif arg not in dropped:
            command.append(arg)
    return source, command + [source]


commands = dict(filter(None, (clang_command(line) for line in ninja_output("-t", "commands", *targets).splitlines())))


def check(item):
    source, command = item
    result = subprocess.run(command, cwd=build_dir, capture_output=True, text=True)
    return source, result.returncode == 0 and not result.stderr.strip(), result.stderr


failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for source, clean, output in pool.map(check, sorted(commands.items())):
        if not clean:
            failed += 1
            print(f"clang: {os.path.relpath(source, build_dir)}\n{output}")

print(f"{len(commands)} sources of the fuzz targets checked with clang, {failed} with warnings or errors")
sys.exit(1 if failed else 0)
