#!/bin/bash
# The desktop program under Wine on a virtual X server, with a fresh Wine prefix
# and timeouts:
#  1. the driver check program (qx_desktop_check.exe): every mapped key pressed
#     with xdotool must be reported with its key code, a 32-bit display must be
#     refused, both Ctrl keys end it with status 0, a click on the game screen
#     is reported at its game screen pixel, a drag by the skin moves the
#     window, and a screenshot of the window must show the skin picture around
#     the game screen and, on it, the check program's test picture converted to
#     RGB555; with a sound server, the DirectSound buffer operations must work.
#     Run again, it must end with status 0 when its window is closed (Alt+F4);
#  2. the game (korvalin-demo-gp2x.exe with korvalin.daz), recording its input
#     at a fixed frame time: from the choose screen into level 1 by F1, a few
#     moves, a screenshot, out by both Ctrl keys with status 0 and a written
#     "zq58.cfg"; started again beside that file, START takes it into level 1
#     once more; then the Linux build (<linux-build>/korvalin) replays the
#     recording and one of its frames must be the screenshot's game screen;
#  3. the game replays tests/data/level1.replay, headless in spirit (as fast
#     as it goes), and every reference frame of the Linux build
#     (tests/data/level1.sha256) must be the same, byte for byte.
# Screenshots land in <desktop-build>/wine-test/.
#   run.sh <desktop-build> <linux-build>   (inside an X server: run it under xvfb-run -a)
set -uo pipefail
build=$(cd "${1:?usage: run.sh <desktop-build> <linux-build>}" && pwd) || exit 1
host=$(cd "${2:?usage: run.sh <desktop-build> <linux-build>}" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$build/wine-test
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
fail=0
cx="" cy=""  # where the client area lies on the screen (from the check program)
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

for f in "$build/qx_desktop_check.exe" "$build/korvalin-demo-gp2x.exe" "$build/korvalin.daz" "$build/skin.png" \
  "$host/korvalin"; do
  [ -f "$f" ] || { bad "$f is missing (make desktop builds it)"; exit 1; }
done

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

# Waits (at most $4 tries) until the window's game screen shows the white
# pixels of the reference frame $1 inside the rectangle $2 ("x y w h"), with
# $5 = --any-height at any height; the last screenshot is left in $3.
wait_screen() {
  local ref=$1 rect=$2 png=$3
  for _ in $(seq "$4"); do
    import -window root "$png" 2>/dev/null &&
      convert "$png" -crop "640x480+$cx+$cy" +repage -depth 8 "rgb:$png.rgb" 2>/dev/null &&
      python3 "$here/shows.py" "$png.rgb" "$ref" $rect ${5:-} && return 0
    sleep 1
  done
  return 1
}
# On the game's choose screen (the white lines of its controls panel), F1 (START) must
# show the level's "LEVEL 1" label; screenshots <work>/$1-choose.png and
# $1-started.png, $2 ends the complaints.
enter_level() {
  wait_screen "$work/choose.rgb" "112 52 200 84" "$work/$1-choose.png" 90 ||
    bad "the choose screen did not appear$2"
  tap F1
  wait_screen "$work/label.rgb" "0 0 90 14" "$work/$1-started.png" 60 --any-height ||
    bad "START did not take the game into level 1$2"
}
chord() { xdotool keydown Control_L keydown Control_R; sleep 1; xdotool keyup Control_L keyup Control_R; }

# Starts the desktop build's program $2 in the folder $1 under Wine, in the
# background, with the environment assignments that follow; its exit status
# lands in $1/status. `finish <folder>` waits for it and sets $status.
start() {
  local dir=$1 exe=$2
  shift 2
  mkdir -p "$dir"
  cp "$build/$exe" "$dir/"
  { (cd "$dir" && env "$@" timeout 240 wine "$exe" >/dev/null 2>&1); echo $? >"$dir/status"; } &
  prog=$!
  sleep 0.5
}
finish() { wait "$prog"; status=$(cat "$1/status" 2>/dev/null); }

# --- 1. driver check ---------------------------------------------------------
run=$work/check
start "$run" qx_desktop_check.exe
if wid=$(wait_window qx_desktop_check); then
  sleep 2
  xdotool windowactivate "$wid" 2>/dev/null
  sleep 1
  import -window root "$work/check.png"
  for k in Up Left Down Right F1 F2 a b x y Prior Next space Tab Return Escape z; do tap "$k"; done
  if set -- $(tr -d '\r' <"$run/drvcheck.txt" 2>/dev/null | grep '^client: ') && [ $# = 3 ]; then
    x0=$2 y0=$3
    # A click on the game screen at game screen pixel (100, 50), down and up
    # at once like a touchpad's tap.
    xdotool mousemove $((x0 + 158 + 100)) $((y0 + 126 + 50)); sleep 0.3
    xdotool click 1; sleep 0.5
    # A drag by the skin, 40 right and 30 down.
    xdotool mousemove $((x0 + 60)) $((y0 + 60)); sleep 0.3
    xdotool mousedown 1; sleep 0.3
    xdotool mousemove $((x0 + 80)) $((y0 + 75)); sleep 0.2
    xdotool mousemove $((x0 + 100)) $((y0 + 90)); sleep 0.3
    xdotool mouseup 1; sleep 0.5
  fi
  chord
else
  bad "the check program's window did not appear"
fi
finish "$run"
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
grep -qx "press 100 50" "$report" || bad "a click on the game screen was not reported at (100, 50): $(grep '^press' "$report" | tr '\n' ' ')"
if set -- $(grep '^client: ' "$report") && [ $# = 3 ]; then
  moved="client-end: $(($2 + 40)) $(($3 + 30))"
  grep -qx "$moved" "$report" || bad "dragging by the skin did not move the window ($(grep '^client-end' "$report"), expected $moved)"
fi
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

# Closing the window (Alt+F4, the system menu's close) ends the program after
# its current pass, with status 0.
run=$work/close
start "$run" qx_desktop_check.exe
if wid=$(wait_window qx_desktop_check); then
  sleep 2
  xdotool windowactivate "$wid" 2>/dev/null
  sleep 0.5
  xdotool key alt+F4
else
  bad "the check program's window did not appear again"
fi
finish "$run"
[ "$status" = 0 ] || bad "closed check program exit status $status"
tr -d '\r' <"$run/drvcheck.txt" 2>/dev/null | grep -qx "closed" || bad "closing the window did not end the check program"

# --- 2. the game, driven by keys, against the Linux build ---------------------
# The game runs at a fixed frame time and records the button word of every
# update. xdotool takes it from the choose screen into level 1, moves and
# turns the stone, takes a screenshot, marks that moment with Page Down
# (volume down, which changes no picture) and leaves by both Ctrl keys. The
# Linux build then replays the recording, which plays the same game (the
# engine's own random numbers are the same on both), and one of its frames
# just before the mark must be the screenshot's game screen.
run=$work/game
if [ -f "$build/korvalin.daz" ]; then
  # A first start, as in a fresh clone: no settings left by an earlier run.
  rm -rf "$run"
  mkdir -p "$run"
  cp "$build/korvalin.daz" "$run/"
  start "$run" korvalin-demo-gp2x.exe KORVALIN_RECORD=keys.rec KORVALIN_FRAMETIME=0.0333333
  convert "$root/docs/screenshots/choose.png" -depth 8 "rgb:$work/choose.rgb"
  convert "$root/docs/screenshots/level1.png" -depth 8 "rgb:$work/label.rgb"
  # Every window is centred, so the game's client area lies where the check
  # program's did.
  if [ -z "$cx" ]; then
    bad "no client position to look at the game's window"; wineserver -k 2>/dev/null
  elif wid=$(wait_window korvalin-demo-gp2x); then
    xdotool windowactivate "$wid" 2>/dev/null
    enter_level game ""
    sleep 1
    for k in a a y Down b x; do tap "$k"; done
    sleep 1.5
    import -window root "$work/game-level.png"
    tap Next
    sleep 1
    chord
  else
    bad "the game's window did not appear"
  fi
  finish "$run"
  [ "$status" = 0 ] || bad "game exit status $status"
  head -1 "$run/zq58.cfg" 2>/dev/null | grep -qx "##GV-ascii-1.0.0" || bad "zq58.cfg not written"

  # A second start in the same folder, with the settings the first one saved:
  # START takes it into level 1 again, and both Ctrl keys end it.
  again=$work/again
  rm -rf "$again"
  mkdir -p "$again"
  cp "$build/korvalin.daz" "$run/zq58.cfg" "$again/" 2>/dev/null
  start "$again" korvalin-demo-gp2x.exe KORVALIN_FRAMETIME=0.0333333
  if [ -n "$cx" ] && wid=$(wait_window korvalin-demo-gp2x); then
    xdotool windowactivate "$wid" 2>/dev/null
    enter_level again " on the second start"
    chord
  else
    bad "the game's window did not appear on the second start"
  fi
  finish "$again"
  [ "$status" = 0 ] || bad "second start: game exit status $status"
else
  bad "$build/korvalin.daz missing"
fi

# The same recorded input on the Linux build.
if [ -f "$run/keys.rec" ] && [ -f "$work/game-level.png" ] && [ -n "$cx" ]; then
  tr -d '\r' <"$run/keys.rec" >"$work/keys.replay"
  # The update at which Page Down (bit 0x20000) first shows; the game draws
  # at most one frame per update, so the screenshot's frame lies before it.
  mark=$(python3 - "$work/keys.replay" <<'PY'
import re, sys
u = 0
for line in open(sys.argv[1]):
    m = re.match(r"\s*([0-9a-fA-F]+)\b[^*#]*(?:\*(\d+))?", line)
    if not m or line.lstrip().startswith(("frametime", "end")):
        continue
    if int(m.group(1), 16) & 0x20000:
        print(u + 1)
        break
    u += int(m.group(2) or 1)
PY
)
  if [ -z "$mark" ]; then
    bad "the recording holds no Page Down"
  else
    linux=$work/linux
    rm -rf "$linux"
    mkdir -p "$linux/shots"
    cp "$host/korvalin.daz" "$linux/"
    first=$((mark > 400 ? mark - 400 : 1))
    frames=$(seq -s, "$first" "$mark")
    (cd "$linux" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      KORVALIN_REPLAY="$work/keys.replay" KORVALIN_SHOTS="$linux/shots:$frames" timeout 120 "$host/korvalin") ||
      bad "the Linux build's replay ended with $?"
    mkdir -p "$linux/raw"
    convert "$work/game-level.png" -crop "640x480+$cx+$cy" +repage -depth 8 "rgb:$work/level-client.rgb"
    convert "$work/game-level.png" -crop "640x480+$cx+$cy" +repage "$work/level-client.png"
    if ls "$linux/shots/"*.png >/dev/null 2>&1; then
      mogrify -path "$linux/raw" -format rgb -depth 8 "$linux/shots/"*.png
      # Latest frames first: the screenshot was taken just before the mark.
      python3 "$here/compare.py" "$work/level-client.rgb" "$work/skin.rgb" --label "$work/label.rgb" \
        --frames $(ls "$linux/raw" | tr -dc '0-9\n' | sort -rn | sed "s|.*|$linux/raw/frame&.rgb|") || bad "the level screenshot is no frame of the Linux build"
    else
      bad "the Linux build wrote no frames"
    fi
  fi
else
  bad "no recording or level screenshot to compare"
fi

# --- 3. level 1's recording against the Linux build's reference frames -------
# The Windows program replays the recording as fast as it goes and writes the
# reference frames; each must be the Linux build's, byte for byte (the same
# game, the same pictures, the same PNG encoding).
run=$work/level1
ref=$root/tests/data/level1.sha256
rm -rf "$run"
mkdir -p "$run/shots"
cp "$build/korvalin.daz" "$run/"
tr -d '\r' <"$root/tests/data/level1.replay" >"$run/level1.replay"
frames=$(sed -n 's/^frame\([0-9]*\) .*/\1/p' "$ref" | paste -sd,)
start "$run" korvalin-demo-gp2x.exe KORVALIN_REPLAY=level1.replay KORVALIN_PACE=0 "KORVALIN_SHOTS=shots:$frames"
# A window without the input runs no frames: give it the input.
if wid=$(wait_window korvalin-demo-gp2x); then
  xdotool windowactivate "$wid" 2>/dev/null
else
  bad "the game's window did not appear for the level 1 replay"
fi
finish "$run"
[ "$status" = 0 ] || bad "level 1 replay: game exit status $status"
checked=0 differ=0
while read -r name want; do
  case $name in frame[0-9]*) ;; *) continue ;; esac
  if [ ! -f "$run/shots/$name.png" ]; then
    bad "level 1 replay: no $name (the game ended early?)"
    continue
  fi
  got=$(sha256sum "$run/shots/$name.png" | cut -d' ' -f1)
  checked=$((checked + 1))
  if [ "$got" != "$want" ]; then
    differ=$((differ + 1))
    [ $differ -le 5 ] && bad "level 1 replay: $name differs from the Linux build's ($run/shots/$name.png)"
  fi
done <"$ref"
note "level 1 replay: $checked frames compared with the Linux reference, $differ differ"
[ $checked -gt 0 ] || bad "level 1 replay: no frame compared"

wineserver -k 2>/dev/null  # this prefix's server only
[ $fail = 0 ] && note "passed"
exit $fail
