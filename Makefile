# Everyday commands; CMake does the building.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
export MAKEFLAGS += --no-print-directory

# apt-get needs root; others go through sudo.
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: all build build-sanitize demo test need-mandoc need-m68k-as fuzz bench install uninstall deb deb-test need-lintian clean \
  build-windows test-windows zip need-mingw need-wine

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
	$(MAKE) test-windows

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

# brindle.exe for 64-bit Windows, cross-built with mingw-w64 (Debian package
# g++-mingw-w64-x86-64-posix, installed when missing): one static program
# that needs no DLL beside it.
WINDOWS := build-windows
build-windows: need-mingw
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(WINDOWS) -j $(JOBS) --target brindle

# Every golden case run against brindle.exe under Wine (Debian package wine64,
# installed when missing; its launcher lies outside PATH). The Wine prefix is
# made once in the build tree, so that its start-up lines never land in a
# case's output. A case that cannot hold on Windows says why in skip-windows.
WINE = $(shell dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$$')
WINE_PREFIX := $(CURDIR)/$(WINDOWS)/wine-prefix
test-windows: build build-windows need-wine
	@test -f $(WINE_PREFIX)/system.reg || { \
	  echo "Making the Wine prefix $(WINE_PREFIX)"; \
	  WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all $(WINE) wineboot --init >/dev/null 2>&1; \
	  WINEPREFIX=$(WINE_PREFIX) $(dir $(WINE))wineserver64 --wait; }
	WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all BRINDLE_TEST_RUNNER=$(WINE) \
	  BRINDLE_TEST_BINARY=$(CURDIR)/$(WINDOWS)/brindle.exe \
	  $(BUILD)/brindle_tests --gtest_filter='Golden.*' --gtest_brief=1

# The Windows zip: brindle.exe (stripped), the man page as HTML and as text
# (CR LF, overstrikes taken out), README.md and LICENSE, one folder inside.
VERSION = $(shell sed -n 's/^project.Brindle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ZIP_NAME = brindle-$(VERSION)-windows-x86_64
zip: build-windows need-mandoc
	rm -rf $(WINDOWS)/$(ZIP_NAME) $(WINDOWS)/$(ZIP_NAME).zip
	mkdir -p $(WINDOWS)/$(ZIP_NAME)
	x86_64-w64-mingw32-strip -o $(WINDOWS)/$(ZIP_NAME)/brindle.exe $(WINDOWS)/brindle.exe
	mandoc -Thtml doc/brindle.1 > $(WINDOWS)/$(ZIP_NAME)/brindle.html
	mandoc -Tutf8 doc/brindle.1 | sed -e 's/.\x08//g' -e 's/$$/\r/' > $(WINDOWS)/$(ZIP_NAME)/brindle.txt
	cp README.md LICENSE $(WINDOWS)/$(ZIP_NAME)/
	cd $(WINDOWS) && cmake -E tar cf $(ZIP_NAME).zip --format=zip $(ZIP_NAME)
	@ls $(WINDOWS)/$(ZIP_NAME).zip

need-mingw:
	@command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || { \
	  echo "Installing mingw-w64 for the Windows build"; \
	  log=$$(mktemp); \
	  { $(SUDO) apt-get -q -o DPkg::Lock::Timeout=300 update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 \
	      install -y --no-install-recommends g++-mingw-w64-x86-64-posix; } >$$log 2>&1 || cat $$log >&2; \
	  rm -f $$log; }
	@command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || { \
	  echo "the Windows build needs mingw-w64: apt-get install g++-mingw-w64-x86-64-posix" >&2; exit 1; }

need-wine:
	@dpkg -L wine64 2>/dev/null | grep -q '/wine64$$' || { \
	  echo "Installing Wine for the Windows tests"; \
	  log=$$(mktemp); \
	  { $(SUDO) apt-get -q -o DPkg::Lock::Timeout=300 update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 \
	      install -y --no-install-recommends wine64; } >$$log 2>&1 || cat $$log >&2; \
	  rm -f $$log; }
	@dpkg -L wine64 2>/dev/null | grep -q '/wine64$$' || { \
	  echo "make test-windows needs Wine: apt-get install wine64" >&2; exit 1; }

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

# The Debian package, from a Release build with the man page gzipped and the
# copyright and changelog from packaging/debian.
deb:
	cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DBRINDLE_GZIP_MAN=ON -DBRINDLE_DEBIAN_DOCS=ON >/dev/null
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB >/dev/null
	@ls build-deb/brindle_*.deb

# Unpacks the package into a scratch root and runs what it installed.
deb-test: deb need-lintian
	tests/deb_check build-deb/brindle_*.deb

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
