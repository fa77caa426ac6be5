"""Tells whether the game screen of a screenshot of the desktop window's client
area (raw RGB, 640 x 480) shows a known picture: at least 90 % of the
near-white pixels that a reference frame of the Linux build (raw RGB,
320 x 240) has inside a rectangle must be near-white on the screenshot too.
White text and highlights are drawn opaque, so this holds whatever moves
behind them (stars, bubbles, a scrolling well).

With --any-height the rectangle's pixels may stand at any height of the game
screen (the level's panel gives way to the falling stone).

  shows.py <client.rgb> <reference.rgb> <x> <y> <w> <h> [--any-height]"""
import sys

W, X0, Y0, SW, SH = 640, 158, 126, 320, 240


def near_white(data, width, x, y):
    i = (y * width + x) * 3
    return min(data[i:i + 3]) >= 240


def seen_at(shot, want, dy):
    seen = sum(1 for x, y in want if near_white(shot, W, X0 + x, Y0 + y + dy))
    return seen * 10 >= len(want) * 9


def main():
    args = [a for a in sys.argv[1:] if a != "--any-height"]
    any_height = len(args) != len(sys.argv) - 1
    if len(args) != 6:
        print(__doc__)
        return 2
    shot = open(args[0], "rb").read()
    ref = open(args[1], "rb").read()
    x0, y0, w, h = (int(v) for v in args[2:6])
    want = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w) if near_white(ref, SW, x, y)]
    if len(shot) != W * 480 * 3 or not want:
        return 1
    shifts = range(-y0, SH - y0 - h + 1) if any_height else [0]
    return 0 if any(seen_at(shot, want, dy) for dy in shifts) else 1


if __name__ == "__main__":
    sys.exit(main())
