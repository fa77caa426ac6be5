#!/bin/bash
# Writes the release archives into <dist>, the same bytes from the same
# programs every time (files in name order, fixed times, owner and modes):
#   korvalin-gp2x.tar.gz    korvalin/korvalin.gpe (the console program, as the
#                           console's launcher expects it, stripped),
#                           korvalin/korvalin.daz and korvalin/README.txt
#   korvalin-windows.zip    korvalin/korvalin-demo-gp2x.exe and korvalin/korvalin.daz
# The times are those of the last commit (SOURCE_DATE_EPOCH when set).
#   dist.sh <arm-build> <desktop-build> <dist>
set -euo pipefail
arm=${1:?usage: dist.sh <arm-build> <desktop-build> <dist>}
desktop=${2:?usage: dist.sh <arm-build> <desktop-build> <dist>}
dist=${3:?usage: dist.sh <arm-build> <desktop-build> <dist>}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for f in "$arm/handheld/korvalin" "$arm/handheld/korvalin.daz" \
  "$desktop/korvalin-demo-gp2x.exe" "$desktop/korvalin.daz"; do
  [ -f "$f" ] || { echo "dist: $f is missing (make arm and make desktop build it)"; exit 1; }
done
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}
# Zip keeps local times from 1980 on: a time before that is taken as 1980.
[ "$epoch" -ge 315532800 ] || epoch=315532800
export TZ=UTC LC_ALL=C

mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# stage <folder> <file> <mode>: a copy in <folder> with the mode and the time.
stage_file() {
  install -m "$2" "$1" "$3"
  touch -h -d "@$epoch" "$3"
}

mkdir -p "$stage/gp2x/korvalin"
stage_file "$arm/handheld/korvalin" 0755 "$stage/gp2x/korvalin/korvalin.gpe"
arm-linux-gnueabi-strip "$stage/gp2x/korvalin/korvalin.gpe"
touch -d "@$epoch" "$stage/gp2x/korvalin/korvalin.gpe"
stage_file "$arm/handheld/korvalin.daz" 0644 "$stage/gp2x/korvalin/korvalin.daz"
stage_file "$here/README-gp2x.txt" 0644 "$stage/gp2x/korvalin/README.txt"
chmod 0755 "$stage/gp2x/korvalin"
touch -d "@$epoch" "$stage/gp2x/korvalin"
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$stage/gp2x" -cf - korvalin | gzip -9 -n > "$dist/korvalin-gp2x.tar.gz"

mkdir -p "$stage/windows/korvalin"
stage_file "$desktop/korvalin-demo-gp2x.exe" 0644 "$stage/windows/korvalin/korvalin-demo-gp2x.exe"
stage_file "$desktop/korvalin.daz" 0644 "$stage/windows/korvalin/korvalin.daz"
chmod 0755 "$stage/windows/korvalin"
touch -d "@$epoch" "$stage/windows/korvalin"
rm -f "$dist/korvalin-windows.zip"
# -X: no owner or extra times; names given in order, the folder first.
(cd "$stage/windows" && find korvalin -print | sort | zip -q -X -9 "$dist/korvalin-windows.zip" -@)

(cd "$dist" && sha256sum korvalin-gp2x.tar.gz korvalin-windows.zip)
