#!/usr/bin/env python3
"""Table of the ARM frame benchmark from the plugin's frame files (the
profile, when given, is of the run of the first one).

Each frame line: "<frame> <instructions> <state> <phase> <switch instructions>".
A state's phase counts the script sections the game ran after the state was
loaded; in the level state, section 1 is LEVEL COMPLETE (LinesDone) and every
later one (Reached, the next level's wait) still shows it, except in the run
given with --victory, where LinesDone goes straight on to Victory: there
sections 2 and later are the victory screen. A steady frame leaves out the first frames of
a state or phase (loading, the first draw) and is the median of the rest.

  report.py [--profile FILE] [--top N] [--victory FRAMES] FRAMES...
"""
import argparse
import statistics

ORDER = ["startup", "choose", "level", "LEVEL COMPLETE", "victory", "exit"]
SETTLE = 3           # frames left out after a state or phase begins
GOAL_FRAME = 1.0e6   # instructions per steady frame
GOAL_SWITCH = 50e6   # instructions of a state switch, and of the start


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
            if len(p) == 5:
                rows.append((int(p[0]), int(p[1]), p[2], int(p[3]), int(p[4])))
    return rows


def mega(n):
    return "%.2f M" % (n / 1e6) if n is not None else "-"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--profile")
    ap.add_argument("--top", type=int, default=25)
    ap.add_argument("--window", type=int, nargs=2, metavar=("FIRST", "LAST"),
                    help="the profile covers only these frames")
    ap.add_argument("--victory", help="the frames of the run to the victory screen")
    ap.add_argument("frames", nargs="+")
    a = ap.parse_args()
    runs = [(p, False) for p in a.frames] + ([(a.victory, True)] if a.victory else [])

    steady, switches, firsts, starts, nframes = {}, {}, {}, [], 0
    for i, (path, victory_run) in enumerate(runs):
        rows = read(path)
        if i == 0:
            nframes = len(rows)  # the profiled run
        if rows:
            starts.append(rows[0][1])
        last, since = None, 0
        for frame, n, state, phase, switch in rows[:-1]:  # the last: after the final flip
            if state == "-":
                continue
            name = phase_name(state, phase, victory_run)
            if switch:
                switches.setdefault(name, []).append(switch)
            if name != last or switch:
                firsts.setdefault(name, []).append(n)
                last, since = name, 0
            since += 1
            if since > SETTLE:
                steady.setdefault(name, []).append(n)

    names = [s for s in ORDER if s in steady or s in firsts] + \
            sorted(s for s in set(steady) | set(firsts) if s not in ORDER)
    print("ARM instructions (qemu-arm -cpu arm926, TCG plugin), window scale 1")
    print("%-16s %12s %12s %12s %7s %14s %14s" %
          ("state", "steady", "p90", "max", "frames", "switch", "first frame"))
    ok = True
    for s in names:
        v = sorted(steady.get(s, []))
        med = statistics.median(v) if v else None
        p90 = v[int(0.9 * (len(v) - 1))] if v else None
        sw = max(switches[s]) if s in switches else None
        ff = max(firsts[s]) if s in firsts else None
        ok = ok and (med is None or med <= GOAL_FRAME) and (sw is None or sw <= GOAL_SWITCH)
        print("%-16s %12s %12s %12s %7d %14s %14s" %
              (s, mega(med), mega(p90), mega(max(v) if v else None), len(v), mega(sw), mega(ff)))
    for s in ORDER[:-1]:
        if s not in names:
            print("%-16s not reached by the replays" % s)
            ok = False
    start = max(starts) if starts else None
    print("%-16s %s (to the first drawn frame)" % ("start", mega(start)))
    ok = ok and start is not None and start <= GOAL_SWITCH
    print("goal (steady <= %.1f M, switch and start <= %.0f M): %s" %
          (GOAL_FRAME / 1e6, GOAL_SWITCH / 1e6, "met" if ok else "NOT met"))

    if a.window:
        nframes = min(a.window[1], nframes - 1) - a.window[0] + 1
    if a.profile:
        print("\nprofile by function (%s), instructions per frame over %d frames:" %
              (a.profile, nframes))
        with open(a.profile) as f:
            lines = [l for l in f if not l.startswith("#")]
        for l in lines[:a.top]:
            p = l.split(None, 2)
            print("%12s %6s  %s" % (mega(int(p[0]) / max(nframes, 1)), p[1], p[2].rstrip()))


if __name__ == "__main__":
    main()
