#!/usr/bin/env python3
"""Feeds button words into a FIFO that stands in for the console's "/dev/GPIO".

The program reads one 32-bit word per frame (non-blocking; an empty FIFO reads
as no buttons). Each phase "<hex word>:<seconds>" holds its word for that long
in real time: the FIFO is kept topped up with a few words, so every frame in
the phase sees the word however fast the frames run. After the last phase
nothing more is written (no buttons). The status file names the phases done
("1", "2", ..., "all"), so the caller can tell whether the program ended early.

    gpio_feed.py <fifo> <status-file> <word>:<seconds> ...
"""
import fcntl
import os
import struct
import sys
import termios
import time

QUEUED_WORDS = 4


def pending_bytes(fd):
    buf = fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0")
    return struct.unpack("i", buf)[0]


def main(argv):
    if len(argv) < 4:
        sys.exit("usage: gpio_feed.py <fifo> <status-file> <word>:<seconds> ...")
    fifo, status = argv[1], argv[2]
    phases = []
    for arg in argv[3:]:
        word, seconds = arg.split(":")
        phases.append((int(word, 16), float(seconds)))
    # Blocks until the program opens its button device.
    fd = os.open(fifo, os.O_WRONLY)
    for n, (word, seconds) in enumerate(phases, 1):
        data = struct.pack("<I", word)  # the console's word, little endian
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                while pending_bytes(fd) < QUEUED_WORDS * 4:
                    os.write(fd, data)
            except BrokenPipeError:
                return 1
            time.sleep(0.005)
        with open(status, "w") as f:
            f.write("all\n" if n == len(phases) else "%d\n" % n)
    os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
