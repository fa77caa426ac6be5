// mkskin: draws the desktop build's skin, a generic handheld console of our own
// design (640 x 480, 8-bit palette), writes it as a PNG, reads that PNG back and
// derives the window outline from the picture's shape: every pixel of palette
// index 0 lies outside the console. Both land in one generated C++ source.
//
//   mkskin <out.cpp> [<out.png>]
//
// The outline is a list of rectangles covering exactly the outside pixels: a
// run of rows that are outside from edge to edge is one rectangle; every other
// row gives its left and right margins, and consecutive rows with the same
// margins are merged. The size and the game screen opening are the drivers'
// (drv/desktop/drv_skin.h).
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Relative to this file: the tool is also built alone for the build machine.
#include "../../drv/desktop/drv_skin.h"

namespace {

const int W = DRV_SKIN_W, H = DRV_SKIN_H;
// The game screen, exclusive right/bottom.
const int SX0 = DRV_SKIN_SCREEN_X0, SY0 = DRV_SKIN_SCREEN_Y0, SX1 = DRV_SKIN_SCREEN_X1, SY1 = DRV_SKIN_SCREEN_Y1;

[[noreturn]] void fail(const std::string& what) {
    fprintf(stderr, "mkskin: %s\n", what.c_str());
    exit(1);
}

// Palette: 0 outside, 1 screen black, ramps for the body, bezel, keys and accents.
enum : unsigned char {
    P_OUT = 0,
    P_SCREEN = 1,
    P_BODY = 2,         // 2..9 body ramp, dark to light
    P_BEZEL = 12,       // 12..15 bezel ramp
    P_KEY = 16,         // 16..21 key ramp (dark grey)
    P_FACE_A = 24,      // 24..27 warm face key ramp
    P_FACE_B = 28,      // 28..31 cool face key ramp
    P_LED = 32,
    P_GRILLE = 33,
    P_SHOULDER = 36,    // 36..39
};

struct Picture {
    std::vector<unsigned char> px = std::vector<unsigned char>((size_t)W * H, P_OUT);
    uint32_t pal[256] = {};
    void set(int x, int y, unsigned char c) {
        if (x >= 0 && x < W && y >= 0 && y < H) px[(size_t)y * W + x] = c;
    }
    unsigned char at(int x, int y) const { return px[(size_t)y * W + x]; }
};

uint32_t rgb(int r, int g, int b) { return (uint32_t)(r << 16 | g << 8 | b); }

void ramp(Picture& p, int first, int n, uint32_t dark, uint32_t light) {
    for (int i = 0; i < n; i++) {
        float t = n > 1 ? (float)i / (float)(n - 1) : 0.0f;
        int r = (int)((dark >> 16 & 255) + t * ((int)(light >> 16 & 255) - (int)(dark >> 16 & 255)));
        int g = (int)((dark >> 8 & 255) + t * ((int)(light >> 8 & 255) - (int)(dark >> 8 & 255)));
        int b = (int)((dark & 255) + t * ((int)(light & 255) - (int)(dark & 255)));
        p.pal[first + i] = rgb(r, g, b);
    }
}

// Inside test of a rounded rectangle (right and bottom exclusive).
bool in_rrect(int x, int y, int x0, int y0, int x1, int y1, int r) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    int cx = x < x0 + r ? x0 + r : (x >= x1 - r ? x1 - r - 1 : x);
    int cy = y < y0 + r ? y0 + r : (y >= y1 - r ? y1 - r - 1 : y);
    int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// Fills a rounded rectangle with a vertical shade over `n` ramp entries, light at the top.
void fill_rrect(Picture& p, int x0, int y0, int x1, int y1, int r, int first, int n, bool light_top = true) {
    for (int y = y0; y < y1; y++) {
        float t = (float)(y - y0) / (float)(y1 - y0);
        int i = (int)(t * n);
        if (i >= n) i = n - 1;
        unsigned char c = (unsigned char)(first + (light_top ? n - 1 - i : i));
        for (int x = x0; x < x1; x++)
            if (in_rrect(x, y, x0, y0, x1, y1, r)) p.set(x, y, c);
    }
}

// A disc with a highlight towards the upper left.
void fill_disc(Picture& p, int cx, int cy, int r, int first, int n) {
    for (int y = cy - r; y <= cy + r; y++)
        for (int x = cx - r; x <= cx + r; x++) {
            int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy > r * r) continue;
            float lx = (float)(dx + r * 0.4f), ly = (float)(dy + r * 0.4f);
            float d = std::sqrt(lx * lx + ly * ly) / (1.4f * r);
            int i = n - 1 - (int)(d * n);
            if (i < 0) i = 0;
            p.set(x, y, (unsigned char)(first + i));
        }
}

Picture draw() {
    Picture p;
    p.pal[P_OUT] = rgb(0, 0, 0);
    p.pal[P_SCREEN] = rgb(0, 0, 0);
    ramp(p, P_BODY, 8, rgb(38, 52, 70), rgb(112, 136, 160));
    ramp(p, P_BEZEL, 4, rgb(14, 16, 20), rgb(46, 50, 58));
    ramp(p, P_KEY, 6, rgb(22, 24, 28), rgb(96, 100, 108));
    ramp(p, P_FACE_A, 4, rgb(120, 40, 20), rgb(240, 140, 70));
    ramp(p, P_FACE_B, 4, rgb(20, 70, 110), rgb(90, 180, 230));
    p.pal[P_LED] = rgb(80, 230, 110);
    p.pal[P_GRILLE] = rgb(24, 32, 44);
    ramp(p, P_SHOULDER, 4, rgb(30, 40, 54), rgb(84, 104, 126));

    // Shoulder keys peek out above the body.
    fill_rrect(p, 40, 50, 200, 110, 20, P_SHOULDER, 4);
    fill_rrect(p, 440, 50, 600, 110, 20, P_SHOULDER, 4);
    // The body: a wide rounded slab with a softer lower edge.
    fill_rrect(p, 12, 70, 628, 432, 72, P_BODY, 8);
    // A light rim along the top edge of the body.
    for (int x = 0; x < W; x++)
        for (int y = 70; y < 76; y++)
            if (in_rrect(x, y, 12, 70, 628, 432, 72) && !in_rrect(x, y, 12, 74, 628, 432, 72))
                p.set(x, y, P_BODY + 7);
    // Grip bumps at the lower corners.
    fill_rrect(p, 24, 380, 170, 452, 36, P_BODY, 8, false);
    fill_rrect(p, 470, 380, 616, 452, 36, P_BODY, 8, false);
    // The screen bezel and the opening.
    fill_rrect(p, SX0 - 22, SY0 - 26, SX1 + 22, SY1 + 26, 14, P_BEZEL, 4);
    for (int y = SY0; y < SY1; y++)
        for (int x = SX0; x < SX1; x++) p.set(x, y, P_SCREEN);
    // Power light in the bezel.
    fill_disc(p, SX0 - 8, SY0 - 12, 3, P_LED, 1);

    // Direction pad: a cross with a centre dimple.
    const int dcx = 84, dcy = 240;
    fill_disc(p, dcx, dcy, 54, P_BODY, 3);
    fill_rrect(p, dcx - 15, dcy - 44, dcx + 15, dcy + 44, 5, P_KEY, 6);
    fill_rrect(p, dcx - 44, dcy - 15, dcx + 44, dcy + 15, 5, P_KEY, 6);
    fill_disc(p, dcx, dcy, 7, P_KEY, 2);

    // Four face keys in a diamond, two warm and two cool.
    const int bcx = 556, bcy = 240;
    fill_disc(p, bcx, bcy, 62, P_BODY, 3);
    fill_disc(p, bcx - 34, bcy, 18, P_FACE_A, 4);
    fill_disc(p, bcx + 34, bcy, 18, P_FACE_A, 4);
    fill_disc(p, bcx, bcy - 34, 18, P_FACE_B, 4);
    fill_disc(p, bcx, bcy + 34, 18, P_FACE_B, 4);

    // Two small pill keys below the screen.
    fill_rrect(p, 262, 404, 306, 418, 7, P_KEY, 6);
    fill_rrect(p, 334, 404, 378, 418, 7, P_KEY, 6);

    // Speaker grilles: rows of holes beside the bezel's lower corners.
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 5; col++) {
            fill_disc(p, 70 + col * 12 + (row & 1) * 6, 330 + row * 10, 2, P_GRILLE, 1);
            fill_disc(p, 522 + col * 12 + (row & 1) * 6, 330 + row * 10, 2, P_GRILLE, 1);
        }
    return p;
}

void put_u32be(std::vector<unsigned char>& v, uint32_t n) {
    for (int s = 24; s >= 0; s -= 8) v.push_back((unsigned char)(n >> s));
}

uint32_t get_u32be(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

void put_chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
    put_u32be(png, (uint32_t)data.size());
    size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_u32be(png, (uint32_t)crc32(0L, png.data() + at, (uInt)(png.size() - at)));
}

std::vector<unsigned char> encode_png(const Picture& p) {
    int used = 0;
    for (unsigned char c : p.px)
        if (c + 1 > used) used = c + 1;
    for (int i = 0; i < 256; i++)
        if (p.pal[i] && i + 1 > used) used = i + 1;
    std::vector<unsigned char> raw;
    raw.reserve((size_t)(W + 1) * H);
    for (int y = 0; y < H; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), p.px.begin() + (size_t)y * W, p.px.begin() + (size_t)(y + 1) * W);
    }
    uLongf zsize = compressBound((uLong)raw.size());
    std::vector<unsigned char> z(zsize);
    if (compress2(z.data(), &zsize, raw.data(), (uLong)raw.size(), 9) != Z_OK) fail("deflate failed");
    z.resize(zsize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    put_u32be(ihdr, W);
    put_u32be(ihdr, H);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, adaptive filters, no interlace
    put_chunk(png, "IHDR", ihdr);
    std::vector<unsigned char> plte;
    for (int i = 0; i < used; i++) {
        plte.push_back((unsigned char)(p.pal[i] >> 16));
        plte.push_back((unsigned char)(p.pal[i] >> 8));
        plte.push_back((unsigned char)p.pal[i]);
    }
    put_chunk(png, "PLTE", plte);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", {});
    return png;
}

// Reads back an 8-bit palette PNG of W x H (no interlace) into indices, so the
// outline follows the picture exactly as it is shipped.
std::vector<unsigned char> decode_indices(const std::vector<unsigned char>& png) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || memcmp(png.data(), sig, 8) != 0) fail("not a PNG");
    std::vector<unsigned char> z;
    int w = 0, h = 0;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t len = get_u32be(&png[at]);
        if (len > png.size() - at - 12) fail("damaged chunk");
        const unsigned char* type = &png[at + 4];
        const unsigned char* data = &png[at + 8];
        if (!memcmp(type, "IHDR", 4)) {
            w = (int)get_u32be(data);
            h = (int)get_u32be(data + 4);
            if (data[8] != 8 || data[9] != 3 || data[12] != 0) fail("skin must be 8-bit palette, not interlaced");
        } else if (!memcmp(type, "IDAT", 4)) {
            z.insert(z.end(), data, data + len);
        }
        at += 12 + len;
    }
    if (w != W || h != H) fail("skin must be 640 x 480");
    std::vector<unsigned char> raw((size_t)(W + 1) * H);
    uLongf rsize = (uLongf)raw.size();
    if (uncompress(raw.data(), &rsize, z.data(), (uLong)z.size()) != Z_OK || rsize != raw.size()) fail("inflate failed");
    std::vector<unsigned char> out((size_t)W * H);
    for (int y = 0; y < H; y++) {
        const unsigned char* r = &raw[(size_t)y * (W + 1)];
        unsigned char* o = &out[(size_t)y * W];
        const unsigned char* up = y ? &out[(size_t)(y - 1) * W] : nullptr;
        for (int x = 0; x < W; x++) {
            int a = x ? o[x - 1] : 0, b = up ? up[x] : 0, c = (x && up) ? up[x - 1] : 0;
            int pred = 0;
            switch (r[0]) {
                case 0: pred = 0; break;
                case 1: pred = a; break;
                case 2: pred = b; break;
                case 3: pred = (a + b) / 2; break;
                case 4: {
                    int pp = a + b - c, pa = abs(pp - a), pb = abs(pp - b), pc = abs(pp - c);
                    pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default: fail("bad filter");
            }
            o[x] = (unsigned char)(r[1 + x] + pred);
        }
    }
    return out;
}

struct Rect {
    int l, t, r, b;
};

// Rectangles covering exactly the outside pixels (index 0): each run of outside
// pixels in a row is one rectangle, grown downwards while the rows below have
// the same run (so whole outside rows at the top and bottom become one each).
std::vector<Rect> outline(const std::vector<unsigned char>& idx) {
    std::vector<Rect> rects;
    std::vector<size_t> open;  // rectangles that end at the row above
    for (int y = 0; y < H; y++) {
        const unsigned char* row = &idx[(size_t)y * W];
        std::vector<size_t> now;
        for (int x = 0; x < W;) {
            if (row[x] != P_OUT) {
                x++;
                continue;
            }
            int end = x;
            while (end < W && row[end] == P_OUT) end++;
            size_t hit = rects.size();
            for (size_t k : open)
                if (rects[k].l == x && rects[k].r == end) hit = k;
            if (hit == rects.size()) rects.push_back({x, y, end, y + 1});
            else rects[hit].b = y + 1;
            now.push_back(hit);
            x = end;
        }
        open.swap(now);
    }
    return rects;
}

void write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: mkskin <out.cpp> [<out.png>]\n");
        return 2;
    }
    Picture pic = draw();
    for (int y = SY0; y < SY1; y++)
        for (int x = SX0; x < SX1; x++)
            if (pic.at(x, y) != P_SCREEN) fail("the screen opening is covered");
    std::vector<unsigned char> png = encode_png(pic);
    std::vector<unsigned char> idx = decode_indices(png);
    if (idx != pic.px) fail("PNG does not read back");
    std::vector<Rect> rects = outline(idx);
    // The rectangles must cover every outside pixel once and nothing else.
    std::vector<unsigned char> cover((size_t)W * H, 0);
    for (const Rect& r : rects)
        for (int y = r.t; y < r.b; y++)
            for (int x = r.l; x < r.r; x++) cover[(size_t)y * W + x]++;
    for (size_t i = 0; i < cover.size(); i++)
        if (cover[i] != (idx[i] == P_OUT ? 1 : 0)) fail("outline does not match the picture");

    std::string src =
        "// Generated by tools/skin/mkskin: the desktop skin picture and its window outline.\n"
        "#include \"drv/desktop/drv_skin.h\"\n\n";
    src += "extern const unsigned char drv_skin_png[] = {";
    for (size_t i = 0; i < png.size(); i++) {
        if (i % 16 == 0) src += "\n   ";
        src += " " + std::to_string(png[i]) + ",";
    }
    src += "\n};\nextern const int drv_skin_png_size = " + std::to_string(png.size()) + ";\n\n";
    src += "extern const drv_sSkinRect drv_skin_outline[] = {\n";
    for (const Rect& r : rects)
        src += "    {" + std::to_string(r.l) + ", " + std::to_string(r.t) + ", " + std::to_string(r.r) + ", " +
               std::to_string(r.b) + "},\n";
    src += "};\nextern const int drv_skin_outline_count = " + std::to_string(rects.size()) + ";\n";
    write_file(argv[1], src.data(), src.size());
    if (argc == 3) write_file(argv[2], png.data(), png.size());
    printf("mkskin: picture %zu bytes, outline %zu rectangles\n", png.size(), rects.size());
    return 0;
}
