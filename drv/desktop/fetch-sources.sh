#!/bin/bash
# Fetches the Debian source packages of the desktop build's target libraries
# (libpng1.6, libogg and libvorbisidec, which reads Ogg through libogg) into <dir>, once: a deb-src entry for the suite of
# the system's own Debian sources is added when apt has none yet.
#   fetch-sources.sh <dir>
set -euo pipefail
dir=${1:?usage: fetch-sources.sh <dir>}
mkdir -p "$dir"
cd "$dir"
if [ -f .fetched ]; then exit 0; fi
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo

has_src() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
if ! has_src; then
  list=/etc/apt/sources.list.d/korvalin-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # The first stanza (the main archive) with its type turned into deb-src.
    awk 'BEGIN{RS=""; ORS="\n\n"} NR==1{sub(/Types:[^\n]*/, "Types: deb-src"); print}' \
      /etc/apt/sources.list.d/debian.sources | $SUDO tee "$list" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | head -1 | sed 's/^deb /deb-src /' | \
      $SUDO tee /etc/apt/sources.list.d/korvalin-deb-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
fi
rm -rf libpng libogg libvorbisidec
# A package whose Debian patch archive cannot be fetched is unpacked from its
# upstream archive alone, after checking it against the checksum in the .dsc.
for pair in libpng1.6:libpng libogg:libogg libvorbisidec:libvorbisidec; do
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
