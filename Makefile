# Everyday commands; CMake does the building.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build build-sanitize demo test clean

all: build

build:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The same program and tests under AddressSanitizer and UndefinedBehaviorSanitizer.
build-sanitize:
	cmake -S . -B $(BUILD)-sanitize -DBRINDLE_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)-sanitize -j $(JOBS)

demo: build
	$(MAKE) -C examples --no-print-directory BRINDLE=$(CURDIR)/$(BUILD)/brindle demo

test: build build-sanitize
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-*
