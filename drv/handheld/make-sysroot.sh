#!/bin/bash
# Makes the ARM sysroot of the handheld build in <dir>: Debian's armel packages
# of the libraries the program and its tests link (SDL 1.2, libpng, zlib,
# Tremor, GoogleTest) and their runtime (glibc, libstdc++), unpacked by
# mmdebstrap's extract variant (no maintainer scripts, nothing that needs
# root). The cross compiler links against it (cmake/arm-linux-gnueabi.cmake)
# and qemu-arm runs the programs with it as prefix (-L <dir>).
# The sysroot is made once: a second run with the same package list does
# nothing; another list (or a half-made sysroot) makes it again.
#   make-sysroot.sh <dir> [suite]
set -euo pipefail
dir=${1:?usage: make-sysroot.sh <dir> [suite]}
suite=${2:-bookworm}
packages="libc6-dev,libstdc++6,libsdl1.2-dev,libpng-dev,zlib1g-dev,libvorbisidec-dev,libgtest-dev"
want="$suite $packages"

if [ -f "$dir/.sysroot" ] && [ "$(cat "$dir/.sysroot")" = "$want" ]; then
  exit 0
fi
command -v mmdebstrap >/dev/null || { echo "make-sysroot: mmdebstrap is missing (make deps installs it)"; exit 1; }

mkdir -p "$(dirname "$dir")"
tmp="$dir.tmp"
rm -rf "$tmp"
echo "make-sysroot: unpacking Debian $suite armel packages into $dir"
mmdebstrap --quiet --variant=extract --architectures=armel --include="$packages" "$suite" "$tmp" </dev/null
# Absolute library links inside the tree would point at this machine's own
# files once the tree is used as a sysroot: make them relative to the tree.
find "$tmp/usr/lib" "$tmp/usr/include" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  rel=$(realpath -m --relative-to="$(dirname "$link")" "$tmp$target")
  ln -sfn "$rel" "$link"
done
# The emulator looks up every absolute path in the sysroot first: an empty
# /tmp there would hide this machine's.
rm -rf "$tmp/tmp"
rm -rf "$dir"
mv "$tmp" "$dir"
echo "$want" > "$dir/.sysroot"
