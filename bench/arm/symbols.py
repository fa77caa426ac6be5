#!/usr/bin/env python3
"""The symbol table of a program as it runs under qemu-arm: its own symbols
and the exported ones of every shared library it loaded, at their guest
addresses, as "nm" lines (address, type, name) for the counting plugin.

The load addresses come from two short probe runs of the same program under
the same emulator (its layout is the same in every run): the page log
(qemu-arm -d page) gives where the program's code starts, the system-call log
(-strace) which file each library's first mapping came from.

  symbols.py <program> <sysroot> <page-log> <strace-log> > syms
"""
import os
import re
import subprocess
import sys


def nm(path, dynamic=False):
    tool = "arm-linux-gnueabi-nm"
    args = [tool, "-C", "--defined-only"] + (["-D"] if dynamic else []) + [path]
    try:
        out = subprocess.run(args, capture_output=True, text=True, check=False).stdout
    except FileNotFoundError:
        out = subprocess.run(["nm"] + args[1:], capture_output=True, text=True).stdout
    for line in out.splitlines():
        p = line.split(" ", 2)
        if len(p) == 3 and p[1] in "TtWw" and p[0]:
            yield int(p[0], 16), p[1], p[2].split("@")[0]  # without the symbol version


def first_load(path):
    out = subprocess.run(["readelf", "-lW", path], capture_output=True, text=True).stdout
    for line in out.splitlines():
        p = line.split()
        if p and p[0] == "LOAD":
            return int(p[2], 16)
    return 0


def main():
    prog, sysroot, page_log, strace_log = sys.argv[1:5]
    start_code = None
    with open(page_log, errors="replace") as f:
        for line in f:
            m = re.match(r"start_code\s+0x([0-9a-f]+)", line)
            if m:
                start_code = int(m.group(1), 16)
    if start_code is None:
        sys.exit("symbols: no start_code in %s" % page_log)
    offset = start_code - first_load(prog)
    out = sys.stdout
    for a, t, n in nm(prog):
        out.write("%08x %s %s\n" % (a + offset, t, n))

    # Libraries: the first file mapping (offset 0) of a descriptor after it
    # was opened is the library's base.
    opened, bases = {}, {}
    with open(strace_log, errors="replace") as f:
        for line in f:
            m = re.search(r'openat\([^,]*,"([^"]+)",[^)]*\) = (\d+)', line)
            if m:
                opened[m.group(2)] = m.group(1)
                continue
            m = re.search(r"mmap2\([^,]*,\d+,[^,]*,[^,]*,(\d+),0\) = 0x([0-9a-f]+)", line)
            if m and m.group(1) in opened:
                path = opened.pop(m.group(1))
                if path.endswith(".so") or ".so." in path:
                    bases.setdefault(path, int(m.group(2), 16))
    for path, base in bases.items():
        full = sysroot + path
        if not os.path.exists(full):
            full = path  # a library from outside the sysroot (the benchmark's own)
        shift = base - first_load(full)
        for a, t, n in nm(full, dynamic=True):
            out.write("%08x %s %s\n" % (a + shift, t, n))


if __name__ == "__main__":
    main()
