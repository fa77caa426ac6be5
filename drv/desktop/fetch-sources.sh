#!/bin/bash
# Fetches the Debian source packages of the desktop build's target libraries
# (libpng1.6, libogg and libvorbisidec, which reads Ogg through libogg) into <dir>, once: a deb-src entry for the suite of
# the system's own Debian sources is added when apt has none yet. Other
# packages can be named as <source package>:<folder> (the web build adds zlib).
#   fetch-sources.sh <dir> [<package>:<folder>...]
set -euo pipefail
dir=${1:?usage: fetch-sources.sh <dir>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
cd "$dir"
if [ -f .fetched ]; then exit 0; fi
"$here/../../tools/deb-src.sh"
pairs=("${@:2}")
[ ${#pairs[@]} -gt 0 ] || pairs=(libpng1.6:libpng libogg:libogg libvorbisidec:libvorbisidec)
for pair in "${pairs[@]}"; do rm -rf "${pair##*:}"; done
# A package whose Debian patch archive cannot be fetched is unpacked from its
# upstream archive alone, after checking it against the checksum in the .dsc.
for pair in "${pairs[@]}"; do
  pkg=${pair%%:*}
  out=${pair##*:}
  apt-get source -qq --download-only "$pkg" >/dev/null 2>&1 || true
  dsc=$(ls ${pkg}_*.dsc 2>/dev/null | head -1)
  [ -n "$dsc" ] || { echo "fetch-sources: no source package for $pkg"; exit 1; }
  if dpkg-source -x "$dsc" "$out" >/dev/null 2>&1; then
    continue
  fi
  orig=$(ls ${pkg}_*.orig.tar.* 2>/dev/null | head -1)
  [ -n "$orig" ] || { echo "fetch-sources: no upstream archive for $pkg"; exit 1; }
  want=$(awk '/^Checksums-Sha256:/{f=1;next} /^[^ ]/{f=0} f && $3=="'"$orig"'"{print $1}' "$dsc")
  have=$(sha256sum "$orig" | cut -d' ' -f1)
  [ -n "$want" ] && [ "$want" = "$have" ] || { echo "fetch-sources: $orig does not match $dsc"; exit 1; }
  echo "fetch-sources: $pkg unpacked from $orig without the Debian patches"
  mkdir -p "$out"
  tar -xf "$orig" -C "$out" --strip-components=1
done
touch .fetched
