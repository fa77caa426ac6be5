#!/usr/bin/env python3
"""artgen: draws the pictures of korvalin from data/art/art.txt.

Usage: artgen.py <art.txt> <font5x7.txt> <output folder>

Every picture is drawn here from a few numbers in the description file, so a
person changes a colour or a seed there and rebuilds. Output is plain RGB PNG
(keyed pictures use magenta #ff00ff for their transparent parts) and, for the
font, the engine's tile-map file ("M0" records) beside the picture.
Standard library only: the PNG writer is zlib + struct.
"""
import math
import os
import random
import struct
import sys
import zlib

KEY = (255, 0, 255)


def hexcol(s):
    s = s.lstrip('#')
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c)


class Img:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def get(self, x, y):
        return self.px[y * self.w + x]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = c

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def blit(self, src, dx, dy, key=KEY):
        for y in range(src.h):
            for x in range(src.w):
                c = src.px[y * src.w + x]
                if c != key:
                    self.set(dx + x, dy + y, c)

    def png(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for c in self.px[y * self.w:(y + 1) * self.w]:
                raw += bytes(c)
        def chunk(t, d):
            return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
        data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 2, 0, 0, 0))
        data += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)


def write_map(path, records):
    """Tile/font map: "M0", records (l, t, r, b, name) on even offsets, 0xFFFF."""
    out = bytearray(b'M0')
    for l, t, r, b, name in records:
        out += struct.pack('<HHHH', l, t, r, b) + name + b'\0'
        if len(out) % 2:
            out += b'\0'
    out += struct.pack('<H', 0xFFFF)
    with open(path, 'wb') as f:
        f.write(out)


# ---------------------------------------------------------------- pictures

def bevel_block(col, size=32):
    img = Img(size, size)
    light, dark, mid = shade(col, 1.35), shade(col, 0.55), col
    for y in range(size):
        for x in range(size):
            t = (x + y) / (2 * size)
            c = mix(shade(col, 1.15), shade(col, 0.85), t)
            img.set(x, y, c)
    for i in range(3):
        for k in range(i, size - i):
            img.set(k, i, light)
            img.set(i, k, light)
            img.set(k, size - 1 - i, dark)
            img.set(size - 1 - i, k, dark)
    img.rect(9, 9, 14, 12, shade(col, 1.5))  # a small glint
    for k in range(size):
        img.set(k, 0, shade(col, 0.35))
        img.set(0, k, shade(col, 0.35))
    return img


def special_strip(kind, col, frames, size=32):
    img = Img(size, size * frames)
    rnd = random.Random(hash(kind) & 0xffff)
    for f in range(frames):
        oy = f * size
        for y in range(size):
            for x in range(size):
                if kind == 'rubble':
                    n = ((x * 7 + y * 13 + f * 5) % 11) / 11.0
                    c = mix(shade(col, 0.7), shade(col, 1.2), n * 0.6 + 0.2 * math.sin((y + f * 8) * 0.4))
                elif kind == 'surf':
                    w = math.sin((x + f * 8) * 2 * math.pi / 32) * 4 + 10
                    c = shade(col, 1.5) if y < w else mix(col, shade(col, 0.6), (y - w) / 22)
                    if abs(y - w) < 1.5:
                        c = (235, 250, 255)
                else:  # water
                    w = math.sin((x * 2 + f * 16) * 2 * math.pi / 64 + y * 0.3) * 0.5 + 0.5
                    c = mix(shade(col, 0.75), shade(col, 1.3), w * 0.5 + y / 64)
                img.set(x, oy + y, c)
        # stones in the rubble fall slowly through the frames
        if kind == 'rubble':
            for i in range(5):
                sx = (i * 7 + 3) % 28 + 2
                sy = (i * 11 + f * 8) % 32
                img.disc(sx, oy + sy, 2, shade(col, 0.45))
        for k in range(size):
            img.set(k, oy, shade(col, 0.4))
            img.set(0, oy + k, shade(col, 0.4))
    return img


def explosion_strip(frames, size):
    img = Img(size, size * frames, KEY)
    c = size / 2
    for f in range(frames):
        t = f / (frames - 1)
        oy = f * size
        r_out = 4 + t * (c - 2)
        r_in = max(0.0, r_out - 10 + t * 4) * (t ** 0.6)
        rnd = random.Random(f)
        for y in range(size):
            for x in range(size):
                d = math.hypot(x + 0.5 - c, y + 0.5 - c)
                if r_in <= d <= r_out:
                    heat = 1 - t
                    u = (d - r_in) / max(1.0, r_out - r_in)
                    base = mix((255, 255, 200), (255, 140, 20), t + u * 0.3)
                    col = mix(base, (90, 30, 20), t * t)
                    if rnd.random() < t * 0.5:
                        continue
                    img.set(x, oy + y, col if heat > 0.05 else (60, 40, 40))
        for i in range(8):  # sparks
            a = i * math.pi / 4 + 0.3
            rr = r_out + 2
            img.disc(c + math.cos(a) * rr, oy + c + math.sin(a) * rr, 1.2 * (1 - t) + 0.3, (255, 240, 160))
    return img


def backdrop(top, bottom, seed, w=320, h=640):
    img = Img(w, h)
    rnd = random.Random(seed)
    for y in range(h):
        row = mix(top, bottom, y / (h - 1))
        for x in range(w):
            c = row
            if x % 32 == 0 or x % 32 == 31:
                c = shade(row, 0.8)  # column grooves of the well
            img.px[y * w + x] = c
    for i in range(60):  # faint rock speckles
        x, y = rnd.randrange(w), rnd.randrange(h)
        img.disc(x, y, rnd.choice((1, 1, 2)), shade(mix(top, bottom, y / h), 1.3))
    return img


def parallax(col, shape, seed, w=320, h=480):
    img = Img(w, h, KEY)
    rnd = random.Random(seed)
    for i in range(45):
        x, y = rnd.randrange(w), rnd.randrange(h)
        r = rnd.choice((2, 2, 3, 4))
        if shape == 'bubble':
            img.disc(x, y, r, col)
            img.disc(x, y, r - 1.2, shade(col, 0.6))
            img.set(x - 1, y - 1, (240, 250, 255))
        elif shape == 'spark':
            img.disc(x, y, r * 0.6, col)
        else:
            for k in range(-r, r + 1):
                img.set(x + k, y, col)
                img.set(x, y + k, col)
            img.set(x, y, (255, 255, 255))
    return img


def load_font(path):
    glyphs = {}
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if not line or line.startswith('#') or len(line) < 3 or line[1] != ':':
            continue
        rows = line[2:].split()
        if len(rows) != 7 or any(len(r) != 5 for r in rows):
            raise SystemExit('artgen: bad glyph line: %r' % line)
        glyphs[line[0]] = rows
    return glyphs


def glyph_img(rows, scale, top, bottom, outline, key=KEY):
    """One glyph: ink scaled up, a vertical ramp, a one-pixel outline all round
    and a drop shadow of one more pixel."""
    w, h = 5 * scale + 3, 7 * scale + 3
    img = Img(w, h, key)
    ink = set()
    for r, row in enumerate(rows):
        for c, ch in enumerate(row):
            if ch == '#':
                for yy in range(scale):
                    for xx in range(scale):
                        ink.add((1 + c * scale + xx, 1 + r * scale + yy))
    for (x, y) in ink:  # shadow
        img.set(x + 1, y + 1, outline)
        img.set(x + 2, y + 2, outline)
    for (x, y) in ink:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                img.set(x + dx, y + dy, outline)
    for (x, y) in ink:
        img.set(x, y, mix(top, bottom, (y - 1) / (7 * scale)))
    return img


def font_picture(glyphs, scale, top, bottom, outline, chars):
    cells = [(ch, glyph_img(glyphs[ch], scale, top, bottom, outline)) for ch in chars if ch in glyphs]
    gw, gh = cells[0][1].w, cells[0][1].h
    per_row = 256 // gw
    nrows = (len(cells) + 1 + per_row - 1) // per_row
    img = Img(per_row * gw, nrows * gh, KEY)
    recs = []
    for i, (ch, g) in enumerate(cells):
        x, y = (i % per_row) * gw, (i // per_row) * gh
        img.blit(g, x, y)
        # advance: the ink width plus outline, a little tighter than the cell
        recs.append((x, y, x + gw - 1, y + gh, ch.encode('latin-1')))
    # the blank: an empty cell of glyph width
    i = len(cells)
    x, y = (i % per_row) * gw, (i // per_row) * gh
    recs.append((x, y, x + gw - scale, y + gh, b' '))
    return img, recs


def digit_strip(glyphs, scale, top, bottom, outline):
    cells = [glyph_img(glyphs[str(d)], scale, top, bottom, outline) for d in range(10)]
    gw, gh = cells[0].w, cells[0].h
    img = Img(gw, gh * 10, KEY)
    for d, g in enumerate(cells):
        img.blit(g, 0, d * gh)
    return img


def text_picture(glyphs, text, scale, top, bottom, outline):
    cells = [glyph_img(glyphs[ch], scale, top, bottom, outline) for ch in text]
    gw, gh = cells[0].w, cells[0].h
    adv = gw - scale // 2
    img = Img(adv * len(text) + scale, gh, KEY)
    for i, g in enumerate(cells):
        img.blit(g, i * adv, 0)
    return img


def tile(col):
    img = Img(32, 32)
    for y in range(32):
        for x in range(32):
            d = (x // 16 + y // 16) % 2
            c = shade(col, 1.0 + 0.18 * d)
            if (x + y) % 16 == 0:
                c = shade(col, 1.5)
            img.set(x, y, c)
    return img


def bar(w, h, top, bottom):
    img = Img(w, h)
    for y in range(h):
        c = mix(top, bottom, y / max(1, h - 1))
        for x in range(w):
            img.set(x, y, shade(c, 0.85 + 0.15 * ((x // 4) % 2)))
    return img


def frame(w, h, col):
    img = Img(w, h, KEY)
    for x in range(w):
        for y in (0, 1, h - 2, h - 1):
            img.set(x, y, col if y in (0, h - 1) else shade(col, 0.5))
    for y in range(h):
        for x in (0, 1, w - 2, w - 1):
            img.set(x, y, col if x in (0, w - 1) else shade(col, 0.5))
    img.rect(2, 2, w - 2, h - 2, (16, 16, 32))
    return img


def pad():
    """The handheld seen from the front: a body with the stick on the left and
    the four face buttons on the right, keyed."""
    w, h = 120, 56
    img = Img(w, h, KEY)
    body, edge = (70, 76, 96), (30, 32, 44)
    img.rect(10, 4, w - 10, h - 4, body)
    img.disc(12, h // 2, 22, body)
    img.disc(w - 12, h // 2, 22, body)
    img.rect(38, 12, w - 38, h - 12, (20, 40, 60))  # screen
    img.rect(40, 14, w - 40, h - 14, (60, 120, 160))
    img.disc(20, h // 2, 9, edge)  # stick
    img.disc(20, h // 2, 6, (150, 150, 170))
    for (dx, dy, c) in ((0, -9, (240, 220, 60)), (-9, 0, (80, 200, 80)), (9, 0, (220, 60, 60)), (0, 9, (80, 120, 240))):
        img.disc(w - 20 + dx, h // 2 + dy, 4, edge)
        img.disc(w - 20 + dx, h // 2 + dy, 3, c)
    return img


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    desc, fontfile, out = sys.argv[1:4]
    glyphs = load_font(fontfile)
    charset = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.,:-+/\'()<>'
    for n, line in enumerate(open(desc, encoding='utf-8'), 1):
        # a comment line starts with '#'; a '#' inside "key=#rrggbb" is a colour
        parts = [] if line.lstrip().startswith('#') else line.split()
        if not parts:
            continue
        kind, name = parts[0], parts[1]
        kv = dict(p.split('=', 1) for p in parts[2:])
        col = lambda k, d='#808080': hexcol(kv.get(k, d))
        path = os.path.join(out, name)
        if kind == 'block':
            bevel_block(col('color')).png(path)
        elif kind in ('rubble', 'surf', 'water'):
            special_strip(kind, col('color'), int(kv.get('frames', 4))).png(path)
        elif kind == 'explosion':
            explosion_strip(int(kv['frames']), int(kv['size'])).png(path)
        elif kind == 'backdrop':
            backdrop(col('top'), col('bottom'), int(kv['seed'])).png(path)
        elif kind == 'parallax':
            parallax(col('color'), kv['shape'], int(kv['seed'])).png(path)
        elif kind == 'font':
            img, recs = font_picture(glyphs, int(kv['scale']), col('top'), col('bottom'), col('outline'), charset)
            img.png(path)
            write_map(path + '.map', recs)
        elif kind == 'digits':
            digit_strip(glyphs, int(kv['scale']), col('top'), col('bottom'), col('outline')).png(path)
        elif kind == 'title':
            text_picture(glyphs, kv['text'], int(kv['scale']), col('top'), col('bottom'), col('outline')).png(path)
        elif kind == 'tile':
            tile(col('color')).png(path)
        elif kind == 'bar':
            bar(int(kv['width']), int(kv['height']), col('top'), col('bottom')).png(path)
        elif kind == 'frame':
            frame(int(kv['width']), int(kv['height']), col('color')).png(path)
        elif kind == 'pad':
            pad().png(path)
        else:
            raise SystemExit('%s:%d: unknown picture kind %s' % (desc, n, kind))


if __name__ == '__main__':
    main()
