#!/bin/bash
# Runs every fuzz target of a `make fuzz` build for a set time each, one after
# the other, from its kept cases (fuzz/cases/<target>/) plus seeds made from
# the shipped archive, and prints what each found.
#
#   fuzz/run.sh <fuzz build> <plain build> [seconds per target] [target ...]
#
# The plain build provides korvalin.daz and the daz tool (for the seeds).
# Per target: a corpus in <fuzz build>/fuzz-run/corpus/<target>/ (kept between
# runs, so a later run goes on from it), its log in .../logs/<target>.log, and
# every input that crashed, leaked, ran out of time or memory in
# .../findings/ (named after the target; the run goes on after a finding). The summary (target, seconds, runs,
# coverage, corpus, findings) goes to .../summary.txt too. A finding worth
# keeping is copied into fuzz/cases/<target>/, which `make test` replays.
set -u
FUZZ=$(cd "$1" && pwd)
PLAIN=$(cd "$2" && pwd)
SECONDS_EACH=${3:-60}
shift 3 2>/dev/null || shift $#
SRC=$(cd "$(dirname "$0")/.." && pwd)
RUN=$FUZZ/fuzz-run
mkdir -p "$RUN/corpus" "$RUN/logs" "$RUN/findings" "$RUN/work" "$RUN/seeds"

# Longest input per target: archives with members over 32 KB, music that
# reaches its second page of audio, pictures of a screen.
max_len() {
  case "$1" in
    fuzz_zip_archive|fuzz_daz_reader) echo 131072 ;;
    fuzz_sound_ogg|fuzz_sound_load|fuzz_player_msg) echo 65536 ;;
    gfx_png|font_load|fuzz_sound_wav) echo 32768 ;;
    *) echo 8192 ;;
  esac
}

# Seeds from the shipped archive (made once per run folder).
SEP=$'\n#--#\n'
make_seeds() {
  local a=$RUN/archive s=$RUN/seeds
  [ -f "$s/.done" ] && return
  rm -rf "$a" "$s" && mkdir -p "$a" "$s"
  "$PLAIN/tools/daz/daz" extract "$PLAIN/korvalin.daz" "$a" >/dev/null || return
  local g=$a/gp2x-data c=$a/gp2x-data/common
  mkdir -p "$s"/{fuzz_zip_archive,fuzz_daz_reader,gfx_png,fuzz_sound_wav,fuzz_sound_ogg,fuzz_sound_load,font_load,fuzz_root_execute,fuzz_root_script,fuzz_player_msg,fuzz_script_varmgr,fuzz_script_gamevars,input_session,input_replay,fuzz_layer_msg,fuzz_textlayer}
  # Archives: a deflated member over 32 KB, a stored one over 32 KB, a script.
  mkdir -p "$RUN/pack/x"
  cp "$c/sfx/gameover.wav" "$c/music/victory.ogg" "$g/choose/state.cfg" "$RUN/pack/x/"
  "$PLAIN/tools/daz/daz" pack "$RUN/pack" "$s/fuzz_zip_archive/large_members.daz" >/dev/null
  cp "$s/fuzz_zip_archive/large_members.daz" "$s/fuzz_daz_reader/"
  rm -rf "$RUN/pack" && mkdir -p "$RUN/pack"
  cp "$g/startup/state.cfg" "$c/gfx/font.png" "$c/gfx/font.png.map" "$RUN/pack/"
  "$PLAIN/tools/daz/daz" pack "$RUN/pack" "$s/fuzz_daz_reader/small.daz" >/dev/null
  cp "$s/fuzz_daz_reader/small.daz" "$s/fuzz_zip_archive/"
  rm -rf "$RUN/pack"
  for f in "$c"/gfx/*.png; do [ "$(stat -c %s "$f")" -le 32768 ] && cp "$f" "$s/gfx_png/"; done
  for f in "$c"/sfx/*.wav; do [ "$(stat -c %s "$f")" -le 32768 ] && cp "$f" "$s/fuzz_sound_wav/"; done
  local n=0
  for f in "$c"/music/*.ogg; do
    n=$((n + 1))
    head -c 49151 "$f" >"$s/fuzz_sound_ogg/music$n-odd.ogg"   # odd: pages repaired
    head -c 49152 "$f" >"$s/fuzz_sound_ogg/music$n.ogg"
    { cat "$c/sfx/turn.wav"; printf '%s' "$SEP"; head -c 40000 "$f"; } >"$s/fuzz_sound_load/wav_ogg$n"
    { printf 'add file=s.wav alias=a cnt=2 vol=0.5\nplay a\nloop a\nplay m.ogg\nmusikplayer.play m.ogg\nvisible=true\nstop a\nplay a\nmusikplayer.play s.wav\nwaveplayer.enableOutput=false\nplay a\n'
      printf '%s' "$SEP"; cat "$c/sfx/setblock.wav"; printf '%s' "$SEP"; head -c 30000 "$f"; } >"$s/fuzz_player_msg/msgs$n"
  done
  { cat "$c/gfx/font.png"; printf '%s' "$SEP"; cat "$c/gfx/font.png.map"; } >"$s/font_load/font"
  { cat "$c/gfx/fontblue.png"; printf '%s' "$SEP"; cat "$c/gfx/fontblue.png.map"; } >"$s/font_load/fontblue"
  { printf 'varmgr.LEVEL=2\nroot.execute b.cfg\n@Again\nroot.execute a.cfg Again\nroot.execute c.cfg Sec\n'
    printf '%s' "$SEP"; cat "$g/levelinit/level1.cfg"; printf '%s' "$SEP"; printf 'x=1\n@Sec\nroot.execute %%f%%\nroot.execute c.cfg Sec\n'; } >"$s/fuzz_root_execute/nested"
  for st in startup choose levelinit exit; do
    [ -f "$g/$st/state.cfg" ] || continue
    { cat "$g/$st/state.cfg"; printf '%s' "$SEP"; cat "$g/levelinit/level2.cfg"; } >"$s/fuzz_root_execute/$st"
    head -c 8192 "$g/$st/state.cfg" >"$s/fuzz_root_script/$st"
    head -c 8192 "$g/$st/state.cfg" >"$s/fuzz_layer_msg/$st"
    head -c 8192 "$g/$st/state.cfg" >"$s/fuzz_textlayer/$st"
  done
  { printf 'BEST=0\nRESTORE BEST\nREACHED=1\nRESTORE REACHED\nIF REACHED>LEVELS THEN varmgr.REACHED=LEVELS\nBEST=120\nSTORE BEST\nNAME="a b"\nSTORE NAME\nRESTORE NAME\n'
    printf '%s' "$SEP"; cat "$SRC/tests/data/reached8.cfg"; printf 'BEST 40.000000\nNAME "Bob Smith"\nBROKEN\n'; } >"$s/fuzz_script_varmgr/store_restore"
  cp "$SRC/tests/data/reached8.cfg" "$s/fuzz_script_gamevars/"
  for r in "$SRC"/tests/data/*.replay; do
    head -c 8192 "$r" >"$s/input_replay/$(basename "$r")"
    { echo 0.02; head -c 8000 "$r"; } >"$s/input_session/$(basename "$r")"
  done
  touch "$s/.done"
}
make_seeds

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  while read -r f; do targets+=("$(basename "$f")"); done < <(find "$FUZZ/fuzz" -mindepth 2 -maxdepth 2 -type f -executable | sort)
fi

printf '%-22s %7s %10s %8s %8s %s\n' target seconds runs cov corpus findings | tee "$RUN/summary.txt"
for t in "${targets[@]}"; do
  bin=$(find "$FUZZ/fuzz" -type f -executable -name "$t" | head -1)
  [ -n "$bin" ] || { echo "$t: not built" | tee -a "$RUN/summary.txt"; continue; }
  corpus=$RUN/corpus/$t
  mkdir -p "$corpus"
  [ -d "$SRC/fuzz/cases/$t" ] && cp -n "$SRC/fuzz/cases/$t"/* "$corpus/" 2>/dev/null
  [ -d "$RUN/seeds/$t" ] && cp -n "$RUN/seeds/$t"/* "$corpus/" 2>/dev/null
  before=$(ls "$RUN/findings" | grep -c "^$t-" || true)
  start=$(date +%s)
  # Fork mode: a finding is saved and fuzzing goes on for the rest of the time.
  (cd "$RUN/work" && "$bin" "$corpus" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
     -max_total_time="$SECONDS_EACH" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
     -artifact_prefix="$RUN/findings/$t-" >"$RUN/logs/$t.log" 2>&1)
  took=$(( $(date +%s) - start ))
  last=$(grep -E '^#[0-9]+: cov: ' "$RUN/logs/$t.log" | tail -1)
  runs=$(echo "$last" | sed -E 's/^#([0-9]+):.*/\1/')
  cov=$(echo "$last" | sed -E 's/.* cov: ([0-9]+).*/\1/')
  after=$(ls "$RUN/findings" | grep -c "^$t-" || true)
  printf '%-22s %7s %10s %8s %8s %s\n' "$t" "$took" "${runs:-?}" "${cov:-?}" "$(ls "$corpus" | wc -l)" "$((after - before))" | tee -a "$RUN/summary.txt"
done
