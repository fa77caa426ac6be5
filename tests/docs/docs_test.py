#!/usr/bin/env python3
"""Keeps the documentation true to the engine.

  docs_test.py examples --doc D --stage S --daz DAZ --check CHECK --work W
      Every script example of the reference (fenced "cfg" blocks) is run by
      korvalin-check in a fresh state of its own and must give no report;
      every "cfg-error" example must give one. Blocks marked "file:<path>" are
      files the examples use, put at that path of the archive.
  docs_test.py keys --doc D --source SRC
      Every key the engine's message handlers test for must be named in the
      reference: each "<!-- keys: <file> <function or table[]>... -->" comment
      lists handlers whose string literals (theirs and those of the functions
      of the same file they call) must appear in a code span of the section
      the comment stands in, and every Message/ParseMsg of frm/ and game/ must
      be listed by one, and each key must be used by an example ("cfg" or
      "file:" block) of that section ("<!-- names: ... -->" lists words that
      need no example). A new key or handler thus needs only the reference.
  docs_test.py links --doc D...
      Every link of the documents to a heading or to a file leads somewhere.
  docs_test.py tutorial --doc D --build B --work W [--replay R]
      Runs every "sh" block of the tutorial, in order, in one shell, with the
      tools of the build B; HOME is a fresh folder below W, and the checkout the
      tutorial starts in is a folder whose "build" is B. With --replay, the
      game takes its input from R (the headless stand-in for a player).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

# ------------------------------------------------------------ markdown


def fenced_blocks(text):
    """(info string, first line number, content) of every fenced block."""
    blocks = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^(\s*)```(.*)$", lines[i])
        if not m:
            i += 1
            continue
        indent, info = len(m.group(1)), m.group(2).strip()
        start = i + 1
        body = []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i])
            i += 1
        blocks.append((info, start + 1, "\n".join(body) + "\n"))
        i += 1
    return blocks


def headings(text):
    """(offset, level, title) of every heading outside fenced blocks (a shell
    or script comment inside an example is no heading)."""
    found, fenced, pos = [], False, 0
    for line in text.split("\n"):
        if re.match(r"^\s*```", line):
            fenced = not fenced
        elif not fenced:
            m = re.match(r"^(#+) (.*)$", line)
            if m:
                found.append((pos, len(m.group(1)), m.group(2)))
        pos += len(line) + 1
    return found


def fail(messages):
    for m in messages:
        print("FAIL: " + m, file=sys.stderr)
    sys.exit(1 if messages else 0)


# ------------------------------------------------------------ examples


def state_of(example):
    """The state an example runs in: the one whose keys it sets."""
    for name in ("startup", "exit"):
        if re.search(r"^\s*" + name + r"\.", example, re.M):
            return name
    return "levelinit"


def run_examples(a):
    text = open(a.doc, encoding="utf-8").read()
    blocks = fenced_blocks(text)
    stage = os.path.join(a.work, "stage")
    shutil.rmtree(a.work, ignore_errors=True)
    shutil.copytree(a.stage, stage)
    os.makedirs(os.path.join(stage, "gp2x-data", "docs"), exist_ok=True)
    # A numbered sequence for the animation examples (the reference says so).
    for i in (1, 2, 3):
        shutil.copy(os.path.join(stage, "gp2x-data", "common", "gfx", "block%d.png" % i),
                    os.path.join(stage, "gp2x-data", "docs", "spin%02d.png" % i))

    examples = []  # (archive path, line, must_fail)
    for info, line, body in blocks:
        if info.startswith("file:"):
            path = os.path.join(stage, info[5:].lstrip("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w", encoding="utf-8").write(body)
        elif info in ("cfg", "cfg-error"):
            name = "/gp2x-data/docs/line%04d.cfg" % line
            open(os.path.join(stage, name.lstrip("/")), "w", encoding="utf-8").write(body)
            examples.append((name, line, info == "cfg-error", state_of(body)))
    if len(examples) < 40:
        fail(["only %d script examples found in %s" % (len(examples), a.doc)])

    archive = os.path.join(a.work, "docs.daz")
    subprocess.run([os.path.abspath(a.daz), "pack", stage, archive], check=True, stdout=subprocess.DEVNULL)
    cmd = [os.path.abspath(a.check)]
    for name, _, _, state in examples:
        cmd += ["--state", state, name]
    cmd.append(archive)
    r = subprocess.run(cmd, cwd=a.work, capture_output=True, text=True, timeout=600)
    if r.returncode not in (0, 1):
        fail(["korvalin-check could not run (%d): %s" % (r.returncode, r.stderr)])

    # Every report is "<file>[:<line>]: message" (a warning too), then the
    # summary line.
    reports = {}
    stray = []
    for rep in r.stdout.splitlines():
        m = re.match(r"^gp2x-data/docs/line(\d+)\.cfg(?::\d+)?: (.*)$", rep)
        if m:
            reports.setdefault("/gp2x-data/docs/line%s.cfg" % m.group(1), []).append(m.group(2))
        elif rep.strip() and not rep.startswith("korvalin-check: "):
            stray.append(rep)
    problems = []
    for name, line, must_fail, _ in examples:
        got = reports.get(name, [])
        if must_fail and not got:
            problems.append("%s:%d: this example of a fault gives no report" % (a.doc, line))
        if not must_fail and got:
            problems += ["%s:%d: %s" % (a.doc, line, g) for g in got]
    problems += ["report outside the examples: " + s for s in stray]
    print("%d examples checked, %d of faults" % (len(examples), sum(1 for e in examples if e[2])))
    fail(problems)


# ------------------------------------------------------------ keys

NOT_KEYS = re.compile(r"__nil__|DisplayMsgBox|printf|throw|report_missing|ReportNotFound|Error\(|qxfault_Report")
CLASS_NAME = re.compile(r"^C[A-Z][a-z]")  # a handler's own name, given to its reports


def function_body(source, name):
    """The text of a function definition (Class::Name or Name) or of an array
    initializer (name[]) in source, or None."""
    if name.endswith("[]"):
        m = re.search(r"\b" + re.escape(name[:-2]) + r"\s*\[[^\]]*\]\s*=\s*\{", source)
    else:
        m = re.search(r"^[\w][\w \t\*&:<>,]*?\b" + re.escape(name) + r"\s*\([^;{]*\)\s*(const\s*)?(override\s*)?\{",
                      source, re.M)
    if not m:
        return None
    depth, i = 0, m.end() - 1
    while i < len(source):
        c = source[i]
        if c in "\"'":  # a string or character literal: its braces do not count
            i += 1
            while i < len(source) and source[i] != c:
                i += 2 if source[i] == "\\" else 1
        elif source.startswith("//", i):
            i = source.find("\n", i)
            if i < 0:
                return None
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return source[m.start():i + 1]
        i += 1
    return None


def with_helpers(source, name, body):
    """The body of a handler and of every function of the same file it calls
    (methods of its own class and free functions), transitively: a key may be
    tested for in a helper."""
    cls = name.split("::")[0] + "::" if "::" in name else ""
    seen, todo, bodies = {name}, [body], []
    while todo:
        b = todo.pop()
        bodies.append(b)
        code = re.sub(r'"(?:[^"\\]|\\.)*"', '""', b)  # no calls inside texts
        for call in re.findall(r"(?<![\w.>:])([A-Za-z_]\w*)\s*\(", code):
            for candidate in ([cls + call] if cls else []) + [call]:
                if candidate in seen:
                    continue
                found = function_body(source, candidate)
                if found:
                    seen.add(candidate)
                    todo.append(found)
                    break
    return "\n".join(bodies)


def literals(body):
    """The key words a handler tests for: its string literals, without the
    diagnostic ones, format strings, leading dots, trailing '=' or blanks."""
    words = []
    for line in body.split("\n"):
        line = re.sub(r"//.*$", "", line)
        if NOT_KEYS.search(line):
            continue
        for lit in re.findall(r'"((?:[^"\\]|\\.)*)"', line):
            if "%" in lit or "\\" in lit:
                continue
            w = lit.strip().lstrip(".").rstrip("=").strip()
            if len(w) >= 2 and not CLASS_NAME.match(w):
                words.append(w)
    return words


def sections(text):
    """(start, end) offsets of the section around each offset: from the
    nearest heading above to the next heading of the same or a higher level."""
    heads = [(pos, level) for pos, level, _ in headings(text)]

    def around(pos):
        above = [h for h in heads if h[0] <= pos]
        if not above:
            return 0, len(text)
        start, level = above[-1]
        after = [h for h in heads if h[0] > pos and h[1] <= level]
        return start, after[0][0] if after else len(text)

    return around


def word_in(word, text, numbered=False):
    """Whether text holds the word, not as part of a longer word (a word that
    begins or ends with a letter must not continue one); numbered: a number
    may follow ("block" in "block1.gfx")."""
    head = r"(?<![A-Za-z0-9_])" if word[0].isalnum() else ""
    tail = (r"(?![A-Za-z_])" if numbered else r"(?![A-Za-z0-9_])") if word[-1].isalnum() else ""
    return re.search(head + re.escape(word) + tail, text) is not None


def documented(word, section):
    return any(word_in(word, span) for span in re.findall(r"`([^`\n]+)`", section))


def run_keys(a):
    text = open(a.doc, encoding="utf-8").read()
    around = sections(text)
    problems = []
    claimed = set()
    count = 0
    for m in re.finditer(r"<!--\s*(keys|names):\s*(\S+)\s+(.*?)-->", text, re.S):
        path, names = m.group(2), m.group(3).split()
        start, end = around(m.start())
        section = text[start:end]
        # Keys need an example in their section as well; mere names (the
        # colours) do not.
        examples = None
        if m.group(1) == "keys":
            examples = "\n".join(b for info, _, b in fenced_blocks(section)
                                  if info in ("cfg", "cfg-error") or info.startswith("file:"))
        try:
            source = open(os.path.join(a.source, path), encoding="utf-8").read()
        except OSError:
            problems.append("%s: no such source file %s" % (a.doc, path))
            continue
        for name in names:
            body = function_body(source, name)
            if body is None:
                problems.append("%s: %s has no %s" % (a.doc, path, name))
                continue
            claimed.add((path, name))
            for w in literals(with_helpers(source, name, body)):
                count += 1
                head = section.split("\n", 1)[0]
                if not documented(w, section):
                    problems.append("%s: \"%s\" (%s, %s) is not in a code span of the section \"%s\"" %
                                    (a.doc, w, path, name, head))
                elif examples is not None and not word_in(w, examples, numbered=True):
                    problems.append("%s: \"%s\" (%s, %s) has no example in the section \"%s\"" %
                                    (a.doc, w, path, name, head))
    for folder in ("frm", "game"):
        for f in sorted(os.listdir(os.path.join(a.source, folder))):
            if not f.endswith(".cpp"):
                continue
            path = folder + "/" + f
            source = open(os.path.join(a.source, path), encoding="utf-8").read()
            for h in re.finditer(r"^[\w][\w \t\*&<>]*?\b(\w+::(?:Message|ParseMsg))\s*\(", source, re.M):
                if (path, h.group(1)) not in claimed:
                    problems.append("%s handles messages but no keys comment of %s lists it (%s)" %
                                    (h.group(1), a.doc, path))
    print("%d key words of %d handlers checked" % (count, len(claimed)))
    fail(problems)


def anchor(heading):
    """The anchor a markdown renderer (GitHub's) gives a heading."""
    h = heading.strip().lower().replace("`", "")
    h = re.sub(r"[^\w\- ]", "", h)
    return h.replace(" ", "-")


def broken_links(doc, text):
    """Links to a heading of this document or to a file beside it that do not lead anywhere."""
    anchors = {anchor(title) for _, _, title in headings(text)}
    problems = []
    for m in re.finditer(r"\]\(([^)\s]+)\)", text):
        target = m.group(1)
        if target.startswith("#"):
            if target[1:] not in anchors:
                problems.append("%s: link to a missing heading: %s" % (doc, target))
        elif "://" not in target:
            path = os.path.join(os.path.dirname(doc), target.split("#")[0])
            if not os.path.exists(path):
                problems.append("%s: link to a missing file: %s" % (doc, target))
    return problems


# ------------------------------------------------------------ tutorial


def run_tutorial(a):
    text = open(a.doc, encoding="utf-8").read()
    steps = [(line, body) for info, line, body in fenced_blocks(text) if info == "sh"]
    if len(steps) < 8:
        fail(["only %d shell steps found in %s" % (len(steps), a.doc)])
    shutil.rmtree(a.work, ignore_errors=True)
    home = os.path.join(a.work, "home")
    checkout = os.path.join(a.work, "checkout")
    os.makedirs(home)
    os.makedirs(checkout)
    os.symlink(os.path.abspath(a.build), os.path.join(checkout, "build"))
    script = ["set -e"]
    for line, body in steps:
        script.append("echo '--- %s:%d'" % (os.path.basename(a.doc), line))
        script.append("set -x")
        script.append(body.rstrip("\n"))
        script.append("{ set +x; } 2>/dev/null")
    env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    if a.replay:
        env["KORVALIN_REPLAY"] = os.path.abspath(a.replay)
    r = subprocess.run(["bash", "-c", "\n".join(script)], cwd=checkout, env=env, timeout=600)
    if r.returncode != 0:
        fail(["a step of %s failed (see the output above)" % a.doc])
    print("%d tutorial steps ran" % len(steps))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("what", choices=["examples", "keys", "tutorial", "links"])
    p.add_argument("--doc", required=True, nargs="+")
    p.add_argument("--stage")
    p.add_argument("--daz")
    p.add_argument("--check")
    p.add_argument("--work")
    p.add_argument("--source")
    p.add_argument("--build")
    p.add_argument("--replay")
    a = p.parse_args()
    if a.what == "links":
        problems = []
        for doc in a.doc:
            problems += broken_links(doc, open(doc, encoding="utf-8").read())
        print("links of %d documents checked" % len(a.doc))
        fail(problems)
    a.doc = a.doc[0]
    {"examples": run_examples, "keys": run_keys, "tutorial": run_tutorial}[a.what](a)


if __name__ == "__main__":
    main()
