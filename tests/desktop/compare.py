"""Compares a screenshot of the desktop window's client area (raw RGB,
640 x 480) with what it must show: the skin picture around the game screen,
exactly, and on the game screen either the check program's test picture or
one of the Linux build's frames (raw RGB, 320 x 240 each). The game screen is
an RGB555 picture on the window, so its pixels are compared in five bits per
channel.

  compare.py <client.rgb> <skin.rgb>
      the check program's test picture on the game screen
  compare.py <client.rgb> <skin.rgb> --frames <frame.rgb>... [--label <ref.rgb>]
      one of the frames on the game screen; with --label, the matching frame
      must also show the level's "LEVEL 1" label as the reference frame
      draws it (tests/lib/picture.py finds it)
The skin's geometry is the drivers' (tests/lib/picture.py reads it)."""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import picture  # noqa: E402
from picture import SH, SW, X0, X1, Y0, Y1  # noqa: E402

W, H = picture.CLIENT_W, picture.CLIENT_H
FIVE = bytes(c >> 3 for c in range(256))


def pattern(x, y):
    """The check program's RGB565 test picture, as RGB555 with 5-bit channels."""
    r = (x * 31) // 319
    g = (y * 63) // 239
    b = 31 if ((x // 40 + y // 30) & 1) else 0
    return (r, g >> 1, b)  # RGB555 keeps the upper five bits of green


def screen_of(shot):
    """The game screen of the client area, 5 bits per channel."""
    return picture.screen_of(shot).translate(FIVE)


def skin_differences(shot, skin, report):
    bad = 0
    for y in range(H):
        for x in range(W):
            if X0 <= x < X1 and Y0 <= y < Y1:
                continue
            i = (y * W + x) * 3
            if shot[i:i + 3] != skin[i:i + 3]:
                bad += 1
                if len(report) < 5:
                    report.append(("skin", x, y, tuple(shot[i:i + 3]), tuple(skin[i:i + 3])))
    return bad


def pattern_differences(screen, report):
    bad = 0
    for y in range(SH):
        for x in range(SW):
            i = (y * SW + x) * 3
            got, want = tuple(screen[i:i + 3]), pattern(x, y)
            if got != want:
                bad += 1
                if len(report) < 5:
                    report.append(("screen", x, y, got, want))
    return bad


def read(path, size):
    data = open(path, "rb").read()
    if len(data) != size:
        sys.exit("compare: %s has %d bytes, not %d" % (path, len(data), size))
    return data


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("client")
    ap.add_argument("skin")
    ap.add_argument("--frames", nargs="+")
    ap.add_argument("--label")
    a = ap.parse_args()
    shot = read(a.client, W * H * 3)
    skin = read(a.skin, W * H * 3)
    report = []
    skin_bad = skin_differences(shot, skin, report)
    screen = screen_of(shot)
    ok = skin_bad == 0
    if not a.frames:
        screen_bad = pattern_differences(screen, report)
        ok = ok and screen_bad == 0
        print("compare: skin pixels differing %d, game screen pixels differing %d" % (skin_bad, screen_bad))
    else:
        match = None
        for path in a.frames:
            frame = read(path, SW * SH * 3)
            if frame.translate(FIVE) == screen:
                match = (path, frame)
                break
        print("compare: skin pixels differing %d" % skin_bad)
        if match:
            print("compare: the game screen is %s" % match[0])
            if a.label:
                shown, why = picture.shows_label(match[1], read(a.label, SW * SH * 3))
                if not shown:
                    print("compare: the level label is not on that frame: %s" % why)
                    ok = False
        else:
            fewest = None
            for path in a.frames:
                frame = read(path, SW * SH * 3).translate(FIVE)
                diff = sum(1 for i in range(0, len(screen), 3) if frame[i:i + 3] != screen[i:i + 3])
                if fewest is None or diff < fewest[1]:
                    fewest = (path, diff)
            print("compare: the game screen is none of the %d frames (closest %s, %d pixels differ)" %
                  (len(a.frames), fewest[0], fewest[1]))
            ok = False
    for r in report:
        print("  ", r)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
