#!/bin/bash
# Writes the release archives into <dist>, the same bytes from the same
# programs every time (files in name order, fixed times, owner and modes):
#   korvalin-gp2x.tar.gz    korvalin/korvalin.gpe (the console program, as the
#                           console's launcher expects it, stripped),
#                           korvalin/korvalin.daz and korvalin/README.txt
#   korvalin-windows.zip    korvalin/korvalin-demo-gp2x.exe and korvalin/korvalin.daz
#   korvalin-web.zip        korvalin-web/ with the page (index.html, page.js,
#                           page.css), korvalin.js, korvalin.wasm and
#                           korvalin.daz, for any static web server (only when
#                           a web build is given)
# The times are those of the last commit (SOURCE_DATE_EPOCH when set).
#   dist.sh <arm-build> <desktop-build> <dist> [<web-build>]
set -euo pipefail
arm=${1:?usage: dist.sh <arm-build> <desktop-build> <dist>}
desktop=${2:?usage: dist.sh <arm-build> <desktop-build> <dist>}
dist=${3:?usage: dist.sh <arm-build> <desktop-build> <dist>}
web=${4:-}
web_files="index.html page.js page.css korvalin.js korvalin.wasm korvalin.daz"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for f in "$arm/handheld/korvalin" "$arm/handheld/korvalin.daz" \
  "$desktop/korvalin-demo-gp2x.exe" "$desktop/korvalin.daz"; do
  [ -f "$f" ] || { echo "dist: $f is missing (make arm and make desktop build it)"; exit 1; }
done
if [ -n "$web" ]; then
  for f in $web_files; do
    [ -f "$web/www/$f" ] || { echo "dist: $web/www/$f is missing (make web builds it)"; exit 1; }
  done
fi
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

archives="korvalin-gp2x.tar.gz korvalin-windows.zip"
if [ -n "$web" ]; then
  mkdir -p "$stage/web/korvalin-web"
  for f in $web_files; do
    stage_file "$web/www/$f" 0644 "$stage/web/korvalin-web/$f"
  done
  chmod 0755 "$stage/web/korvalin-web"
  touch -d "@$epoch" "$stage/web/korvalin-web"
  rm -f "$dist/korvalin-web.zip"
  (cd "$stage/web" && find korvalin-web -print | sort | zip -q -X -9 "$dist/korvalin-web.zip" -@)
  archives="$archives korvalin-web.zip"
fi

(cd "$dist" && sha256sum $archives)
