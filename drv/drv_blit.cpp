// The simple blitters: plain and keyed copies, mask alpha, raster, scan-line and
// random dissolves, mask copy, nearest-neighbour stretch, clear and fast copy,
// once per pixel depth, plus the entry points that pick the member by
// qxgfx_bitspixel.
//
// Each mode is its own loop; the key conversion and the row pointers are set up
// before it, and nothing inside calls a function (Px<> accessors are forced
// inline). No clipping here: the front end has done it. Nothing here may
// allocate, except drv_blit_Fx giving a maskless source its opaque mask.
#include "drv/drv_blit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "drv/drv_blit_px.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxirq.h"

using namespace drvblit;

namespace drvblit {
Wide wide_multipliers = {0x0000000100010001ull, 0x0001000100010000ull, 0x0000000001000001ull,
                         0x0000000100000100ull};
}

namespace {

// Row loop of the per-pixel modes; f(drow, srow, i) handles pixel i. The
// source-key loop writes in the select form (d = c ? v : d), free of branches,
// which compilers can turn into vector code; on the ARM9 it is a conditional
// store.
template <class P, class F>
QX_INLINE void rows(uint8_t* drow, int dpitch, const uint8_t* srow, int spitch, int w, int h, F f) {
    for (int j = 0; j < h; ++j, drow += dpitch, srow += spitch)
        for (int i = 0; i < w; ++i) f(drow, srow, i);
}

// Two pixels of a keyed 16-bit copy as one 32-bit word: a word without the
// key is copied whole, a word of two keys is skipped, a word with one of each
// writes its other pixel. The word XOR the key pair tells which: a half of it
// is zero where that pixel is the key.
QX_INLINE void keyed_pair16(u32a* d, uint32_t two, uint32_t key2) {
    const uint32_t x = two ^ key2;
    if (__builtin_expect((x << 16) != 0 && (x >> 16) != 0, 1)) {
        *d = two;
    } else if (x != 0) {  // one of the two is the key: the other is written
        if ((x << 16) != 0)
            ((u16a*)d)[0] = (uint16_t)two;
        else
            ((u16a*)d)[1] = (uint16_t)(two >> 16);
    }
}

// Rows of a keyed 16-bit copy narrower than this (a glyph's) go pixel by
// pixel: the pair loop's set-up costs more than such a row.
constexpr int kNarrowKeyed = 16;

// Two pixels a step, both loaded before either is tested (a loaded halfword
// used by the next instruction waits on the ARM9).
QX_INLINE void keyed_narrow16(uint8_t* drow, const uint8_t* srow, int w, uint32_t key) {
    const u16a* s = (const u16a*)srow;
    u16a* d = (u16a*)drow;
    int i = 0;
    for (; i + 2 <= w; i += 2) {
        const uint32_t a = s[i], b = s[i + 1];
        if (a != key) d[i] = (uint16_t)a;
        if (b != key) d[i + 1] = (uint16_t)b;
    }
    if (i < w && s[i] != key) d[i] = s[i];
}

// One row of a keyed 16-bit copy, pairs of pixels where source and
// destination are equally aligned. Sprites and parallax layers are mostly
// runs of either kind; a parallax layer is nearly all key, so a fully
// transparent group of four words (eight pixels) costs four compares.
QX_INLINE void keyed_row16(uint8_t* drow, const uint8_t* srow, int w, uint32_t key) {
    const u16a* s = (const u16a*)srow;
    u16a* d = (u16a*)drow;
    int i = 0;
    if ((((uintptr_t)drow ^ (uintptr_t)srow) & 2) == 0) {
        if (((uintptr_t)drow & 2) && w > 0) {
            if (s[0] != key) d[0] = s[0];
            i = 1;
        }
        const uint32_t key2 = key | (key << 16);
        const u32a* sw = (const u32a*)(s + i);
        u32a* dw = (u32a*)(d + i);
        const int pairs = (w - i) >> 1;
        const u32a* end = sw + pairs;
        for (int n = pairs >> 2; n > 0; --n, sw += 4, dw += 4) {
            const uint32_t a = sw[0], b = sw[1], c = sw[2], e = sw[3];
            if (a == key2 && b == key2 && c == key2 && e == key2) continue;
            keyed_pair16(dw, a, key2);
            keyed_pair16(dw + 1, b, key2);
            keyed_pair16(dw + 2, c, key2);
            keyed_pair16(dw + 3, e, key2);
        }
        for (; sw < end; ++sw, ++dw) keyed_pair16(dw, *sw, key2);
        i += 2 * pairs;
    }
    for (; i < w; ++i)
        if (s[i] != key) d[i] = s[i];
}

// Rows of a few words (a stone's 32 pixels, a run of a keyed picture) are
// copied in place in the portable build: on the ARM9 a call into memcpy costs
// as much as so short a copy. Four words a step, which the ARM compilers load
// and store as multiples. Where SSE2 is there, memcpy does it faster.
constexpr size_t kShortCopy = 128;

QX_INLINE void copy_short(uint8_t* d, const uint8_t* s, size_t bytes) {
    // Halfwords and words at their own alignment only (8- and 24-bit rows
    // may start at any byte).
    if (QX_BLIT_VECTOR || bytes > kShortCopy || (((uintptr_t)d ^ (uintptr_t)s) & 3) != 0 ||
        ((uintptr_t)d & 1) != 0 || (bytes & 1) != 0) {
        memcpy(d, s, bytes);
        return;
    }
    if (((uintptr_t)d & 2) && bytes >= 2) {
        *(u16a*)d = *(const u16a*)s;
        d += 2, s += 2, bytes -= 2;
    }
    u32a* dw = (u32a*)d;
    const u32a* sw = (const u32a*)s;
    size_t words = bytes >> 2;
    for (; words >= 4; words -= 4, dw += 4, sw += 4) {
        const uint32_t a = sw[0], b = sw[1], c = sw[2], e = sw[3];
        dw[0] = a, dw[1] = b, dw[2] = c, dw[3] = e;
    }
    for (; words > 0; --words) *dw++ = *sw++;
    if (bytes & 2) *(u16a*)dw = *(const u16a*)sw;
}

// The runs of a 16-bit picture's pixels other than its key, row by row, for
// keyed copies of mostly transparent pictures (a parallax layer is nearly all
// key): such a copy then reads only the pixels it writes. They are made at the
// second keyed copy with no write to the picture in between (a buffer written
// before each use never pays for them), kept while the picture's write count
// and key stay, and given up for a picture with more than one run per
// kSpanArea pixels, which the pair loop copies as fast.
struct KeySpans {
    uint32_t writes;         // the picture's write count they belong to
    uint32_t key;            // the key they were made for
    const uint8_t* pixels;   // and the pixels and shape
    int width, height, pitch;
    bool seen;               // one keyed copy at this write count so far
    bool sparse;             // runs made (else the pair loop serves)
    int* row;                // row j's runs: run[row[j]] ... run[row[j + 1] - 1]
    uint16_t (*run)[2];      // first pixel, pixels
};
constexpr long kSpanArea = 64;

// Records the runs of non-key pixels of every row (room for cap runs); gives
// their number, or -1 as soon as there are more than cap (a picture too dense
// for runs is not read to its end). Key pixels go by whole words where a row
// allows, a picture that is nearly all key mostly eight pixels a step.
long find_runs(const drv_sGfx* g, uint32_t key, int* row, uint16_t (*run)[2], long cap) {
    const uint32_t pair = key | key << 16;
    const int w = g->width;
    long n = 0;
    for (int j = 0; j < g->height; ++j) {
        const u16a* p = (const u16a*)(g->pixels + (size_t)j * g->pitch);
        row[j] = (int)n;
        for (int i = 0; i < w;) {
            if (p[i] == key) {
                ++i;
                if (!((uintptr_t)(p + i) & 3)) {
                    const u32a* q = (const u32a*)(p + i);
                    for (; i + 8 <= w && q[0] == pair && q[1] == pair && q[2] == pair && q[3] == pair; i += 8)
                        q += 4;
                    for (; i + 2 <= w && *q == pair; i += 2) ++q;
                }
                continue;
            }
            const int a = i;
            while (i < w && p[i] != key) ++i;
            if (n == cap) return -1;
            run[n][0] = (uint16_t)a;
            run[n][1] = (uint16_t)(i - a);
            ++n;
        }
    }
    row[g->height] = (int)n;
    return n;
}

// The runs of src for key, or null where the pair loop is to copy.
const KeySpans* key_spans(drv_sGfx* src, uint32_t key) {
    if (src->width > 65535) return nullptr;
    KeySpans* ks = (KeySpans*)src->keyspans;
    if (ks && ks->writes == src->writes && ks->key == key && ks->pixels == src->pixels &&
        ks->width == src->width && ks->height == src->height && ks->pitch == src->pitch) {
        if (ks->sparse) return ks;
        if (ks->seen) return nullptr;  // scanned: not worth it
        ks->seen = true;
        const long cap = (long)src->width * src->height / kSpanArea;
        const size_t rows = sizeof(int) * (src->height + 1);
        KeySpans* made = (KeySpans*)malloc(sizeof(KeySpans) + rows + sizeof(uint16_t[2]) * cap);
        if (!made) return nullptr;
        *made = *ks;
        made->row = (int*)(made + 1);
        made->run = (uint16_t(*)[2])((uint8_t*)made->row + rows);
        if (find_runs(src, key, made->row, made->run, cap) < 0) {
            free(made);
            return nullptr;
        }
        made->sparse = true;
        free(ks);
        src->keyspans = made;
        return made;
    }
    // A first keyed copy at this write count: only remembered.
    if (!ks) {
        ks = (KeySpans*)malloc(sizeof(KeySpans));
        if (!ks) return nullptr;
    } else if (ks->sparse) {
        KeySpans* bare = (KeySpans*)malloc(sizeof(KeySpans));
        if (!bare) return nullptr;
        free(ks);
        ks = bare;
    }
    *ks = KeySpans{src->writes, key, src->pixels, src->width, src->height, src->pitch, false, false,
                   nullptr, nullptr};
    src->keyspans = ks;
    return nullptr;
}

// A keyed copy of r by the runs: the pixels each run of the rectangle's rows
// keeps, copied whole.
void copy_runs16(const KeySpans& ks, uint8_t* drow, int dp, const uint8_t* srow, int sp, const _RECT& r) {
    for (int j = r.top; j < r.bottom; ++j, drow += dp, srow += sp) {
        for (int k = ks.row[j]; k < ks.row[j + 1]; ++k) {
            int a = ks.run[k][0], b = a + ks.run[k][1];
            if (a < r.left) a = r.left;
            if (b > r.right) b = r.right;
            if (a < b) copy_short(drow + 2 * (a - r.left), srow + 2 * (a - r.left), 2 * (size_t)(b - a));
        }
    }
}

template <class P>
int blit_simple(drv_sGfx* dst, drv_sGfx* src, int x, int y, const _RECT& r, int flags) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 0;
    const int dp = dst->pitch, sp = src->pitch;
    uint8_t* drow = dst->pixels + (size_t)y * dp + (size_t)x * P::bytes;
    const uint8_t* srow = src->pixels + (size_t)r.top * sp + (size_t)r.left * P::bytes;
    const size_t rowbytes = (size_t)w * P::bytes;
    int mode = flags & BLIT_DISPATCH_MASK;
    if (mode == BLIT_COPY && src->colorkey_enabled) mode = BLIT_SRC_CKEY;

    switch (mode) {
    case BLIT_COPY:
        if (rowbytes == (size_t)dp && dp == sp) {
            memmove(drow, srow, rowbytes * h);  // whole rows: one block
        } else if (rowbytes <= kShortCopy && dst->pixels != src->pixels) {
            for (int j = 0; j < h; ++j, drow += dp, srow += sp) copy_short(drow, srow, rowbytes);
        } else {
            for (int j = 0; j < h; ++j, drow += dp, srow += sp) memmove(drow, srow, rowbytes);
        }
        return 0;
    case BLIT_SRC_CKEY: {
        const uint32_t key = P::conv(src->colorkey) & P::keymask;
        // A buffer copied onto itself goes pixel by pixel in order, as the
        // reference does: the runs and the two-pixel loops read ahead of what
        // they have written, which a shifted copy of itself reads back.
        const bool self = dst->pixels == src->pixels;
        if constexpr (P::bytes == 2) {
            if (!self) {
                if (const KeySpans* ks = key_spans(src, key)) {
                    copy_runs16(*ks, drow, dp, srow, sp, r);
                    return 0;
                }
            }
        }
        if constexpr (P::bytes == 2 && !QX_BLIT_VECTOR) {
            if (!self) {
                if (w < kNarrowKeyed) {
                    for (int j = 0; j < h; ++j, drow += dp, srow += sp) keyed_narrow16(drow, srow, w, key);
                } else {
                    for (int j = 0; j < h; ++j, drow += dp, srow += sp) keyed_row16(drow, srow, w, key);
                }
                return 0;
            }
        }
        rows<P>(drow, dp, srow, sp, w, h, [&](uint8_t* d, const uint8_t* s, int i) {
            uint32_t v = P::get(s, i);
            if constexpr (P::bytes == 3) {
                if (v != key) P::put(d, i, v);
            } else {
                P::put(d, i, (v & P::keymask) != key ? v : P::get(d, i));
            }
        });
        return 0;
    }
    case BLIT_SRC_INVCKEY: {
        const uint32_t key = P::conv(src->colorkey) & P::keymask;
        rows<P>(drow, dp, srow, sp, w, h, [&](uint8_t* d, const uint8_t* s, int i) {
            uint32_t v = P::get(s, i);
            if ((v & P::keymask) == key) P::put(d, i, v);
        });
        return 0;
    }
    case BLIT_DST_CKEY: {
        const uint32_t key = P::conv(dst->colorkey) & P::keymask;
        rows<P>(drow, dp, srow, sp, w, h, [&](uint8_t* d, const uint8_t* s, int i) {
            if ((P::get(d, i) & P::keymask) != key) P::put(d, i, P::get(s, i));
        });
        return 0;
    }
    case BLIT_DST_INVCKEY: {
        const uint32_t key = P::conv(dst->colorkey) & P::keymask;
        rows<P>(drow, dp, srow, sp, w, h, [&](uint8_t* d, const uint8_t* s, int i) {
            if ((P::get(d, i) & P::keymask) == key) P::put(d, i, P::get(s, i));
        });
        return 0;
    }
    case BLIT_SRC_ALPHA:
    case BLIT_DST_ALPHA:
    case BLIT_SRC_INVALPHA:
    case BLIT_DST_INVALPHA: {
        const bool from_src = mode == BLIT_SRC_ALPHA || mode == BLIT_SRC_INVALPHA;
        drv_sGfx* mb = from_src ? src : dst;
        if (!mb->mask) return 1;
        const uint8_t* mrow = from_src ? src->mask + (size_t)r.top * src->width + r.left
                                       : dst->mask + (size_t)y * dst->width + x;
        const int mp = mb->width;
        const Wide wk = wide();
        if (mode == BLIT_SRC_ALPHA || mode == BLIT_DST_ALPHA) {
            for (int j = 0; j < h; ++j, drow += dp, srow += sp, mrow += mp) {
                for (int i = 0; i < w; ++i) {
                    const int m = mrow[i];
                    if (m == 0) continue;
                    uint32_t v = P::get(srow, i);
                    if (m != 255) v = blend<P>(wk, P::get(drow, i), v, m);
                    P::put(drow, i, v);
                }
            }
        } else {
            for (int j = 0; j < h; ++j, drow += dp, srow += sp, mrow += mp) {
                for (int i = 0; i < w; ++i) {
                    const int m = mrow[i];
                    if (m == 255) continue;
                    uint32_t v = P::get(srow, i);
                    if (m != 0) v = blend<P>(wk, P::get(drow, i), v, 255 - m);
                    P::put(drow, i, v);
                }
            }
        }
        return 0;
    }
    case BLIT_RASTER: {
        // Odd destination rows, odd destination columns.
        int j = (y & 1) ? 0 : 1;
        const int i0 = (x & 1) ? 0 : 1;
        for (; j < h; j += 2)
            for (int i = i0; i < w; i += 2)
                P::put(drow + (size_t)j * dp, i, P::get(srow + (size_t)j * sp, i));
        return 0;
    }
    case BLIT_SCANLINES:
        for (int j = (y & 1) ? 0 : 1; j < h; j += 2)
            memcpy(drow + (size_t)j * dp, srow + (size_t)j * sp, rowbytes);
        return 0;
    case BLIT_RANDOM: {
        // One random byte per 8 pixels; the bit position runs on across rows.
        unsigned bits = 0;
        int k = 0;
        for (int j = 0; j < h; ++j, drow += dp, srow += sp) {
            for (int i = 0; i < w; ++i) {
                if (k == 0) bits = (unsigned)qxirq_GetRandI() & 0xFF;
                if ((bits >> k) & 1) P::put(drow, i, P::get(srow, i));
                k = (k + 1) & 7;
            }
        }
        return 0;
    }
    default:
        return -1;  // not a simple mode
    }
}

template <class P>
int clear(drv_sGfx* dst, uint32_t colour, const _RECT* r) {
    _RECT a = r ? *r : _RECT{0, 0, dst->width, dst->height};
    const int w = a.right - a.left, h = a.bottom - a.top;
    if (w <= 0 || h <= 0) return 0;
    uint8_t* drow = dst->pixels + (size_t)a.top * dst->pitch + (size_t)a.left * P::bytes;
    fill_pixels<P>(drow, dst->pitch, w, h, P::conv(colour));
    return 0;
}

// int(256 / scale), the signed 8.8 step of a scale; 0 for a scale that gives
// no usable step (zero, not finite, or a step beyond 24 bits).
int step(float scale) {
    const float k = 256.0f / scale;
    if (!(std::fabs(k) < 16777216.0f)) return 0;
    return (int)k;
}

// Nearest-neighbour stretch of pixels (B = bytes per pixel) or mask bytes. The
// source row for destination row i is S.top + (row counter >> 8); a row that
// maps to the same source row as the one above is copied from the row above.
template <int B>
int stretch(uint8_t* dbase, int dpitch, const _RECT& d, const uint8_t* sbase, int spitch,
            const _RECT& s, const _RECT& cut, float sx, float sy) {
    const int kx = step(sx), ky = step(sy);
    if (kx == 0 || ky == 0) return 0;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    if (dw <= 0 || dh <= 0) return 0;
    const int cx0 = kx > 0 ? kx * cut.left : kx * (1 - dw - cut.right);
    int cy = ky > 0 ? ky * cut.top : ky * (1 - dh - cut.bottom);
    uint8_t* drow = dbase + (size_t)d.top * dpitch + (size_t)d.left * B;
    const uint8_t* scol = sbase + (size_t)s.left * B;
    int last = -1;
    for (int i = 0; i < dh; ++i, drow += dpitch, cy += ky) {
        const int srow_i = s.top + (cy >> 8);
        if (srow_i == last) {
            memcpy(drow, drow - dpitch, (size_t)dw * B);
            continue;
        }
        last = srow_i;
        const uint8_t* srow = scol + (size_t)srow_i * spitch;
        int cx = cx0;
        if constexpr (B == 1) {
            for (int j = 0; j < dw; ++j, cx += kx) drow[j] = srow[cx >> 8];
        } else if constexpr (B == 2) {
            for (int j = 0; j < dw; ++j, cx += kx) ((u16a*)drow)[j] = ((const u16a*)srow)[cx >> 8];
        } else if constexpr (B == 4) {
            for (int j = 0; j < dw; ++j, cx += kx) ((u32a*)drow)[j] = ((const u32a*)srow)[cx >> 8];
        } else {
            for (int j = 0; j < dw; ++j, cx += kx) memcpy(drow + 3 * j, srow + 3 * (cx >> 8), 3);
        }
    }
    return 0;
}

int depth() {
    switch (qxgfx_bitspixel) {
    case 15: return 15;
    case 16: return 16;
    case 24: return 24;
    case 32: return 32;
    default: return 8;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Members per depth.

#define QX_SIMPLE_MEMBERS(d)                                                                 \
    int drv_blit_BLIT_##d(void* dst, void* src, int x, int y, _RECT* r, int flags,           \
                          qxgfx_sBLITFX* fx) {                                               \
        drv_sGfx* ds = (drv_sGfx*)dst;                                                       \
        drv_sGfx* ss = (drv_sGfx*)src;                                                       \
        if (!ds || !ss || !ds->pixels || !ss->pixels) return 1;                              \
        drv_gfx_Written(ds);                                                                 \
        _RECT a = r ? *r : _RECT{0, 0, ss->width, ss->height};                               \
        int res = blit_simple<Px<d>>(ds, ss, x, y, a, flags);                                \
        if (res < 0) return drv_blit_s_##d(dst, src, x, y, &a, flags, fx);                   \
        return res;                                                                          \
    }                                                                                        \
    int drv_blit_Clear_##d(void* dst, uint32_t colour, _RECT* r) {                           \
        drv_sGfx* ds = (drv_sGfx*)dst;                                                       \
        if (!ds || !ds->pixels) return 1;                                                    \
        drv_gfx_Written(ds);                                                                 \
        return clear<Px<d>>(ds, colour, r);                                                  \
    }                                                                                        \
    int drv_blit_Stretch_##d(void* dst, _RECT* dr, void* src, _RECT* s, _RECT* cut, float sx, \
                             float sy) {                                                     \
        drv_sGfx* ds = (drv_sGfx*)dst;                                                       \
        drv_sGfx* ss = (drv_sGfx*)src;                                                       \
        if (!ds || !ss || !ds->pixels || !ss->pixels || !dr || !s) return 1;                 \
        drv_gfx_Written(ds);                                                                 \
        _RECT c = cut ? *cut : _RECT{0, 0, 0, 0};                                            \
        return stretch<Px<d>::bytes>(ds->pixels, ds->pitch, *dr, ss->pixels, ss->pitch, *s,  \
                                     c, sx, sy);                                             \
    }

QX_SIMPLE_MEMBERS(8)
QX_SIMPLE_MEMBERS(15)
QX_SIMPLE_MEMBERS(16)
QX_SIMPLE_MEMBERS(24)
QX_SIMPLE_MEMBERS(32)
#undef QX_SIMPLE_MEMBERS

// ---------------------------------------------------------------------------
// Entry points.

void drv_blit_PrepareKeyed(void* g) {
    drv_sGfx* s = (drv_sGfx*)g;
    if (!s || !s->pixels || !s->colorkey_enabled) return;
    uint32_t key;
    if (depth() == 16)  // the member a copy picks
        key = Px<16>::conv(s->colorkey) & Px<16>::keymask;
    else if (depth() == 15)
        key = Px<15>::conv(s->colorkey) & Px<15>::keymask;
    else
        return;
    // As at a first and a second keyed copy with no write in between.
    key_spans(s, key);
    key_spans(s, key);
}

#define QX_PICK(name, ...)                                       \
    switch (depth()) {                                           \
    case 15: return name##_15(__VA_ARGS__);                      \
    case 16: return name##_16(__VA_ARGS__);                      \
    case 24: return name##_24(__VA_ARGS__);                      \
    case 32: return name##_32(__VA_ARGS__);                      \
    default: return name##_8(__VA_ARGS__);                       \
    }

int drv_blit_BLIT(void* dst, void* src, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx) {
    QX_PICK(drv_blit_BLIT, dst, src, x, y, r, flags, fx)
}

int drv_blit_Fx(void* dst, void* src, int x, int y, _RECT* s, int flags, unsigned char a,
                uint32_t colour) {
    QX_PICK(drv_blit_Fx, dst, src, x, y, s, flags, a, colour)
}

int drv_blit_s(void* dst, void* src, int x, int y, _RECT* s, int flags, qxgfx_sBLITFX* fx) {
    QX_PICK(drv_blit_s, dst, src, x, y, s, flags, fx)
}

int drv_blit_c(void* dst, uint32_t colour, _RECT* d, int flags, qxgfx_sBLITFX* fx) {
    QX_PICK(drv_blit_c, dst, colour, d, flags, fx)
}

int drv_blit_Stretch(void* dst, _RECT* d, void* src, _RECT* s, _RECT* cut, float sx, float sy) {
    QX_PICK(drv_blit_Stretch, dst, d, src, s, cut, sx, sy)
}

int drv_blit_Clear(void* dst, uint32_t colour, _RECT* r) { QX_PICK(drv_blit_Clear, dst, colour, r) }

#undef QX_PICK

int drv_blit_StretchMask(void* dst, _RECT* d, void* src, _RECT* s, _RECT* cut, float sx, float sy) {
    drv_sGfx* ds = (drv_sGfx*)dst;
    drv_sGfx* ss = (drv_sGfx*)src;
    if (!ds || !ss || !ds->mask || !ss->mask || !d || !s) return 1;
    _RECT c = cut ? *cut : _RECT{0, 0, 0, 0};
    return stretch<1>(ds->mask, ds->width, *d, ss->mask, ss->width, *s, c, sx, sy);
}

int drv_blit_Mask(void* dst, void* src, int x, int y, _RECT* r) {
    drv_sGfx* ds = (drv_sGfx*)dst;
    drv_sGfx* ss = (drv_sGfx*)src;
    if (!ds || !ss || !ds->mask || !ss->mask) return 1;
    _RECT a = r ? *r : _RECT{0, 0, ss->width, ss->height};
    const int w = a.right - a.left, h = a.bottom - a.top;
    if (w <= 0 || h <= 0) return 0;
    uint8_t* drow = ds->mask + (size_t)y * ds->width + x;
    const uint8_t* srow = ss->mask + (size_t)a.top * ss->width + a.left;
    for (int j = 0; j < h; ++j, drow += ds->width, srow += ss->width) memmove(drow, srow, w);
    return 0;
}

int drv_blit_BLITFast(void* dst, void* src) {
    drv_sGfx* ds = (drv_sGfx*)dst;
    drv_sGfx* ss = (drv_sGfx*)src;
    if (!ds || !ss || !ds->pixels || !ss->pixels || ds == ss) return 0;
    drv_gfx_Written(ds);
    const int w = ds->width < ss->width ? ds->width : ss->width;
    const int h = ds->height < ss->height ? ds->height : ss->height;
    if (w <= 0 || h <= 0) return 0;
    const int bytes = ds->bytespixel < ss->bytespixel ? ds->bytespixel : ss->bytespixel;
    const size_t rowbytes = (size_t)w * bytes;
    if (rowbytes == (size_t)ds->pitch && ds->pitch == ss->pitch) {
        memcpy(ds->pixels, ss->pixels, rowbytes * h);
        return 0;
    }
    for (int j = 0; j < h; ++j)
        memcpy(ds->pixels + (size_t)j * ds->pitch, ss->pixels + (size_t)j * ss->pitch, rowbytes);
    return 0;
}
