#!/bin/bash
# The desktop program under Wine on a virtual X server, with a fresh Wine prefix
# and timeouts:
#  1. the driver check program (qx_desktop_check.exe): every mapped key pressed
#     with xdotool must be reported with its key code, a 32-bit display must be
#     refused, both Ctrl keys end it with status 0, and a screenshot of the
#     window must show the skin picture around the game screen and, on the game
#     screen, the check program's test picture converted to RGB555;
#     with a sound server, the DirectSound buffer operations must work;
#  2. the game (korvalin-demo-gp2x.exe with korvalin.daz): it starts, takes key
#     presses, ends by both Ctrl keys with status 0 and writes "zq58.cfg".
# Screenshots land in <desktop-build>/wine-test/.
#   run.sh <desktop-build>      (inside an X server: run it under xvfb-run -a)
set -uo pipefail
build=$(cd "${1:?usage: run.sh <desktop-build>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$build/wine-test
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
fail=0
note() { echo "desktop test: $*"; }
bad() { echo "desktop test FAILED: $*"; fail=1; }

# Real-time sound: a private PulseAudio server with a null sink when
# PulseAudio is installed; without it DirectSound finds no device and the
# programs run silent, as they must.
pa_pid=""
if command -v pulseaudio >/dev/null; then
  export XDG_RUNTIME_DIR=$work/pulse
  mkdir -p "$XDG_RUNTIME_DIR"
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --load="module-null-sink sink_name=null" \
    --load="module-native-protocol-unix" >/dev/null 2>&1 &
  pa_pid=$!
  sleep 2
fi
trap '[ -n "$pa_pid" ] && kill "$pa_pid" 2>/dev/null' EXIT

timeout 300 wineboot -i >/dev/null 2>&1 || { bad "wineboot"; exit 1; }

# Waits for the window titled $1 and prints its X id.
wait_window() {
  for _ in $(seq 90); do
    wid=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 1
  done
  return 1
}

tap() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.25; }
chord() { xdotool keydown Control_L keydown Control_R; sleep 1; xdotool keyup Control_L keyup Control_R; }

# --- 1. driver check ---------------------------------------------------------
run=$work/check
mkdir -p "$run"
cp "$build/qx_desktop_check.exe" "$run/"
{ (cd "$run" && timeout 120 wine qx_desktop_check.exe >/dev/null 2>&1); echo $? >"$run/status"; } &
prog=$!
sleep 0.5
if wid=$(wait_window qx_desktop_check); then
  sleep 2
  xdotool windowactivate "$wid" 2>/dev/null
  sleep 1
  import -window root "$work/check.png"
  for k in Up Left Down Right F1 F2 a b x y Prior Next space Tab Return Escape z; do tap "$k"; done
  chord
else
  bad "the check program's window did not appear"
fi
wait "$prog"
status=$(cat "$run/status" 2>/dev/null)
[ "$status" = 0 ] || bad "check program exit status $status"
report=$run/drvcheck.lines
if [ -f "$run/drvcheck.txt" ]; then
  tr -d '\r' <"$run/drvcheck.txt" >"$report"  # written in Windows text mode
else
  bad "no drvcheck.txt"
  report=/dev/null
fi
grep -qx "mode32: 1" "$report" || bad "a 32-bit display was not refused"
grep -qx "mode16: 0" "$report" || bad "the 16-bit display was not set"
grep -qx "exit chord" "$report" || bad "both Ctrl keys did not end the check program"
keys=$(grep '^key ' "$report" | cut -d' ' -f2 | sort -n | tr '\n' ' ')
want="32 65 66 88 89 160 161 176 177 178 179 180 181 209 210 "
[ "$keys" = "$want" ] || bad "keys reported: '$keys', expected '$want'"
grep '^sound' "$report"
if [ -n "$pa_pid" ]; then
  grep -qx "sound: lock 0 length 1.00 play 0 status 1 loop 0 status -1 stopped 0" "$report" ||
    bad "DirectSound buffer operations"
fi

# Screenshot: the client area against the skin picture and the test picture.
if [ -f "$work/check.png" ] && client=$(grep '^client: ' "$report"); then
  set -- $client
  cx=$2 cy=$3
  convert "$work/check.png" -crop "640x480+$cx+$cy" +repage -depth 8 "rgb:$work/client.rgb"
  convert "$build/skin.png" -depth 8 "rgb:$work/skin.rgb"
  python3 "$here/compare.py" "$work/client.rgb" "$work/skin.rgb" || bad "screenshot differs"
  convert "$work/check.png" -crop "640x480+$cx+$cy" +repage "$work/check-client.png"
else
  bad "no screenshot or client position"
fi

# --- 2. the game ---------------------------------------------------------------
run=$work/game
mkdir -p "$run"
cp "$build/korvalin-demo-gp2x.exe" "$run/"
if [ -f "$build/korvalin.daz" ]; then
  cp "$build/korvalin.daz" "$run/"
  { (cd "$run" && timeout 180 wine korvalin-demo-gp2x.exe >/dev/null 2>&1); echo $? >"$run/status"; } &
  prog=$!
  sleep 0.5
  if wid=$(wait_window korvalin-demo-gp2x); then
    sleep 8
    xdotool windowactivate "$wid" 2>/dev/null
    sleep 1
    import -window root "$work/game-choose.png"
    # From the choose screen into a level, a few moves, and out.
    for k in F1 a a x Down y Left Right; do tap "$k"; done
    sleep 2
    import -window root "$work/game-level.png"
    chord
  else
    bad "the game's window did not appear"
  fi
  wait "$prog"
  status=$(cat "$run/status" 2>/dev/null)
  [ "$status" = 0 ] || bad "game exit status $status"
  head -1 "$run/zq58.cfg" 2>/dev/null | grep -qx "##GV-ascii-1.0.0" || bad "zq58.cfg not written"
else
  bad "$build/korvalin.daz missing"
fi

wineserver -k 2>/dev/null  # this prefix's server only
[ $fail = 0 ] && note "passed"
exit $fail
