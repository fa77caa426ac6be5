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
# Screenshots land in <desktop-build>/wine-test/. Every wait polls for what it
# waits for (a window, a line of the check program's report, a picture on the
# screen, a program's end, a mark in the recording), up to a limit; the only
# fixed pauses pace the synthetic input (a key held, the steps of a drag).
# The headless runs, the replay format and the pictures' geometry come from
# tests/lib (replay.py, picture.py).
#   run.sh <desktop-build> <linux-build>   (inside an X server: run it under xvfb-run -a)
set -uo pipefail
build=$(cd "${1:?usage: run.sh <desktop-build> <linux-build>}" && pwd) || exit 1
host=$(cd "${2:?usage: run.sh <desktop-build> <linux-build>}" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
lib=$root/tests/lib
work=$build/wine-test
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
fail=0
cx="" cy=""  # where the client area lies on the screen (from the check program)
note() { echo "desktop test: $*"; }
bad() { echo "desktop test FAILED: $*"; fail=1; }
# poll <tries> <pause> <command>...: runs the command until it succeeds, at
# most <tries> times with <pause> seconds between; fails when it never does.
poll() {
  local tries=$1 pause=$2
  shift 2
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep "$pause"
  done
  return 1
}
# The skin's client size and game screen corner (drv/desktop/drv_skin.h).
read -r client_w client_h screen_x0 screen_y0 _ _ < <(python3 "$lib/picture.py" geometry)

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
  poll 100 0.1 test -S "$XDG_RUNTIME_DIR/pulse/native" || note "the sound server did not open its socket"
fi
trap '[ -n "$pa_pid" ] && kill "$pa_pid" 2>/dev/null' EXIT

for f in "$build/qx_desktop_check.exe" "$build/korvalin-demo-gp2x.exe" "$build/korvalin.daz" "$build/skin.png" \
  "$host/korvalin"; do
  [ -f "$f" ] || { bad "$f is missing (make desktop builds it)"; exit 1; }
done

timeout 300 wineboot -i >/dev/null 2>&1 || { bad "wineboot"; exit 1; }
convert "$build/skin.png" -depth 8 "rgb:$work/skin.rgb"

# Waits for the window titled $1 and prints its X id.
find_window() {
  wid=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$wid" ] && echo "$wid"
}
wait_window() { poll 180 0.5 find_window "$1"; }
# Gives the window $1 the input and waits until it has it (a short while at
# most: without a window manager X may not tell).
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
activate() {
  xdotool windowactivate "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
  poll 20 0.1 focused "$1"
  return 0
}
# The check program's report in the folder $1 (written in Windows text mode)
# has a line matching $2; `reports` counts such lines.
reported() { tr -d '\r' <"$1/drvcheck.txt" 2>/dev/null | grep -q "$2"; }
reports() { tr -d '\r' <"$1/drvcheck.txt" 2>/dev/null | grep -c "$2"; }
more_reports() { [ "$(reports "$1" "$2")" -gt "$3" ]; }

# A key pressed and let go: held for a few of the game's updates, then a
# pause of as long, so that the next key falls into later updates.
tap() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.25; }

# A screenshot $1 of the client area, also as raw RGB ($1.rgb).
client_shot() {
  import -window root "$1" 2>/dev/null &&
    convert "$1" -crop "${client_w}x${client_h}+$cx+$cy" +repage "$1" 2>/dev/null &&
    convert "$1" -depth 8 "rgb:$1.rgb" 2>/dev/null
}
# A screenshot $1 whose game screen passes tests/lib/picture.py with the
# arguments that follow.
shot_shows() {
  local png=$1
  shift
  client_shot "$png" && python3 "$lib/picture.py" "$1" "$png.rgb" "${@:2}" >/dev/null
}
# The check program's client area shows the skin and its test picture.
shows_pattern() {
  client_shot "$work/check-client.png" && python3 "$here/compare.py" "$work/check-client.png.rgb" "$work/skin.rgb" >/dev/null
}
# On the game's choose screen (the white lines of its controls panel), F1 (START) must
# show the level's "LEVEL 1" label; screenshots <work>/$1-choose.png and
# $1-started.png, $2 ends the complaints.
enter_level() {
  poll 90 1 shot_shows "$work/$1-choose.png" shows "$work/choose.rgb" 112 52 200 84 ||
    bad "the choose screen did not appear$2"
  tap F1
  poll 60 1 shot_shows "$work/$1-started.png" label "$work/label.rgb" ||
    bad "START did not take the game into level 1$2"
}
# Page Down (volume down) in a recording: the button word's bit 0x20000.
page_down=20000
recorded_mark() { [ -n "$(python3 "$lib/replay.py" mark "$1" "$page_down" 2>/dev/null)" ]; }
# Both Ctrl keys, held until the program started in the folder $1 has ended.
ended() { [ -s "$1/status" ]; }
chord() {
  xdotool keydown Control_L keydown Control_R
  poll 100 0.1 ended "$1"
  xdotool keyup Control_L keyup Control_R
}

# Starts the desktop build's program $2 in the folder $1 under Wine, in the
# background, with the environment assignments that follow; its exit status
# lands in $1/status. `finish <folder>` waits for it and sets $status.
start() {
  local dir=$1 exe=$2
  shift 2
  mkdir -p "$dir"
  cp "$build/$exe" "$dir/"
  rm -f "$dir/status"
  { (cd "$dir" && env "$@" timeout 240 wine "$exe" >/dev/null 2>&1); echo $? >"$dir/status"; } &
  prog=$!
}
finish() { wait "$prog"; status=$(cat "$1/status" 2>/dev/null); }

# --- 1. driver check ---------------------------------------------------------
run=$work/check
start "$run" qx_desktop_check.exe
if wid=$(wait_window qx_desktop_check); then
  # The display is set and the client area's place reported before the
  # program's loop starts.
  poll 100 0.1 reported "$run" '^client: ' || bad "the check program reported no client position"
  if set -- $(tr -d '\r' <"$run/drvcheck.txt" 2>/dev/null | grep '^client: ') && [ $# = 3 ]; then
    cx=$2 cy=$3
  fi
  activate "$wid"
  # The test picture on the game screen (its RGB555 conversion, exactly).
  if [ -n "$cx" ]; then
    poll 50 0.2 shows_pattern || note "the test picture did not show"
  fi
  # 17 keys, 13 of them mapped: their lines are waited for.
  for k in Up Left Down Right F1 F2 a b x y Prior Next space Tab Return Escape z; do tap "$k"; done
  poll 50 0.1 more_reports "$run" '^key ' 12 || note "fewer key lines than mapped keys"
  if [ -n "$cx" ]; then
    x0=$cx y0=$cy
    # A click on the game screen at game screen pixel (100, 50), down and up
    # at once like a touchpad's tap.
    xdotool mousemove $((x0 + screen_x0 + 100)) $((y0 + screen_y0 + 50)); sleep 0.3
    xdotool click 1
    poll 50 0.1 reported "$run" '^press ' || note "no press line"
    # A drag by the skin, 40 right and 30 down, in steps paced for Wine's
    # move loop; the window's new place is waited for.
    moved() { [ "$(xdotool getwindowgeometry "$wid" 2>/dev/null | sed -n 's/ *Position: \([0-9]*,[0-9]*\).*/\1/p')" != "$1" ]; }
    place=$(xdotool getwindowgeometry "$wid" 2>/dev/null | sed -n 's/ *Position: \([0-9]*,[0-9]*\).*/\1/p')
    xdotool mousemove $((x0 + 60)) $((y0 + 60)); sleep 0.3
    xdotool mousedown 1; sleep 0.3
    xdotool mousemove $((x0 + 80)) $((y0 + 75)); sleep 0.2
    xdotool mousemove $((x0 + 100)) $((y0 + 90)); sleep 0.3
    xdotool mouseup 1
    poll 50 0.1 moved "$place" || note "the window did not move"
  fi
  chord "$run"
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
if [ -f "$work/check-client.png.rgb" ]; then
  python3 "$here/compare.py" "$work/check-client.png.rgb" "$work/skin.rgb" || bad "screenshot differs"
else
  bad "no screenshot or client position"
fi

# Closing the window (Alt+F4, the system menu's close) ends the program after
# its current pass, with status 0.
run=$work/close
start "$run" qx_desktop_check.exe
if wid=$(wait_window qx_desktop_check); then
  poll 100 0.1 reported "$run" '^client: ' || bad "the check program reported no client position again"
  activate "$wid"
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
    activate "$wid"
    enter_level game ""
    for k in a a y Down b x; do tap "$k"; done
    client_shot "$work/level-client.png" || bad "no screenshot of the level"
    # The mark is in the recording once the game has taken the key's update.
    tap Next
    poll 100 0.1 recorded_mark "$run/keys.rec" || bad "the game did not record Page Down"
    chord "$run"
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
    activate "$wid"
    enter_level again " on the second start"
    chord "$again"
  else
    bad "the game's window did not appear on the second start"
  fi
  finish "$again"
  [ "$status" = 0 ] || bad "second start: game exit status $status"
else
  bad "$build/korvalin.daz missing"
fi

# The same recorded input on the Linux build.
if [ -f "$run/keys.rec" ] && [ -f "$work/level-client.png.rgb" ] && [ -n "$cx" ]; then
  tr -d '\r' <"$run/keys.rec" >"$work/keys.replay"
  # The update at which Page Down first shows; the game draws at most one
  # frame per update, so the screenshot's frame lies before it.
  mark=$(python3 "$lib/replay.py" mark "$work/keys.replay" "$page_down")
  if [ -z "$mark" ]; then
    bad "the recording holds no Page Down"
  else
    linux=$work/linux
    first=$((mark > 400 ? mark - 400 : 1))
    python3 "$lib/replay.py" run --game "$host/korvalin" --archive "$host/korvalin.daz" --work "$linux" --fresh \
      --shots "$(seq -s, "$first" "$mark")" --timeout 120 "$work/keys.replay" ||
      bad "the Linux build's replay ended with $?"
    mkdir -p "$linux/raw"
    if ls "$linux/shots/"*.png >/dev/null 2>&1; then
      mogrify -path "$linux/raw" -format rgb -depth 8 "$linux/shots/"*.png
      # Latest frames first: the screenshot was taken just before the mark.
      python3 "$here/compare.py" "$work/level-client.png.rgb" "$work/skin.rgb" --label "$work/label.rgb" \
        --frames $(ls "$linux/raw" | tr -dc '0-9\n' | sort -rn | sed "s|.*|$linux/raw/frame&.rgb|") || bad "the level screenshot is no frame of the Linux build"
    else
      bad "the Linux build wrote no frames"
    fi
  fi
else
  bad "no recording or level screenshot to compare"
fi

# --- 3. level 1's recording against the Linux build's golden frames ----------
# The Windows program replays the recording as fast as it goes and writes the
# frames of the golden list; each must be the Linux build's, byte for byte
# (the same game, the same pictures, the same PNG encoding).
run=$work/level1
ref=$root/tests/data/level1.sha256
rm -rf "$run"
mkdir -p "$run/shots"
cp "$build/korvalin.daz" "$run/"
tr -d '\r' <"$root/tests/data/level1.replay" >"$run/level1.replay"
frames=$(python3 "$lib/replay.py" frames "$ref")
start "$run" korvalin-demo-gp2x.exe KORVALIN_REPLAY=level1.replay KORVALIN_PACE=0 "KORVALIN_SHOTS=shots:$frames"
# A window without the input runs no frames: give it the input.
if wid=$(wait_window korvalin-demo-gp2x); then
  activate "$wid"
else
  bad "the game's window did not appear for the level 1 replay"
fi
finish "$run"
[ "$status" = 0 ] || bad "level 1 replay: game exit status $status"
# Each frame against the golden list and its PNGs (a frame that differs is
# written beside its shot, and both files are named).
if python3 "$lib/replay.py" check --ref "$ref" --shots "$run/shots"; then
  note "level 1 replay: the frames $frames are the Linux build's golden frames"
else
  bad "level 1 replay: frames differ from the Linux build's golden frames"
fi

wineserver -k 2>/dev/null  # this prefix's server only
[ $fail = 0 ] && note "passed"
exit $fail
