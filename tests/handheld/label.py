#!/usr/bin/env python3
"""Checks that a screenshot shows a level of the game: every white pixel of the
level's label ("LEVEL 1" at the left edge) in a reference frame of the x86
build must be white in the screenshot too. The level's panel gives way to
the falling stone (to the other side of the screen while the stone's columns
lie under it; these runs leave the stone in the middle, where the panel
keeps its place at the left edge); the label is looked for at every height
in both pictures. Both pictures are raw RGB of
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
    def band(pic, top):
        return {(x, top + y) for y in range(LABEL_H) for x in range(LABEL_W) if white(pic, x, top + y)}

    # The reference's label: the first line from the top with some white in
    # it at the left edge is the panel's first line, "LEVEL 1".
    tops = range(H - LABEL_H + 1)
    first = next((top for top in tops if sum(white(ref, x, top) for x in range(LABEL_W)) >= 3), 0)
    label = {(x, y - first) for x, y in band(ref, first)}
    if len(label) < 20:
        print("label: the reference frame shows no label (%d white pixels)" % len(label))
        return 1
    missing = min(len(label - {(x, y - top) for x, y in band(shot, top)}) for top in tops)
    if missing:
        print("label: %d of the label's %d white pixels are not white in the screenshot" %
              (missing, len(label)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
