#!/usr/bin/env python3
"""Checks that a screenshot shows a level of the game: every white pixel of the
level's label ("LEVEL 1" at the top left) in a reference frame of the x86
build must be white in the screenshot too. Both pictures are raw RGB of
320 x 240 (the screenshot may come from a 16-bit X screen, so white means every
channel at 0xE0 or above).

    label.py <shot.rgb> <reference.rgb>
"""
import sys

W, H = 320, 240
LABEL_W, LABEL_H = 90, 14


def white(pic, x, y):
    i = (y * W + x) * 3
    return min(pic[i:i + 3]) >= 0xE0


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    shot, ref = (open(p, "rb").read() for p in argv[1:])
    if len(shot) != W * H * 3 or len(ref) != W * H * 3:
        print("label: the pictures are not 320 x 240 RGB")
        return 1
    label = [(x, y) for y in range(LABEL_H) for x in range(LABEL_W) if white(ref, x, y)]
    missing = [p for p in label if not white(shot, *p)]
    if len(label) < 20:
        print("label: the reference frame shows no label (%d white pixels)" % len(label))
        return 1
    if missing:
        print("label: %d of the label's %d white pixels are not white in the screenshot" %
              (len(missing), len(label)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
