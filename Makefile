# Two entry points for a fresh Debian 12 machine:
#   make run   installs what is missing, builds and starts Velmoran
#   make test  installs what is missing, builds and runs the whole test suite
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
DIFFERENTIAL_RUNS ?= 1000000
JOBS ?= $(shell nproc)
GENERATOR := -G Ninja

.PHONY: setup configure build run test asan tsan bench fuzz clang-check build-report clean

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD) $(ARGS)

test: build
	bash scripts/test.sh $(BUILD)

asan: setup
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVELMORAN_ASAN=ON -DVELMORAN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	bash scripts/test.sh $(ASAN_BUILD)

tsan: setup
	cmake -S . -B $(TSAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORAN_TSAN=ON -DVELMORAN_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	bash scripts/test.sh $(TSAN_BUILD)

# libFuzzer targets (clang), built apart from the other trees, each run for
# FUZZ_SECONDS over a copy of its seed corpus (the translator's differential
# target for DIFFERENTIAL_RUNS programs).
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DVELMORAN_FUZZ=ON -DVELMORAN_TESTS=OFF -DVELMORAN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	DIFFERENTIAL_RUNS=$(DIFFERENTIAL_RUNS) bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The sources the fuzz targets are built from, compiled with clang for its
# warnings only (errors in the fuzz build), with the flags of $(BUILD).
clang-check: configure
	python3 cmake/scripts/clang_syntax_check.py $(BUILD) $(JOBS)

# Where the last build of $(BUILD) spent its time, per folder and per step.
build-report:
	bash scripts/build_report.sh $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
