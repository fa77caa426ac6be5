// The blit front ends on the game's 320 x 240 x 16 display: positions, the
// virtual display, clipping, centring, origins, strip frames, stretching (with
// the second pass through buffer 3), dispatch, tiling, colour blits, fast
// copies, scaled and rotated copies, and the fatal paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drv/drv_blit.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "tests/lib/display.h"

namespace {

class BlitFront : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qxtest::open_display(), 0);
        ASSERT_EQ(qxgfx_bitspixel, 16);
        qxgfx_ClearScreen(0, nullptr);
    }
    void TearDown() override { qxgfx_Exit(); }

    static uint16_t& px(int id, int x, int y) {
        drv_sGfx* g = st_static_gfx[id].surface;
        return ((uint16_t*)g->pixels)[y * g->width + x];
    }
    static unsigned char& mk(int id, int x, int y) {
        drv_sGfx* g = st_static_gfx[id].surface;
        return g->mask[y * g->width + x];
    }
    // A picture whose every pixel is distinct: 1 + x + y * w.
    static int picture(int w, int h) {
        int id = qxgfx_CreateGfx(w, h, nullptr);
        EXPECT_GT(id, 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px(id, x, y) = (uint16_t)(1 + x + y * w);
        return id;
    }
    static bool back_equals(const uint16_t* copy) {
        return memcmp(copy, st_static_gfx[0].surface->pixels, 320 * 240 * 2) == 0;
    }
    // A copy of the whole of pic at (x, y) with its own flags (its colour
    // key) over a cleared display equals the generic reference's.
    static bool copy_as_reference(int pic, int x, int y) {
        std::vector<uint16_t> got(320 * 240);
        qxgfx_ClearScreen(0x123456, nullptr);
        if (qxgfx_BLIT(0, pic, x, y, nullptr, 0, nullptr) != 0) return false;
        memcpy(got.data(), st_static_gfx[0].surface->pixels, got.size() * 2);
        qxgfx_ClearScreen(0x123456, nullptr);
        drv_sGfx* s = st_static_gfx[pic].surface;
        _RECT all{0, 0, s->width, s->height};
        if (drv_blitref_BLIT(st_static_gfx[0].surface, s, x, y, &all, 0, nullptr) != 0) return false;
        return back_equals(got.data());
    }
};

}  // namespace

TEST_F(BlitFront, NegativePositionDrawsBottomRightPart) {
    int pic = picture(32, 32);
    EXPECT_EQ(qxgfx_BLIT(0, pic, -10, -10, nullptr, 0, nullptr), 0);
    EXPECT_EQ(px(0, 0, 0), px(pic, 10, 10));
    EXPECT_EQ(px(0, 21, 21), px(pic, 31, 31));
    EXPECT_EQ(px(0, 22, 0), 0);
    EXPECT_EQ(px(0, 0, 22), 0);
}

TEST_F(BlitFront, VirtualDisplayOffsetsAndClipsDisplayBuffersOnly) {
    int pic = picture(32, 32);
    qxgfx_SetVirtualDisplay(100, 50, 140, 70);
    qxgfx_BLIT(0, pic, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(px(0, 100, 50), px(pic, 0, 0));
    EXPECT_EQ(px(0, 131, 69), px(pic, 31, 19));
    EXPECT_EQ(px(0, 100, 70), 0);
    EXPECT_EQ(px(0, 99, 50), 0);
    // Outside the virtual display nothing is drawn at all.
    qxgfx_BLIT(0, pic, 40, 0, nullptr, 0, nullptr);
    EXPECT_EQ(px(0, 140, 50), 0);
    // A buffer of its own is drawn in its own coordinates, clipped to its rect.
    int dst = qxgfx_CreateGfx(20, 20, nullptr);
    qxgfx_ClearGfx(dst, 0, nullptr);
    st_static_gfx[dst].rect = _RECT{0, 0, 10, 20};
    qxgfx_BLIT(dst, pic, 2, 3, nullptr, 0, nullptr);
    EXPECT_EQ(px(dst, 2, 3), px(pic, 0, 0));
    EXPECT_EQ(px(dst, 9, 3), px(pic, 7, 0));
    EXPECT_EQ(px(dst, 10, 3), 0);
}

TEST_F(BlitFront, CentringAndOrigin) {
    int pic = picture(100, 20);
    qxgfx_SetOrigin(pic, 3, 4);
    qxgfx_SetVirtualDisplay(10, 10, 320, 240);  // not applied when centred in the destination
    qxgfx_BLIT(0, pic, 77, 77, nullptr, BLIT_DST_CENTERED, nullptr);
    EXPECT_EQ(px(0, 113, 114), px(pic, 0, 0));
    EXPECT_EQ(px(0, 112, 114), 0);
    qxgfx_ClearScreen(0, nullptr);
    qxgfx_SetVirtualDisplay(320, 240);
    qxgfx_SetOrigin(pic, 0, 0);
    qxgfx_BLIT(0, pic, 150, 50, nullptr, BLIT_SRC_CENTERED, nullptr);
    EXPECT_EQ(px(0, 100, 40), px(pic, 0, 0));
    EXPECT_EQ(px(0, 199, 59), px(pic, 99, 19));
}

TEST_F(BlitFront, StripFramePicksRows) {
    int pic = picture(16, 64);
    ASSERT_EQ(qxgfx_SetFrameCount(pic, 0, 4), 4);
    qxgfx_BLIT(0, pic, 0, 0, (_RECT*)(intptr_t)2, 0, nullptr);
    EXPECT_EQ(px(0, 0, 0), px(pic, 0, 32));
    EXPECT_EQ(px(0, 15, 15), px(pic, 15, 47));
    EXPECT_EQ(px(0, 0, 16), 0);
    // A frame past the strip reads nothing outside the picture.
    qxgfx_ClearScreen(0, nullptr);
    EXPECT_EQ(qxgfx_BLIT(0, pic, 0, 0, (_RECT*)(intptr_t)9, 0, nullptr), 0);
    EXPECT_EQ(px(0, 0, 0), 0);
}

TEST_F(BlitFront, OversizedSourceRectangleStaysInsideThePicture) {
    int pic = picture(8, 8);
    _RECT r = {-4, -4, 100, 100};
    EXPECT_EQ(qxgfx_BLIT(0, pic, 10, 10, &r, 0, nullptr), 0);
    EXPECT_EQ(px(0, 14, 14), px(pic, 0, 0));
    EXPECT_EQ(px(0, 21, 21), px(pic, 7, 7));
    EXPECT_EQ(px(0, 22, 22), 0);
}

TEST_F(BlitFront, StretchByTwoAndMirror) {
    int pic = picture(10, 4);
    qxgfx_sBLITFX fx = {0, 2.0f, 2.0f, 1.0f, 0, 0, 0};
    qxgfx_BLIT(0, pic, 0, 0, nullptr, BLIT_STRETCH, &fx);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(px(0, x, 7), px(pic, x / 2, 3)) << x;
    EXPECT_EQ(px(0, 20, 0), 0);
    EXPECT_EQ(px(0, 0, 8), 0);

    qxgfx_ClearScreen(0, nullptr);
    fx.scale_x = -1.0f;
    fx.scale_y = 1.0f;
    qxgfx_BLIT(0, pic, 0, 0, nullptr, BLIT_STRETCH, &fx);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(px(0, x, 1), px(pic, 9 - x, 1)) << x;

    // Mirrored and clipped at the left: destination column 0 is full column 3.
    qxgfx_ClearScreen(0, nullptr);
    qxgfx_BLIT(0, pic, -3, 0, nullptr, BLIT_STRETCH, &fx);
    EXPECT_EQ(px(0, 0, 0), px(pic, 6, 0));
    EXPECT_EQ(px(0, 6, 0), px(pic, 0, 0));
    EXPECT_EQ(px(0, 7, 0), 0);

    // A zero scale draws nothing.
    qxgfx_ClearScreen(0, nullptr);
    fx.scale_x = 0.0f;
    EXPECT_EQ(qxgfx_BLIT(0, pic, 0, 0, nullptr, BLIT_STRETCH, &fx), 0);
    EXPECT_EQ(px(0, 0, 0), 0);
}

// Odd scales, mirrored or not, clipped on every side, through both the one-
// pass and the two-pass route: the drawn size follows the 8.8 step and every
// read stays inside the picture (the sanitizer build checks the latter).
TEST_F(BlitFront, StretchAtOddScalesStaysInside) {
    int pic = picture(37, 23);
    const float scales[] = {0.3f, 0.77f, 1.7f, 2.99f, 3.0f, 5.5f, -0.7f, -1.3f, -3.0f};
    const int spots[][2] = {{5, 5}, {-9, -4}, {300, 220}, {-50, 200}};
    for (float sx : scales) {
        for (float sy : {1.0f, -2.2f, 0.45f}) {
            qxgfx_sBLITFX fx = {0, sx, sy, 1.0f, 0, 0, 0};
            const int kx = std::abs((int)(256.0f / sx)), ky = std::abs((int)(256.0f / sy));
            const int dw = 37 * 256 / kx, dh = 23 * 256 / ky;
            for (auto& at : spots) {
                for (int flags : {BLIT_STRETCH, BLIT_STRETCH | BLIT_SRC_ALPHA}) {
                    qxgfx_ClearScreen(0, nullptr);
                    EXPECT_EQ(qxgfx_BLIT(0, pic, at[0], at[1], nullptr, flags, &fx), 0);
                    if (at[0] == 5 && flags == BLIT_STRETCH) {
                        // The drawn rectangle is exactly dw x dh.
                        EXPECT_NE(px(0, 5 + dw - 1, 5 + dh - 1), 0) << sx << " " << sy;
                        if (5 + dw < 320) {
                            EXPECT_EQ(px(0, 5 + dw, 5), 0) << sx << " " << sy;
                        }
                        if (5 + dh < 240) {
                            EXPECT_EQ(px(0, 5, 5 + dh), 0) << sx << " " << sy;
                        }
                        // A mirrored axis starts at the last step's column.
                        const int corner_x = sx > 0 ? 0 : (kx * (dw - 1)) >> 8;
                        const int corner_y = sy > 0 ? 0 : (ky * (dh - 1)) >> 8;
                        EXPECT_EQ(px(0, 5, 5), px(pic, corner_x, corner_y)) << sx << " " << sy;
                    }
                }
            }
        }
    }
}

TEST_F(BlitFront, StretchWithAlphaGoesThroughBufferThree) {
    int pic = qxgfx_CreateGfx(4, 4, nullptr);
    qxgfx_ClearGfx(pic, 0xFFFFFF, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) mk(pic, x, y) = (unsigned char)(x * 60);
    qxgfx_sBLITFX fx = {0, 2.0f, 2.0f, 1.0f, 0, 0, 0};
    qxgfx_BLIT(0, pic, 20, 10, nullptr, BLIT_STRETCH | BLIT_SRC_ALPHA, &fx);
    // The stretched mask drives the weight: mask 120 at columns 4 and 5.
    const uint16_t w120 = (uint16_t)(((31 * 120 >> 8) << 11) | ((63 * 120 >> 8) << 5) | (31 * 120 >> 8));
    EXPECT_EQ(px(0, 24, 10), w120);
    EXPECT_EQ(px(0, 25, 17), w120);
    EXPECT_EQ(px(0, 20, 10), 0);  // mask 0: skipped
    EXPECT_EQ(mk(3, 25, 17), 120);
    EXPECT_EQ(px(3, 21, 11), 0xFFFF);

    // A keyed source stretched: buffer 3 takes the key, keyed pixels stay out.
    qxgfx_ClearScreen(0, nullptr);
    int keyed = picture(4, 4);
    qxgfx_SetColorKey(keyed, qxgfx_PixelToColor(px(keyed, 1, 0), 16));
    qxgfx_BLIT(0, keyed, 0, 0, nullptr, BLIT_STRETCH, &fx);
    EXPECT_EQ(px(0, 0, 0), px(keyed, 0, 0));
    EXPECT_EQ(px(0, 2, 0), 0);
    EXPECT_EQ(px(0, 3, 1), 0);
    EXPECT_EQ(px(0, 4, 1), px(keyed, 2, 0));
    EXPECT_TRUE(st_static_gfx[3].surface->colorkey_enabled);

    // Stretching into buffer 3 itself uses a scratch buffer, not buffer 3.
    qxgfx_ClearGfx(3, 0, nullptr);
    qxgfx_BLIT(3, keyed, 0, 0, nullptr, BLIT_STRETCH, &fx);
    EXPECT_EQ(px(3, 1, 1), px(keyed, 0, 0));
    EXPECT_EQ(px(3, 2, 0), 0);
}

TEST_F(BlitFront, CarriedAlongBitsDrawTheSame) {
    int pic = picture(40, 30);
    qxgfx_SetColorKey(pic, qxgfx_PixelToColor(px(pic, 5, 5), 16));
    for (int flags : {0, BLIT_SRC_ALPHA, BLIT_FXBLEND, BLIT_SRC_CKEY | BLIT_FXADD}) {
        qxgfx_sBLITFX fx = {45, 1, 1, 0.5f, 0, 0, 0};
        qxgfx_ClearScreen(0x123456, nullptr);
        qxgfx_BLIT(0, pic, 7, 9, nullptr, flags, &fx);
        static uint16_t plain[320 * 240];
        memcpy(plain, st_static_gfx[0].surface->pixels, sizeof plain);
        qxgfx_ClearScreen(0x123456, nullptr);
        qxgfx_BLIT(0, pic, 7, 9, nullptr,
                   flags | BLIT_ROTATE | BLIT_MIRROR_X | BLIT_MIRROR_Y | 0x200000 | 0x800000, &fx);
        EXPECT_TRUE(back_equals(plain)) << std::hex << flags;
    }
}

TEST_F(BlitFront, DispatchReachesTheRightBlitter) {
    int pic = picture(8, 8);
    qxgfx_sBLITFX fx = {0, 1, 1, 0.0f, 0, 0, 0};
    // Strength 0: an effect draws nothing.
    qxgfx_ClearScreen(0x808080, nullptr);
    EXPECT_EQ(qxgfx_BLIT(0, pic, 0, 0, nullptr, BLIT_FXADD, &fx), 0);
    EXPECT_EQ(px(0, 3, 3), qxgfx_ColorToPixel(0x808080, 16));
    // A single effect: the dedicated blitter (ADD weights the source by a).
    fx.fixalpha = 1.0f;
    qxgfx_ClearScreen(0, nullptr);
    qxgfx_BLIT(0, pic, 0, 0, nullptr, BLIT_FXADD, &fx);
    EXPECT_EQ(px(0, 7, 7), 1 << 5);  // pixel 64 is green 2; 2 * 255 >> 8 = 1
    // The mask alone copies mask bytes only.
    mk(pic, 1, 1) = 77;
    qxgfx_ClearScreen(0, nullptr);
    EXPECT_EQ(qxgfx_BLIT(0, pic, 10, 10, nullptr, BLIT_MASK, nullptr), 0);
    EXPECT_EQ(mk(0, 11, 11), 77);
    EXPECT_EQ(px(0, 11, 11), 0);
    // A mode that needs a mask the source lacks fails.
    drv_sGfx* g = st_static_gfx[pic].surface;
    free(g->mask);
    g->mask = nullptr;
    EXPECT_NE(qxgfx_BLIT(0, pic, 0, 0, nullptr, BLIT_SRC_INVALPHA, nullptr), 0);
}

TEST_F(BlitFront, TilingStartsOnTheGridBeforeZero) {
    int pic = picture(64, 64);
    int dst = qxgfx_CreateGfx(200, 100, nullptr);
    qxgfx_ClearGfx(dst, 0, nullptr);
    EXPECT_EQ(qxgfx_TILE_BLIT(dst, pic, 10, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(px(dst, 0, 0), px(pic, 54, 0));
    EXPECT_EQ(px(dst, 10, 0), px(pic, 0, 0));
    EXPECT_EQ(px(dst, 74, 0), px(pic, 0, 0));
    EXPECT_EQ(px(dst, 199, 99), px(pic, (199 - 10) % 64, 35));
    // Negative starts stay; centred tiling places one copy in the middle.
    qxgfx_ClearGfx(dst, 0, nullptr);
    qxgfx_TILE_BLIT(dst, pic, -10, -3, nullptr, 0, nullptr);
    EXPECT_EQ(px(dst, 0, 0), px(pic, 10, 3));
    qxgfx_TILE_BLIT(dst, pic, 0, 0, nullptr, BLIT_DST_CENTERED, nullptr);
    EXPECT_EQ(px(dst, 68, 18), px(pic, 0, 0));
    // On the display the area is the virtual display.
    qxgfx_SetVirtualDisplay(10, 10, 74, 74);
    qxgfx_TILE_BLIT(0, pic, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(px(0, 10, 10), px(pic, 0, 0));
    EXPECT_EQ(px(0, 74, 10), 0);
}

TEST_F(BlitFront, ColourBlit) {
    _RECT r = {50, 50, 55, 55};  // only its size counts
    qxgfx_BLITColor(0, 0xFFFFFF, -2, -2, &r, 0, nullptr);
    EXPECT_EQ(px(0, 0, 0), 0xFFFF);
    EXPECT_EQ(px(0, 2, 2), 0xFFFF);
    EXPECT_EQ(px(0, 3, 0), 0);
    qxgfx_SetVirtualDisplay(100, 100, 200, 200);
    qxgfx_BLITColor(0, 0xFFFFFF, 10, 10, &r, BLIT_SRC_CENTERED, nullptr);
    EXPECT_EQ(px(0, 108, 108), 0xFFFF);
    EXPECT_EQ(px(0, 107, 108), 0);
    // With destination alpha 128 the colour lands at half strength.
    int dst = qxgfx_CreateGfx(4, 4, nullptr);
    qxgfx_ClearGfx(dst, 0, nullptr);
    memset(st_static_gfx[dst].surface->mask, 128, 16);
    qxgfx_BLITColor(dst, 0xFFFFFF, 0, 0, nullptr, BLIT_DST_ALPHA, nullptr);
    EXPECT_EQ(px(dst, 3, 3), (15 << 11) | (31 << 5) | 15);
}

TEST_F(BlitFront, FastCopies) {
    int a = picture(10, 10), b = qxgfx_CreateGfx(6, 12, nullptr);
    qxgfx_ClearGfx(b, 0, nullptr);
    EXPECT_EQ(qxgfx_BLITFast(b, a), 0);
    EXPECT_EQ(px(b, 5, 9), px(a, 5, 9));
    EXPECT_EQ(px(b, 0, 10), 0);
    qxgfx_SetVirtualDisplay(50, 50, 100, 100);  // ignored
    _RECT r = {2, 2, 6, 6};
    EXPECT_EQ(qxgfx_BLITFast(0, a, 318, 0, &r), 0);
    EXPECT_EQ(px(0, 318, 0), px(a, 2, 2));
    EXPECT_EQ(px(0, 319, 3), px(a, 3, 5));
}

TEST_F(BlitFront, ScaledCopyAveragesAreas) {
    int src = qxgfx_CreateGfx(4, 2, nullptr), dst = qxgfx_CreateGfx(2, 1, nullptr);
    // Left half black, right half white; masks 0 and 200.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            px(src, x, y) = x < 2 ? 0 : 0xFFFF;
            mk(src, x, y) = x < 2 ? 0 : 200;
        }
    EXPECT_EQ(qxgfx_SCALE_BLIT(dst, src), 0);
    EXPECT_EQ(px(dst, 0, 0), 0);
    EXPECT_EQ(px(dst, 1, 0), 0xFFFF);
    EXPECT_EQ(mk(dst, 1, 0), 200);
    int one = qxgfx_CreateGfx(1, 1, nullptr);
    qxgfx_SCALE_BLIT(one, src);  // the mean of 0xF8FCF8 and black
    EXPECT_EQ(px(one, 0, 0), qxgfx_ColorToPixel(0x7C7E7C, 16));
    EXPECT_EQ(mk(one, 0, 0), 100);
    // Equal rectangles: a plain blit.
    int same = qxgfx_CreateGfx(4, 2, nullptr);
    qxgfx_SCALE_BLIT(same, src);
    EXPECT_EQ(px(same, 3, 1), 0xFFFF);
}

TEST_F(BlitFront, RotatedCopies) {
    int pic = picture(3, 2);  // 1 2 3 / 4 5 6
    int r90 = qxgfx_ROTATE_BLIT(pic, nullptr, 90.0f, 0, 0);
    ASSERT_GT(r90, 4);
    EXPECT_EQ(qxgfx_GetGfxWidth(r90), 2);
    EXPECT_EQ(qxgfx_GetGfxHeight(r90), 3);
    EXPECT_EQ(st_static_gfx[r90].rect.right, 2);
    EXPECT_EQ(px(r90, 0, 0), 4);
    EXPECT_EQ(px(r90, 1, 0), 1);
    EXPECT_EQ(px(r90, 0, 2), 6);
    int r180 = qxgfx_ROTATE_BLIT(pic, nullptr, 180.0f + 360.0f, 0, 0);
    EXPECT_EQ(px(r180, 0, 0), 6);
    EXPECT_EQ(px(r180, 2, 1), 1);
    int r270 = qxgfx_ROTATE_BLIT(pic, nullptr, -90.0f, 0, 0);
    EXPECT_EQ(px(r270, 0, 0), 3);
    EXPECT_EQ(px(r270, 1, 2), 4);
    // An empty rectangle gives nothing.
    _RECT empty = {1, 1, 1, 2};
    EXPECT_EQ(qxgfx_ROTATE_BLIT(pic, &empty, 90.0f, 0, 0), 0);

    // A free angle: the three shears keep every pixel and grow the buffer; the
    // key travels along and fills the corners.
    int big = qxgfx_CreateGfx(20, 20, nullptr);
    qxgfx_ClearGfx(big, 0xFFFFFF, nullptr);
    memset(st_static_gfx[big].surface->mask, 255, 400);
    qxgfx_SetColorKey(big, 0x000000);
    int r30 = qxgfx_ROTATE_BLIT(big, nullptr, 30.0f, 0, 0);
    ASSERT_GT(r30, 4);
    const int w = qxgfx_GetGfxWidth(r30), h = qxgfx_GetGfxHeight(r30);
    EXPECT_GT(w, 20);
    EXPECT_GT(h, 20);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(r30));
    EXPECT_EQ(px(r30, 0, 0), 0);
    EXPECT_EQ(mk(r30, 0, 0), 0);
    EXPECT_EQ(px(r30, w / 2, h / 2), 0xFFFF);
    int white = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) white += px(r30, x, y) == 0xFFFF;
    EXPECT_EQ(white, 400);
}

using BlitFrontDeath = BlitFront;

TEST_F(BlitFrontDeath, InvalidIdsAndFreedSourcesEndTheProgram) {
#ifndef QX_TEST_EMULATED  // under emulation the child cannot start the program anew (test_main.cpp)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    int pic = picture(4, 4);
    EXPECT_EXIT(qxgfx_BLIT(0, num_static_gfx, 0, 0, nullptr, 0, nullptr),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(qxgfx_BLIT(-1, pic, 0, 0, nullptr, 0, nullptr), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(qxgfx_TILE_BLIT(0, 100000, 0, 0, nullptr, 0, nullptr),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(qxgfx_BLITColor(num_static_gfx + 3, 0, 0, 0, nullptr, 0, nullptr),
                ::testing::ExitedWithCode(1), "");
    qxgfx_ReleaseGfx(pic);
    ASSERT_EQ(st_static_gfx[pic].refcount, 0);
    EXPECT_EXIT(qxgfx_BLIT(0, pic, 0, 0, nullptr, 0, nullptr), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(qxgfx_BLITColor(pic, 0, 0, 0, nullptr, 0, nullptr), ::testing::ExitedWithCode(1), "");
}

// A mostly transparent keyed picture (a parallax layer) is copied by its runs
// of opaque pixels from its second keyed copy on. Every way of writing to it
// (a blit into it, a line, a fill, the pixel pointer) and a new key make the
// next copies see the new pixels: each copy is held to the reference blitter.
// Runs made while a picture loads (qxgfx_PrepareKeyedCopies): rows of odd and
// even widths with opaque runs of 1 to 9 pixels at any place and parity, so
// that the scan's word steps start and stop everywhere; and a picture too
// dense for runs, which the pair loop keeps copying.
TEST_F(BlitFront, KeyedPicturePreparedAtLoadCopiesAsTheReference) {
    for (int w : {1, 2, 7, 8, 9, 61, 64, 199}) {
        for (bool dense : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << w << (dense ? ", dense" : ""));
            const int h = 40;
            int pic = qxgfx_CreateGfx(w, h, nullptr);
            ASSERT_GT(pic, 4);
            unsigned seed = (unsigned)w * 7919u;
            auto next = [&seed](int n) {
                seed = seed * 1103515245u + 12345u;
                return (int)((seed >> 16) % (unsigned)n);
            };
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) px(pic, x, y) = dense && x % 2 ? 0x0123 : 0xF81F;
                if (dense || y % 3) continue;
                for (int r = 0; r < 2; ++r) {  // two runs at any place and parity
                    const int a = next(w), n = 1 + next(9);
                    for (int x = a; x < a + n && x < w; ++x) px(pic, x, y) = (uint16_t)(1 + x + y * 3);
                }
            }
            qxgfx_SetColorKey(pic, 0xFF00FF);
            qxgfx_PrepareKeyedCopies(pic);
            for (int k = 0; k < 2; ++k) EXPECT_TRUE(copy_as_reference(pic, 3 + k, 5)) << "copy " << k;
            qxgfx_DeleteGfx(pic);
        }
    }
}

TEST_F(BlitFront, SparseKeyedPictureFollowsEveryWrite) {
    const int w = 200, h = 60;
    int pic = qxgfx_CreateGfx(w, h, nullptr);
    ASSERT_GT(pic, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px(pic, x, y) = (y % 3 == 0 && x >= y && x < y + 20) ? (uint16_t)(1 + x + y * w) : 0xF81F;
    qxgfx_SetColorKey(pic, 0xFF00FF);
    qxgfx_EnableColorKey(pic);
    int other = picture(16, 16);
    std::vector<uint16_t> got(320 * 240);
    auto check = [&](const char* what) {
        // the first copy, the one that makes the runs, one that uses them
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(copy_as_reference(pic, 7 + k, 5)) << what << ", copy " << k;
        // A part of it, clipped at the left edge of the display.
        qxgfx_ClearScreen(0, nullptr);
        _RECT part{10, 3, 150, 50};
        ASSERT_EQ(qxgfx_BLIT(0, pic, -20, 100, &part, 0, nullptr), 0);
        memcpy(got.data(), st_static_gfx[0].surface->pixels, got.size() * 2);
        qxgfx_ClearScreen(0, nullptr);
        _RECT seen{30, 3, 150, 50};
        ASSERT_EQ(drv_blitref_BLIT(st_static_gfx[0].surface, st_static_gfx[pic].surface, 0, 100, &seen, 0, nullptr), 0);
        EXPECT_TRUE(back_equals(got.data())) << what << ", a part";
    };
    check("as made");
    qxgfx_BLIT(pic, other, 50, 10, nullptr, 0, nullptr);
    check("after a blit into it");
    qxgfx_DrawLine(pic, 0, 59, 199, 1, 0x00FF00);
    check("after a line");
    _RECT box{120, 20, 140, 40};
    qxgfx_ClearGfx(pic, 0x0000FF, &box);
    check("after a fill");
    ((uint16_t*)qxgfx_GetGFXptr(pic))[30 * w + 100] = 0x1234;
    qxgfx_UnGetGFXptr(pic);
    check("after a write through the pixel pointer");
    qxgfx_SetColorKey(pic, 0x00FF00);
    check("after a new key");
}
