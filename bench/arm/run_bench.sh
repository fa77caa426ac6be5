#!/bin/bash
# The ARM frame benchmark: runs the ARM build of the game under qemu-arm (an
# ARM926 core) with our instruction-counting TCG plugin on recorded input, and
# prints the ARM instructions per steady frame of every state, the state
# switches and the program's start, then a profile by function.
#
#   run_bench.sh <arm-build> <sysroot> <host-build> <work-dir> [replay [first [last]]]
#
# <arm-build> holds the ARM program "korvalin"; <sysroot> the ARM libraries it
# was linked against; <host-build> the host build with the archive korvalin.daz
# and the archive tool daz. With a replay file, only that replay is run and
# profiled (only its frames first ... last when given; frame 0 is the start). The plugin is compiled into <work-dir> (its header comes from
# Debian's qemu source package, see fetch-plugin-header.sh).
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

# The plugin.
"$here/fetch-plugin-header.sh" "$work/qemu"
plugin=$work/frame_count_plugin.so
if [ ! -f "$plugin" ] || [ "$here/frame_count_plugin.cpp" -nt "$plugin" ]; then
  g++ -std=c++17 -O2 -shared -fPIC -Wall -I"$work/qemu" "$here/frame_count_plugin.cpp" -o "$plugin"
fi

# The program's and its libraries' symbols at their addresses in the
# emulator, from two short probe runs (a replay that ends at once).
# Window scale 1: the host program shows the display as the console does.
env_run=(env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QX_SCALE=1 QEMU_LD_PREFIX="$sysroot")
probe=$work/probe
rm -rf "$probe" && mkdir -p "$probe"
cp "$host/korvalin.daz" "$probe/"
echo end > "$probe/end.replay"
(cd "$probe" && "${env_run[@]}" KORVALIN_REPLAY=end.replay timeout 300 qemu-arm -cpu arm926 -d page -D page.log "$prog" >/dev/null 2>&1 &&
 "${env_run[@]}" KORVALIN_REPLAY=end.replay timeout 300 qemu-arm -cpu arm926 -strace -D strace.log "$prog" >/dev/null 2>&1) ||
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
marks+=",phase=$(addr 'CRoot::Execute(char const*, char const*)')"
for s in Startup:startup Choose:choose levelinit:levelinit Exit:exit; do
  marks+=",state=$(addr "CState_${s%%:*}::Action(float)"):${s##*:}"
done

# One run: <name> <replay> <archive>; frames go to <name>.frames, the profile
# to <name>.profile.
run() {
  local name=$1 replay=$2 archive=$3 dir=$work/run-$1
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$archive" "$dir/korvalin.daz"
  (cd "$dir" && "${env_run[@]}" KORVALIN_REPLAY="$replay" timeout 1800 qemu-arm -cpu arm926 \
     -plugin "$plugin,$marks,out=$work/$name.frames,syms=$work/korvalin.syms,prof=$work/$name.profile$window" \
     "$prog" >"$dir/stdout.txt" 2>&1) || { echo "run_bench: $name failed:"; tail -5 "$dir/stdout.txt"; exit 1; }
}

if [ -n "$one" ]; then
  run replay "$(cd "$(dirname "$one")" && pwd)/$(basename "$one")" "$host/korvalin.daz"
  python3 "$here/report.py" --profile "$work/replay.profile" ${6:+--window "$6" "${7:-999999999}"} "$work/replay.frames"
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
python3 "$here/report.py" --profile "$work/states.profile" "$work/states.frames" --victory "$work/victory.frames"
