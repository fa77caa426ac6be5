#!/bin/bash
# The console program (QX_PLATFORM=handheld, built for ARM) under qemu-arm, as
# on the console: its button device "/dev/GPIO" and its menu program
# "/usr/gp2x/gp2xmenu" keep their real paths.
#  - qemu-arm's prefix (QEMU_LD_PREFIX, the sysroot's folders linked into
#    <workdir>/prefix) holds dev/GPIO: the emulator opens a path inside its
#    prefix where one exists there, so the program's open of "/dev/GPIO" reads
#    a FIFO that gpio_feed.py fills with button words in real time.
#  - The emulator does not redirect chdir or execve. The run therefore happens
#    in its own user and mount namespaces, where an overlay on /usr adds
#    /usr/gp2x/gp2xmenu (the ARM stand-in gp2xmenu.cpp) and a private
#    binfmt_misc instance starts ARM programs with qemu-arm, so the program's
#    chdir("/usr/gp2x") and execl of the menu work as on the console. Nothing
#    outside the namespaces changes; a machine that cannot give them (no user
#    namespaces, a kernel without sandboxed binfmt_misc or without overlays in
#    a user namespace) skips the test (77).
# Two runs:
#  1. Start held from the title into level 1, then L + R: the goodbye screen,
#     exit status 0, "zq58.cfg" and the log's closing line written, and the
#     menu program started in /usr/gp2x (its mark). Where Xvfb and ImageMagick
#     are installed, the program shows its screen on a virtual X server, and a
#     screenshot taken after Start must show level 1's label as the x86
#     build's replay of level 1 draws it (tests/lib/picture.py label).
#  2. No button device: the game ends after its first pass, as the button
#     reader asks, with the same checks.
#   console_run.sh <korvalin> <korvalin.daz> <menu-stand-in> <sysroot> <workdir> <x86-build>
set -uo pipefail
usage="usage: console_run.sh <korvalin> <korvalin.daz> <menu-stand-in> <sysroot> <workdir> <x86-build>"
if [ "${1:-}" != --inside ]; then
  [ $# -eq 6 ] || { echo "$usage"; exit 2; }
  for f in "$1" "$2" "$3"; do
    [ -f "$f" ] || { echo "console test FAILED: $f is missing"; exit 1; }
  done
  command -v qemu-arm >/dev/null || { echo "console test FAILED: qemu-arm is missing (make deps-arm)"; exit 1; }
  if ! unshare -Urm true 2>/dev/null; then
    echo "console test SKIPPED: no user and mount namespaces here"
    exit 77
  fi
  if command -v xvfb-run >/dev/null && command -v import >/dev/null; then
    exec xvfb-run -a -s "-screen 0 320x240x16" unshare -Urm "$0" --inside "$@"
  fi
  exec unshare -Urm "$0" --inside "$@"
fi
shift
prog=$1 archive=$2 menu=$3 sysroot=$4 work=$5 x86=$6
here=$(cd "$(dirname "$0")" && pwd)
lib=$(cd "$here/../lib" && pwd)
qemu=$(command -v qemu-arm)
fail=0
note() { echo "console test: $*"; }
bad() { echo "console test FAILED: $*"; fail=1; }

# A private binfmt_misc: ARM EABI executables (ELF32, little endian, machine
# 40) run under qemu-arm, which takes the processor and prefix from QEMU_CPU and
# QEMU_LD_PREFIX.
if ! mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null; then
  echo "console test SKIPPED: this kernel has no binfmt_misc of its own for a user namespace"
  exit 77
fi
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":qxarm:M::$magic:$mask:$qemu:" > /proc/sys/fs/binfmt_misc/register || { bad "binfmt_misc register"; exit 1; }

rm -rf "$work"
mkdir -p "$work/usr-upper/gp2x" "$work/usr-work" "$work/prefix/dev"
cp "$menu" "$work/usr-upper/gp2x/gp2xmenu"
if ! mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/usr-upper,workdir=$work/usr-work" /usr; then
  echo "console test SKIPPED: no overlay on /usr in a user namespace here (folder $work)"
  exit 77
fi
for entry in "$sysroot"/*; do
  [ "$(basename "$entry")" = dev ] || ln -s "$entry" "$work/prefix/$(basename "$entry")"
done
export QEMU_CPU=arm926 QEMU_LD_PREFIX=$work/prefix SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mark=/usr/gp2x/gp2xmenu.mark  # through the overlay: its upper folder is not to be touched while mounted

# run <name> <seconds>: the program in <workdir>/<name> with a copy of the
# archive, ended by the timeout at the latest; checks its status, its files
# and the menu's mark.
run() {
  local name=$1 limit=$2 dir=$work/$1 rc
  mkdir -p "$dir"
  cp "$prog" "$dir/korvalin"
  cp "$archive" "$dir/korvalin.daz"
  rm -f "$mark"
  (cd "$dir" && timeout "$limit" "$qemu" ./korvalin >"$dir/output.txt" 2>&1)
  rc=$?
  note "$name: exit status $rc"
  [ "$rc" = 0 ] || bad "$name: exit status $rc (124: still running after ${limit}s)"
  grep -q '^##GV-ascii-1.0.0' "$dir/zq58.cfg" 2>/dev/null || bad "$name: zq58.cfg not written"
  grep -q '^maxpeak memory = ' "$dir/debug.log" 2>/dev/null || bad "$name: debug.log lacks its closing line"
  if [ -f "$mark" ]; then
    grep -qx 'cwd /usr/gp2x' "$mark" && grep -qx 'argv0 /usr/gp2x/gp2xmenu' "$mark" ||
      bad "$name: the menu program ran, but not as /usr/gp2x/gp2xmenu in /usr/gp2x: $(tr '\n' ' ' <"$mark")"
    mv "$mark" "$dir/gp2xmenu.mark"
  else
    bad "$name: the menu program was not started"
  fi
}

# 1. With the button device: a FIFO fed in real time, words as the console
#    gives them (Start 0x100, L 0x400, R 0x800). The game's start-up screen
#    shows for 5.5 s; Start is held over its end into level 1, as in the
#    recorded level-1 replay, then L + R leave.
mkfifo "$work/prefix/dev/GPIO"
python3 "$here/gpio_feed.py" "$work/prefix/dev/GPIO" "$work/gpio-feed.status" 0:3 100:12 0:4 c00:1 &
feeder=$!
shooter=""
if [ -n "${DISPLAY:-}" ]; then
  # The screen 1.5 s after Start is let go, in level 1.
  (
    until [ "$(cat "$work/gpio-feed.status" 2>/dev/null)" = 2 ]; do sleep 0.2; done
    sleep 1.5
    import -window root "$work/level.png"
  ) &
  shooter=$!
  SDL_VIDEODRIVER=x11 run buttons 240
else
  run buttons 240
fi
kill "$feeder" 2>/dev/null
wait "$feeder" 2>/dev/null
feed_done=$(cat "$work/gpio-feed.status" 2>/dev/null)
[ "$feed_done" = "all" ] || bad "buttons: the program ended before it was given L + R (${feed_done:-nothing fed})"
rm -f "$work/prefix/dev/GPIO"
if [ -n "$shooter" ]; then
  kill "$shooter" 2>/dev/null
  wait "$shooter" 2>/dev/null
  # The reference: frame 280 of the recorded level-1 replay (in level 1, as
  # tests/data/level1.sha256 lists it), drawn by the x86 build.
  python3 "$lib/replay.py" run --game "$x86/korvalin" --archive "$archive" --work "$work/reference" \
    --shots 280 --timeout 120 "$here/../data/level1.replay" >/dev/null 2>&1
  if [ ! -f "$work/level.png" ]; then
    bad "buttons: no screenshot of the level"
  elif [ ! -f "$work/reference/shots/frame280.png" ]; then
    bad "buttons: the x86 build ($x86/korvalin) made no reference frame"
  else
    convert "$work/level.png" -depth 8 "rgb:$work/level.rgb" &&
      convert "$work/reference/shots/frame280.png" -depth 8 "rgb:$work/reference.rgb" &&
      python3 "$lib/picture.py" label "$work/level.rgb" "$work/reference.rgb" ||
      bad "buttons: the screen after Start is not level 1 (see $work/level.png)"
  fi
else
  note "no X server (xvfb-run and ImageMagick): level 1 is not checked by picture"
fi

# 2. Without the button device.
run no-device 120

if [ "$fail" = 0 ]; then
  note "passed (runs in $work)"
fi
exit "$fail"
