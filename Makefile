# Everyday commands; CMake does the building.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export MAKEFLAGS += --no-print-directory

.PHONY: all build build-sanitize demo test fuzz bench clean

all: build

build:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The same program and tests under AddressSanitizer and UndefinedBehaviorSanitizer.
build-sanitize:
	cmake -S . -B $(BUILD)-sanitize -DBRINDLE_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)-sanitize -j $(JOBS)

# The program alone, then the example project's two builds.
demo:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target brindle
	$(MAKE) -C examples BRINDLE=$(CURDIR)/$(BUILD)/brindle demo

test: build build-sanitize
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (clang and libFuzzer are installed
# when missing); make test only replays the committed corpus.
FUZZ_SECONDS ?= 60
fuzz:
	JOBS=$(JOBS) fuzz/run $(FUZZ_SECONDS)

# Speed and scale figures against cat and unifdef; never part of test.
# make bench BENCH_FLAGS=--quick for a run of about a minute.
bench:
	bench/run $(BENCH_FLAGS)

clean:
	rm -rf $(BUILD) build-*
