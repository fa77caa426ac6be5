#!/bin/bash
# Instructions per 128-frame block (callgrind) and time per block (Google
# Benchmark) of our mixer and of 16 SDL_MixAudio calls, side by side.
# Usage: bench/sound/callgrind_mixer.sh <path of bench_sound_mixer>
set -e
bin=${1:-build-bench/bench/sound/bench_sound_mixer}
blocks=2000
tmp=$(mktemp -d)
ir() {
    valgrind --tool=callgrind --toggle-collect="$2" --callgrind-out-file="$tmp/$1.out" \
        "$bin" --blocks "$1" "$blocks" >/dev/null 2>&1
    awk '/^(summary|totals):/ {print $2; exit}' "$tmp/$1.out"
}
ours_ir=$(ir ours bench_mix_ours)
sdl_ir=$(ir sdl bench_mix_sdl)
"$bin" --benchmark_format=csv --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    2>/dev/null >"$tmp/time.csv"
ns() { awk -F, -v n="\"$1_median\"" '$1 == n {printf "%.0f", $4}' "$tmp/time.csv"; }
printf "%-34s %16s %14s\n" "16 voices into one 128-frame block" "instructions" "time (ns)"
printf "%-34s %16d %14s\n" "st_mixAudio" $((ours_ir / blocks)) "$(ns BM_st_mixAudio_16voices)"
printf "%-34s %16d %14s\n" "16 x SDL_MixAudio (+ clear)" $((sdl_ir / blocks)) "$(ns BM_SDL_MixAudio_16calls)"
rm -rf "$tmp"
