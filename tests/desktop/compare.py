"""Compares the desktop window's client area (raw RGB, 640 x 480) with the skin
picture around the game screen and with the check program's test picture on
it (RGB565 shown as RGB555)."""
import sys

W, H = 640, 480
X0, Y0, X1, Y1 = 158, 126, 478, 366


def pattern(x, y):
    r = (x * 31) // 319
    g = (y * 63) // 239
    b = 31 if ((x // 40 + y // 30) & 1) else 0
    g5 = g >> 1  # RGB555 keeps the upper five bits of green
    return (r << 3 | r >> 2, g5 << 3 | g5 >> 2, b << 3 | b >> 2)


def main():
    shot = open(sys.argv[1], "rb").read()
    skin = open(sys.argv[2], "rb").read()
    if len(shot) != W * H * 3 or len(skin) != W * H * 3:
        print("compare: wrong sizes", len(shot), len(skin))
        return 1
    skin_bad = screen_bad = 0
    first = []
    for y in range(H):
        for x in range(W):
            i = (y * W + x) * 3
            got = shot[i:i + 3]
            if X0 <= x < X1 and Y0 <= y < Y1:
                want = pattern(x - X0, y - Y0)
                if any(abs(a - b) > 8 for a, b in zip(got, want)):
                    screen_bad += 1
                    if len(first) < 5:
                        first.append(("screen", x, y, tuple(got), want))
            elif got != skin[i:i + 3]:
                skin_bad += 1
                if len(first) < 5:
                    first.append(("skin", x, y, tuple(got), tuple(skin[i:i + 3])))
    print("compare: skin pixels differing %d, game screen pixels differing %d" % (skin_bad, screen_bad))
    for f in first:
        print("  ", f)
    return 0 if skin_bad == 0 and screen_bad == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
