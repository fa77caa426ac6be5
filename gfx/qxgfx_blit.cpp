// The blit front ends: they turn gfx ids, positions, frames, scales and
// centring into a clipped destination rectangle and a source rectangle, then
// hand the pixels to exactly one driver blitter (drv/drv_blit.h). All clipping
// happens here, once per blit, so the driver loops test nothing but their mode.
//
// Clipping is against the virtual display for the display buffers (ids below
// 5) or the destination's rect otherwise, and always also against the real
// pixels of both buffers, so no rectangle handed in by a script can make a
// blitter read or write outside a buffer.
//
// An invalid id or a freed source is a programming error that would otherwise
// read freed memory: the program ends with status 1.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drv/drv_blit.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxdebug.h"

namespace {

constexpr int kTwoPassBits = 0x021FFFFF;  // dispatch bits that need a second pass
constexpr int kMaskPassBits = 0x021000F0; // alpha flags, BLIT_SPRITE, BLIT_MASK
constexpr int kEffectBits = 0xFF800;

qxgfx_sBLITFX default_fx() { return qxgfx_sBLITFX{0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0}; }

bool valid_id(int id) { return id >= 0 && id < num_static_gfx && st_static_gfx; }

[[noreturn]] void fatal(const char* fmt, int id) {
    CDebug::__nil__(fmt, id);
    exit(1);
}

void check_dst(int dst) {
    if (!valid_id(dst)) fatal("qxgfx_BLIT(): invalid destination gfxbuffer %d - exiting", dst);
}

void check_src(int src) {
    if (!valid_id(src)) fatal("qxgfx_BLIT(): invalid src gfxbuffer %d - exiting", src);
    if (st_static_gfx[src].refcount < 1)
        fatal("qxgfx_BLIT(): dst gfxbuffer %d: refcount=0 (deleted) exiting", src);
}

void intersect(_RECT& a, const _RECT& b) {
    if (a.left < b.left) a.left = b.left;
    if (a.top < b.top) a.top = b.top;
    if (a.right > b.right) a.right = b.right;
    if (a.bottom > b.bottom) a.bottom = b.bottom;
}

bool empty(const _RECT& a) { return a.right <= a.left || a.bottom <= a.top; }

// The clip rectangle of a destination, never beyond its pixels.
_RECT dest_clip(int dst) {
    const qxgfx_sGfxEntry& e = st_static_gfx[dst];
    _RECT c = dst < 5 ? qxgfx_VD : e.rect;
    if (!e.surface) return _RECT{0, 0, 0, 0};
    intersect(c, _RECT{0, 0, e.surface->width, e.surface->height});
    return c;
}

// 8.8 fixed-point step of a scale: |int(256 / scale)|, 0 when unusable. Worked
// out in float exactly as the stretch blitters do, so both agree on the size.
int step_of(float scale) {
    if (!std::isfinite(scale) || scale == 0.0f) return 0;
    const float k = 256.0f / scale;
    if (!(std::fabs(k) < 16777216.0f)) return 0;  // a picture this small draws nothing
    return std::abs((int)k);
}

int strength_of(const qxgfx_sBLITFX* fx) {
    const float f = fx->fixalpha;
    if (!(f > 0.0f)) return 0;  // also NaN
    if (f >= 1.0f) return 255;
    return (int)(f * 255.0f);
}

bool single_bit(int v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

int qxgfx_BLIT(int dst, int src, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx) {
    check_dst(dst);
    check_src(src);
    qxgfx_sBLITFX dfx = default_fx();
    if (!fx) fx = &dfx;

    const qxgfx_sGfxEntry& se = st_static_gfx[src];
    drv_sGfx* dsurf = st_static_gfx[dst].surface;
    drv_sGfx* ssurf = se.surface;
    if (!dsurf || !ssurf) return 1;

    // Destination frame.
    const _RECT clip = dest_clip(dst);
    if (dst < 5) {
        x += qxgfx_VD.left;
        y += qxgfx_VD.top;
    }

    // Source rectangle: a strip frame, the caller's rectangle or the entry's.
    _RECT S;
    if (se.framecount > 0) {
        const long long f = (long long)(intptr_t)r;
        const long long off = f * se.rect.bottom;
        if (off > INT32_MAX / 2 || off < INT32_MIN / 2) return 0;
        S = se.rect;
        S.top += (int)off;
        S.bottom += (int)off;
    } else {
        S = r ? *r : se.rect;
    }

    // Steps of a stretch.
    int kx = 256, ky = 256;
    const bool stretch = flags & BLIT_STRETCH;
    if (stretch) {
        if (fx->scale_x == 0.0f) return 0;
        kx = step_of(fx->scale_x);
        ky = step_of(fx->scale_y);
        if (kx == 0 || ky == 0) return 0;
    }

    // Keep the source rectangle inside the source's pixels (a frame number
    // past the strip or an oversized rectangle draws only what exists).
    _RECT Sb = S;
    intersect(Sb, _RECT{0, 0, ssurf->width, ssurf->height});
    if (empty(Sb)) return 0;
    if (Sb.left != S.left || Sb.top != S.top || Sb.right != S.right || Sb.bottom != S.bottom) {
        x += (int)(((long long)(Sb.left - S.left) * 256) / kx);
        y += (int)(((long long)(Sb.top - S.top) * 256) / ky);
        S = Sb;
    }
    const int w = S.right - S.left, h = S.bottom - S.top;
    int dw = w, dh = h;
    if (stretch) {
        dw = (int)(((long long)w * 256) / kx);
        dh = (int)(((long long)h * 256) / ky);
    }

    // Centring.
    if (flags & BLIT_SRC_CENTERED) {
        x -= dw >> 1;
        y -= dh >> 1;
    } else if (flags & BLIT_DST_CENTERED) {
        x = (st_static_gfx[dst].width - dw) >> 1;
        y = (st_static_gfx[dst].height - dh) >> 1;
    }
    flags &= ~(BLIT_SRC_CENTERED | BLIT_DST_CENTERED);

    // Origin, destination rectangle and clip.
    x += se.origin_x;
    y += se.origin_y;
    const _RECT D = {x, y, x + dw, y + dh};
    _RECT Dc = D;
    intersect(Dc, clip);
    if (empty(Dc)) return 0;
    _RECT cut = {Dc.left - D.left, Dc.top - D.top, D.right - Dc.right, D.bottom - Dc.bottom};
    _RECT Ss = {S.left + cut.left, S.top + cut.top, S.right - cut.right, S.bottom - cut.bottom};

    // Two-pass stretch: scale into buffer 3 first, then blit from there with
    // the remaining modes. A destination that buffer 3 cannot mirror (buffer 3
    // itself, a source in it, or a rectangle outside it) gets a scratch buffer.
    drv_sGfx* scratch = nullptr;
    if (stretch && (ssurf->colorkey_enabled || (flags & kTwoPassBits))) {
        drv_sGfx* b3 = num_static_gfx > 3 ? st_static_gfx[3].surface : nullptr;
        _RECT Dt = Dc;
        drv_sGfx* tmp = b3;
        if (!b3 || dst == 3 || src == 3 || Dc.left < 0 || Dc.top < 0 || Dc.right > b3->width ||
            Dc.bottom > b3->height) {
            scratch = drv_gfx_CreateGfx(Dc.right - Dc.left, Dc.bottom - Dc.top);
            if (!scratch) return 1;
            tmp = scratch;
            Dt = _RECT{0, 0, Dc.right - Dc.left, Dc.bottom - Dc.top};
        }
        int res = 0;
        if (!(flags & BLIT_MASK))
            res |= drv_blit_Stretch(tmp, &Dt, ssurf, &S, &cut, fx->scale_x, fx->scale_y);
        if (flags & kMaskPassBits) {
            if (!tmp->mask) drv_gfx_GetMaskptr(tmp, nullptr);
            if (ssurf->mask)
                res |= drv_blit_StretchMask(tmp, &Dt, ssurf, &S, &cut, fx->scale_x, fx->scale_y);
            else if (flags & BLIT_MASK)
                res = 1;
        }
        if (res) {
            drv_gfx_DeleteGfx(scratch);
            return 1;
        }
        // The scaled copy carries the first source's key.
        tmp->colorkey = ssurf->colorkey;
        tmp->colorkey_enabled = ssurf->colorkey_enabled;
        if (tmp == b3) {
            st_static_gfx[3].colorkey = ssurf->colorkey;
            st_static_gfx[3].colorkey_enabled = ssurf->colorkey_enabled;
        }
        ssurf = tmp;
        S = Dt;
        Ss = Dt;
        flags &= ~BLIT_STRETCH;
    }

    // Dispatch on the mode bits.
    const int v = flags & BLIT_DISPATCH_MASK;
    int res;
    if (v == 0 || (single_bit(v) && v <= BLIT_RANDOM)) {
        res = drv_blit_BLIT(dsurf, ssurf, Dc.left, Dc.top, &Ss, flags, fx);
    } else if (single_bit(v) && (v & kEffectBits)) {
        const int a = strength_of(fx);
        if (a < 1) {
            res = 0;
        } else {
            res = drv_blit_Fx(dsurf, ssurf, Dc.left, Dc.top, &Ss, flags, (unsigned char)a,
                              fx->color);
        }
    } else if (v == BLIT_MASK) {
        res = drv_blit_Mask(dsurf, ssurf, Dc.left, Dc.top, &Ss);
    } else if (v == BLIT_STRETCH) {
        res = drv_blit_Stretch(dsurf, &Dc, ssurf, &S, &cut, fx->scale_x, fx->scale_y);
    } else {
        res = drv_blit_s(dsurf, ssurf, Dc.left, Dc.top, &Ss, flags, fx);
    }
    drv_gfx_DeleteGfx(scratch);
    return res ? 1 : 0;
}

int qxgfx_TILE_BLIT(int dst, int src, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx) {
    check_dst(dst);
    check_src(src);
    qxgfx_sBLITFX dfx = default_fx();
    if (!fx) fx = &dfx;
    const qxgfx_sGfxEntry& se = st_static_gfx[src];

    int tw = se.width, th = se.height;
    if (se.framecount <= 0 && r) {
        tw = r->right - r->left;
        th = r->bottom - r->top;
    }
    if (flags & BLIT_STRETCH) {
        const int kx = step_of(fx->scale_x), ky = step_of(fx->scale_y);
        if (kx == 0 || ky == 0) return 0;
        tw = (int)(((long long)tw * 256) / kx);
        th = (int)(((long long)th * 256) / ky);
    }
    if (tw <= 0 || th <= 0) return 0;

    int aw, ah;
    if (dst > 4) {
        aw = st_static_gfx[dst].width;
        ah = st_static_gfx[dst].height;
    } else {
        aw = qxgfx_VD_w;
        ah = qxgfx_VD_h;
    }

    int sx = x, sy = y;
    if (flags & BLIT_DST_CENTERED) {
        flags &= ~(BLIT_DST_CENTERED | BLIT_SRC_CENTERED);
        sx = (aw - tw) >> 1;
        sy = (ah - th) >> 1;
    } else if (flags & BLIT_SRC_CENTERED) {
        flags &= ~BLIT_SRC_CENTERED;
        sx = x + se.origin_x - (tw >> 1);
        sy = y + se.origin_y - (th >> 1);
    }
    // First grid position at or before 0.
    if (sx != 0) {
        int s = sx % tw;
        sx = s > 0 ? s - tw : s;
    }
    if (sy != 0) {
        int s = sy % th;
        sy = s > 0 ? s - th : s;
    }
    for (int row = sy; row < ah; row += th)
        for (int col = sx; col < aw; col += tw)
            if (qxgfx_BLIT(dst, src, col, row, r, flags, fx)) return 1;
    return 0;
}

int qxgfx_BLITColor(int dst, uint32_t colour, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx) {
    check_dst(dst);
    const qxgfx_sGfxEntry& e = st_static_gfx[dst];
    if (e.refcount < 1) fatal("qxgfx_BLIT(): dst gfxbuffer %d: refcount=0 (deleted) exiting", dst);
    qxgfx_sBLITFX dfx = default_fx();
    if (!fx) fx = &dfx;
    if (!e.surface) return 0;

    const _RECT src = r ? *r : e.rect;
    int w = src.right - src.left, h = src.bottom - src.top;
    if (dst < 5) {
        x += qxgfx_VD.left;
        y += qxgfx_VD.top;
    }
    if (flags & BLIT_STRETCH) {
        const int kx = step_of(fx->scale_x), ky = step_of(fx->scale_y);
        if (kx == 0 || ky == 0) return 0;
        w = (int)(((long long)w * 256) / kx);
        h = (int)(((long long)h * 256) / ky);
    }
    if (flags & BLIT_SRC_CENTERED) {
        x -= w >> 1;
        y -= h >> 1;
    } else if (flags & BLIT_DST_CENTERED) {
        x = (e.width - w) >> 1;
        y = (e.height - h) >> 1;
    }
    _RECT D = {x, y, x + w, y + h};
    intersect(D, dest_clip(dst));
    if (empty(D)) return 0;
    drv_blit_c(e.surface, colour, &D, flags, fx);
    return 0;
}

int qxgfx_BLITFast(int dst, int src) {
    if (!valid_id(dst) || !valid_id(src)) return 0;
    drv_blit_BLITFast(st_static_gfx[dst].surface, st_static_gfx[src].surface);
    return 0;
}

int qxgfx_BLITFast(int dst, int src, int x, int y, _RECT* r) {
    if (!valid_id(dst) || !valid_id(src)) return 0;
    drv_sGfx* d = st_static_gfx[dst].surface;
    drv_sGfx* s = st_static_gfx[src].surface;
    if (!d || !s) return 0;
    // No frame or virtual display, but still inside both buffers.
    _RECT S = r ? *r : st_static_gfx[src].rect;
    _RECT Sb = S;
    intersect(Sb, _RECT{0, 0, s->width, s->height});
    x += Sb.left - S.left;
    y += Sb.top - S.top;
    _RECT D = {x, y, x + (Sb.right - Sb.left), y + (Sb.bottom - Sb.top)};
    _RECT Dc = D;
    intersect(Dc, _RECT{0, 0, d->width, d->height});
    if (empty(Sb) || empty(Dc)) return 0;
    _RECT Ss = {Sb.left + Dc.left - D.left, Sb.top + Dc.top - D.top,
                Sb.right - (D.right - Dc.right), Sb.bottom - (D.bottom - Dc.bottom)};
    drv_blit_BLIT(d, s, Dc.left, Dc.top, &Ss, 0, nullptr);
    return 0;
}

// Area-averaging resample: every destination pixel is the mean of the source
// area it covers, each source pixel weighted by the overlap. Works on
// 0x00RRGGBB and the mask, like the 32-bit texture route of the picture
// loader, and writes the destination's pixels and mask.
int qxgfx_SCALE_BLIT(int dst, int src) {
    check_dst(dst);
    check_src(src);
    const qxgfx_sGfxEntry& de = st_static_gfx[dst];
    const qxgfx_sGfxEntry& se = st_static_gfx[src];
    if (de.rect.left == se.rect.left && de.rect.top == se.rect.top &&
        de.rect.right == se.rect.right && de.rect.bottom == se.rect.bottom)
        return qxgfx_BLIT(dst, src, 0, 0, nullptr, 0, nullptr);
    drv_sGfx* d = de.surface;
    drv_sGfx* s = se.surface;
    if (!d || !s) return 0;

    _RECT sr = se.rect;
    intersect(sr, _RECT{0, 0, s->width, s->height});
    _RECT dr = de.rect;
    intersect(dr, _RECT{0, 0, d->width, d->height});
    if (empty(sr) || empty(dr)) return 0;
    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const int bits = qxgfx_bitspixel, bytes = s->bytespixel;

    // Overlap weights along one axis: destination cell k spans [k*n, (k+1)*n)
    // and source cell i spans [i*m, (i+1)*m) in units of 1/(n*m).
    struct Tap { int first, count; std::vector<double> w; };
    auto taps = [](int n_src, int n_dst) {
        std::vector<Tap> t(n_dst);
        for (int k = 0; k < n_dst; ++k) {
            const long long a = (long long)k * n_src, b = (long long)(k + 1) * n_src;
            const int i0 = (int)(a / n_dst), i1 = (int)((b - 1) / n_dst);
            t[k].first = i0;
            t[k].count = i1 - i0 + 1;
            for (int i = i0; i <= i1; ++i) {
                long long lo = (long long)i * n_dst, hi = (long long)(i + 1) * n_dst;
                if (lo < a) lo = a;
                if (hi > b) hi = b;
                t[k].w.push_back((double)(hi - lo) / (double)n_src);
            }
        }
        return t;
    };
    const std::vector<Tap> tx = taps(sw, dw), ty = taps(sh, dh);

    // Horizontal pass into rows of 4 channels (b, g, r, mask), then vertical.
    std::vector<double> hrow((size_t)sh * dw * 4);
    for (int j = 0; j < sh; ++j) {
        const unsigned char* prow = s->pixels + (size_t)(sr.top + j) * s->pitch;
        const unsigned char* mrow = s->mask ? s->mask + (size_t)(sr.top + j) * s->width : nullptr;
        for (int k = 0; k < dw; ++k) {
            double acc[4] = {0, 0, 0, 0};
            for (int n = 0; n < tx[k].count; ++n) {
                const int i = sr.left + tx[k].first + n;
                const uint32_t c = qxgfx_PixelToColor(qxgfx_ReadPixel(prow + (size_t)i * bytes), bits);
                const double wgt = tx[k].w[n];
                acc[0] += wgt * (c & 0xFF);
                acc[1] += wgt * ((c >> 8) & 0xFF);
                acc[2] += wgt * ((c >> 16) & 0xFF);
                acc[3] += wgt * (mrow ? mrow[i] : 255);
            }
            for (int c = 0; c < 4; ++c) hrow[((size_t)j * dw + k) * 4 + c] = acc[c];
        }
    }
    if (!d->mask) drv_gfx_GetMaskptr(d, nullptr);
    for (int k = 0; k < dh; ++k) {
        unsigned char* prow = d->pixels + (size_t)(dr.top + k) * d->pitch;
        unsigned char* mrow = d->mask ? d->mask + (size_t)(dr.top + k) * d->width : nullptr;
        for (int i = 0; i < dw; ++i) {
            double acc[4] = {0, 0, 0, 0};
            for (int n = 0; n < ty[k].count; ++n) {
                const double wgt = ty[k].w[n];
                const double* hp = &hrow[((size_t)(ty[k].first + n) * dw + i) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += wgt * hp[c];
            }
            uint32_t ch[4];
            for (int c = 0; c < 4; ++c) {
                long v = std::lround(acc[c]);
                ch[c] = (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            const uint32_t colour = ch[0] | (ch[1] << 8) | (ch[2] << 16);
            qxgfx_WritePixel(prow + (size_t)(dr.left + i) * bytes, qxgfx_ColorToPixel(colour, bits));
            if (mrow) mrow[dr.left + i] = (unsigned char)ch[3];
        }
    }
    return 0;
}

int qxgfx_ROTATE_BLIT(int src, _RECT* r, float angle, float, float) {
    if (!valid_id(src) || st_static_gfx[src].refcount < 1 || !st_static_gfx[src].surface) return 0;
    _RECT S;
    {
        const qxgfx_sGfxEntry& se = st_static_gfx[src];
        if (se.framecount > 0) {
            long long f = (long long)(intptr_t)r % se.framecount;
            if (f < 0) f += se.framecount;
            S = se.rect;
            S.top += (int)(f * se.rect.bottom);
            S.bottom += (int)(f * se.rect.bottom);
        } else if (r) {
            S = *r;
            if (empty(S)) return 0;
        } else {
            S = se.rect;
        }
    }
    const int id = qxgfx_CreateGfx(0, 0, nullptr);
    if (id <= 0) return 0;
    // CreateGfx may have moved the table.
    const qxgfx_sGfxEntry& se = st_static_gfx[src];
    int w = 0, h = 0;
    drv_sGfx* g = drv_blit_Rotate(se.surface, &S, angle, &w, &h, true);
    if (!g) {
        qxgfx_ReleaseGfx(id);
        return 0;
    }
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    e.surface = g;
    e.width = w;
    e.height = h;
    e.rect = _RECT{0, 0, w, h};
    if (se.colorkey_enabled) qxgfx_SetColorKey(id, se.colorkey);
    return id;
}
