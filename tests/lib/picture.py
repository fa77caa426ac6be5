#!/usr/bin/env python3
"""Pictures of the game as the tests look at them: PNGs or raw RGB (8 bits a
channel, as ImageMagick's `convert x.png -depth 8 rgb:x.rgb` writes them) of either
the game screen (320 x 240) or the desktop window's client area (the skin
around the game screen; its geometry is read from drv/desktop/drv_skin.h, the
drivers' own definition). A client area is looked at through its game screen.

"White" is every channel at WHITE or above: a screen of 16 bits a pixel (the
console's X screen, the Windows program's RGB555 window) keeps white text at
0xE0 or above.

  picture.py geometry
      prints "<client w> <client h> <screen x0> <screen y0> <screen x1> <screen y1>"
  picture.py shows <shot.rgb> <reference.rgb> <x> <y> <w> <h> [--any-height]
      the shot shows the white pixels that the reference frame has inside the
      rectangle (at least SHOWS_SHARE of them); with --any-height they may
      stand at any height of the screen
  picture.py label <shot.rgb> <reference.rgb>
      the shot shows the level's label ("LEVEL 1" at the left edge) as the
      reference frame draws it, at any height (the level's panel gives way to
      the falling stone)
Exit status 0 when it does, 1 when not (with a line that says why)."""
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SKIN_HEADER = os.path.join(HERE, "..", "..", "drv", "desktop", "drv_skin.h")

WHITE = 0xE0
# The share of the reference's white pixels a shot must show: a picture may
# have something drawn over a few of them (the pointer); the label is looked
# for exactly enough to tell "LEVEL 1" from another level.
SHOWS_SHARE = 0.90
LABEL_SHARE = 0.98
LABEL_W, LABEL_H = 90, 14


def _skin_geometry():
    text = open(SKIN_HEADER).read()
    values = dict((k, int(v)) for k, v in re.findall(r"\b(DRV_SKIN_\w+)\s*=\s*(\d+)", text))
    names = ["W", "H", "SCREEN_X0", "SCREEN_Y0", "SCREEN_X1", "SCREEN_Y1"]
    missing = [n for n in names if "DRV_SKIN_" + n not in values]
    if missing:
        raise SystemExit("picture: %s defines no DRV_SKIN_%s" % (SKIN_HEADER, ", DRV_SKIN_".join(missing)))
    return tuple(values["DRV_SKIN_" + n] for n in names)


CLIENT_W, CLIENT_H, X0, Y0, X1, Y1 = _skin_geometry()
SW, SH = X1 - X0, Y1 - Y0  # the game screen


def read_rgb(path):
    """A game screen or a client area as raw RGB; a client area is given as
    its game screen. Exits with a message for any other size."""
    data = read_png(path)[2] if path.endswith(".png") else open(path, "rb").read()
    if len(data) == CLIENT_W * CLIENT_H * 3:
        return screen_of(data)
    if len(data) != SW * SH * 3:
        raise SystemExit("picture: %s has %d bytes, neither %d x %d nor %d x %d RGB" %
                         (path, len(data), SW, SH, CLIENT_W, CLIENT_H))
    return data


def read_png(path):
    """The pixels of a PNG of 8-bit RGB or RGBA (as the game and ImageMagick
    write them), without interlacing, as raw RGB; (width, height, rgb)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("picture: %s is no PNG" % path)
    pos, idat, head = 8, b"", None
    while pos + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    if not head or head[2] != 8 or head[3] not in (2, 6) or head[6] != 0:
        raise SystemExit("picture: %s is not an 8-bit RGB(A) PNG without interlacing" % path)
    width, height, channels = head[0], head[1], 3 if head[3] == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line if channels == 3 else b"".join(line[i:i + 3] for i in range(0, stride, 4))
        prev = line
    return width, height, bytes(out)


def screen_of(client):
    """The game screen of a client area (both raw RGB)."""
    return b"".join(client[((Y0 + y) * CLIENT_W + X0) * 3:((Y0 + y) * CLIENT_W + X1) * 3] for y in range(SH))


def is_white(pic, x, y):
    i = (y * SW + x) * 3
    return min(pic[i:i + 3]) >= WHITE


def white_in(pic, x0, y0, w, h):
    """The white pixels of a rectangle of a game screen, relative to its corner."""
    return {(x, y) for y in range(h) for x in range(w) if is_white(pic, x0 + x, y0 + y)}


def _shown(shot, want, x0, tops, share):
    """The best share of `want` (relative pixels) white in the shot with the
    rectangle's corner at (x0, top) for some top."""
    best = 0.0
    for top in tops:
        seen = sum(1 for x, y in want if is_white(shot, x0 + x, top + y))
        best = max(best, seen / len(want))
    return best


def shows(shot, ref, rect, any_height=False, share=SHOWS_SHARE):
    """(ok, reason): the shot shows the reference's white pixels of rect."""
    x0, y0, w, h = rect
    want = white_in(ref, x0, y0, w, h)
    if not want:
        return False, "the reference has no white pixels in %s" % (rect,)
    tops = range(SH - h + 1) if any_height else [y0]
    got = _shown(shot, want, x0, tops, share)
    if got < share:
        return False, "at best %.0f %% of the reference's %d white pixels are white in the shot" % (got * 100, len(want))
    return True, ""


def label_top(ref):
    """The label's first line in a reference frame: the first line from the top
    with some white at the left edge."""
    return next((top for top in range(SH - LABEL_H + 1)
                 if sum(is_white(ref, x, top) for x in range(LABEL_W)) >= 3), None)


def shows_label(shot, ref, share=LABEL_SHARE):
    """(ok, reason): the shot shows the reference's level label at any height."""
    top = label_top(ref)
    if top is None or len(white_in(ref, 0, top, LABEL_W, LABEL_H)) < 20:
        return False, "the reference frame shows no label"
    return shows(shot, ref, (0, top, LABEL_W, LABEL_H), any_height=True, share=share)


def main(argv):
    args = [a for a in argv[1:] if a != "--any-height"]
    any_height = len(args) != len(argv) - 1
    what = args[0] if args else ""
    if what == "geometry" and len(args) == 1:
        print(CLIENT_W, CLIENT_H, X0, Y0, X1, Y1)
        return 0
    if what == "shows" and len(args) == 7:
        ok, why = shows(read_rgb(args[1]), read_rgb(args[2]), tuple(int(v) for v in args[3:7]), any_height)
    elif what == "label" and len(args) == 3:
        ok, why = shows_label(read_rgb(args[1]), read_rgb(args[2]))
    else:
        print(__doc__)
        return 2
    if not ok:
        print("picture: %s: %s" % (args[1], why))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
