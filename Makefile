# Everyday commands; CMake does the building.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
export MAKEFLAGS += --no-print-directory

# apt-get needs root; others go through sudo.
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

# $(call need,CHECK,PACKAGE,PURPOSE): when the shell command CHECK fails, the
# Debian package PACKAGE is installed; where that cannot be done (not root and
# no sudo, no apt-get), the target stops and says what to install.
define need
	@$(1) >/dev/null 2>&1 || { \
	  echo "Installing $(2) for $(3)"; \
	  log=$$(mktemp); \
	  { $(SUDO) apt-get -q -o DPkg::Lock::Timeout=300 update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 \
	      install -y --no-install-recommends $(2); } >$$log 2>&1 || cat $$log >&2; \
	  rm -f $$log; }
	@$(1) >/dev/null 2>&1 || { \
	  echo "make $(or $(MAKECMDGOALS),all) needs $(2) for $(3): apt-get install $(2)" >&2; exit 1; }
endef

.PHONY: all build build-tests build-sanitize build-fallback demo test check check-tests check-sanitize check-fallback need-gtest need-mandoc need-m68k-as fuzz bench \
  install uninstall deb deb-native deb-arm64 deb-test need-lintian dist dist-check clean \
  build-windows test-windows zip need-mingw need-wine test-cross need-cross

# The program alone: no GoogleTest needed. A tree that make test has
# configured builds its tests too.
all: build

build:
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The program and its tests; asked for explicitly, so that a tree that make
# demo configured without them still gets every test.
build-tests: need-gtest
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The same program and tests under AddressSanitizer and UndefinedBehaviorSanitizer.
build-sanitize: need-gtest
	cmake -S . -B $(BUILD)-sanitize -DBRINDLE_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD)-sanitize -j $(JOBS)

# Every fallback that a system without Linux's extras (macOS, the BSDs)
# takes: the copy loop in place of copy_file_range, and no AVX2 scans.
build-fallback: need-gtest
	cmake -S . -B $(BUILD)-fallback -DBRINDLE_FALLBACKS=ON -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD)-fallback -j $(JOBS)

# The program alone, then the example project's two builds. CONFIGURE holds
# more options for CMake, as dist-check gives it.
demo:
	cmake -S . -B $(BUILD) $(CONFIGURE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target brindle
	$(MAKE) -C examples BRINDLE=$(CURDIR)/$(BUILD)/brindle demo

# Every test of the three Linux builds (plain, sanitizers, fallbacks); then
# every golden case against the Windows build under Wine, and every test of
# the arm64 and s390x builds under qemu-user; then dist-check, which builds
# the program from the source tarball with the tests off, as a machine
# without GoogleTest does. Each stage says how long it took, and the times
# are listed again at the end.
TEST_STAGES := build-tests check-tests build-sanitize check-sanitize \
  build-fallback check-fallback test-windows test-cross dist-check

test: need-mandoc need-m68k-as
	@times=""; for stage in $(TEST_STAGES); do \
	  start=$$(date +%s); \
	  $(MAKE) $$stage || exit 1; \
	  took="$$stage: $$(($$(date +%s) - start)) s"; \
	  echo "make test: $$took"; times="$$times  $$took\n"; \
	done; printf "make test: every stage passed\n$$times"

# The loop while working: build/ with its tests, and every test of it.
# Under a minute after a one-file change; make test is the full gate.
check: build-tests
	$(MAKE) check-tests

# A build's tests; a build without tests is an error, not a pass.
check-tests check-sanitize check-fallback: check-%: need-mandoc need-m68k-as
	ctest --test-dir $(BUILD)$(if $(filter tests,$*),,-$*) --output-on-failure --no-tests=error -j $(JOBS)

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
	  cmake -S . -B build-$* -DCMAKE_TOOLCHAIN_FILE=cmake/$(CPU_$*)-linux-gnu.cmake \
	    -DBUILD_TESTING=ON >/dev/null && \
	  cmake --build build-$* -j $(JOBS) && \
	  echo "test-cross: $* build took $$(($$(date +%s) - start)) s"
	@start=$$(date +%s); \
	  ctest --test-dir build-$* --output-on-failure --no-tests=error -j $(JOBS); status=$$?; \
	  echo "test-cross: $* tests under qemu-$(CPU_$*) took $$(($$(date +%s) - start)) s"; \
	  exit $$status

# The cross compilers, GoogleTest's sources and qemu-user.
CROSS_PACKAGES := g++-aarch64-linux-gnu g++-s390x-linux-gnu googletest qemu-user
need-cross:
	$(call need,{ command -v aarch64-linux-gnu-g++ && command -v s390x-linux-gnu-g++ && command -v qemu-aarch64 && command -v qemu-s390x && test -f /usr/src/googletest/CMakeLists.txt; },$(CROSS_PACKAGES),the cross builds)

# The tests need GoogleTest (Debian package libgtest-dev).
need-gtest:
	$(call need,test -f /usr/include/gtest/gtest.h -o -f /usr/local/include/gtest/gtest.h,libgtest-dev,the tests)

# The man page check needs mandoc.
need-mandoc:
	$(call need,command -v mandoc,mandoc,the man page check)

# The --map test against a real assembler needs GNU as for the 68000.
need-m68k-as:
	$(call need,command -v m68k-linux-gnu-as,binutils-m68k-linux-gnu,the assembler test)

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
test-windows: build-tests build-windows need-wine zip
	@test -f $(WINE_PREFIX)/system.reg || { \
	  echo "Making the Wine prefix $(WINE_PREFIX)"; \
	  WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all $(WINE) wineboot --init >/dev/null 2>&1; \
	  WINEPREFIX=$(WINE_PREFIX) $(dir $(WINE))wineserver64 --wait; }
	WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all BRINDLE_TEST_RUNNER=$(WINE) \
	  BRINDLE_TEST_BINARY=$(CURDIR)/$(WINDOWS)/brindle.exe \
	  $(BUILD)/brindle_tests --gtest_filter='Golden.*' --gtest_brief=1
	@# The zip's build.bat under Wine's cmd makes both variants of the
	@# example as examples/Makefile makes them on Linux.
	rm -rf $(WINDOWS)/build-bat $(WINDOWS)/build-make
	cp -r $(ZIP_DIR) $(WINDOWS)/build-bat
	cp -r examples $(WINDOWS)/build-make
	$(MAKE) -C $(WINDOWS)/build-make BRINDLE=$(CURDIR)/$(BUILD)/brindle all >/dev/null
	cd $(WINDOWS)/build-bat/example && WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all \
	  $(WINE) cmd /c build.bat >/dev/null
	for variant in game-pal.s game-ntsc.s; do \
	  cmp $(WINDOWS)/build-bat/example/$$variant $(WINDOWS)/build-make/$$variant || exit 1; done
	@echo "test-windows: build.bat under Wine made both variants as make does on Linux"

# The Windows zip, one folder inside: brindle.exe (stripped), a README.txt
# for Windows users, the man page as HTML and as text (overstrikes taken
# out), LICENSE.txt, and the example project with build.bat. Every text file
# in it ends its lines with CR LF, and the target checks that it does.
ZIP_NAME = brindle-$(VERSION)-windows-x86_64
ZIP_DIR = $(WINDOWS)/$(ZIP_NAME)
CRLF = sed 's/$$/\r/'
zip: build-windows need-mandoc
	rm -rf $(ZIP_DIR) $(ZIP_DIR).zip
	mkdir -p $(ZIP_DIR)/example
	x86_64-w64-mingw32-strip -o $(ZIP_DIR)/brindle.exe $(WINDOWS)/brindle.exe
	mandoc -Thtml doc/brindle.1 | $(CRLF) > $(ZIP_DIR)/brindle.html
	mandoc -Tutf8 doc/brindle.1 | sed 's/.\x08//g' | $(CRLF) > $(ZIP_DIR)/brindle.txt
	$(CRLF) packaging/windows/README.txt > $(ZIP_DIR)/README.txt
	$(CRLF) LICENSE > $(ZIP_DIR)/LICENSE.txt
	$(CRLF) packaging/windows/build.bat > $(ZIP_DIR)/example/build.bat
	cp examples/*.s examples/*.lst $(ZIP_DIR)/example/
	@cr=$$(printf '\r'); for file in $$(cd $(ZIP_DIR) && find . -type f ! -name '*.exe'); do \
	  if LC_ALL=C grep -q -v "$$cr\$$" $(ZIP_DIR)/$$file; then \
	    echo "make zip: $$file has a line that does not end with CR LF" >&2; exit 1; fi; \
	done
	cd $(WINDOWS) && cmake -E tar cf $(ZIP_NAME).zip --format=zip $(ZIP_NAME)
	@ls $(ZIP_DIR).zip

need-mingw:
	$(call need,command -v x86_64-w64-mingw32-g++-posix,g++-mingw-w64-x86-64-posix,the Windows build)

# Debian installs Wine's launcher outside PATH; dpkg knows where.
need-wine:
	$(call need,dpkg -L wine64 2>/dev/null | grep -q '/wine64$$',wine64,the Windows tests)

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

# The package check runs lintian.
need-lintian:
	$(call need,command -v lintian,lintian,the package check)

# A source tarball of the committed tree (HEAD), named after the version in
# CMakeLists.txt. Unpacked anywhere, the README's two commands build it.
VERSION := $(shell awk '/^project.Brindle VERSION/ { print $$3 }' CMakeLists.txt)
DIST := build-dist/brindle-$(VERSION).tar.gz

dist:
	@mkdir -p build-dist
	git archive --format=tar.gz --prefix=brindle-$(VERSION)/ -o $(DIST) HEAD
	@echo $(DIST)

# The tarball unpacked in a scratch directory, and make demo run there with
# GoogleTest hidden from CMake, as on a machine without it: a new hard
# dependency of the program's build fails here.
dist-check: dist
	@scratch=$$(mktemp -d) && trap 'rm -rf "$$scratch"' EXIT && \
	  tar -xzf $(DIST) -C "$$scratch" && \
	  $(MAKE) -C "$$scratch/brindle-$(VERSION)" demo \
	    CONFIGURE=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$$scratch/demo.log" 2>&1 || \
	  { cat "$$scratch/demo.log" >&2; echo "make demo failed in the unpacked $(DIST)" >&2; exit 1; }
	@echo "make demo works in the unpacked $(DIST)"

clean:
	rm -rf $(BUILD) build-*
