#!/bin/bash
# Builds the handheld programs for ARM Linux (EABI, soft-float) with Debian's
# cross compiler into <arm-build>:
#   <arm-build>/sysroot    Debian's armel libraries (make-sysroot.sh, made once)
#   <arm-build>/handheld   the console program korvalin (QX_PLATFORM=handheld),
#                          its input tests and the menu program's stand-in
#   <arm-build>/host       the host-platform program and the unit suites
# make test-arm runs the tests of both under qemu-arm.
# Each program folder gets a copy of the game's archive from <host-build>
# (the archive tool runs on the build machine, so the host build packs it).
# Targets after the jobs build only those, in both folders (the frame
# benchmark needs just the two programs).
#   build.sh <host-build> <arm-build> [jobs [target...]]
set -euo pipefail
host=${1:?usage: build.sh <host-build> <arm-build> [jobs]}
out=${2:?usage: build.sh <host-build> <arm-build> [jobs]}
jobs=${3:-2}
shift $(($# < 3 ? $# : 3))
targets=("$@")
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v arm-linux-gnueabi-g++ >/dev/null; then
  echo "arm build: no ARM cross compiler (g++-arm-linux-gnueabi; make deps-arm installs it)"
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
host=$(cd "$host" && pwd)
"$root/drv/handheld/make-sysroot.sh" "$out/sysroot"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
configure() {  # configure <folder> <platform> [cmake options]
  local dir=$1 platform=$2
  shift 2
  cmake -S "$root" -B "$out/$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/arm-linux-gnueabi.cmake" \
    -DQX_ARM_SYSROOT="$out/sysroot" -DQX_PLATFORM="$platform" -DQX_HOST_BUILD="$host" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
}
configure host host -DQX_TESTS=ON
dirs=(host)
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$out/host" -j "$jobs" --target "${targets[@]}"
  configure handheld handheld -DQX_TESTS=ON
  cmake --build "$out/handheld" -j "$jobs" --target "${targets[@]}"
  dirs+=(handheld)
else
  cmake --build "$out/host" -j "$jobs"
  # The console build's tests: its button reader and mapping (input_test) and
  # the program itself with the menu program's stand-in (tests/handheld).
  configure handheld handheld -DQX_TESTS=ON
  cmake --build "$out/handheld" -j "$jobs" --target korvalin input_test qx_gp2xmenu
  dirs+=(handheld)
fi

for dir in "${dirs[@]}"; do
  if [ -f "$host/korvalin.daz" ]; then
    cp "$host/korvalin.daz" "$out/$dir/korvalin.daz"
  else
    echo "arm build: $host/korvalin.daz missing (build the host program first)"
  fi
done
if [ ${#targets[@]} -gt 0 ]; then
  echo "arm build: ${targets[*]} in $out/host and $out/handheld"
else
  echo "arm build: $out/handheld/korvalin (console), $out/host/korvalin (host platform)"
fi
