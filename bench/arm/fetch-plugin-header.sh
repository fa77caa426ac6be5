#!/bin/bash
# Fetches Debian's qemu source package into <dir> and keeps only the TCG plugin
# API header (include/qemu/qemu-plugin.h) from it, as <dir>/qemu-plugin.h,
# once. The header matches the installed qemu-user: the same source package.
# A deb-src entry for the suite of the system's own Debian sources is added
# when apt has none yet.
#   fetch-plugin-header.sh <dir>
set -euo pipefail
dir=${1:?usage: fetch-plugin-header.sh <dir>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
cd "$dir"
[ -f qemu-plugin.h ] && exit 0
"$here/../../tools/deb-src.sh"
mkdir -p src && cd src
ls qemu_*.dsc >/dev/null 2>&1 || apt-get source -qq --download-only qemu >/dev/null
dsc=$(ls qemu_*.dsc 2>/dev/null | head -1)
[ -n "$dsc" ] || { echo "fetch-plugin-header: no source package for qemu"; exit 1; }
orig=$(ls qemu_*.orig.tar.* 2>/dev/null | head -1)
[ -n "$orig" ] || { echo "fetch-plugin-header: no upstream archive for qemu"; exit 1; }
want=$(awk '/^Checksums-Sha256:/{f=1;next} /^[^ ]/{f=0} f && $3=="'"$orig"'"{print $1}' "$dsc")
have=$(sha256sum "$orig" | cut -d' ' -f1)
[ -n "$want" ] && [ "$want" = "$have" ] || { echo "fetch-plugin-header: $orig does not match $dsc"; exit 1; }
# Only the one header is taken out of the archive.
tar -xf "$orig" -O --wildcards '*/include/qemu/qemu-plugin.h' > ../qemu-plugin.h.part
[ -s ../qemu-plugin.h.part ] || { echo "fetch-plugin-header: no qemu-plugin.h in $orig"; exit 1; }
cd ..
mv qemu-plugin.h.part qemu-plugin.h
rm -rf src
