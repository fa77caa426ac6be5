// Whole-picture rotation into new driver buffers: exact quarter turns, and the
// rest of the angle by Paeth's three shears (horizontal by -tan(a/2), vertical
// by sin(a), horizontal by -tan(a/2)). Rows and columns move by whole pixels
// without blending, so colour keys stay exact and every source pixel lands
// exactly once in each pass. The mask turns with the pixels; the corners the
// turned picture leaves uncovered get mask 0 and the fill colour.
//
// Not a per-frame path: pixels are moved with memcpy of the pixel size.
#include <cmath>
#include <cstring>

#include "drv/drv_blit.h"
#include "gfx/qxgfx_drv.h"

namespace {

drv_sGfx* make(int w, int h, int bytes, uint32_t fillpx) {
    drv_sGfx* g = drv_gfx_CreateGfx(w, h);
    if (!g) return nullptr;
    if (g->bytespixel != bytes) {  // the display depth changed under the source
        drv_gfx_DeleteGfx(g);
        return nullptr;
    }
    unsigned char px[4];
    memcpy(px, &fillpx, 4);
    for (int i = 0; i < w * h; ++i) memcpy(g->pixels + (size_t)i * bytes, px, bytes);
    if (!g->mask) drv_gfx_GetMaskptr(g, nullptr);
    if (g->mask) memset(g->mask, 0, (size_t)w * h);
    return g;
}

inline void copy_px(drv_sGfx* d, int dx, int dy, const drv_sGfx* s, int sx, int sy) {
    const int b = d->bytespixel;
    memcpy(d->pixels + (size_t)dy * d->pitch + (size_t)dx * b,
           s->pixels + (size_t)sy * s->pitch + (size_t)sx * b, b);
    if (d->mask)
        d->mask[(size_t)dy * d->width + dx] =
            s->mask ? s->mask[(size_t)sy * s->width + sx] : 255;
}

bool source_rect(const drv_sGfx* s, const _RECT* r, _RECT& out) {
    out = r ? *r : _RECT{0, 0, s->width, s->height};
    if (out.left < 0) out.left = 0;
    if (out.top < 0) out.top = 0;
    if (out.right > s->width) out.right = s->width;
    if (out.bottom > s->height) out.bottom = s->height;
    return out.right > out.left && out.bottom > out.top;
}

// Quarter turns (q = 0, 1, 2, 3 clockwise) of rectangle r of s.
drv_sGfx* turn(void* src, _RECT* r, int q) {
    drv_sGfx* s = (drv_sGfx*)src;
    _RECT a;
    if (!s || !s->pixels || !source_rect(s, r, a)) return nullptr;
    const int rw = a.right - a.left, rh = a.bottom - a.top;
    const int ow = (q & 1) ? rh : rw, oh = (q & 1) ? rw : rh;
    drv_sGfx* d = make(ow, oh, s->bytespixel, 0);
    if (!d) return nullptr;
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            int sx, sy;
            switch (q) {
            case 1: sx = y; sy = rh - 1 - x; break;
            case 2: sx = rw - 1 - x; sy = rh - 1 - y; break;
            case 3: sx = rw - 1 - y; sy = x; break;
            default: sx = x; sy = y; break;
            }
            copy_px(d, x, y, s, a.left + sx, a.top + sy);
        }
    }
    return d;
}

// Shift of line n (of count lines) for shear factor k, about the middle.
inline int shear_shift(float k, int n, int count) {
    return (int)std::floor(k * ((float)n + 0.5f - (float)count * 0.5f) + 0.5f);
}

drv_sGfx* skew(void* src, float k, uint32_t fill, bool vertical) {
    drv_sGfx* s = (drv_sGfx*)src;
    if (!s || !s->pixels) return nullptr;
    const int lines = vertical ? s->width : s->height;
    const int len = vertical ? s->height : s->width;
    int lo = 0, hi = 0;
    for (int n = 0; n < lines; ++n) {
        const int sh = shear_shift(k, n, lines);
        if (n == 0 || sh < lo) lo = sh;
        if (n == 0 || sh > hi) hi = sh;
    }
    const int grow = hi - lo;
    drv_sGfx* d = vertical ? make(s->width, s->height + grow, s->bytespixel, fill)
                           : make(s->width + grow, s->height, s->bytespixel, fill);
    if (!d) return nullptr;
    for (int n = 0; n < lines; ++n) {
        const int off = shear_shift(k, n, lines) - lo;
        for (int p = 0; p < len; ++p) {
            if (vertical)
                copy_px(d, n, p + off, s, n, p);
            else
                copy_px(d, p + off, n, s, p, n);
        }
    }
    return d;
}

}  // namespace

drv_sGfx* drv_blit_Rotate90(void* src, _RECT* r) { return turn(src, r, 1); }
drv_sGfx* drv_blit_Rotate180(void* src, _RECT* r) { return turn(src, r, 2); }
drv_sGfx* drv_blit_Rotate270(void* src, _RECT* r) { return turn(src, r, 3); }

drv_sGfx* drv_blit_SkewH(void* src, float k, uint32_t fill) { return skew(src, k, fill, false); }
drv_sGfx* drv_blit_SkewV(void* src, float k, uint32_t fill) { return skew(src, k, fill, true); }

drv_sGfx* drv_blit_rotate45(void* src, float angle, uint32_t fill) {
    const double th = angle * M_PI / 180.0;
    const float t = (float)-std::tan(th / 2.0), sn = (float)std::sin(th);
    drv_sGfx* a = drv_blit_SkewH(src, t, fill);
    if (!a) return nullptr;
    drv_sGfx* b = drv_blit_SkewV(a, sn, fill);
    drv_gfx_DeleteGfx(a);
    if (!b) return nullptr;
    drv_sGfx* c = drv_blit_SkewH(b, t, fill);
    drv_gfx_DeleteGfx(b);
    return c;
}

drv_sGfx* drv_blit_Rotate(void* src, _RECT* r, float angle, int* w, int* h, bool fill_key) {
    drv_sGfx* s = (drv_sGfx*)src;
    if (w) *w = 0;
    if (h) *h = 0;
    if (!s || !s->pixels || !std::isfinite(angle)) return nullptr;
    float a = std::fmod(angle, 360.0f);
    if (a < 0) a += 360.0f;
    int q = 0;
    if (a > 45.0f && a <= 135.0f) q = 1;
    else if (a > 135.0f && a <= 225.0f) q = 2;
    else if (a > 225.0f && a <= 315.0f) q = 3;
    float rest = a - 90.0f * q;
    if (rest > 180.0f) rest -= 360.0f;  // above 315: turn back by the remainder

    drv_sGfx* turned = turn(src, r, q);
    if (!turned) return nullptr;
    drv_sGfx* out = turned;
    if (std::fabs(rest) > 1e-4f) {
        uint32_t fill = 0;
        if (fill_key && s->colorkey_enabled) {
            const uint32_t c = s->colorkey;
            switch (s->bitspixel) {
            case 8: fill = ((c >> 16) & 0xE0) | ((c >> 11) & 0x1C) | ((c >> 6) & 3); break;
            case 15: fill = ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F); break;
            case 16: fill = ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F); break;
            default: fill = c & 0xFFFFFF; break;
            }
        }
        out = drv_blit_rotate45(turned, rest, fill);
        drv_gfx_DeleteGfx(turned);
        if (!out) return nullptr;
    }
    if (w) *w = out->width;
    if (h) *h = out->height;
    return out;
}
