# Everyday commands; CMake does the building.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
export MAKEFLAGS += --no-print-directory

# apt-get needs root; others go through sudo.
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: all build build-sanitize demo test test-cross need-cross need-mandoc need-m68k-as fuzz bench \
  install uninstall deb deb-native deb-arm64 deb-test need-lintian clean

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

test: build build-sanitize need-mandoc need-m68k-as
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)
	$(MAKE) test-cross

# Cross builds for arm64 and for big-endian s390x (build-arm64, build-s390x),
# each with its unit tests, fuzz replays and golden cases run under qemu-user
# (the emulator its toolchain file in cmake/ names, since binfmt_misc may be
# missing); the tests start the cross-built brindle through it too. Each
# stage says how long it took.
CROSS_ARCHES := arm64 s390x
CPU_arm64 := aarch64
CPU_s390x := s390x

test-cross: $(addprefix test-cross-,$(CROSS_ARCHES))

test-cross-%: need-cross
	@start=$$(date +%s); \
	  cmake -S . -B build-$* -DCMAKE_TOOLCHAIN_FILE=cmake/$(CPU_$*)-linux-gnu.cmake >/dev/null && \
	  cmake --build build-$* -j $(JOBS) && \
	  echo "test-cross: $* build took $$(($$(date +%s) - start)) s"
	@start=$$(date +%s); \
	  ctest --test-dir build-$* --output-on-failure -j $(JOBS); status=$$?; \
	  echo "test-cross: $* tests under qemu-$(CPU_$*) took $$(($$(date +%s) - start)) s"; \
	  exit $$status

# The cross compilers, GoogleTest's sources and qemu-user (Debian packages
# g++-aarch64-linux-gnu, g++-s390x-linux-gnu, googletest, qemu-user);
# installed when missing.
CROSS_PACKAGES := g++-aarch64-linux-gnu g++-s390x-linux-gnu googletest qemu-user
need-cross:
	@{ command -v aarch64-linux-gnu-g++ && command -v s390x-linux-gnu-g++ && \
	   command -v qemu-aarch64 && command -v qemu-s390x && \
	   test -f /usr/src/googletest/CMakeLists.txt; } >/dev/null 2>&1 || { \
	  echo "Installing $(CROSS_PACKAGES) for the cross builds"; \
	  log=$$(mktemp); \
	  { $(SUDO) apt-get -q -o DPkg::Lock::Timeout=300 update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 \
	      install -y --no-install-recommends $(CROSS_PACKAGES); } >$$log 2>&1 || cat $$log >&2; \
	  rm -f $$log; }
	@{ command -v aarch64-linux-gnu-g++ && command -v s390x-linux-gnu-g++ && \
	   command -v qemu-aarch64 && command -v qemu-s390x && \
	   test -f /usr/src/googletest/CMakeLists.txt; } >/dev/null 2>&1 || { \
	  echo "make test-cross needs: apt-get install $(CROSS_PACKAGES)" >&2; exit 1; }

# The man page check needs mandoc (Debian package mandoc); installed when missing.
need-mandoc:
	@command -v mandoc >/dev/null 2>&1 || { \
	  echo "Installing mandoc for the man page check"; \
	  log=$$(mktemp); \
	  { $(SUDO) apt-get -q -o DPkg::Lock::Timeout=300 update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 \
	      install -y --no-install-recommends mandoc; } >$$log 2>&1 || cat $$log >&2; \
	  rm -f $$log; }
	@command -v mandoc >/dev/null 2>&1 || { \
	  echo "make test needs mandoc: apt-get install mandoc" >&2; exit 1; }

# The --map test against a real assembler needs GNU as for the 68000 (Debian
# package binutils-m68k-linux-gnu); installed when missing.
need-m68k-as:
	@command -v m68k-linux-gnu-as >/dev/null 2>&1 || { \
	  echo "Installing m68k-linux-gnu-as for the assembler test"; \
	  log=$$(mktemp); \
	  { $(SUDO) apt-get -q -o DPkg::Lock::Timeout=300 update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 \
	      install -y --no-install-recommends binutils-m68k-linux-gnu; } >$$log 2>&1 || cat $$log >&2; \
	  rm -f $$log; }
	@command -v m68k-linux-gnu-as >/dev/null 2>&1 || { \
	  echo "make test needs m68k-linux-gnu-as: apt-get install binutils-m68k-linux-gnu" >&2; exit 1; }

# Every fuzz target for FUZZ_SECONDS each (clang and libFuzzer are installed
# when missing); make test only replays the committed corpus.
FUZZ_SECONDS ?= 60
fuzz:
	JOBS=$(JOBS) fuzz/run $(FUZZ_SECONDS)

# Speed and scale figures against cat and unifdef; never part of test.
# make bench BENCH_FLAGS=--quick for a run of about a minute.
bench:
	bench/run $(BENCH_FLAGS)

# bin/brindle and share/man/man1/brindle.1 under $(DESTDIR)$(PREFIX), from a
# stripped Release build (the one the benchmarks measure). CMake's
# install_manifest.txt leaves DESTDIR out, so installed-files.txt records the
# full paths, and uninstall removes what the last install put in place.
RELEASE := build-release

install:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target brindle
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)" --strip
	@awk -v root="$(DESTDIR)" '{ print root $$0 }' $(RELEASE)/install_manifest.txt \
	  > $(RELEASE)/installed-files.txt

uninstall:
	@test -f $(RELEASE)/installed-files.txt || { \
	  echo "Nothing to uninstall: $(RELEASE)/installed-files.txt is missing" >&2; exit 1; }
	@while IFS= read -r file; do \
	  echo "-- Removing: $$file"; rm -f "$$file"; done < $(RELEASE)/installed-files.txt
	@rm -f $(RELEASE)/installed-files.txt

# The Debian packages, for this machine (build-deb) and for arm64
# (build-deb-arm64, cross-built), from Release builds with the man page
# gzipped and the copyright and changelog from packaging/debian.
DEB_FLAGS := -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBRINDLE_GZIP_MAN=ON -DBRINDLE_DEBIAN_DOCS=ON
deb: deb-native deb-arm64

deb-native:
	cmake -S . -B build-deb $(DEB_FLAGS) >/dev/null
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB >/dev/null
	@ls build-deb/brindle_*.deb

deb-arm64: need-cross
	cmake -S . -B build-deb-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake $(DEB_FLAGS) >/dev/null
	cmake --build build-deb-arm64 -j $(JOBS)
	cd build-deb-arm64 && cpack -G DEB >/dev/null
	@ls build-deb-arm64/brindle_*.deb

# Unpacks each package into a scratch root and runs what it installed (the
# arm64 one under qemu-user).
deb-test: deb need-lintian
	tests/deb_check build-deb/brindle_*.deb
	BRINDLE_TEST_RUNNER="$(CURDIR)/tests/qemu_runner aarch64" tests/deb_check build-deb-arm64/brindle_*.deb

# The package check runs lintian (Debian package lintian); installed when missing.
need-lintian:
	@command -v lintian >/dev/null 2>&1 || { \
	  echo "Installing lintian for the package check"; \
	  log=$$(mktemp); \
	  { $(SUDO) apt-get -q -o DPkg::Lock::Timeout=300 update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 \
	      install -y --no-install-recommends lintian; } >$$log 2>&1 || cat $$log >&2; \
	  rm -f $$log; }
	@command -v lintian >/dev/null 2>&1 || { \
	  echo "make deb-test needs lintian: apt-get install lintian" >&2; exit 1; }

clean:
	rm -rf $(BUILD) build-*
