// Reference blitters: every mode written the plain way, one pixel at a time,
// with the pixel format looked up at run time and each channel split out,
// computed and packed back. Slow on purpose and independent of the fast
// members' code (no shared templates), so the tests can hold every fast loop
// to these results pixel for pixel.
#include <cstring>

#include "drv/drv_blit.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxirq.h"

namespace {

// Layout of one pixel at the current display depth. Shifts and widths are indexed by channel, so
// the same loop serves every depth.
struct Fmt {
    int bytes;
    int shift[3];  // red, green, blue
    int bits[3];
    // Bits that take part in colour key tests. At 32 bits the top byte is left out, so a pixel
    // matches its key whatever that byte holds.
    uint32_t keymask;
    uint32_t extra;
};

Fmt fmt() {
    // Looked up again on every call, so nothing here caches the depth. Any value not listed is
    // treated as 8 bits, split 3-3-2.
    switch (qxgfx_bitspixel) {
    case 15: return {2, {10, 5, 0}, {5, 5, 5}, 0xFFFF, 0};
    case 16: return {2, {11, 5, 0}, {5, 6, 5}, 0xFFFF, 0};
    case 24: return {3, {16, 8, 0}, {8, 8, 8}, 0xFFFFFF, 0};
    case 32: return {4, {16, 8, 0}, {8, 8, 8}, 0xFFFFFF, 0xFF000000};
    default: return {1, {5, 2, 0}, {3, 3, 2}, 0xFF, 0};
    }
}

// Turns a 0xRRGGBB colour into a pixel by keeping the top bits of each channel. At 16 bits
// 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
uint32_t to_pixel(uint32_t c) {
    const Fmt f = fmt();
    if (f.bytes == 4) return c;
    if (f.bytes == 3) return c & 0xFFFFFF;
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return ((r >> (8 - f.bits[0])) << f.shift[0]) | ((g >> (8 - f.bits[1])) << f.shift[1]) |
           ((b >> (8 - f.bits[2])) << f.shift[2]);
}

// Assembles the pixel lowest byte first, which also covers the 3-byte format. Coordinates must
// already lie inside the picture.
uint32_t rd(const drv_sGfx* g, int x, int y) {
    const Fmt f = fmt();
    const unsigned char* p = g->pixels + (size_t)y * g->pitch + (size_t)x * f.bytes;
    uint32_t v = 0;
    for (int i = 0; i < f.bytes; ++i) v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void wr(drv_sGfx* g, int x, int y, uint32_t v) {
    const Fmt f = fmt();
    unsigned char* p = g->pixels + (size_t)y * g->pitch + (size_t)x * f.bytes;
    for (int i = 0; i < f.bytes; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

// Returns the channel at its own depth, 0 to 31 for five bits, not scaled up to 255.
int ch(uint32_t p, int c) {
    const Fmt f = fmt();
    return (int)((p >> f.shift[c]) & ((1u << f.bits[c]) - 1));
}
int chmax(int c) { return (1 << fmt().bits[c]) - 1; }

// Values are masked to the channel width, so one above the maximum would wrap; callers saturate
// first. Bits outside the channels come from carry, which is how a 32-bit source's top byte
// survives blending.
uint32_t pack(const int v[3], uint32_t carry) {
    const Fmt f = fmt();
    uint32_t p = carry & f.extra;
    for (int c = 0; c < 3; ++c) p |= ((uint32_t)v[c] & ((1u << f.bits[c]) - 1)) << f.shift[c];
    return p;
}

bool same_key(uint32_t p, uint32_t key) { return (p & fmt().keymask) == (key & fmt().keymask); }

// Weight 255 does not quite reach s: from 0 to 31 it gives 31 * 255 >> 8 = 30. That is why callers
// copy the pixel outright at full mask weight instead of blending.
int lerp(int d, int s, int w) { return d + ((s - d) * w >> 8); }

uint32_t blend(uint32_t d, uint32_t s, int w) {
    int v[3];
    for (int c = 0; c < 3; ++c) v[c] = lerp(ch(d, c), ch(s, c), w);
    return pack(v, s);
}

// Only one effect runs per call. If several bits are set, the lowest wins and the others are
// ignored.
int lowest_effect(int flags) {
    for (int b = BLIT_FXBLEND; b <= BLIT_FXLIGHTEN; b <<= 1)
        if (flags & b) return b;
    return 0;
}

// Effect target T of one channel.
int target(int effect, int d, int s, int c, int mx, int t) {
    // With d and s between 0 and mx, each case stays in that range, so the result can go to lerp()
    // and pack() without another clamp.
    switch (effect) {
    case BLIT_FXBLEND: return s;
    case BLIT_FXADD: return d + s > mx ? mx : d + s;
    case BLIT_FXSUB: return d - s < 0 ? 0 : d - s;
    // Brightens: d = 0 gives s, and d = mx gives mx.
    case BLIT_FXMUL: return s + ((mx - s) * d / mx);
    case BLIT_FXINVMUL: return d * (((mx + 1) - s) % (mx + 1)) / (mx + 1);
    // Ignores the destination; the source is tinted towards c by t, and the caller then mixes the
    // result in.
    case BLIT_FXCOLOR: return s + ((c - s) * t >> 8);
    case BLIT_FXDIFF: return s > d ? s - d : d - s;
    case BLIT_FXDARKEN: return s < d ? s : d;
    default: return s > d ? s : d;
    }
}

// Mask rows are width bytes apart, one byte per pixel, whereas pixel rows are pitch bytes apart.
uint8_t* mask_at(drv_sGfx* g, int x, int y) { return g->mask + (size_t)y * g->width + x; }

// Spends one random number on eight decisions, low bit first, and fetches the next when k wraps to
// 0. How often bit() is called therefore decides which pixel gets which bit.
struct Random {
    unsigned bits = 0;
    int k = 0;
    bool bit() {
        if (k == 0) bits = (unsigned)qxirq_GetRandI() & 0xFF;
        bool b = (bits >> k) & 1;
        k = (k + 1) & 7;
        return b;
    }
};

// The pipeline for blits (src) and fills (src null, colour given).
int pipeline(drv_sGfx* dst, drv_sGfx* src, uint32_t fillpx, int x, int y, _RECT r, int flags,
             qxgfx_sBLITFX* fx) {
    // A mode whose mask or source is absent is dropped and drawing goes on without it, while
    // drv_blitref_BLIT returns 1 for a missing mask.
    if (!src || !src->mask) flags &= ~(BLIT_SRC_ALPHA | BLIT_SRC_INVALPHA);
    if (!src) flags &= ~(BLIT_SRC_CKEY | BLIT_SRC_INVCKEY);
    if (!dst->mask) flags &= ~(BLIT_DST_ALPHA | BLIT_DST_INVALPHA);
    const int effect = lowest_effect(flags);
    int t = 0;
    uint32_t cpx = 0;
    if (effect) {
        float fa = fx ? fx->fixalpha : 1.0f;
        // Truncates, so 0.5 becomes 127, then clamps to 0..255. Without fx the strength is 255 and
        // the colour black.
        t = (int)(fa * 255.0f);
        t = t < 0 ? 0 : t > 255 ? 255 : t;
        cpx = to_pixel(fx ? fx->color : 0);
    }
    Random rnd;
    for (int j = 0; j < r.bottom - r.top; ++j) {
        const int dy = y + j;
        // Both flags skip even destination rows here; columns are not tested, unlike BLIT_RASTER
        // in drv_blitref_BLIT. Skipped rows use up no random bits.
        if ((flags & (BLIT_RASTER | BLIT_SCANLINES)) && dy % 2 == 0) continue;
        for (int i = 0; i < r.right - r.left; ++i) {
            const int dx = x + i;
            // A set bit skips the pixel, the opposite of drv_blitref_BLIT. The bit is drawn before
            // the key and mask tests, so pixels they reject have still consumed one.
            if ((flags & BLIT_RANDOM) && rnd.bit()) continue;
            const uint32_t s = src ? rd(src, r.left + i, r.top + j) : fillpx;
            const uint32_t d = rd(dst, dx, dy);
            if (src) {
                const uint32_t skey = to_pixel(src->colorkey);
                if ((flags & BLIT_SRC_CKEY) && same_key(s, skey)) continue;
                if ((flags & BLIT_SRC_INVCKEY) && !same_key(s, skey)) continue;
            }
            const uint32_t dkey = to_pixel(dst->colorkey);
            if ((flags & BLIT_DST_CKEY) && same_key(d, dkey)) continue;
            if ((flags & BLIT_DST_INVCKEY) && !same_key(d, dkey)) continue;
            // L is the source mask weight and M the destination's. Zero can safely stand for "no
            // mask in use" below, because a pixel whose real weight is 0 has already been skipped.
            int L = 0, M = 0;
            if (flags & BLIT_SRC_ALPHA) {
                L = *mask_at(src, r.left + i, r.top + j);
                if (L == 0) continue;
            }
            if (flags & BLIT_SRC_INVALPHA) {
                L = *mask_at(src, r.left + i, r.top + j);
                if (L == 255) continue;
                L = 255 - L;
            }
            if (flags & BLIT_DST_ALPHA) {
                M = *mask_at(dst, dx, dy);
                if (M == 0) continue;
            }
            if (flags & BLIT_DST_INVALPHA) {
                M = *mask_at(dst, dx, dy);
                if (M == 255) continue;
                M = 255 - M;
            }
            uint32_t R;
            if (effect) {
                if (t == 0) continue;
                int v[3];
                for (int c = 0; c < 3; ++c) {
                    const int dc = ch(d, c), sc = ch(s, c);
                    // Strength is applied twice, so the fade follows roughly its square: from 0 to
                    // 255 with t = 128 gives 127, then 63.
                    if (effect == BLIT_FXBLEND)
                        v[c] = dc + ((((sc - dc) * t >> 8) * t) >> 8);
                    else
                        v[c] = lerp(dc, target(effect, dc, sc, ch(cpx, c), chmax(c), t), t);
                }
                R = pack(v, s);
                // The source mask is not applied to R here but folded into M for the final blend.
                // L = 128 and M = 128 give 128 + (128 * 127 >> 8) = 191.
                M = M == 0 ? L : M + (L * (255 - M) >> 8);
            } else {
                R = (L > 0 && L < 255) ? blend(d, s, L) : s;
            }
            // Weights 0 (no mask) and 255 write R unchanged. Without an effect, R may already be
            // blended by L, so the two masks act one after the other.
            if (M > 0 && M < 255) R = blend(d, R, M);
            wr(dst, dx, dy, R);
        }
    }
    return 0;
}

}  // namespace

// Draws a single plain mode itself and hands combinations and effects to drv_blitref_s. A null
// rectangle means the whole source; nothing is clipped, so the area must fit both pictures.
int drv_blitref_BLIT(void* dstp, void* srcp, int x, int y, _RECT* rp, int flags,
                     qxgfx_sBLITFX* fx) {
    drv_sGfx* dst = (drv_sGfx*)dstp;
    drv_sGfx* src = (drv_sGfx*)srcp;
    _RECT r = rp ? *rp : _RECT{0, 0, src->width, src->height};
    int mode = flags & BLIT_DISPATCH_MASK;
    // The source's own colour key applies only when the caller asked for no mode at all.
    if (mode == 0 && src->colorkey_enabled) mode = BLIT_SRC_CKEY;
    switch (mode) {
    case 0: case BLIT_SRC_CKEY: case BLIT_SRC_INVCKEY: case BLIT_DST_CKEY: case BLIT_DST_INVCKEY:
    case BLIT_SRC_ALPHA: case BLIT_DST_ALPHA: case BLIT_SRC_INVALPHA: case BLIT_DST_INVALPHA:
    case BLIT_RASTER: case BLIT_SCANLINES: case BLIT_RANDOM:
        break;
    default:
        return drv_blitref_s(dstp, srcp, x, y, &r, flags, fx);
    }
    // Returns 1 before any pixel is written.
    if ((mode == BLIT_SRC_ALPHA || mode == BLIT_SRC_INVALPHA) && !src->mask) return 1;
    if ((mode == BLIT_DST_ALPHA || mode == BLIT_DST_INVALPHA) && !dst->mask) return 1;
    const uint32_t skey = to_pixel(src->colorkey), dkey = to_pixel(dst->colorkey);
    Random rnd;
    for (int j = 0; j < r.bottom - r.top; ++j) {
        for (int i = 0; i < r.right - r.left; ++i) {
            const int dx = x + i, dy = y + j;
            const uint32_t s = rd(src, r.left + i, r.top + j), d = rd(dst, dx, dy);
            uint32_t out = s;
            bool draw = true;
            switch (mode) {
            case BLIT_SRC_CKEY: draw = !same_key(s, skey); break;
            case BLIT_SRC_INVCKEY: draw = same_key(s, skey); break;
            case BLIT_DST_CKEY: draw = !same_key(d, dkey); break;
            case BLIT_DST_INVCKEY: draw = same_key(d, dkey); break;
            case BLIT_SRC_ALPHA:
            case BLIT_DST_ALPHA: {
                int m = mode == BLIT_SRC_ALPHA ? *mask_at(src, r.left + i, r.top + j)
                                               : *mask_at(dst, dx, dy);
                draw = m != 0;
                // Mask 255 keeps the exact source pixel, since blending at 255 could fall one step
                // short.
                if (m != 255) out = blend(d, s, m);
                break;
            }
            case BLIT_SRC_INVALPHA:
            case BLIT_DST_INVALPHA: {
                int m = mode == BLIT_SRC_INVALPHA ? *mask_at(src, r.left + i, r.top + j)
                                                  : *mask_at(dst, dx, dy);
                draw = m != 255;
                // Weights are inverted here, so mask 0 is the exact copy and 255 leaves the
                // destination alone.
                if (m != 0) out = blend(d, s, 255 - m);
                break;
            }
            // Needs an odd row and an odd column, so one pixel in four is drawn: in a 4x4 area at
            // 0,0 those are columns 1 and 3 of rows 1 and 3.
            case BLIT_RASTER: draw = (dy % 2 != 0) && (dx % 2 != 0); break;
            case BLIT_SCANLINES: draw = dy % 2 != 0; break;
            case BLIT_RANDOM: draw = rnd.bit(); break;
            default: break;
            }
            if (draw) wr(dst, dx, dy, out);
        }
    }
    return 0;
}

int drv_blitref_Fx(void* dstp, void* srcp, int x, int y, _RECT* rp, int flags, unsigned char a,
                   uint32_t colour) {
    drv_sGfx* dst = (drv_sGfx*)dstp;
    drv_sGfx* src = (drv_sGfx*)srcp;
    _RECT r = rp ? *rp : _RECT{0, 0, src->width, src->height};
    const int effect = lowest_effect(flags & BLIT_DISPATCH_MASK);
    if (!effect) return 0;
    // The colour effect weights each pixel by the source mask, so a source without one gets a
    // fully opaque mask, which stays on the picture after the call.
    if (effect == BLIT_FXCOLOR && !src->mask) {
        drv_gfx_GetMaskptr(src, nullptr);
        memset(src->mask, 255, (size_t)src->width * src->height);
    }
    const uint32_t cpx = to_pixel(colour);
    for (int j = 0; j < r.bottom - r.top; ++j) {
        for (int i = 0; i < r.right - r.left; ++i) {
            const int dx = x + i, dy = y + j;
            const uint32_t s = rd(src, r.left + i, r.top + j), d = rd(dst, dx, dy);
            int w = a;
            if (effect == BLIT_FXCOLOR) {
                w = *mask_at(src, r.left + i, r.top + j);
                if (w == 0) continue;
            }
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const int dc = ch(d, c), sc = ch(s, c), mx = chmax(c);
                // Add and subtract scale the source first and then saturate, rather than mixing
                // towards a saturated sum. With d = s = 20, a = 128 and maximum 31 this gives 30,
                // where the pipeline's way gives 25.
                if (effect == BLIT_FXADD) {
                    int sp = sc * a >> 8;
                    v[c] = dc + sp > mx ? mx : dc + sp;
                } else if (effect == BLIT_FXSUB) {
                    int sp = sc * a >> 8;
                    v[c] = dc - sp < 0 ? 0 : dc - sp;
                } else {
                    // For the colour effect a sets the tint and w, from the mask, the mix. For the
                    // others both are a, and a plain blend applies it once, not twice as in
                    // pipeline().
                    v[c] = lerp(dc, target(effect, dc, sc, ch(cpx, c), mx, a), w);
                }
            }
            wr(dst, dx, dy, pack(v, s));
        }
    }
    return 0;
}

int drv_blitref_s(void* dst, void* src, int x, int y, _RECT* rp, int flags, qxgfx_sBLITFX* fx) {
    drv_sGfx* s = (drv_sGfx*)src;
    _RECT r = rp ? *rp : _RECT{0, 0, s->width, s->height};
    return pipeline((drv_sGfx*)dst, s, 0, x, y, r, flags, fx);
}

int drv_blitref_c(void* dstp, uint32_t colour, _RECT* dp, int flags, qxgfx_sBLITFX* fx) {
    drv_sGfx* dst = (drv_sGfx*)dstp;
    _RECT d = dp ? *dp : _RECT{0, 0, dst->width, dst->height};
    // With no source, pipeline() takes only the size from this rectangle; the position is passed
    // separately.
    _RECT r = {0, 0, d.right - d.left, d.bottom - d.top};
    return pipeline(dst, nullptr, to_pixel(colour), d.left, d.top, r, flags, fx);
}

int drv_blitref_Stretch(void* dstp, _RECT* d, void* srcp, _RECT* s, _RECT* cut, float sx, float sy,
                        bool mask) {
    drv_sGfx* dst = (drv_sGfx*)dstp;
    drv_sGfx* src = (drv_sGfx*)srcp;
    // Source step per destination pixel in 1/256ths. Scale 2 gives 128, so columns 0 to 3 read
    // source columns 0, 0, 1, 1. A scale above 256 truncates to step 0 and draws nothing.
    const int kx = (int)(256.0f / sx), ky = (int)(256.0f / sy);
    if (kx == 0 || ky == 0) return 0;
    const int dw = d->right - d->left, dh = d->bottom - d->top;
    const int bytes = mask ? 1 : fmt().bytes;
    for (int i = 0; i < dh; ++i) {
        // cut holds the destination rows and columns trimmed from each side. A negative scale
        // mirrors and counts from the far edge: with ky = -128, four rows and no cut, i = 0..3
        // read source rows 1, 1, 0, 0.
        const int cy = ky > 0 ? ky * (cut->top + i) : ky * (1 - dh - cut->bottom + i);
        const int sy_ = s->top + (cy >> 8);
        for (int j = 0; j < dw; ++j) {
            const int cx = kx > 0 ? kx * (cut->left + j) : kx * (1 - dw - cut->right + j);
            const int sx_ = s->left + (cx >> 8);
            // Copies either the mask or the pixels, never both, so a picture with a mask needs two
            // calls. The mask pass requires a mask on both pictures.
            if (mask)
                *mask_at(dst, d->left + j, d->top + i) = *mask_at(src, sx_, sy_);
            else
                memcpy(dst->pixels + (size_t)(d->top + i) * dst->pitch + (size_t)(d->left + j) * bytes,
                       src->pixels + (size_t)sy_ * src->pitch + (size_t)sx_ * bytes, bytes);
        }
    }
    return 0;
}
