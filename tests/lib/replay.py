#!/usr/bin/env python3
"""The game run headless on a recorded input, and its screenshots against the
golden frames. Used by the CMake tests (tests/data), the Makefile, the Wine,
console and autoplay scripts and the ARM benchmark (under qemu, --emulator).

A golden list <name>.sha256 holds lines "frame<n> <SHA-256 of the PNG>"; the
PNG of each frame is kept beside it as <name>/frame<n>.png (the very file the
game wrote, so it hashes to its line).

  replay.py run --game <korvalin> --archive <korvalin.daz> --work <folder>
                [--settings <zq58.cfg>] [--shots <n>,... | --ref <name.sha256>]
                [--emulator <command>] [--env NAME=VALUE]... [--timeout <s>]
                [--fresh] <recording>
      runs the game in <folder> (with a copy of the archive and the settings
      file) on SDL's dummy video and audio drivers (--env overrides them) and
      takes the screenshots into <folder>/shots; --fresh empties the folder
      first. The exit status is the game's.
  replay.py check --ref <name.sha256> --shots <folder> [--update]
      every frame of the list must be there with its hash; a frame that
      differs is written beside the shot as <frame>.actual.png, and the message
      names it and the golden PNG. --update rewrites the list and the golden
      PNGs from the shots instead.
  replay.py verify <name.sha256>...
      every golden PNG is there and hashes to its line, and no PNG is left over
  replay.py frames <name.sha256>
      prints the frame numbers of the list, joined by commas
  replay.py mark <recording> <mask>
      prints the number of the first update (from 1) whose button word has a
      bit of the mask (hex), or nothing"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys

HEADER = "# SHA-256 of the screenshots of %s; tests/lib/replay.py check --update (cmake -DUPDATE=1 ...) rewrites it\n"


# ---------------------------------------------------------------- recordings
# The lines of a recorded input file, as the game reads them
# (drv_host_ParseReplayLine): "frametime <seconds>", "end", or an update
# "<button word, hex> [<x> <y> <mouse buttons>] [*<count>]"; "#" starts a
# comment, and a line that does not parse is skipped.
_UPDATE = re.compile(r"^(?:0[xX])?([0-9a-fA-F]{1,8})(?:\s+-?\d+\s+-?\d+\s+\d+)?\s*(?:\*\s*(\d+))?\s*$")


def updates(path):
    """(button word, count) for each update line of a recording, up to "end"."""
    for line in open(path, errors="replace"):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        word = line.split()[0].lower()
        if word == "end":
            return
        if word == "frametime":
            continue
        m = _UPDATE.match(line)
        if m:
            yield int(m.group(1), 16), int(m.group(2) or 1)


def first_update_with(path, mask):
    """The number (from 1) of the first update whose button word has a bit of mask."""
    n = 0
    for word, count in updates(path):
        if word & mask:
            return n + 1
        n += count
    return None


# ---------------------------------------------------------------- golden lists
def golden_frames(ref):
    """[(frame name, hash)] of a golden list."""
    frames = []
    for line in open(ref):
        m = re.match(r"^(frame\d+)\s+(\S+)", line)
        if m:
            frames.append((m.group(1), m.group(2)))
    return frames


def golden_folder(ref):
    return re.sub(r"\.sha256$", "", ref)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def check(ref, shots, update=False, out=sys.stdout):
    """Compares the shots with the golden list; returns the number of faults."""
    frames = golden_frames(ref)
    folder = golden_folder(ref)
    faults = 0
    got = []
    for name, want in frames:
        shot = os.path.join(shots, name + ".png")
        if not os.path.isfile(shot):
            out.write("replay: no screenshot %s (the game ended early?)\n" % name)
            faults += 1
            continue
        have = sha256(shot)
        got.append((name, have, shot))
        if have != want and not update:
            actual = os.path.join(shots, name + ".actual.png")
            shutil.copyfile(shot, actual)
            out.write("replay: %s differs from the golden frame\n  expected %s (%s)\n  actual   %s (%s)\n" %
                      (name, os.path.join(folder, name + ".png"), want, actual, have))
            faults += 1
    if update and not faults:
        with open(ref, "w") as f:
            f.write(HEADER % (os.path.basename(folder) + ".replay"))
            for name, have, _ in got:
                f.write("%s %s\n" % (name, have))
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.endswith(".png"):
                os.remove(os.path.join(folder, old))
        for name, _, shot in got:
            shutil.copyfile(shot, os.path.join(folder, name + ".png"))
        out.write("replay: %s and %s/ rewritten\n" % (ref, folder))
    return faults


def verify(refs, out=sys.stdout):
    faults = 0
    for ref in refs:
        folder = golden_folder(ref)
        frames = golden_frames(ref)
        if not frames:
            out.write("replay: %s lists no frame\n" % ref)
            faults += 1
        for name, want in frames:
            png = os.path.join(folder, name + ".png")
            if not os.path.isfile(png):
                out.write("replay: %s lacks its golden PNG %s\n" % (ref, png))
                faults += 1
            elif sha256(png) != want:
                out.write("replay: %s does not hash to its line in %s\n" % (png, ref))
                faults += 1
        names = {name + ".png" for name, _ in frames}
        for extra in sorted(set(os.listdir(folder)) - names if os.path.isdir(folder) else []):
            out.write("replay: %s is in no line of %s\n" % (os.path.join(folder, extra), ref))
            faults += 1
    return faults


# ---------------------------------------------------------------- running
def run(game, archive, work, replay, settings=None, shots="", emulator=None, env=(), timeout=300,
        fresh=False):
    """Runs the game headless in work on the recording; returns its status."""
    if fresh:
        shutil.rmtree(work, ignore_errors=True)
    shot_dir = os.path.join(work, "shots")
    shutil.rmtree(shot_dir, ignore_errors=True)
    os.makedirs(shot_dir)
    here = os.path.join(work, "korvalin.daz")
    if not (os.path.exists(here) and os.path.samefile(archive, here)):
        shutil.copyfile(archive, here)
    if settings:
        shutil.copyfile(settings, os.path.join(work, "zq58.cfg"))
    environ = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   KORVALIN_REPLAY=os.path.abspath(replay))
    if shots:
        environ["KORVALIN_SHOTS"] = "%s:%s" % (os.path.abspath(shot_dir), shots)
    for assignment in env:
        name, _, value = assignment.partition("=")
        environ[name] = value
    command = (emulator.split("|") if emulator else []) + [os.path.abspath(game)]
    try:
        return subprocess.run(command, cwd=work, env=environ, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        sys.stdout.write("replay: the game still ran after %d s\n" % timeout)
        return 124


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="what", required=True)
    r = sub.add_parser("run")
    r.add_argument("--game", required=True)
    r.add_argument("--archive", required=True)
    r.add_argument("--work", required=True)
    r.add_argument("--settings")
    r.add_argument("--shots", default="")
    r.add_argument("--ref")
    r.add_argument("--emulator", help="command and arguments joined by |")
    r.add_argument("--env", action="append", default=[])
    r.add_argument("--timeout", type=int, default=300)
    r.add_argument("--fresh", action="store_true")
    r.add_argument("replay")
    c = sub.add_parser("check")
    c.add_argument("--ref", required=True)
    c.add_argument("--shots", required=True)
    c.add_argument("--update", action="store_true")
    v = sub.add_parser("verify")
    v.add_argument("refs", nargs="+")
    f = sub.add_parser("frames")
    f.add_argument("ref")
    m = sub.add_parser("mark")
    m.add_argument("replay")
    m.add_argument("mask")
    a = ap.parse_args(argv[1:])
    if a.what == "run":
        shots = a.shots or (",".join(n[5:] for n, _ in golden_frames(a.ref)) if a.ref else "")
        return run(a.game, a.archive, a.work, a.replay, a.settings, shots, a.emulator, a.env, a.timeout, a.fresh)
    if a.what == "check":
        return 1 if check(a.ref, a.shots, a.update) else 0
    if a.what == "verify":
        faults = verify(a.refs)
        if not faults:
            print("replay: %d golden lists and their PNGs agree" % len(a.refs))
        return 1 if faults else 0
    if a.what == "frames":
        print(",".join(n[5:] for n, _ in golden_frames(a.ref)))
        return 0
    n = first_update_with(a.replay, int(a.mask, 16))
    if n is not None:
        print(n)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
