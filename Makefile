# Top-level commands: make play, make test (see README.md).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DESKTOP_BUILD ?= build-desktop
ARM_BUILD ?= build-arm
BENCH_BUILD ?= build-bench
WEB_BUILD ?= build-web
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Debian packages: deps/*.txt what the Linux game needs (make play);
# deps/test/, deps/desktop/ and deps/arm/ what the tests, the Windows program
# and the ARM programs add.
packages = $(shell cat $(wildcard $(1)) /dev/null | sed 's/\#.*//' | tr -s ' \n' ' ')
PLAY_PACKAGES := $(call packages,deps/*.txt)
TEST_PACKAGES := $(PLAY_PACKAGES) $(call packages,deps/test/*.txt)
DESKTOP_PACKAGES := $(PLAY_PACKAGES) $(call packages,deps/desktop/*.txt)
ARM_PACKAGES := $(PLAY_PACKAGES) $(call packages,deps/arm/*.txt)
WEB_PACKAGES := $(PLAY_PACKAGES) $(call packages,deps/web/*.txt)
ALL_PACKAGES := $(TEST_PACKAGES) $(DESKTOP_PACKAGES) $(ARM_PACKAGES) $(WEB_PACKAGES)
# Where ccache is installed, compiles go through it; paths below the checkout
# are taken relative, so other checkouts of the project share its cache.
CCACHE := $(shell command -v ccache >/dev/null && echo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: all deps deps-play deps-test deps-desktop deps-arm build test test-only asan play fuzz fuzz-run bench desktop test-desktop test-desktop-only arm test-arm test-arm-only bench-arm dist clean \
  deps-web web test-web test-web-only

all: build

# Installs the missing packages of a list (with sudo when not root).
define install_missing
	@missing=""; for p in $(sort $(1)); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

# Every package of every list; deps-play only what the Linux game needs.
deps:
	$(call install_missing,$(ALL_PACKAGES))
deps-play:
	$(call install_missing,$(PLAY_PACKAGES))
deps-test:
	$(call install_missing,$(TEST_PACKAGES))
deps-desktop:
	$(call install_missing,$(DESKTOP_PACKAGES))
deps-arm:
	$(call install_missing,$(ARM_PACKAGES))
deps-web:
	$(call install_missing,$(WEB_PACKAGES))

# The Linux program with its tests and tools, and the Windows one too where
# the mingw-w64 cross compiler is installed (make deps installs it).
build: deps-test
	cmake -S . -B $(BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null || command -v x86_64-w64-mingw32-g++ >/dev/null; then \
	  drv/desktop/build.sh $(BUILD) $(DESKTOP_BUILD) $(JOBS); \
	else \
	  echo "no mingw-w64 cross compiler: the Windows program is not built"; \
	fi

asan: deps-test
	cmake -S . -B $(ASAN_BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Both suites (the x86 one with the web page in headless Chromium, see
# test-web), then the Windows program under Wine (see test-desktop), then the
# ARM programs under qemu-arm (see test-arm).
test: deps build asan arm web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-desktop-only
	$(MAKE) --no-print-directory test-arm-only

# Builds the game alone (the program and its archive korvalin.daz from data/,
# with the tools a level author uses: daz and korvalin-check; a first build
# here leaves the tests out) and starts it in a window. Without a display it
# says how to run it headless.
play: deps-play
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target korvalin korvalin_daz daz korvalin-check
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] && [ "$${SDL_VIDEODRIVER:-}" != dummy ]; then \
	  echo "No display here (DISPLAY is not set), so the game cannot open its window."; \
	  echo "To run it headless, replaying a recorded game and saving screenshots (in /tmp/korvalin/shots):"; \
	  echo "  tests/lib/replay.py run --game $(BUILD)/korvalin --archive $(BUILD)/korvalin.daz \\"; \
	  echo "    --work /tmp/korvalin --shots 100,400 tests/data/level1.replay"; \
	  exit 1; \
	fi
	cd $(BUILD) && ./korvalin

# Runs the suite of an existing build without rebuilding the sanitizer tree.
test-only: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang): make fuzz, then e.g. build-fuzz/fuzz/<area>/<target> -max_total_time=300
fuzz: deps-test
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_FUZZ=ON -DQX_TESTS=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Every fuzz target in turn for FUZZ_SECONDS seconds (default 60), from its kept
# cases and seeds made from the archive (fuzz/run.sh; not part of make test).
FUZZ_SECONDS ?= 60
fuzz-run: fuzz
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target korvalin_daz daz
	fuzz/run.sh $(FUZZ_BUILD) $(BUILD) $(FUZZ_SECONDS)

bench: deps-test
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQX_BENCH=ON -DQX_TESTS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@if command -v arm-linux-gnueabi-g++ >/dev/null && command -v qemu-arm >/dev/null; then \
	  $(MAKE) --no-print-directory bench-arm; \
	else \
	  echo "no ARM cross compiler or qemu-arm: the ARM frame benchmark (make bench-arm) is left out"; \
	fi

# The frame cost on the handheld's processor, in the estimated cycles of an
# ARM920T: the console program that make dist ships (build-arm/handheld), then
# the host-platform program, run recorded games under qemu-arm -cpu arm926 with
# our cycle-model plugin (bench/arm/README.md); prints per state the median,
# p99 and maximum frame, the audio thread and the sum a second, the switches
# and the start, and a profile by function. A profile of any replay:
#   bench/arm/run_bench.sh build-arm/handheld build-arm/sysroot build build-bench/arm <replay>
# It builds only what it runs: the archive and its tool here, the two ARM programs.
bench-arm: deps-arm
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target korvalin_daz daz
	drv/handheld/build.sh $(BUILD) $(ARM_BUILD) $(JOBS) korvalin
	bench/arm/run_bench.sh $(ARM_BUILD)/handheld $(ARM_BUILD)/sysroot $(BUILD) $(BENCH_BUILD)/arm
	QX_PLUGIN_HEADER=$(abspath $(BENCH_BUILD))/arm/qemu bench/arm/run_bench.sh $(ARM_BUILD)/host $(ARM_BUILD)/sysroot $(BUILD) $(BENCH_BUILD)/arm-host

# The Windows program alone (cross-compiled with mingw-w64, packages in
# deps/desktop/; fails without the cross compiler), and its test under Wine
# on Xvfb against the Linux build.
desktop: deps-desktop build
	drv/desktop/build.sh $(BUILD) $(DESKTOP_BUILD) $(JOBS)

test-desktop: desktop
	$(MAKE) --no-print-directory test-desktop-only

test-desktop-only:
	xvfb-run -a -s "-screen 0 1024x768x24" tests/desktop/run.sh $(DESKTOP_BUILD) $(BUILD)

# The ARM programs (cross-compiled with Debian's arm-linux-gnueabi compiler
# against a sysroot of Debian's armel packages, made once in build-arm/sysroot):
# the console program build-arm/handheld/korvalin, and the host-platform
# program with the unit suites in build-arm/host for the tests under qemu-arm.
arm: deps-arm build
	drv/handheld/build.sh $(BUILD) $(ARM_BUILD) $(JOBS)

# The ARM unit suites and the end-to-end replay of the host-platform program
# under qemu-arm, then the console program's run with its button device and
# menu program (tests/handheld/console_run.sh).
test-arm: arm
	$(MAKE) --no-print-directory test-arm-only

test-arm-only:
	cd $(ARM_BUILD)/host && ctest --output-on-failure -j $(JOBS)
	cd $(ARM_BUILD)/handheld && ctest --output-on-failure -L '^(input_test|handheld)$$'

# The game in a web browser (Debian's Emscripten, packages in deps/web/):
# build-web/www holds the page, the program and the archive from the host
# build, served as they are by any static web server. Its tests run in the
# x86 suite (tests/web, label web) and load this page in headless Chromium.
web: deps-web
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target korvalin_daz
	drv/web/build.sh $(BUILD) $(WEB_BUILD) $(JOBS)

test-web: web
	$(MAKE) --no-print-directory test-web-only

test-web-only:
	cd $(BUILD) && ctest --output-on-failure -L '^web$$'

# Release archives in dist/: the console program korvalin.gpe with
# korvalin.daz and a text on copying it to the memory card, and the Windows
# program with korvalin.daz, and the web page with its files
# (tools/dist/dist.sh; the same bytes every time).
dist: arm desktop web
	tools/dist/dist.sh $(ARM_BUILD) $(DESKTOP_BUILD) dist $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(DESKTOP_BUILD) $(ARM_BUILD) $(WEB_BUILD)
