#!/bin/sh
# Makes the autoplayed replays of tests/data again, with their golden lists
# and frames (<name>.sha256 and the PNGs in <name>/), after a change of the
# rules, the levels or anything else that changes the course of a game:
#   tools/autoplay/make_replays.sh [<build folder>]      (default: build)
# Needs the host build's korvalin, korvalin-autoplay and korvalin.daz. Then
# look at the new frames in tests/data/<name>/ (git shows which changed).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
data=$top/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, settings file ("-" for none), autoplay options
make_one() {
  name=$1 settings=$2
  shift 2
  rm -rf "$work/$name" && mkdir -p "$work/$name"
  cp "$build/korvalin.daz" "$work/$name/"
  [ "$settings" = - ] || cp "$data/$settings" "$work/$name/zq58.cfg"
  (cd "$work/$name" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$build/korvalin-autoplay" "$data/$name.replay" --ref "$data/$name.sha256" "$@")
  set -- -DUPDATE=1 -DPYTHON=python3 -DKORVALIN="$build/korvalin" -DARCHIVE="$build/korvalin.daz" \
    -DREPLAY="$data/$name.replay" -DREF="$data/$name.sha256" -DWORKDIR="$build/tests/data/e2e_$name"
  [ "$settings" = - ] || set -- "$@" -DSETTINGS="$data/$settings"
  cmake "$@" -P "$data/e2e_replay.cmake"
}

make_one level1 - --single
make_one levels - --pause 2
make_one gameover - --lose
for n in 2 3 4 5 6 7 8; do
  make_one level$n reached8.cfg --start $n
done
# The endless level, open after the victory (REACHED 9), played for a while
# and lost.
make_one endless won.cfg --start 9
