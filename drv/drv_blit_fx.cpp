// The effect blitters: one loop per effect mode (drv_blit_Fx), the combined
// per-pixel pipeline for every other combination of modes (drv_blit_s) and the
// same pipeline with a constant colour as source (drv_blit_c), once per depth.
//
// drv_blit_Fx is the fast path of a single effect; the pipeline tests the flag
// word per pixel and is the slow path by design. Key, effect colour and weight
// are converted before the loops. A colour fill without any per-pixel mode
// becomes a plain clear.
#include <cstring>
#include <type_traits>

#include "drv/drv_blit.h"
#include "drv/drv_blit_px.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxirq.h"

using namespace drvblit;

// The fade (BLIT_FXBLEND alone) has two forms with the same bits: the portable
// one blends all fields with one multiply (blend); the vector form (see
// QX_BLIT_VECTOR) goes field by field.

namespace {

constexpr int kEffects = 0xFF800;  // BLIT_FXBLEND ... BLIT_FXLIGHTEN
// The mode bits, BLIT_SRC_CKEY ... BLIT_FXLIGHTEN: a colour fill looks at no
// other bit (a new mode below BLIT_SPRITE is inside it).
constexpr int kModeBits = 0xFFFFF;

// Per-channel combination with a third pixel (the effect colour).
template <class P, class F>
QX_INLINE uint32_t combine3(uint32_t d, uint32_t s, uint32_t c, F f) {
    constexpr int x0 = (int)(P::m0 >> P::s0), x1 = (int)(P::m1 >> P::s1), x2 = (int)(P::m2 >> P::s2);
    uint32_t r = ((uint32_t)f((int)((d >> P::s0) & x0), (int)((s >> P::s0) & x0),
                              (int)((c >> P::s0) & x0), x0) << P::s0) & P::m0;
    r |= ((uint32_t)f((int)((d >> P::s1) & x1), (int)((s >> P::s1) & x1), (int)((c >> P::s1) & x1),
                      x1) << P::s1) & P::m1;
    r |= ((uint32_t)f((int)((d >> P::s2) & x2), (int)((s >> P::s2) & x2), (int)((c >> P::s2) & x2),
                      x2) << P::s2) & P::m2;
    return r | (s & P::extra);
}

QX_INLINE int lowest_effect(int flags) {
    int e = flags & kEffects;
    return e & -e;
}

// Single-effect loop: f(D, S) gives the new pixel for every pixel of r.
template <class P, class F>
QX_INLINE void fx_rows(drv_sGfx* dst, drv_sGfx* src, int x, int y, const _RECT& r, F f) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    uint8_t* drow = dst->pixels + (size_t)y * dst->pitch + (size_t)x * P::bytes;
    const uint8_t* srow = src->pixels + (size_t)r.top * src->pitch + (size_t)r.left * P::bytes;
    for (int j = 0; j < h; ++j, drow += dst->pitch, srow += src->pitch)
        for (int i = 0; i < w; ++i) P::put(drow, i, f(P::get(drow, i), P::get(srow, i)));
}

// The fade of 16-bit pixels two at a time in a 32-bit word, with 32-bit
// multiplies: each field of both pixels, 16 bits apart, is worked out as
// (D * (256 - a) + S * a) >> 8, which never exceeds the field's maximum * 256
// (14 bits at most) and equals D + ((S - D) * a >> 8) bit for bit.
template <class P>
QX_INLINE uint32_t blend_pair(uint32_t d, uint32_t s, uint32_t a, uint32_t na, uint32_t k0,
                              uint32_t k1, uint32_t k2) {
    static_assert(P::bytes == 2 && P::s2 == 0, "16-bit pixels, third field lowest");
    const uint32_t f0 = ((((d >> P::s0) & k0) * na + ((s >> P::s0) & k0) * a) >> 8) & k0;
    const uint32_t f1 = ((((d >> P::s1) & k1) * na + ((s >> P::s1) & k1) * a) >> 8) & k1;
    const uint32_t f2 = (((d & k2) * na + (s & k2) * a) >> 8) & k2;
    return (f0 << P::s0) | (f1 << P::s1) | f2;
}

template <class P>
void blend_rows16(uint8_t* drow, int dpitch, const uint8_t* srow, int spitch, int w, int h,
                  int a) {
    const Wide wk = wide();
    uint32_t k0 = (P::m0 >> P::s0) * 0x10001u, k1 = (P::m1 >> P::s1) * 0x10001u,
             k2 = (P::m2 >> P::s2) * 0x10001u;
    __asm__("" : "+r"(k0), "+r"(k1), "+r"(k2));  // masks in registers, not rebuilt per pixel
    const uint32_t ua = (uint32_t)a, na = 256 - ua;
    for (int j = 0; j < h; ++j, drow += dpitch, srow += spitch) {
        u16a* dp = (u16a*)drow;
        const u16a* sp = (const u16a*)srow;
        int i = 0;
        if (((uintptr_t)dp & 2) && w > 0) {
            dp[0] = (uint16_t)blend<P>(wk, dp[0], sp[0], a);
            i = 1;
        }
        u32a* q = (u32a*)(dp + i);
        const int pairs = (w - i) >> 1;
        if (((uintptr_t)(sp + i) & 2) == 0) {
            const u32a* sq = (const u32a*)(sp + i);
            for (int k = 0; k < pairs; ++k) q[k] = blend_pair<P>(q[k], sq[k], ua, na, k0, k1, k2);
        } else {
            const u16a* s2 = sp + i;
            for (int k = 0; k < pairs; ++k)
                q[k] = blend_pair<P>(q[k], s2[2 * k] | ((uint32_t)s2[2 * k + 1] << 16), ua, na, k0,
                                     k1, k2);
        }
        i += 2 * pairs;
        if (i < w) dp[i] = (uint16_t)blend<P>(wk, dp[i], sp[i], a);
    }
}

template <class P>
int blit_fx(drv_sGfx* dst, drv_sGfx* src, int x, int y, const _RECT& r, int flags, int a,
            uint32_t colour) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 0;
    const Wide wk = wide();
    switch (lowest_effect(flags & BLIT_DISPATCH_MASK)) {
    case BLIT_FXBLEND:
#if QX_BLIT_VECTOR
        fx_rows<P>(dst, src, x, y, r,
                   [a](uint32_t d, uint32_t s) { return blend_by_fields<P>(d, s, a); });
#else
    {
        // The common fade: two pixels per step.
        uint8_t* drow = dst->pixels + (size_t)y * dst->pitch + (size_t)x * P::bytes;
        const uint8_t* srow = src->pixels + (size_t)r.top * src->pitch + (size_t)r.left * P::bytes;
        if constexpr (P::bytes == 2 && QX_BLIT_PAIRS) {
            blend_rows16<P>(drow, dst->pitch, srow, src->pitch, w, h, a);
            break;
        }
        for (int j = 0; j < h; ++j, drow += dst->pitch, srow += src->pitch) {
            int i = 0;
            for (; i + 1 < w; i += 2) {
                const uint32_t d0 = P::get(drow, i), d1 = P::get(drow, i + 1);
                const uint32_t s0 = P::get(srow, i), s1 = P::get(srow, i + 1);
                P::put(drow, i, blend<P>(wk, d0, s0, a));
                P::put(drow, i + 1, blend<P>(wk, d1, s1, a));
            }
            if (i < w) P::put(drow, i, blend<P>(wk, P::get(drow, i), P::get(srow, i), a));
        }
    }
#endif
        break;
    case BLIT_FXADD:
        fx_rows<P>(dst, src, x, y, r, [a](uint32_t d, uint32_t s) {
            return combine<P>(d, s, [a](int dc, int sc, int mx) {
                int v = dc + ((sc * a) >> 8);
                return v > mx ? mx : v;
            });
        });
        break;
    case BLIT_FXSUB:
        fx_rows<P>(dst, src, x, y, r, [a](uint32_t d, uint32_t s) {
            return combine<P>(d, s, [a](int dc, int sc, int) {
                int v = dc - ((sc * a) >> 8);
                return v < 0 ? 0 : v;
            });
        });
        break;
    case BLIT_FXMUL:
        fx_rows<P>(dst, src, x, y, r, [a](uint32_t d, uint32_t s) {
            return combine<P>(d, s, [a](int dc, int sc, int mx) {
                int t = sc + (mx - sc) * dc / mx;
                return dc + (((t - dc) * a) >> 8);
            });
        });
        break;
    case BLIT_FXINVMUL:
        fx_rows<P>(dst, src, x, y, r, [a](uint32_t d, uint32_t s) {
            return combine<P>(d, s, [a](int dc, int sc, int mx) {
                int t = dc * ((mx + 1 - sc) & mx) / (mx + 1);  // max + 1 is a power of two
                return dc + (((t - dc) * a) >> 8);
            });
        });
        break;
    case BLIT_FXCOLOR: {
        // Weighted by the source mask; a maskless source gets an opaque one.
        if (!src->mask) {
            if (!drv_gfx_GetMaskptr(src, nullptr)) return 1;
            memset(src->mask, 255, (size_t)src->width * src->height);
        }
        const uint32_t c = P::conv(colour);
        uint8_t* drow = dst->pixels + (size_t)y * dst->pitch + (size_t)x * P::bytes;
        const uint8_t* srow = src->pixels + (size_t)r.top * src->pitch + (size_t)r.left * P::bytes;
        const uint8_t* mrow = src->mask + (size_t)r.top * src->width + r.left;
        for (int j = 0; j < h; ++j, drow += dst->pitch, srow += src->pitch, mrow += src->width) {
            for (int i = 0; i < w; ++i) {
                const int m = mrow[i];
                if (m == 0) continue;
                const uint32_t s = P::get(srow, i);
                const uint32_t t = combine3<P>(0, s, c, [a](int, int sc, int cc, int) {
                    return sc + (((cc - sc) * a) >> 8);
                });
                P::put(drow, i, blend<P>(wk, P::get(drow, i), t, m));
            }
        }
        break;
    }
    case BLIT_FXDIFF:
        fx_rows<P>(dst, src, x, y, r, [a](uint32_t d, uint32_t s) {
            return combine<P>(d, s, [a](int dc, int sc, int) {
                int t = sc > dc ? sc - dc : dc - sc;
                return dc + (((t - dc) * a) >> 8);
            });
        });
        break;
    case BLIT_FXDARKEN:
        fx_rows<P>(dst, src, x, y, r, [a](uint32_t d, uint32_t s) {
            return combine<P>(d, s, [a](int dc, int sc, int) {
                int t = sc < dc ? sc : dc;
                return dc + (((t - dc) * a) >> 8);
            });
        });
        break;
    case BLIT_FXLIGHTEN:
        fx_rows<P>(dst, src, x, y, r, [a](uint32_t d, uint32_t s) {
            return combine<P>(d, s, [a](int dc, int sc, int) {
                int t = sc > dc ? sc : dc;
                return dc + (((t - dc) * a) >> 8);
            });
        });
        break;
    default:
        break;
    }
    return 0;
}

// Step 5 of the pipeline with an effect flag: the effect's target, moved
// toward by weight t (BLIT_FXBLEND weighs its step twice).
template <class P>
QX_INLINE uint32_t pipeline_effect(int effect, uint32_t d, uint32_t s, uint32_t c, int t) {
    switch (effect) {
    case BLIT_FXBLEND:
        return combine<P>(d, s, [t](int dc, int sc, int) {
            return dc + (((((sc - dc) * t) >> 8) * t) >> 8);
        });
    case BLIT_FXADD:
        return combine<P>(d, s, [t](int dc, int sc, int mx) {
            int v = dc + sc;
            if (v > mx) v = mx;
            return dc + (((v - dc) * t) >> 8);
        });
    case BLIT_FXSUB:
        return combine<P>(d, s, [t](int dc, int sc, int) {
            int v = dc - sc;
            if (v < 0) v = 0;
            return dc + (((v - dc) * t) >> 8);
        });
    case BLIT_FXMUL:
        return combine<P>(d, s, [t](int dc, int sc, int mx) {
            int v = sc + (mx - sc) * dc / mx;
            return dc + (((v - dc) * t) >> 8);
        });
    case BLIT_FXINVMUL:
        return combine<P>(d, s, [t](int dc, int sc, int mx) {
            int v = dc * ((mx + 1 - sc) & mx) / (mx + 1);
            return dc + (((v - dc) * t) >> 8);
        });
    case BLIT_FXCOLOR:
        return combine3<P>(d, s, c, [t](int dc, int sc, int cc, int) {
            int v = sc + (((cc - sc) * t) >> 8);
            return dc + (((v - dc) * t) >> 8);
        });
    case BLIT_FXDIFF:
        return combine<P>(d, s, [t](int dc, int sc, int) {
            int v = sc > dc ? sc - dc : dc - sc;
            return dc + (((v - dc) * t) >> 8);
        });
    case BLIT_FXDARKEN:
        return combine<P>(d, s, [t](int dc, int sc, int) {
            int v = sc < dc ? sc : dc;
            return dc + (((v - dc) * t) >> 8);
        });
    default:  // BLIT_FXLIGHTEN
        return combine<P>(d, s, [t](int dc, int sc, int) {
            int v = sc > dc ? sc : dc;
            return dc + (((v - dc) * t) >> 8);
        });
    }
}

// The combined pipeline. FILL: the source is the constant pixel fillpx, with
// no key and no mask.
template <class P, bool FILL>
int pipeline(drv_sGfx* dst, drv_sGfx* src, int x, int y, const _RECT& r, int flags,
             const qxgfx_sBLITFX* fx, uint32_t fillpx) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 0;
    if (FILL || !src->mask) flags &= ~(BLIT_SRC_ALPHA | BLIT_SRC_INVALPHA);
    if (FILL) flags &= ~(BLIT_SRC_CKEY | BLIT_SRC_INVCKEY);
    if (!dst->mask) flags &= ~(BLIT_DST_ALPHA | BLIT_DST_INVALPHA);
    const int effect = lowest_effect(flags);
    int t = 255;
    uint32_t c = 0;
    if (effect) {
        const float fa = fx ? fx->fixalpha : 1.0f;
        t = (int)(fa * 255.0f);
        if (t < 0) t = 0;
        if (t > 255) t = 255;
        if (t == 0) return 0;  // every pixel would be skipped
        c = P::conv(fx ? fx->color : 0);
    }
    const Wide wk = wide();
    const uint32_t skey = FILL ? 0 : P::conv(src->colorkey) & P::keymask;
    const uint32_t dkey = P::conv(dst->colorkey) & P::keymask;
    const bool odd_rows = flags & (BLIT_RASTER | BLIT_SCANLINES);
    const bool random = flags & BLIT_RANDOM;
    const bool src_ckey = flags & BLIT_SRC_CKEY, src_invckey = flags & BLIT_SRC_INVCKEY;
    const bool dst_ckey = flags & BLIT_DST_CKEY, dst_invckey = flags & BLIT_DST_INVCKEY;
    const bool src_alpha = flags & BLIT_SRC_ALPHA, src_invalpha = flags & BLIT_SRC_INVALPHA;
    const bool dst_alpha = flags & BLIT_DST_ALPHA, dst_invalpha = flags & BLIT_DST_INVALPHA;

    // A colour fill with BLIT_FXCOLOR tints the fill colour once.
    uint32_t fill_tinted = fillpx;
    if (FILL && effect == BLIT_FXCOLOR)
        fill_tinted = combine3<P>(0, fillpx, c, [t](int, int sc, int cc, int) {
            return sc + (((cc - sc) * t) >> 8);
        });

    unsigned bits = 0;
    int k = 0;
    for (int j = 0; j < h; ++j) {
        if (odd_rows && !((y + j) & 1)) continue;
        uint8_t* drow = dst->pixels + (size_t)(y + j) * dst->pitch + (size_t)x * P::bytes;
        const uint8_t* dmrow = dst->mask ? dst->mask + (size_t)(y + j) * dst->width + x : nullptr;
        const uint8_t* srow = nullptr;
        const uint8_t* smrow = nullptr;
        if (!FILL) {
            srow = src->pixels + (size_t)(r.top + j) * src->pitch + (size_t)r.left * P::bytes;
            if (src->mask) smrow = src->mask + (size_t)(r.top + j) * src->width + r.left;
        }
        for (int i = 0; i < w; ++i) {
            if (random) {
                if (k == 0) bits = (unsigned)qxirq_GetRandI() & 0xFF;
                const bool skip = (bits >> k) & 1;
                k = (k + 1) & 7;
                if (skip) continue;
            }
            const uint32_t s = FILL ? fillpx : P::get(srow, i);
            const uint32_t d = P::get(drow, i);
            if (src_ckey && (s & P::keymask) == skey) continue;
            if (src_invckey && (s & P::keymask) != skey) continue;
            if (dst_ckey && (d & P::keymask) == dkey) continue;
            if (dst_invckey && (d & P::keymask) != dkey) continue;
            int l = 0, m = 0;
            if (src_alpha) {
                l = smrow[i];
                if (l == 0) continue;
            }
            if (src_invalpha) {
                l = smrow[i];
                if (l == 255) continue;
                l = 255 - l;
            }
            if (dst_alpha) {
                m = dmrow[i];
                if (m == 0) continue;
            }
            if (dst_invalpha) {
                m = dmrow[i];
                if (m == 255) continue;
                m = 255 - m;
            }
            uint32_t res;
            if (effect) {
                if (FILL && effect == BLIT_FXCOLOR)
                    res = blend<P>(wk, d, fill_tinted, t);
                else
                    res = pipeline_effect<P>(effect, d, s, c, t);
                m = m == 0 ? l : m + ((l * (255 - m)) >> 8);
            } else {
                res = (l > 0 && l < 255) ? blend<P>(wk, d, s, l) : s;
            }
            if (m > 0 && m < 255) res = blend<P>(wk, d, res, m);
            P::put(drow, i, res);
        }
    }
    return 0;
}

// Colour fill with one effect and no per-pixel mode besides the odd-row
// dissolves: the source is one colour, so each channel of the result depends
// on the same channel of the destination alone. The pipeline's own formula is
// run once for every value a channel can take (32 + 64 + 32 pixels in RGB565),
// and the rectangle is then filled through the three tables: a few
// instructions per pixel instead of the pipeline's per-pixel flag tests, with
// the pipeline's bits by construction. A result that does not depend on the
// destination (a fade to black at full strength) is a plain fill.
template <class P>
struct ChannelTables {
    static constexpr int x0 = (int)(P::m0 >> P::s0), x1 = (int)(P::m1 >> P::s1),
                         x2 = (int)(P::m2 >> P::s2);
    static constexpr int xmax = x0 > x1 ? (x0 > x2 ? x0 : x2) : (x1 > x2 ? x1 : x2);
    uint32_t t0[x0 + 1], t1[x1 + 1], t2[x2 + 1];  // results in their fields

    template <class F>
    void build(F result) {
        for (int v = 0; v <= xmax; ++v) {
            const uint32_t v0 = v < x0 ? v : x0, v1 = v < x1 ? v : x1, v2 = v < x2 ? v : x2;
            const uint32_t r = result((v0 << P::s0) | (v1 << P::s1) | (v2 << P::s2));
            if (v <= x0) t0[v] = r & P::m0;
            if (v <= x1) t1[v] = r & P::m1;
            if (v <= x2) t2[v] = r & P::m2;
        }
    }
    // The result when it is the same for every destination, else false.
    bool constant(uint32_t& out) const {
        for (int v = 1; v <= x0; ++v) if (t0[v] != t0[0]) return false;
        for (int v = 1; v <= x1; ++v) if (t1[v] != t1[0]) return false;
        for (int v = 1; v <= x2; ++v) if (t2[v] != t2[0]) return false;
        out = t0[0] | t1[0] | t2[0];
        return true;
    }
    QX_INLINE uint32_t operator()(uint32_t d) const {
        return t0[(d >> P::s0) & x0] | t1[(d >> P::s1) & x1] | t2[(d >> P::s2) & x2];
    }
};

// One row through the tables. RGB565 goes two pixels per 32-bit word, the
// fields of both taken straight out of the word.
template <class P>
QX_INLINE void fill_row_through(const ChannelTables<P>& tb, uint8_t* drow, int w, uint32_t extra) {
    int i = 0;
    if constexpr (P::bytes == 2) {
        if (((uintptr_t)drow & 2) && w > 0) {
            P::put(drow, 0, tb(P::get(drow, 0)));
            i = 1;
        }
        const uint32_t* t0 = tb.t0;
        const uint32_t* t1 = tb.t1;
        const uint32_t* t2 = tb.t2;
        // Each table's base in a register of its own, so that a look-up is
        // one load with the field as offset: compilers otherwise address all
        // three from one base plus a constant, an extra add per look-up.
        __asm__("" : "+r"(t0), "+r"(t1), "+r"(t2));
        constexpr int x0 = ChannelTables<P>::x0, x1 = ChannelTables<P>::x1, x2 = ChannelTables<P>::x2;
        static_assert(P::s2 == 0, "the third field is the lowest");
        u32a* q = (u32a*)(drow + 2 * i);
        for (; i + 1 < w; i += 2, ++q) {
            const uint32_t two = *q;
            const uint32_t lo = t0[(two >> P::s0) & x0] | t1[(two >> P::s1) & x1] | t2[two & x2];
            const uint32_t hi = t0[(two >> (16 + P::s0)) & x0] | t1[(two >> (16 + P::s1)) & x1] |
                                t2[(two >> 16) & x2];
            *q = lo | (hi << 16);
        }
    }
    for (; i < w; ++i) P::put(drow, i, tb(P::get(drow, i)) | extra);
}

// Two 16-bit pixels in a 32-bit word through three tables, one per window of
// the word: the lower pixel's two lower fields (bits 0 to s0 - 1), its upper
// field together with the upper pixel's lowest (bits s0 to 15 + s1), and the
// upper pixel's two upper fields (bits 16 + s1 to 31). Three look-ups per two
// pixels instead of six (or four with a table joining two fields), and each
// window's result lands in place with one shift. The entries are halfwords
// (10 KB in RGB565): a look-up takes the window shifted down to an even byte
// offset and masked in one instruction, and a load of a halfword with it.
template <class P>
struct PairTables {
    static constexpr int bshift = P::s0, cshift = 16 + P::s1;
    static constexpr int na = 1 << P::s0, nb = 1 << (cshift - bshift), nc = 1 << (32 - cshift);
    uint16_t a[na], b[nb], c[nc];

    void build(const ChannelTables<P>& tb) {
        constexpr int x0 = ChannelTables<P>::x0, x1 = ChannelTables<P>::x1, x2 = ChannelTables<P>::x2;
        constexpr int up = 16 - bshift;         // the upper pixel's lowest field in b's index
        constexpr int mid = P::s0 - P::s1;      // the upper field in c's index
        for (int i = 0; i < na; ++i) a[i] = (uint16_t)(tb.t1[(i >> P::s1) & x1] | tb.t2[i & x2]);
        for (int i = 0; i < nb; ++i)
            b[i] = (uint16_t)((tb.t0[i & x0] >> P::s0) | (tb.t2[(i >> up) & x2] << up));
        for (int i = 0; i < nc; ++i)
            c[i] = (uint16_t)((tb.t1[i & x1] >> P::s1) | ((tb.t0[(i >> mid) & x0] >> P::s0) << mid));
    }
};

template <class P>
QX_INLINE void fill_row_paired(const PairTables<P>& pt, const ChannelTables<P>& tb, uint8_t* drow,
                               int w) {
    static_assert(P::s2 == 0 && P::bytes == 2, "16-bit pixels, third field lowest");
    using T = PairTables<P>;
    int i = 0;
    if (((uintptr_t)drow & 2) && w > 0) {
        P::put(drow, 0, tb(P::get(drow, 0)));
        i = 1;
    }
    const uint8_t* ta = (const uint8_t*)pt.a;
    const uint8_t* tb1 = (const uint8_t*)pt.b;
    const uint8_t* tc = (const uint8_t*)pt.c;
    uint32_t ka = (T::na - 1) << 1, kb = (T::nb - 1) << 1;
    // Bases and masks in registers of their own (as in fill_row_through): a
    // look-up is then one AND with a shifted operand and one halfword load.
    __asm__("" : "+r"(ta), "+r"(tb1), "+r"(tc), "+r"(ka), "+r"(kb));
    static_assert(T::nc == T::na || T::nc == T::nb, "c shares a mask");
    const uint32_t kc = T::nc == T::na ? ka : kb;
    auto pair = [&](uint32_t two) {
        const uint32_t lo = *(const u16a*)(ta + ((two << 1) & ka));
        const uint32_t md = *(const u16a*)(tb1 + ((two >> (T::bshift - 1)) & kb));
        const uint32_t hi = *(const u16a*)(tc + ((two >> (T::cshift - 1)) & kc));
        // Two ORs with a shifted operand each; left to themselves, compilers
        // spend a third instruction on a separate shift.
        uint32_t v = lo | (md << T::bshift);
        __asm__("" : "+r"(v));
        return v | (hi << T::cshift);
    };
    u32a* q = (u32a*)(drow + 2 * i);
    u32a* const end = q + ((w - i) >> 1);
    auto two_pairs = [&](u32a* p2) {
        const uint32_t x = p2[0], y = p2[1];
        p2[0] = pair(x);
        p2[1] = pair(y);
    };
    for (long n = (end - q) >> 3; n > 0; --n, q += 8) {  // sixteen pixels per step
        two_pairs(q);
        two_pairs(q + 2);
        two_pairs(q + 4);
        two_pairs(q + 6);
    }
    for (; q < end; ++q) *q = pair(*q);
    i += 2 * (int)(end - (u32a*)(drow + 2 * i));
    if (i < w) P::put(drow, i, tb(P::get(drow, i)));
}

// A large fill builds the pair tables: from this many pixels on they pay for
// themselves even when built for one call only.
constexpr long kPairTablesFrom = 4096;

// The tables of a colour fill's effect, colour and strength, kept between
// calls: a screen's panels and plates are filled alike every frame. The last
// few sets are kept, the least recently used one is rebuilt for a new key.
template <class P>
struct FillTables {
    int effect, t;  // t = 0: an unused slot (a fill of strength 0 draws nothing)
    uint32_t fillpx, colour;
    unsigned used;
    bool flat, paired;
    uint32_t same;  // the result when flat
    ChannelTables<P> tb;
    struct None {
        void build(const ChannelTables<P>&) {}
    };
    std::conditional_t<P::bytes == 2, PairTables<P>, None> pt;
};

constexpr int kFillTableSets = 8;

template <class P>
FillTables<P>& fill_tables(int effect, uint32_t fillpx, uint32_t c, int t) {
    static FillTables<P> sets[kFillTableSets];  // zeroed: all unused
    static unsigned clock = 0;
    ++clock;
    FillTables<P>* victim = &sets[0];
    for (FillTables<P>& e : sets) {
        if (e.t == t && e.effect == effect && e.fillpx == fillpx && e.colour == c) {
            e.used = clock;
            return e;
        }
        if (e.used < victim->used) victim = &e;
    }
    FillTables<P>& e = *victim;
    e.effect = effect;
    e.t = t;
    e.fillpx = fillpx;
    e.colour = c;
    e.used = clock;
    e.paired = false;
    const Wide wk = wide();
    if (effect == BLIT_FXCOLOR) {
        const uint32_t tinted = combine3<P>(0, fillpx, c, [t](int, int sc, int cc, int) {
            return sc + (((cc - sc) * t) >> 8);
        });
        e.tb.build([&](uint32_t d) { return blend<P>(wk, d, tinted, t); });
    } else {
        e.tb.build([&](uint32_t d) { return pipeline_effect<P>(effect, d, fillpx, c, t); });
    }
    e.flat = e.tb.constant(e.same);
    return e;
}

// Kept out of line: the plain fills of drv_blit_c go on without its frame.
template <class P>
__attribute__((noinline)) int fill_effect(drv_sGfx* dst, const _RECT& r, int flags,
                                          const qxgfx_sBLITFX* fx, uint32_t fillpx) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return 0;
    const int effect = lowest_effect(flags);
    const float fa = fx ? fx->fixalpha : 1.0f;
    int t = (int)(fa * 255.0f);
    if (t < 0) t = 0;
    if (t > 255) t = 255;
    if (t == 0) return 0;
    // The effect colour counts for BLIT_FXCOLOR only.
    const uint32_t c = effect == BLIT_FXCOLOR ? P::conv(fx ? fx->color : 0) : 0;
    FillTables<P>& ft = fill_tables<P>(effect, fillpx, c, t);
    const uint32_t extra = fillpx & P::extra;
    const bool odd_rows = flags & (BLIT_RASTER | BLIT_SCANLINES);
    const int j0 = odd_rows && !(r.top & 1) ? 1 : 0, step = odd_rows ? 2 : 1;
    uint8_t* drow = dst->pixels + (size_t)(r.top + j0) * dst->pitch + (size_t)r.left * P::bytes;
    if (ft.flat) {
        for (int j = j0; j < h; j += step, drow += (size_t)step * dst->pitch)
            fill_pixels<P>(drow, dst->pitch, w, 1, ft.same | extra);
        return 0;
    }
    if constexpr (P::bytes == 2) {
        const int rows = (h - j0 + step - 1) / step;
        if (!ft.paired && (long)w * rows >= kPairTablesFrom) {
            ft.pt.build(ft.tb);
            ft.paired = true;
        }
        if (ft.paired) {
            for (int j = j0; j < h; j += step, drow += (size_t)step * dst->pitch)
                fill_row_paired<P>(ft.pt, ft.tb, drow, w);
            return 0;
        }
    }
    for (int j = j0; j < h; j += step, drow += (size_t)step * dst->pitch)
        fill_row_through<P>(ft.tb, drow, w, extra);
    return 0;
}

// Whether a colour fill's live flags (those that change a pixel) are one
// effect, with or without the odd-row dissolves: the table path above.
QX_INLINE bool table_fill(int live) {
    const int rest = live & ~(BLIT_RASTER | BLIT_SCANLINES);
    return (rest & kEffects) && (rest & ~kEffects) == 0;
}

}  // namespace

#define QX_FX_MEMBERS(d)                                                                       \
    int drv_blit_Fx_##d(void* dst, void* src, int x, int y, _RECT* s, int flags, unsigned char a, \
                        uint32_t colour) {                                                     \
        drv_sGfx* ds = (drv_sGfx*)dst;                                                         \
        drv_sGfx* ss = (drv_sGfx*)src;                                                         \
        if (!ds || !ss || !ds->pixels || !ss->pixels) return 1;                                \
        drv_gfx_Written(ds);                                                                   \
        _RECT r = s ? *s : _RECT{0, 0, ss->width, ss->height};                                 \
        return blit_fx<Px<d>>(ds, ss, x, y, r, flags, a, colour);                              \
    }                                                                                          \
    int drv_blit_s_##d(void* dst, void* src, int x, int y, _RECT* s, int flags,                \
                       qxgfx_sBLITFX* fx) {                                                    \
        drv_sGfx* ds = (drv_sGfx*)dst;                                                         \
        drv_sGfx* ss = (drv_sGfx*)src;                                                         \
        if (!ds || !ss || !ds->pixels || !ss->pixels) return 1;                                \
        drv_gfx_Written(ds);                                                                   \
        _RECT r = s ? *s : _RECT{0, 0, ss->width, ss->height};                                 \
        return pipeline<Px<d>, false>(ds, ss, x, y, r, flags, fx, 0);                          \
    }                                                                                          \
    int drv_blit_c_##d(void* dst, uint32_t colour, _RECT* dr, int flags, qxgfx_sBLITFX* fx) {  \
        drv_sGfx* ds = (drv_sGfx*)dst;                                                         \
        if (!ds || !ds->pixels) return 1;                                                      \
        drv_gfx_Written(ds);                                                                   \
        _RECT r = dr ? *dr : _RECT{0, 0, ds->width, ds->height};                               \
        int live = flags & (kModeBits & ~(BLIT_SRC_CKEY | BLIT_SRC_INVCKEY | BLIT_SRC_ALPHA |   \
                                          BLIT_SRC_INVALPHA));                                 \
        if (!ds->mask) live &= ~(BLIT_DST_ALPHA | BLIT_DST_INVALPHA);                          \
        if (!live) return drv_blit_Clear_##d(dst, colour, &r);                                 \
        if (table_fill(live)) return fill_effect<Px<d>>(ds, r, flags, fx, Px<d>::conv(colour)); \
        return pipeline<Px<d>, true>(ds, ds, r.left, r.top, _RECT{0, 0, r.right - r.left,      \
                                     r.bottom - r.top}, flags, fx, Px<d>::conv(colour));       \
    }

QX_FX_MEMBERS(8)
QX_FX_MEMBERS(15)
QX_FX_MEMBERS(16)
QX_FX_MEMBERS(24)
QX_FX_MEMBERS(32)
#undef QX_FX_MEMBERS
