#!/usr/bin/env python3
"""Table of the ARM frame benchmark from the plugin's frame files (the
profile, when given, is of the run of the first one).

Each frame line: "<frame> <cycles> <state> <phase> <switch cycles>
<instructions> <audio cycles> <audio blocks> <longest lock hold>", the cycles
estimated by the plugin's ARM920T model. A state's phase counts the script
sections the game ran after the state was loaded; in the level state, section 1
is LEVEL COMPLETE (LinesDone) and every later one (Reached, the next level's
wait) still shows it, except in the run given with --victory, where LinesDone
goes straight on to Victory: there sections 2 and later are the victory screen.
A state's frames leave out its first frames (loading, the first draw); a frame
is everything the main thread does between two flips, the sound update
included. The audio thread's cycles are counted per block it mixed and given a
second (22050 / 128 blocks).

  report.py [--title T] [--note N] [--profile FILE] [--top N] [--victory FRAMES] FRAMES...
"""
import argparse
import statistics

ORDER = ["startup", "choose", "level", "LEVEL COMPLETE", "victory", "exit"]
SETTLE = 3              # frames left out after a state or phase begins
FPS = 60                # the frame rate the budget is for
CLOCK = 200e6           # the ARM920T's cycles a second
BLOCKS = 22050 / 128    # audio blocks a second
GOAL_FRAME = CLOCK / FPS   # every frame of a state, 3.33 M
GOAL_LEVEL_MEDIAN = 1.1e6
GOAL_CHOOSE = 2.0e6     # the choose screen's frames (its veil fades)
GOAL_LOCK = 100e3       # the longest hold of the audio lock
GOAL_SWITCH = 45e6      # a state switch


def phase_name(state, phase, victory_run):
    if state == "levelinit":
        if phase == 0:
            return "level"
        return "victory" if victory_run and phase >= 2 else "LEVEL COMPLETE"
    return state


def read(path):
    rows = []
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) == 9:
                rows.append((int(p[0]), int(p[1]), p[2], int(p[3]), int(p[4]),
                             int(p[5]), int(p[6]), int(p[7]), int(p[8])))
    return rows


def mega(n):
    return "%.2f M" % (n / 1e6) if n is not None else "-"


def kilo(n):
    return "%.0f k" % (n / 1e3) if n is not None else "-"


def pct(v, q):
    return v[min(len(v) - 1, int(q * len(v)))] if v else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--title", default="")
    ap.add_argument("--note", action="append", default=[])
    ap.add_argument("--profile")
    ap.add_argument("--top", type=int, default=30)
    ap.add_argument("--window", type=int, nargs=2, metavar=("FIRST", "LAST"),
                    help="the profile covers only these frames")
    ap.add_argument("--victory", help="the frames of the run to the victory screen")
    ap.add_argument("frames", nargs="+")
    a = ap.parse_args()
    runs = [(p, False) for p in a.frames] + ([(a.victory, True)] if a.victory else [])

    steady, switches, firsts, starts, locks, nframes = {}, {}, {}, [], {}, 0
    audio = {}  # state -> [cycles, blocks]
    all_audio = [0, 0]
    for i, (path, victory_run) in enumerate(runs):
        rows = read(path)
        if i == 0:
            nframes = len(rows)  # the profiled run
        if rows:
            starts.append(rows[0][1])
        last, since = None, 0
        for frame, n, state, phase, switch, insns, acyc, ablocks, lock in rows[:-1]:
            all_audio[0] += acyc
            all_audio[1] += ablocks
            if state == "-":
                continue
            name = phase_name(state, phase, victory_run)
            if switch:
                switches.setdefault(name, []).append(switch)
            if name != last or switch:
                firsts.setdefault(name, []).append(n)
                last, since = name, 0
            since += 1
            locks[name] = max(locks.get(name, 0), lock)
            if since > SETTLE:
                steady.setdefault(name, []).append(n)
                au = audio.setdefault(name, [0, 0])
                au[0] += acyc
                au[1] += ablocks

    names = [s for s in ORDER if s in steady or s in firsts] + \
            sorted(s for s in set(steady) | set(firsts) if s not in ORDER)
    print("ARM920T cycles, estimated (qemu-arm -cpu arm926 with the cycle-model plugin)%s" %
          (": " + a.title if a.title else ""))
    for n in a.note:
        print("  " + n)
    print("%-15s %9s %9s %9s %6s %9s %9s %9s %10s %10s" %
          ("state", "median", "p99", "max", "frames", "audio/s", "sum/s", "lock", "switch", "1st frame"))
    ok = True
    fails = []
    for s in names:
        v = sorted(steady.get(s, []))
        med = statistics.median(v) if v else None
        mx = max(v) if v else None
        sw = max(switches[s]) if s in switches else None
        ff = max(firsts[s]) if s in firsts else None
        au = audio.get(s, [0, 0])
        aps = au[0] / au[1] * BLOCKS if au[1] else None
        total = statistics.mean(v) * FPS + (aps or 0) if v else None
        lock = locks.get(s)
        if mx is not None and mx > (GOAL_CHOOSE if s == "choose" else GOAL_FRAME):
            fails.append("%s: a frame of %s" % (s, mega(mx)))
        if s == "level" and med is not None and med > GOAL_LEVEL_MEDIAN:
            fails.append("level: median %s" % mega(med))
        if lock is not None and lock > GOAL_LOCK:
            fails.append("%s: audio lock held %s" % (s, kilo(lock)))
        if sw is not None and sw > GOAL_SWITCH:
            fails.append("switch into %s: %s" % (s, mega(sw)))
        print("%-15s %9s %9s %9s %6d %9s %9s %9s %10s %10s" %
              (s, mega(med), mega(pct(v, 0.99)), mega(mx), len(v), mega(aps),
               mega(total), kilo(lock), mega(sw), mega(ff)))
    for s in ORDER[:-1]:
        if s not in names:
            print("%-15s not reached by the replays" % s)
            ok = False
    start = max(starts) if starts else None
    print("%-15s %s (to the first drawn frame)" % ("start", mega(start)))
    if all_audio[1]:
        print("%-15s %s a second (%.1f k a block, %d blocks)" %
              ("audio thread", mega(all_audio[0] / all_audio[1] * BLOCKS),
               all_audio[0] / all_audio[1] / 1e3, all_audio[1]))
    print("sum/s: a state's mean frame x %d frames a second + the audio thread, against %.0f M" %
          (FPS, CLOCK / 1e6))
    ok = ok and not fails
    print("goals (every frame <= %.2f M, level median <= %.1f M, choose <= %.1f M, lock <= %.0f k,"
          " switch <= %.0f M): %s" %
          (GOAL_FRAME / 1e6, GOAL_LEVEL_MEDIAN / 1e6, GOAL_CHOOSE / 1e6, GOAL_LOCK / 1e3,
           GOAL_SWITCH / 1e6, "met" if ok else "NOT met"))
    for f in fails:
        print("  over: " + f)

    if a.window:
        nframes = min(a.window[1], nframes - 1) - a.window[0] + 1
    if a.profile:
        with open(a.profile) as f:
            lines = f.readlines()
        head = [l for l in lines if l.startswith("#")]
        lines = [l for l in lines if not l.startswith("#")]
        print("\nprofile by function (%s), cycles per frame over %d frames, both threads:" %
              (a.profile, nframes))
        if head:
            print("  " + head[0][1:].strip())
        print("%12s %6s %12s  %s" % ("cycles", "share", "instructions", "function"))
        for l in lines[:a.top]:
            p = l.split(None, 3)
            print("%12s %6s %12s  %s" % (mega(int(p[0]) / max(nframes, 1)), p[1],
                                         mega(int(p[2]) / max(nframes, 1)), p[3].rstrip()))


if __name__ == "__main__":
    main()
