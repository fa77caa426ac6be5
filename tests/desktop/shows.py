"""Tells whether the game screen of a screenshot of the desktop window's client
area (raw RGB, 640 x 480) shows a known picture: at least 90 % of the
near-white pixels that a reference frame of the Linux build (raw RGB,
320 x 240) has inside a rectangle must be near-white on the screenshot too.
White text and highlights are drawn opaque, so this holds whatever moves
behind them (stars, bubbles, a scrolling well).

  shows.py <client.rgb> <reference.rgb> <x> <y> <w> <h>"""
import sys

W, X0, Y0, SW = 640, 158, 126, 320


def near_white(data, width, x, y):
    i = (y * width + x) * 3
    return min(data[i:i + 3]) >= 240


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    shot = open(sys.argv[1], "rb").read()
    ref = open(sys.argv[2], "rb").read()
    x0, y0, w, h = (int(v) for v in sys.argv[3:7])
    want = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w) if near_white(ref, SW, x, y)]
    if len(shot) != W * 480 * 3 or not want:
        return 1
    seen = sum(1 for x, y in want if near_white(shot, W, X0 + x, Y0 + y))
    return 0 if seen * 10 >= len(want) * 9 else 1


if __name__ == "__main__":
    sys.exit(main())
