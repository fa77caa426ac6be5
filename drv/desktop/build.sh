#!/bin/bash
# Builds the Windows program korvalin-demo-gp2x.exe with mingw-w64 into
# <desktop-build>, next to a copy of the game's archive from <host-build>
# (the archive tool runs on the build machine, so the host build packs it).
# The target libraries' Debian sources are fetched once into
# <desktop-build>/desktop-src and their objects stay in the build folder.
#   build.sh <host-build> <desktop-build> [jobs]
set -euo pipefail
host=${1:?usage: build.sh <host-build> <desktop-build> [jobs]}
out=${2:?usage: build.sh <host-build> <desktop-build> [jobs]}
jobs=${3:-2}
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null && ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  echo "desktop build: no mingw-w64 cross compiler (g++-mingw-w64-x86-64; make deps installs it)"
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF -DQX_DESKTOP_SRC="$out/desktop-src" >/dev/null
cmake --build "$out" -j "$jobs" --target korvalin-demo-gp2x qx_desktop_check
if [ -f "$host/korvalin.daz" ]; then
  cp "$host/korvalin.daz" "$out/korvalin.daz"
else
  echo "desktop build: $host/korvalin.daz missing (build the host program first)"
fi
echo "desktop build: $out/korvalin-demo-gp2x.exe"
