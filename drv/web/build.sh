#!/bin/bash
# Builds the web page of the game into <web-build>/www with Debian's
# Emscripten: korvalin.js and korvalin.wasm, the page (index.html, page.js,
# page.css) and a copy of the game's archive from <host-build> (the archive
# tool runs on the build machine, so the host build packs it). The C
# libraries' Debian sources are fetched once into <web-build>/web-src and
# their objects stay in the build folder, so later builds compile only what
# changed; Emscripten builds its own system libraries once into its cache.
#   build.sh <host-build> <web-build> [jobs]
set -euo pipefail
host=${1:?usage: build.sh <host-build> <web-build> [jobs]}
out=${2:?usage: build.sh <host-build> <web-build> [jobs]}
jobs=${3:-2}
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v emcmake >/dev/null || ! command -v emcc >/dev/null; then
  echo "web build: no Emscripten (package emscripten; make deps-web installs it)"
  exit 1
fi
# Emscripten's own tools find their Node modules here on Debian.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
host=$(cd "$host" && pwd)
emcmake cmake -S "$root" -B "$out" -DQX_PLATFORM=web -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF \
  -DQX_HOST_BUILD="$host" -DQX_WEB_SRC="$out/web-src" >/dev/null
cmake --build "$out" -j "$jobs" --target korvalin_web
echo "web build: $out/www/index.html"
