#!/bin/bash
# Makes Debian source packages reachable for apt-get source: when apt has no
# deb-src entry yet, adds one for the suite of the system's own Debian sources
# and updates the package lists.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null; then
  exit 0
fi
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  # The first stanza (the main archive) with its type turned into deb-src.
  awk 'BEGIN{RS=""; ORS="\n\n"} NR==1{sub(/Types:[^\n]*/, "Types: deb-src"); print}' \
    /etc/apt/sources.list.d/debian.sources | $SUDO tee /etc/apt/sources.list.d/korvalin-deb-src.sources >/dev/null
else
  grep -E '^deb ' /etc/apt/sources.list | head -1 | sed 's/^deb /deb-src /' | \
    $SUDO tee /etc/apt/sources.list.d/korvalin-deb-src.list >/dev/null
fi
$SUDO apt-get update -qq
