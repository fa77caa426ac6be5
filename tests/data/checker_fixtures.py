#!/usr/bin/env python3
"""The checker reports every kind of mistake at its file and line.

  checker_fixtures.py --check CHECK --daz DAZ --stage S --fixtures F --work W

Every script F/<name>.cfg is a small broken script, put at
/gp2x-data/checks/<name>.cfg of a copy of the game's data S (with the other
files of F beside it) and run by korvalin-check with --state levelinit (or the
state its line "#! state <name>" names). Its lines "#> <line>: <words>" are
the reports it must give: a report line "gp2x-data/checks/<name>.cfg:<line>:
..." containing <words>. A fixture gives no other report, the check ends with
status 1, and --strict makes no difference to that (every fixture has an
error); a fixture whose only report is a warning passes without --strict.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys


def main():
    p = argparse.ArgumentParser()
    for o in ("--check", "--daz", "--stage", "--fixtures", "--work"):
        p.add_argument(o, required=True)
    a = p.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    stage = os.path.join(a.work, "stage")
    shutil.copytree(a.stage, stage)
    checks = os.path.join(stage, "gp2x-data", "checks")
    os.makedirs(checks)
    # The animation fixtures use the numbered sequence of the reference.
    docs = os.path.join(stage, "gp2x-data", "docs")
    os.makedirs(docs, exist_ok=True)
    for i in (1, 2, 3):
        shutil.copy(os.path.join(stage, "gp2x-data", "common", "gfx", "block%d.png" % i),
                    os.path.join(docs, "spin%02d.png" % i))
    fixtures = []  # (name, state, [(line, words)])
    for f in sorted(os.listdir(a.fixtures)):
        shutil.copy(os.path.join(a.fixtures, f), checks)
        if not f.endswith(".cfg"):
            continue
        text = open(os.path.join(a.fixtures, f), encoding="utf-8").read()
        state = "levelinit"
        m = re.search(r"^#! state (\w+)", text, re.M)
        if m:
            state = m.group(1)
        want = [(int(m.group(1)), m.group(2).strip()) for m in re.finditer(r"^#> (\d+): (.*)$", text, re.M)]
        if not want:
            sys.exit("FAIL: %s expects no report" % f)
        fixtures.append((f[:-4], state, want))
    archive = os.path.join(a.work, "checks.daz")
    subprocess.run([a.daz, "pack", stage, archive], check=True, stdout=subprocess.DEVNULL)
    cmd = [a.check]
    for name, state, _ in fixtures:
        cmd += ["--state", state, "/gp2x-data/checks/%s.cfg" % name]
    cmd.append(archive)
    r = subprocess.run(cmd, cwd=a.work, capture_output=True, text=True, timeout=600)
    print(r.stdout)
    problems = []
    if r.returncode != 1:
        problems.append("korvalin-check ended with %d, expected 1: %s" % (r.returncode, r.stderr))
    lines = r.stdout.splitlines()
    if not lines or not lines[-1].startswith("korvalin-check: "):
        problems.append("the summary is not the last line")
    reports = lines[:-1]
    # In file order: the reports of one file stand together, by line.
    seen, last = [], {}
    for rep in reports:
        m = re.match(r"^([^:]+):(\d+): ", rep)
        if not m:
            m2 = re.match(r"^([^:]+): ", rep)
            if not m2:
                problems.append("a report without a file: " + rep)
            continue
        f, n = m.group(1), int(m.group(2))
        if f in seen and seen[-1] != f:
            problems.append("the reports of %s are not together" % f)
        if f not in seen:
            seen.append(f)
        if n < last.get(f, 0):
            problems.append("the reports of %s are not in line order" % f)
        last[f] = n
    for name, _, want in fixtures:
        path = "gp2x-data/checks/%s.cfg" % name
        mine = [x for x in reports if x.startswith(path + ":")]
        used = set()
        for line, words in want:
            hit = [i for i, x in enumerate(mine) if x.startswith("%s:%d: " % (path, line)) and words in x]
            if not hit:
                problems.append("%s: no report \"%s:%d: ...%s...\"" % (name, path, line, words))
            used.update(hit)
        problems += ["%s: unexpected report: %s" % (name, x) for i, x in enumerate(mine) if i not in used]
    problems += ["report outside the fixtures: " + x for x in reports if not x.startswith("gp2x-data/checks/")]
    for m in problems:
        print("FAIL: " + m, file=sys.stderr)
    print("%d fixtures checked" % len(fixtures))
    sys.exit(1 if problems else 0)


main()
