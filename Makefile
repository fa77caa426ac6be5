# Top-level commands: make play, make test (see README.md).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DESKTOP_BUILD ?= build-desktop
ARM_BUILD ?= build-arm
BENCH_BUILD ?= build-bench
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := $(shell cat deps/*.txt | sed 's/\#.*//' | tr -s ' \n' ' ')
# Where ccache is installed, compiles go through it; paths below the checkout
# are taken relative, so other checkouts of the project share its cache.
CCACHE := $(shell command -v ccache >/dev/null && echo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: all deps build test test-only asan play fuzz bench desktop test-desktop test-desktop-only arm bench-arm clean

all: build

# Installs the Debian packages of deps/*.txt that are missing.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

# The Linux program, and the Windows one too where the mingw-w64 cross
# compiler is installed (make deps installs it).
build: deps
	cmake -S . -B $(BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null || command -v x86_64-w64-mingw32-g++ >/dev/null; then \
	  drv/desktop/build.sh $(BUILD) $(DESKTOP_BUILD) $(JOBS); \
	else \
	  echo "no mingw-w64 cross compiler: the Windows program is not built"; \
	fi

asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CCACHE) -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Both suites, then the Windows program under Wine (see test-desktop).
test: build asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-desktop-only

# Builds everything (the archive korvalin.daz from data/ included) and starts
# the game in a window. Without a display it says how to run it headless.
play: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] && [ "$${SDL_VIDEODRIVER:-}" != dummy ]; then \
	  echo "No display here (DISPLAY is not set), so the game cannot open its window."; \
	  echo "To run it headless, replaying a recorded game and saving screenshots:"; \
	  echo "  cd $(BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \\"; \
	  echo "    KORVALIN_REPLAY=../tests/data/level1.replay KORVALIN_SHOTS=/tmp:100,400 ./korvalin"; \
	  exit 1; \
	fi
	cd $(BUILD) && ./korvalin

# Runs the suite of an existing build without rebuilding the sanitizer tree.
test-only: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang): make fuzz, then e.g. build-fuzz/fuzz/<area>/<target> -max_total_time=300
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_FUZZ=ON -DQX_TESTS=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQX_BENCH=ON -DQX_TESTS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@if command -v arm-linux-gnueabi-g++ >/dev/null && command -v qemu-arm >/dev/null; then \
	  $(MAKE) --no-print-directory bench-arm; \
	else \
	  echo "no ARM cross compiler or qemu-arm: the ARM frame benchmark (make bench-arm) is left out"; \
	fi

# The frame cost on the handheld's processor: the host-platform program built
# for ARM (make arm) runs recorded games under qemu-arm -cpu arm926 with our
# instruction-counting plugin (bench/arm/); prints the ARM instructions per
# steady frame of every state, of the state switches and of the start, and a
# profile by function. A profile of any replay:
#   bench/arm/run_bench.sh build-arm/host build-arm/sysroot build build-bench/arm <replay>
bench-arm: arm
	bench/arm/run_bench.sh $(ARM_BUILD)/host $(ARM_BUILD)/sysroot $(BUILD) $(BENCH_BUILD)/arm

# The Windows program alone (cross-compiled with mingw-w64, packages in
# deps/desktop.txt; fails without the cross compiler), and its test under Wine
# on Xvfb against the Linux build.
desktop: build
	drv/desktop/build.sh $(BUILD) $(DESKTOP_BUILD) $(JOBS)

test-desktop: desktop
	$(MAKE) --no-print-directory test-desktop-only

test-desktop-only:
	xvfb-run -a -s "-screen 0 1024x768x24" tests/desktop/run.sh $(DESKTOP_BUILD) $(BUILD)

# The ARM programs (cross-compiled with Debian's arm-linux-gnueabi compiler
# against a sysroot of Debian's armel packages, made once in build-arm/sysroot):
# the console program build-arm/handheld/korvalin, and the host-platform
# program with the unit suites in build-arm/host for the tests under qemu-arm.
arm: build
	drv/handheld/build.sh $(BUILD) $(ARM_BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(DESKTOP_BUILD) $(ARM_BUILD)
