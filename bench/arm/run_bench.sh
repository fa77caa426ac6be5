#!/bin/bash
# The ARM frame benchmark: runs an ARM build of the game under qemu-arm (an
# ARM926 core) with our cycle-model TCG plugin (an ARM920T's cycles, see
# README.md) on recorded input, and prints per state the median, p99 and
# maximum cycles of a frame, the audio thread's cycles a second and the sum a
# second, the state switches and the program's start, then a profile by
# function in cycles.
#
#   run_bench.sh <arm-build> <sysroot> <host-build> <work-dir> [replay [first [last]]]
#
# <arm-build> holds the ARM program "korvalin": the console program (a build
# with QX_PLATFORM=handheld, as make dist ships it) or the host-platform one;
# <sysroot> the ARM libraries it was linked against; <host-build> the host
# build with the archive korvalin.daz and the archive tool daz. bench_shim.c,
# preloaded into the program, gives it a clock that moves on by the recording's
# frame time at each flip, mixes the sound in step with it (and records it),
# and reads the console program's buttons from the recording. With a replay
# file, only that replay is run and profiled (only its frames first ... last
# when given; frame 0 is the start). The plugin and the preloaded library are
# compiled into <work-dir> (the plugin's header comes from Debian's qemu source
# package, see fetch-plugin-header.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
arm=$(cd "${1:?usage: run_bench.sh <arm-build> <sysroot> <host-build> <work-dir> [replay]}" && pwd)
sysroot=$(cd "${2:?sysroot}" && pwd)
host=$(cd "${3:?host build}" && pwd)
work=${4:?work dir}
one=${5:-}
window=""
[ -n "${6:-}" ] && window+=",from=$6"
[ -n "${7:-}" ] && window+=",to=$7"
mkdir -p "$work"
work=$(cd "$work" && pwd)
prog=$arm/korvalin
for f in "$prog" "$host/korvalin.daz" "$host/tools/daz/daz"; do
  [ -e "$f" ] || { echo "run_bench: missing $f"; exit 1; }
done
command -v qemu-arm >/dev/null || { echo "run_bench: qemu-arm is not installed (package qemu-user)"; exit 1; }

console=0
grep -q '^QX_PLATFORM:STRING=handheld$' "$arm/CMakeCache.txt" 2>/dev/null && console=1

# The plugin, and the library preloaded into the program.
# (QX_PLUGIN_HEADER=<dir> shares one copy of the header between work folders.)
header=${QX_PLUGIN_HEADER:-$work/qemu}
"$here/fetch-plugin-header.sh" "$header"
plugin=$work/frame_count_plugin.so
if [ ! -f "$plugin" ] || [ "$here/frame_count_plugin.cpp" -nt "$plugin" ]; then
  g++ -std=c++17 -O2 -shared -fPIC -Wall -I"$header" "$here/frame_count_plugin.cpp" -o "$plugin"
fi
shim=$work/bench_shim.so
if [ ! -f "$shim" ] || [ "$here/bench_shim.c" -nt "$shim" ]; then
  arm-linux-gnueabi-gcc -std=gnu11 -O2 -g -shared -fPIC -Wall "$here/bench_shim.c" -o "$shim" -ldl -lpthread
fi

# play <folder> <replay> <sound file> [qemu options]: the program on a recording
# in <folder> (which holds the archive), run by the tests' replay runner.
# Window scale 1: the host program shows the display as the console does.
# The console program reads its buttons through the preloaded library.
play() {
  local dir=$1 replay=$2 sound=$3 emulator="qemu-arm|-cpu|arm926|-E|LD_PRELOAD=$shim"
  shift 3
  for option in "$@"; do emulator+="|$option"; done
  python3 "$here/../../tests/lib/replay.py" run --game "$prog" --archive "$dir/korvalin.daz" --work "$dir" \
    --timeout 3600 --emulator "$emulator" --env QX_SCALE=1 --env QEMU_LD_PREFIX="$sysroot" \
    --env QX_BENCH_GPIO=$console --env QX_BENCH_REPLAY="$replay" --env QX_BENCH_AUDIO="$sound" "$replay"
}
# The program's and its libraries' symbols at their addresses in the
# emulator, from two short probe runs (a replay that ends at once).
probe=$work/probe
rm -rf "$probe" && mkdir -p "$probe"
cp "$host/korvalin.daz" "$probe/"
echo end > "$probe/end.replay"
(play "$probe" "$probe/end.replay" "" -d page -D page.log >/dev/null 2>&1 &&
 play "$probe" "$probe/end.replay" "" -strace -D strace.log >/dev/null 2>&1) ||
  { echo "run_bench: the probe run of $prog failed"; exit 1; }
python3 "$here/symbols.py" "$prog" "$sysroot" "$probe/page.log" "$probe/strace.log" > "$work/korvalin.syms"

# Where frames end, which state runs, where switches begin and sections run.
addr() {
  local a
  a=$(awk -v n="$1" '{ name = $0; sub(/^[^ ]+ [^ ]+ /, "", name); if (name == n) { print $1; exit } }' "$work/korvalin.syms")
  [ -n "$a" ] || { echo "run_bench: no symbol $1 in $prog" >&2; exit 1; }
  echo "$a"
}
marks="frame=$(addr 'qxgfx_FlipScreen(bool)')"
marks+=",switch=$(addr 'CRoot_ZQ58::CreateStateByName(char const*)')"
marks+=",phase=$(addr 'CRoot::execute_file(char const*, char const*, bool)')"  # every script file run, with or without a label
marks+=",audio=$(addr 'st_mixAudio(void*, unsigned char*, int)')"
marks+=",lock=$(addr qx_bench_audio_lock),unlock=$(addr qx_bench_audio_unlock)"
for s in Startup:startup Choose:choose levelinit:levelinit Exit:exit; do
  marks+=",state=$(addr "CState_${s%%:*}::Action(float)"):${s##*:}"
done

# One run: <name> <replay> <archive>; frames go to <name>.frames, the profile
# to <name>.profile, the mixed sound to <name>.sound (its SHA-256 is printed:
# a change that must not change the sound keeps it).
run() {
  local name=$1 replay=$2 archive=$3 dir=$work/run-$1
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$archive" "$dir/korvalin.daz"
  (play "$dir" "$replay" "$work/$name.sound" -plugin "$plugin,$marks,out=$work/$name.frames,syms=$work/korvalin.syms,prof=$work/$name.profile$window" \
     >"$dir/stdout.txt" 2>&1) || { echo "run_bench: $name failed:"; tail -5 "$dir/stdout.txt"; exit 1; }
  echo "sound of the $name run: $(sha256sum < "$work/$name.sound" | cut -d' ' -f1) ($(stat -c %s "$work/$name.sound") bytes)"
}

# What the table says of the program measured.
notes=()
if [ $console = 1 ]; then
  title="the console program ($prog)"
  notes+=("flip: under SDL's dummy video driver the full-screen double-buffered surface is plain memory that")
  notes+=("no flip swaps: the game draws into it and the flip copies nothing. On a console whose SDL flips")
  notes+=("hardware pages, the flip copies the frame into the page (one 150 KB copy, about 0.3 M, not in")
  notes+=("these figures); the frame buffer's own memory is not modelled")
else
  title="the host-platform program ($prog), window scale 1"
  notes+=("flip: at window scale 1 the game draws into SDL's window surface and the flip copies nothing")
fi
note_args=()
for n in "${notes[@]}"; do note_args+=(--note "$n"); done

if [ -n "$one" ]; then
  run replay "$(cd "$(dirname "$one")" && pwd)/$(basename "$one")" "$host/korvalin.daz"
  python3 "$here/report.py" --title "$title" "${note_args[@]}" --profile "$work/replay.profile" ${6:+--window "$6" "${7:-999999999}"} "$work/replay.frames"
  exit 0
fi

# The victory screen comes after the last level: an archive of the shipped
# data with one level reaches it after level 1.
rm -rf "$work/victory-data" && mkdir -p "$work/victory-data"
"$host/tools/daz/daz" extract "$host/korvalin.daz" "$work/victory-data" >/dev/null
find "$work/victory-data" -name '*.cfg' -exec sed -i -E 's/^varmgr\.LEVELS=[0-9]+/varmgr.LEVELS=1/' {} +
"$host/tools/daz/daz" pack "$work/victory-data" "$work/victory.daz" >/dev/null

run states "$here/states.replay" "$host/korvalin.daz"
run victory "$here/victory.replay" "$work/victory.daz"
python3 "$here/report.py" --title "$title" "${note_args[@]}" --profile "$work/states.profile" "$work/states.frames" --victory "$work/victory.frames"
