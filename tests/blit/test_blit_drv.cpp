// The per-depth blitters held to the reference implementation pixel for pixel
// (every mode, every depth, odd and even positions), and the reference itself
// held to hand-worked values of the formulas.
#include <gtest/gtest.h>

#include <cstdlib>

#include "blit_bufs.h"
#include "drv/drv_blit.h"
#include "sys/qxirq.h"

namespace {

const int kDepths[] = {8, 15, 16, 24, 32};
const uint32_t kSrcKey = 0x00FF00FF, kDstKey = 0x0000FF00;

// Source 16 x 12 with rectangle (2, 1, 14, 10); destination 24 x 16.
struct Scene {
    Buf src{16, 12}, dst{24, 16}, dst_ref{24, 16}, src_ref{16, 12};
    _RECT r{2, 1, 14, 10};
    Scene(uint32_t seed, bool src_mask = true, bool dst_mask = true) {
        if (!src_mask) src.drop_mask();
        if (!dst_mask) dst.drop_mask();
        src.noise(seed, kSrcKey);
        dst.noise(seed + 7, kDstKey);
        dst_ref.copy_from(dst);
        src_ref.copy_from(src);
    }
    void expect_same(const char* what) {
        EXPECT_TRUE(same_pixels(dst, dst_ref)) << what << " first diff " << first_diff(dst, dst_ref);
        if (dst.g->mask) {
            EXPECT_EQ(memcmp(dst.g->mask, dst_ref.g->mask, 24 * 16), 0) << what << " dst mask";
        }
        ASSERT_EQ(src.g->mask == nullptr, src_ref.g->mask == nullptr) << what;
        if (src.g->mask) {
            EXPECT_EQ(memcmp(src.g->mask, src_ref.g->mask, 16 * 12), 0) << what << " src mask";
        }
    }
};

std::string label(int bits, int flags, int x, int y) {
    char t[80];
    snprintf(t, sizeof t, "depth %d flags %#x at (%d,%d)", bits, flags, x, y);
    return t;
}

}  // namespace

TEST(BlitDrv, SimpleModesMatchReferenceInEveryDepth) {
    const int modes[] = {BLIT_COPY,      BLIT_SRC_CKEY,     BLIT_SRC_INVCKEY,  BLIT_DST_CKEY,
                         BLIT_DST_INVCKEY, BLIT_SRC_ALPHA,  BLIT_DST_ALPHA,    BLIT_SRC_INVALPHA,
                         BLIT_DST_INVALPHA, BLIT_RASTER,    BLIT_SCANLINES,    BLIT_RANDOM,
                         // bits that never influence a simple blit
                         BLIT_ROTATE | BLIT_MIRROR_X | 0x200000, BLIT_SRC_ALPHA | BLIT_MIRROR_Y};
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int mode : modes) {
            for (int key_on = 0; key_on < 2; ++key_on) {
                for (int pos = 0; pos < 2; ++pos) {
                    Scene s(bits * 31 + mode + key_on);
                    s.src.g->colorkey_enabled = s.src_ref.g->colorkey_enabled = key_on;
                    const int x = 4 + pos, y = 2 + pos;
                    qxirq_SeedRand(99);
                    EXPECT_EQ(drv_blit_BLIT(s.dst.g, s.src.g, x, y, &s.r, mode, nullptr), 0);
                    qxirq_SeedRand(99);
                    EXPECT_EQ(drv_blitref_BLIT(s.dst_ref.g, s.src_ref.g, x, y, &s.r, mode, nullptr), 0);
                    s.expect_same(label(bits, mode, x, y).c_str());
                }
            }
        }
    }
}

TEST(BlitDrv, EffectModesMatchReferenceInEveryDepth) {
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int fx = BLIT_FXBLEND; fx <= BLIT_FXLIGHTEN; fx <<= 1) {
            for (int a : {1, 127, 200, 255}) {
                for (int mask = 0; mask < 2; ++mask) {
                    Scene s(bits + fx + a, mask == 1);
                    const int flags = fx | BLIT_ROTATE | BLIT_SRC_CENTERED;  // extra bits ignored
                    drv_blit_Fx(s.dst.g, s.src.g, 5, 3, &s.r, flags, (unsigned char)a, 0x00C08040);
                    drv_blitref_Fx(s.dst_ref.g, s.src_ref.g, 5, 3, &s.r, flags, (unsigned char)a,
                                   0x00C08040);
                    s.expect_same(label(bits, fx, a, mask).c_str());
                }
            }
        }
    }
}

// The fade alone (16-bit pixels go two at a time) at every alignment of the
// destination and of the source against it, odd and even widths, one pixel,
// the weakest and the strongest weights.
TEST(BlitDrv, FadeMatchesReferenceAtEveryAlignment) {
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int x : {4, 5, 6, 7}) {
            for (int left : {0, 1, 2, 3}) {
                for (int width : {1, 2, 7, 10}) {
                    for (int a : {1, 89, 255}) {
                        Scene s(bits * 7 + x * 5 + left + width + a);
                        _RECT r{left, 2, left + width, 9};
                        drv_blit_Fx(s.dst.g, s.src.g, x, 3, &r, BLIT_FXBLEND, (unsigned char)a, 0);
                        drv_blitref_Fx(s.dst_ref.g, s.src_ref.g, x, 3, &r, BLIT_FXBLEND,
                                       (unsigned char)a, 0);
                        s.expect_same((label(bits, BLIT_FXBLEND, x, left) + " width " +
                                       std::to_string(width) + " a " + std::to_string(a))
                                          .c_str());
                    }
                }
            }
        }
    }
}

// Combinations that go through the per-pixel pipeline, with and without an
// effect, for blits and for colour fills.
TEST(BlitDrv, PipelineMatchesReferenceInEveryDepth) {
    const int extras[] = {BLIT_SPRITE,
                          BLIT_SRC_CKEY | BLIT_SPRITE,
                          BLIT_SRC_INVCKEY | BLIT_DST_CKEY,
                          BLIT_DST_INVCKEY | BLIT_SRC_ALPHA,
                          BLIT_SRC_ALPHA | BLIT_DST_ALPHA,
                          BLIT_SRC_INVALPHA | BLIT_DST_INVALPHA,
                          BLIT_SRC_ALPHA | BLIT_SRC_INVALPHA | BLIT_DST_ALPHA,
                          BLIT_RASTER | BLIT_SRC_CKEY,
                          BLIT_SCANLINES | BLIT_DST_ALPHA,
                          BLIT_RANDOM | BLIT_SRC_ALPHA,
                          BLIT_MASK | BLIT_SRC_CKEY};
    const float alphas[] = {0.5f, 1.0f, 0.2f, 0.0f};
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int fx = 0; fx <= BLIT_FXLIGHTEN; fx = fx ? fx << 1 : BLIT_FXBLEND) {
            for (int e = 0; e < (int)(sizeof extras / sizeof *extras); ++e) {
                const int flags = fx | extras[e];
                qxgfx_sBLITFX f = {0, 1, 1, alphas[e % 4], 0, 0, 0x00306090};
                for (int masks = 0; masks < 2; ++masks) {
                    Scene s(bits * 7 + fx + e, masks == 0, masks == 0);
                    const int x = 4 + (e & 1), y = 2 + (e & 1);
                    qxirq_SeedRand(5);
                    EXPECT_EQ(drv_blit_s(s.dst.g, s.src.g, x, y, &s.r, flags, &f), 0);
                    qxirq_SeedRand(5);
                    drv_blitref_s(s.dst_ref.g, s.src_ref.g, x, y, &s.r, flags, &f);
                    s.expect_same(("blit " + label(bits, flags, x, y)).c_str());

                    Scene c(bits * 11 + fx + e, true, masks == 0);
                    _RECT d = {x, y, x + 13, y + 9};
                    qxirq_SeedRand(6);
                    EXPECT_EQ(drv_blit_c(c.dst.g, 0x00A0B0C0, &d, flags, &f), 0);
                    qxirq_SeedRand(6);
                    drv_blitref_c(c.dst_ref.g, 0x00A0B0C0, &d, flags, &f);
                    c.expect_same(("fill " + label(bits, flags, x, y)).c_str());
                }
            }
        }
    }
}

// Plain and keyed copies against the reference at every pairing of source
// and destination alignment (the 16-bit loops move aligned pairs of pixels,
// short rows are copied a word at a time) and at widths from one pixel up to
// past the narrow keyed rows and the short copies, in every depth.
TEST(BlitDrv, CopiesMatchReferenceAtEveryAlignmentAndWidth) {
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 31, 32, 33, 63, 64, 65, 70};
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int key_on = 0; key_on < 2; ++key_on)
            for (int sx = 0; sx < 4; ++sx)
                for (int dx = 0; dx < 4; ++dx)
                    for (int w : widths) {
                        Buf src(80, 12), dst(84, 16), src_ref(80, 12), dst_ref(84, 16);
                        src.noise(bits * 5 + sx * 3 + dx + w * 17, kSrcKey);
                        dst.noise(bits + w, kDstKey);
                        src_ref.copy_from(src);
                        dst_ref.copy_from(dst);
                        src.g->colorkey_enabled = src_ref.g->colorkey_enabled = key_on;
                        _RECT r = {1 + sx, 2, 1 + sx + w, 11};
                        EXPECT_EQ(drv_blit_BLIT(dst.g, src.g, 3 + dx, 1, &r, 0, nullptr), 0);
                        drv_blitref_BLIT(dst_ref.g, src_ref.g, 3 + dx, 1, &r, 0, nullptr);
                        EXPECT_TRUE(same_pixels(dst, dst_ref))
                            << label(bits, key_on ? BLIT_SRC_CKEY : BLIT_COPY, 1 + sx, 3 + dx) << " width " << w
                            << " first diff " << first_diff(dst, dst_ref);
                    }
    }
}

// A keyed copy of a buffer onto itself, shifted by a few pixels either way and
// by a row, reads back what it has just written exactly as the reference's
// pixel-by-pixel order does, at widths on both sides of the narrow rows.
TEST(BlitDrv, KeyedCopyOntoItselfFollowsTheReferenceOrder) {
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                for (int w : {2, 7, 15, 16, 33}) {
                    Buf a(48, 6), ref(48, 6);
                    a.noise(bits * 3 + w + dx * 7 + dy, kSrcKey);
                    ref.copy_from(a);
                    a.g->colorkey_enabled = ref.g->colorkey_enabled = 1;
                    _RECT r = {6, 1, 6 + w, 4};
                    EXPECT_EQ(drv_blit_BLIT(a.g, a.g, 6 + dx, 1 + dy, &r, 0, nullptr), 0);
                    drv_blitref_BLIT(ref.g, ref.g, 6 + dx, 1 + dy, &r, 0, nullptr);
                    EXPECT_TRUE(same_pixels(a, ref)) << label(bits, BLIT_SRC_CKEY, 6 + dx, 1 + dy) << " width " << w
                                                     << " first diff " << first_diff(a, ref);
                }
    }
}

// The colour fill's fast paths (one effect through per-channel tables, the
// plain fill, the fill that does not depend on the destination) against the
// per-pixel reference: every effect, strengths from the weakest to full,
// colours with equal and unequal bytes, rectangles of odd and even widths at
// odd and even positions, one pixel, one row, one column, the whole buffer
// (large enough for the 16-bit pair tables, from 4096 pixels on).
TEST(BlitDrv, ColourFillsMatchReferenceOverSizesAndColours) {
    const _RECT rects[] = {{0, 0, 97, 61}, {1, 0, 2, 1},   {3, 2, 4, 19},   {0, 5, 97, 6},
                           {1, 1, 96, 60}, {2, 3, 9, 8},   {5, 4, 34, 17},  {1, 2, 30, 3},
                           {3, 0, 92, 59}, {2, 1, 97, 61}};
    const uint32_t colours[] = {0x00000000, 0x00FFFFFF, 0x00A0B0C0, 0x00123456, 0x00FF00FF};
    const float alphas[] = {0.004f, 0.3f, 0.55f, 0.75f, 1.0f};
    const int extras[] = {0, BLIT_RASTER, BLIT_SCANLINES, BLIT_SPRITE | BLIT_SRC_CKEY};
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int fx = 0; fx <= BLIT_FXLIGHTEN; fx = fx ? fx << 1 : BLIT_FXBLEND) {
            int n = 0;
            for (const _RECT& rc : rects) {
                for (uint32_t colour : colours) {
                    ++n;
                    const float alpha = alphas[n % 5];
                    const int flags = fx | extras[(n / 5) % 4];
                    qxgfx_sBLITFX f = {0, 1, 1, alpha, 0, 0, 0x00306090};
                    Buf d(97, 61), ref(97, 61);
                    d.noise(bits * 13 + n, kDstKey);
                    ref.copy_from(d);
                    _RECT r1 = rc, r2 = rc;
                    EXPECT_EQ(drv_blit_c(d.g, colour, &r1, flags, &f), 0);
                    drv_blitref_c(ref.g, colour, &r2, flags, &f);
                    EXPECT_TRUE(same_pixels(d, ref))
                        << label(bits, flags, rc.left, rc.top) << " size " << rc.right - rc.left
                        << "x" << rc.bottom - rc.top << " colour " << std::hex << colour
                        << " alpha " << alpha << " first diff " << first_diff(d, ref);
                }
            }
        }
    }
}

// The fill tables are kept between calls: a fill that differs from an earlier
// one in one thing only (strength, fill colour, effect colour, effect) must not
// take that one's tables. A fade of a veil and some panels, twice over (more
// fills than are kept), each held to the reference on a small rectangle before
// and after a large one (odd width at an odd position; the large one builds
// the tables over pixel pairs, which the small ones then take too).
TEST(BlitDrv, ColourFillsWithKeptTablesFollowEveryChange) {
    struct Fill {
        int flags;
        uint32_t colour;
        float alpha;
        uint32_t fxcolour;
    };
    const Fill fills[] = {
        {BLIT_FXBLEND, 0x000000, 1.0f, 0},        {BLIT_FXBLEND, 0x000000, 0.9f, 0},
        {BLIT_FXBLEND, 0x000814, 0.9f, 0},        {BLIT_FXBLEND, 0x000000, 0.8f, 0},
        {BLIT_FXADD, 0x000000, 0.8f, 0},          {BLIT_FXADD, 0xFFFFFF, 0.3f, 0},
        {BLIT_FXBLEND, 0xFFFFFF, 0.3f, 0},        {BLIT_FXCOLOR, 0x808080, 0.6f, 0xFF0000},
        {BLIT_FXCOLOR, 0x808080, 0.6f, 0x00FF00}, {BLIT_FXCOLOR, 0x808080, 0.7f, 0x00FF00},
        {BLIT_FXBLEND | BLIT_SCANLINES, 0x000000, 0.8f, 0},
        {BLIT_FXBLEND, 0x000000, 0.55f, 0},
    };
    const _RECT rects[] = {{3, 2, 10, 5}, {1, 1, 96, 60}, {3, 2, 10, 5}, {5, 6, 6, 7}};
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (int round = 0; round < 2; ++round) {
            int n = 0;
            for (const Fill& fl : fills) {
                for (const _RECT& rc : rects) {
                    ++n;
                    qxgfx_sBLITFX f = {0, 1, 1, fl.alpha, 0, 0, fl.fxcolour};
                    Buf d(97, 61), ref(97, 61);
                    d.noise(bits * 31 + n, kDstKey);
                    ref.copy_from(d);
                    _RECT r1 = rc, r2 = rc;
                    EXPECT_EQ(drv_blit_c(d.g, fl.colour, &r1, fl.flags, &f), 0);
                    drv_blitref_c(ref.g, fl.colour, &r2, fl.flags, &f);
                    EXPECT_TRUE(same_pixels(d, ref))
                        << label(bits, fl.flags, rc.left, rc.top) << " round " << round << " size "
                        << rc.right - rc.left << "x" << rc.bottom - rc.top << " colour " << std::hex
                        << fl.colour << " effect colour " << fl.fxcolour << " alpha " << fl.alpha
                        << " first diff " << first_diff(d, ref);
                }
            }
        }
    }
}

// Clears through the burst fills against a pixel-by-pixel fill, in every depth,
// for colours whose bytes are all equal (memset) and others, and for a buffer
// whose rows start at odd 16-bit positions.
TEST(BlitDrv, ClearMatchesPixelFillOverSizes) {
    const _RECT rects[] = {{0, 0, 33, 9}, {1, 1, 2, 2}, {1, 0, 32, 9}, {2, 3, 7, 4}, {0, 2, 33, 8}};
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (uint32_t colour : {0x00000000u, 0x00FFFFFFu, 0x00A0B0C0u, 0x00010203u}) {
            for (const _RECT& rc : rects) {
                Buf d(33, 9), ref(33, 9);
                d.noise(bits + colour, 0);
                ref.copy_from(d);
                _RECT r = rc;
                EXPECT_EQ(drv_blit_Clear(d.g, colour, &r), 0);
                const uint32_t p = qxgfx_ColorToPixel(colour, bits);
                for (int y = rc.top; y < rc.bottom; ++y)
                    for (int x = rc.left; x < rc.right; ++x) ref.set(x, y, p);
                EXPECT_TRUE(same_pixels(d, ref)) << bits << " colour " << std::hex << colour
                                                 << " " << first_diff(d, ref);
            }
        }
    }
}

TEST(BlitDrv, StretchMatchesReferenceInEveryDepth) {
    struct Case {
        float sx, sy;
        _RECT cut;
    } cases[] = {
        {2.0f, 2.0f, {0, 0, 0, 0}},   {-1.0f, 1.0f, {0, 0, 0, 0}}, {1.0f, -1.0f, {1, 2, 0, 0}},
        {0.5f, 0.5f, {0, 0, 0, 0}},   {1.5f, 3.0f, {3, 1, 2, 4}},  {-2.5f, -1.5f, {2, 0, 1, 3}},
    };
    for (int bits : kDepths) {
        DepthScope depth(bits);
        for (auto& c : cases) {
            Buf src(10, 8), dst(40, 30), ref(40, 30);
            src.noise(bits, 0);
            dst.noise(bits + 1, 0);
            ref.copy_from(dst);
            _RECT S = {1, 1, 9, 7};
            const int kx = std::abs((int)(256 / c.sx)), ky = std::abs((int)(256 / c.sy));
            const int fw = 8 * 256 / kx, fh = 6 * 256 / ky;
            _RECT D = {2, 3, 2 + fw - c.cut.left - c.cut.right, 3 + fh - c.cut.top - c.cut.bottom};
            ASSERT_LE(D.right, 40);
            ASSERT_LE(D.bottom, 30);
            EXPECT_EQ(drv_blit_Stretch(dst.g, &D, src.g, &S, &c.cut, c.sx, c.sy), 0);
            drv_blitref_Stretch(ref.g, &D, src.g, &S, &c.cut, c.sx, c.sy, false);
            EXPECT_TRUE(same_pixels(dst, ref)) << bits << " " << c.sx << "x" << c.sy << " "
                                               << first_diff(dst, ref);
            EXPECT_EQ(drv_blit_StretchMask(dst.g, &D, src.g, &S, &c.cut, c.sx, c.sy), 0);
            drv_blitref_Stretch(ref.g, &D, src.g, &S, &c.cut, c.sx, c.sy, true);
            EXPECT_EQ(memcmp(dst.g->mask, ref.g->mask, 40 * 30), 0) << bits << " mask " << c.sx;
        }
    }
}

// ---------------------------------------------------------------------------
// Hand-worked values (32 bits, so channels are plain bytes; 16 bits where the
// field arithmetic matters).

namespace {
struct One {
    Buf s{1, 1}, d{1, 1};
    One(uint32_t sp, uint32_t dp, int sm = 255, int dm = 255) {
        s.set(0, 0, sp);
        d.set(0, 0, dp);
        s.m(0, 0) = (unsigned char)sm;
        d.m(0, 0) = (unsigned char)dm;
    }
};
}  // namespace

TEST(BlitFormula, SingleEffectsOnBytes) {
    DepthScope depth(32);
    struct Case {
        const char* name;
        int flags, a;
        uint32_t s, d, expect;
        int smask;
    } cases[] = {
        // 50 %: D + ((S - D) * 127 >> 8) per channel
        {"blend", BLIT_FXBLEND, 127, 0x00FF0000, 0x000000FF, 0x007E0080, 255},
        // add saturates, sub floors; the source is weighted first (0x20 * 255 >> 8 = 0x1F)
        {"add white on grey", BLIT_FXADD, 255, 0x00FFFFFF, 0x00808080, 0x00FFFFFF, 255},
        {"add half", BLIT_FXADD, 128, 0x00404040, 0x00101010, 0x00303030, 255},
        {"sub", BLIT_FXSUB, 255, 0x00204060, 0x00305010, 0x00111100, 255},
        // screen: T = S + (255 - S) * D / 255 = 191, then D + (T - D) * 255 >> 8
        {"mul", BLIT_FXMUL, 255, 0x00800000, 0x00800000, 0x00BE0000, 255},
        {"invmul black", BLIT_FXINVMUL, 255, 0x00000000, 0x00FFFFFF, 0x00000000, 255},
        {"invmul max", BLIT_FXINVMUL, 255, 0x00FFFFFF, 0x00FFFFFF, 0x00000000, 255},
        {"invmul mid", BLIT_FXINVMUL, 255, 0x00800000, 0x00FF0000, 0x007F0000, 255},
        {"diff", BLIT_FXDIFF, 255, 0x00102030, 0x00302010, 0x0020001F, 255},
        {"darken", BLIT_FXDARKEN, 255, 0x00102030, 0x00302010, 0x00102010, 255},
        {"lighten", BLIT_FXLIGHTEN, 255, 0x00102030, 0x00302010, 0x0030202F, 255},
        // tint toward colour 0x0000FF by a = 255, then weighted by the mask (128)
        {"color", BLIT_FXCOLOR, 255, 0x00FF0000, 0x00000000, 0x0000007F, 128},
        {"color skips mask 0", BLIT_FXCOLOR, 255, 0x00FF0000, 0x00123456, 0x00123456, 0},
    };
    for (auto& c : cases) {
        for (int ref = 0; ref < 2; ++ref) {
            One o(c.s, c.d, c.smask);
            if (ref)
                drv_blitref_Fx(o.d.g, o.s.g, 0, 0, nullptr, c.flags, (unsigned char)c.a, 0x000000FF);
            else
                drv_blit_Fx(o.d.g, o.s.g, 0, 0, nullptr, c.flags, (unsigned char)c.a, 0x000000FF);
            EXPECT_EQ(o.d.px(0, 0) & 0xFFFFFF, c.expect) << c.name << (ref ? " (reference)" : "");
        }
    }
}

TEST(BlitFormula, FieldsOf565AreMaskedBack) {
    DepthScope depth(16);
    // Blend red 31 toward 0 and blue 0 toward 31 by 127: 31 - 16 = 15 and 15;
    // green 63 toward 0: 63 - 32 = 31.
    One o(0x001F, 0xFFE0);
    drv_blit_Fx(o.d.g, o.s.g, 0, 0, nullptr, BLIT_FXBLEND, 127, 0);
    EXPECT_EQ(o.d.px(0, 0), (15u << 11) | (31u << 5) | 15u);
    // Alpha from the mask (200): D + ((S - D) * 200 >> 8) per field.
    One a(0xFFFF, 0x0000, 200);
    _RECT r = {0, 0, 1, 1};
    drv_blit_BLIT(a.d.g, a.s.g, 0, 0, &r, BLIT_SRC_ALPHA, nullptr);
    EXPECT_EQ(a.d.px(0, 0), (24u << 11) | (49u << 5) | 24u);
}

TEST(BlitFormula, FourthByteOf32BitsIsCopiedAlong) {
    DepthScope depth(32);
    One o(0xAB204060, 0xCD000000, 128);
    _RECT r = {0, 0, 1, 1};
    drv_blit_BLIT(o.d.g, o.s.g, 0, 0, &r, BLIT_SRC_ALPHA, nullptr);
    EXPECT_EQ(o.d.px(0, 0), 0xAB102030u);
    // Keys compare only the colour bytes.
    One k(0x7700FF00, 0x00000000);
    k.s.g->colorkey = 0x0000FF00;
    drv_blit_BLIT(k.d.g, k.s.g, 0, 0, &r, BLIT_SRC_CKEY, nullptr);
    EXPECT_EQ(k.d.px(0, 0), 0u);
}

TEST(BlitFormula, MasklessBuffersInAlphaModes) {
    DepthScope depth(16);
    One o(0xFFFF, 0x0000);
    _RECT r = {0, 0, 1, 1};
    o.s.drop_mask();
    EXPECT_NE(drv_blit_BLIT(o.d.g, o.s.g, 0, 0, &r, BLIT_SRC_INVALPHA, nullptr), 0);
    EXPECT_NE(drv_blit_BLIT(o.d.g, o.s.g, 0, 0, &r, BLIT_SRC_ALPHA, nullptr), 0);
    // The pipeline drops the flag instead: a plain copy.
    EXPECT_EQ(drv_blit_s(o.d.g, o.s.g, 0, 0, &r, BLIT_SRC_ALPHA | BLIT_SPRITE, nullptr), 0);
    EXPECT_EQ(o.d.px(0, 0), 0xFFFFu);
    // BLIT_FXCOLOR gives the source an opaque mask and tints fully: red to
    // black by a = 255, then weighted by 255.
    One c(0xF800, 0x0000);
    c.s.drop_mask();
    drv_blit_Fx(c.d.g, c.s.g, 0, 0, &r, BLIT_FXCOLOR, 255, 0x000000);
    ASSERT_NE(c.s.g->mask, nullptr);
    EXPECT_EQ(c.s.m(0, 0), 255);
    EXPECT_EQ(c.d.px(0, 0), 0u);
}

// The pipeline's order: keys first, then the source and destination weights,
// then the effect, then the destination weight over the result.
TEST(BlitFormula, PipelineOrder) {
    DepthScope depth(32);
    _RECT r = {0, 0, 1, 1};
    struct Case {
        const char* name;
        int flags;
        float alpha;
        uint32_t s, d;
        int sm, dm;
        uint32_t expect;
    } cases[] = {
        // blend weighted twice: 0xFF * 127 >> 8 = 126, 126 * 127 >> 8 = 62
        {"blend twice", BLIT_FXBLEND | BLIT_SRC_CKEY, 0.5f, 0x00FF0000, 0, 255, 255, 0x003E0000},
        // the key wins before any weight
        {"key first", BLIT_FXBLEND | BLIT_SRC_CKEY, 1.0f, 0x00123456, 0, 255, 255, 0},
        // source weight alone: D + (S - D) * 128 >> 8
        {"source weight", BLIT_SRC_ALPHA | BLIT_SPRITE, 1.0f, 0x00FF0000, 0, 128, 255, 0x007F0000},
        // source 0 skips the pixel before the destination weight is read
        {"source zero", BLIT_SRC_ALPHA | BLIT_DST_ALPHA, 1.0f, 0x00FF0000, 0x00000011, 0, 128, 0x11},
        // no effect: R = blend by L = 128, then by M = 128 over D
        {"both weights", BLIT_SRC_ALPHA | BLIT_DST_ALPHA, 1.0f, 0x00FF0000, 0, 128, 128, 0x003F0000},
        // effect: T = add (saturating) 0xC0, R = D + (T - D) * 255 >> 8 = 0xBF,
        // then M = L = 128 (M was 0) weighs R over D: 0x40 + 0x7F * 128 >> 8
        {"effect then weight", BLIT_FXADD | BLIT_SRC_ALPHA, 1.0f, 0x00800000, 0x00400000, 128, 255,
         0x007F0000},
        // M and L combine: M = 128 + (128 * 127 >> 8) = 191
        {"weights combine", BLIT_FXLIGHTEN | BLIT_SRC_ALPHA | BLIT_DST_ALPHA, 1.0f, 0x00FF0000, 0,
         128, 128, 0x00BD0000},
    };
    for (auto& c : cases) {
        for (int ref = 0; ref < 2; ++ref) {
            One o(c.s, c.d, c.sm, c.dm);
            o.s.g->colorkey = 0x00123456;
            qxgfx_sBLITFX f = {0, 1, 1, c.alpha, 0, 0, 0};
            if (ref)
                drv_blitref_s(o.d.g, o.s.g, 0, 0, &r, c.flags, &f);
            else
                drv_blit_s(o.d.g, o.s.g, 0, 0, &r, c.flags, &f);
            EXPECT_EQ(o.d.px(0, 0), c.expect) << c.name << (ref ? " (reference)" : "");
        }
    }
}

TEST(BlitFormula, FillWithDestinationAlphaIsHalfStrength) {
    DepthScope depth(32);
    Buf d(4, 2);
    d.fill(0);
    memset(d.g->mask, 128, 8);
    _RECT r = {0, 0, 4, 2};
    drv_blit_c(d.g, 0x00FFFFFF, &r, BLIT_DST_ALPHA, nullptr);
    EXPECT_EQ(d.px(3, 1), 0x007F7F7Fu);
    // Without per-pixel modes a fill is a plain fill of the rectangle.
    _RECT part = {1, 0, 3, 1};
    drv_blit_c(d.g, 0x00010203, &part, BLIT_SPRITE | BLIT_STRETCH, nullptr);
    EXPECT_EQ(d.px(1, 0), 0x00010203u);
    EXPECT_EQ(d.px(2, 0), 0x00010203u);
    EXPECT_EQ(d.px(3, 0), 0x007F7F7Fu);
    EXPECT_EQ(d.px(1, 1), 0x007F7F7Fu);
}

TEST(BlitDrv, ClearMaskCopyAndFastCopy) {
    for (int bits : kDepths) {
        DepthScope depth(bits);
        Buf a(6, 5), b(4, 7);
        a.fill(0);
        _RECT r = {1, 1, 3, 4};
        drv_blit_Clear(a.g, 0x00FF8040, &r);
        const uint32_t p = qxgfx_ColorToPixel(0x00FF8040, bits);
        EXPECT_EQ(a.px(1, 1), p) << bits;
        EXPECT_EQ(a.px(2, 3), p) << bits;
        EXPECT_EQ(a.px(3, 1), 0u) << bits;
        EXPECT_EQ(a.px(1, 4), 0u) << bits;
        drv_blit_Clear(a.g, 0x00FF8040, nullptr);
        EXPECT_EQ(a.px(5, 4), p) << bits;

        b.noise(bits, 0);
        drv_blit_BLITFast(a.g, b.g);  // 4 x 5 from the top-left corner
        EXPECT_EQ(a.px(3, 4), b.px(3, 4)) << bits;
        EXPECT_EQ(a.px(0, 0), b.px(0, 0)) << bits;
        EXPECT_EQ(a.px(4, 0), p) << bits;

        memset(a.g->mask, 9, 30);
        _RECT mr = {1, 2, 3, 5};
        EXPECT_EQ(drv_blit_Mask(a.g, b.g, 4, 0, &mr), 0);
        EXPECT_EQ(a.m(4, 0), b.m(1, 2));
        EXPECT_EQ(a.m(5, 2), b.m(2, 4));
        EXPECT_EQ(a.m(3, 0), 9);
        b.drop_mask();
        EXPECT_NE(drv_blit_Mask(a.g, b.g, 0, 0, &mr), 0);
    }
}

TEST(BlitDrv, RandomDrawsAboutHalf) {
    DepthScope depth(16);
    Buf src(64, 64), dst(64, 64);
    src.fill(0xFFFF);
    int counts[2];
    Buf first(64, 64);
    for (int pass = 0; pass < 2; ++pass) {
        dst.fill(0);
        _RECT r = {0, 0, 64, 64};
        drv_blit_BLIT(dst.g, src.g, 0, 0, &r, BLIT_RANDOM, nullptr);
        counts[pass] = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) counts[pass] += dst.px(x, y) != 0;
        if (pass == 0) first.copy_from(dst);
    }
    for (int c : counts) {
        EXPECT_GT(c, 4096 * 4 / 10);
        EXPECT_LT(c, 4096 * 6 / 10);
    }
    EXPECT_FALSE(same_pixels(first, dst)) << "each call draws a different half";
}
