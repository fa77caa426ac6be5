#!/usr/bin/env python3
"""The engine map (docs/engine.md) names only what exists: every file path it
names is in the tree, and every function, class, constant or variable it
names is defined or declared in the sources.

    engine_map_test.py --doc docs/engine.md --source <checkout>

Paths are the code spans with a slash or a source file's extension, and the
paths in the frame diagram; a bare file name must exist somewhere under the
folders of the engine. Names are the code spans (and the diagram's words)
that look like the engine's identifiers: a qx_/drv_/os_/osmain_ prefix, a
Class::Method, a C-prefixed class, a k-prefixed or BLIT_ constant.
Placeholders (<name>, …) and CMake variables (${...}) are not checked."""
import argparse
import glob
import os
import re
import sys

SOURCE_DIRS = ["frm", "game", "gfx", "sound", "input", "sys", "util", "file", "drv", "tools", "cmake", "tests"]
SOURCE_EXT = (".cpp", ".h", ".cmake", ".txt", ".py", ".sh")
PATH_EXT = (".cpp", ".h", ".cmake", ".md", ".py", ".sh")
IDENT = re.compile(
    r"^(?:(?:qx\w*|drv|os|osmain|GetValue)_\w+|C[A-Z]\w*(?:::~?\w+)?|k[A-Z]\w+|BLIT_[A-Z_]+|QX_[A-Z_]+)$")
DIAGRAM_NAME = re.compile(r"\b(?:(?:qx\w*|drv|os|osmain)_[A-Za-z]\w*|C[A-Z]\w*::\w+)\b")
DIAGRAM_PATH = re.compile(r"\b[\w./-]+/[\w.-]+\.(?:cpp|h)\b")


def spans(text):
    """Code spans outside fenced blocks, and the fenced blocks' text."""
    fenced = re.findall(r"```[a-z]*\n(.*?)```", text, re.S)
    plain = re.sub(r"```[a-z]*\n.*?```", "", text, flags=re.S)
    return re.findall(r"`([^`\n]+)`", plain), "\n".join(fenced)


def load_sources(root):
    texts = []
    for d in SOURCE_DIRS:
        for dirpath, _, files in os.walk(os.path.join(root, d)):
            for f in files:
                if f.endswith(SOURCE_EXT) or f == "CMakeLists.txt":
                    with open(os.path.join(dirpath, f), encoding="utf-8", errors="replace") as fh:
                        texts.append(fh.read())
    for f in ("CMakeLists.txt",):
        with open(os.path.join(root, f), encoding="utf-8") as fh:
            texts.append(fh.read())
    return "\n".join(texts)


def all_files(root):
    names = set()
    for d in SOURCE_DIRS:
        for dirpath, _, files in os.walk(os.path.join(root, d)):
            names.update(files)
    return names


def path_exists(root, token, basenames):
    if token.endswith("/"):
        return os.path.isdir(os.path.join(root, token))
    if "/" not in token:
        if any(c in token for c in "*?"):
            return any(glob.fnmatch.fnmatch(n, token) for n in basenames)
        return token in basenames
    if token.startswith("/"):
        return True  # a path on the console (/dev/GPIO, /usr/gp2x/...), not in the tree
    full = os.path.join(root, token)
    return bool(glob.glob(full)) if any(c in token for c in "*?") else os.path.exists(full)


def is_path(token):
    if re.search(r"\s|<|>|…|\$|\"|=", token):
        return False
    return "/" in token or token.endswith(PATH_EXT)


def name_defined(name, sources):
    if "::" in name:
        cls, member = name.split("::", 1)
        return (re.search(r"\b(?:class|struct)\s+%s\b" % re.escape(cls), sources) is not None
                and re.search(r"\b%s::%s\b|\b%s\s*\(" % (re.escape(cls), re.escape(member), re.escape(member)),
                              sources) is not None)
    return re.search(r"\b%s\b" % re.escape(name), sources) is not None


def check(doc, root):
    with open(doc, encoding="utf-8") as fh:
        text = fh.read()
    code_spans, diagram = spans(text)
    sources = load_sources(root)
    basenames = all_files(root)
    faults = []
    seen = set()
    paths = [t for t in code_spans if is_path(t)] + DIAGRAM_PATH.findall(diagram)
    for token in paths:
        if token in seen:
            continue
        seen.add(token)
        if not path_exists(root, token, basenames):
            faults.append("file not in the tree: %s" % token)
    names = []
    for t in code_spans:
        t = re.sub(r"\(.*\)$", "", t.strip())
        if IDENT.match(t) and "…" not in t:
            names.append(t)
    names += DIAGRAM_NAME.findall(diagram)
    for name in names:
        if name in seen:
            continue
        seen.add(name)
        if not name_defined(name, sources):
            faults.append("name not in the sources: %s" % name)
    return faults, len(seen)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--source", required=True)
    args = ap.parse_args()
    faults, checked = check(args.doc, args.source)
    for f in faults:
        print("%s: %s" % (args.doc, f))
    print("%d paths and names checked, %d missing" % (checked, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
