// The display on SDL's dummy video driver: the 320 x 240 x 16 mode, a frame
// drawn into the back buffer reaching the screen surface unchanged (at the host
// window's scale; at scale 1 the back buffer is the screen's own pixels), and a
// screenshot whose pixels are the frame's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "gfx/qxgfx_texture.h"
#include "gfx_env.h"
#include "png_fixture.h"

using Display = GfxTest;

static void draw_frame() {
    qxgfx_ClearScreen(0x000080, nullptr);
    _RECT r = {10, 20, 30, 40};
    qxgfx_ClearScreen(0xFF0000, &r);
    qxgfx_DrawLine(0, 0, 239, 320, 239, 0x00FF00);
    qxgfx_DrawLine(0, 319, 0, 319, 240, 0xFFFFFF);
}

TEST_F(Display, FlipShowsTheBackBufferOnTheScreen) {
    draw_frame();
    ASSERT_EQ(qxgfx_FlipScreen(false), 0);
    SDL_Surface* s = SDL_GetVideoSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format->BitsPerPixel, 16);
    int scale = s->w / 320;
    ASSERT_GE(scale, 1);
    EXPECT_EQ(s->w, 320 * scale);
    EXPECT_EQ(s->h, 240 * scale);
    ASSERT_EQ(SDL_LockSurface(s), 0);
    int mismatches = 0;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            uint16_t got = *(uint16_t*)((uint8_t*)s->pixels + y * s->pitch + x * 2);
            if (got != px16(0, x / scale, y / scale)) mismatches++;
        }
    SDL_UnlockSurface(s);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(px16(0, 15, 25), 0xF800);
    EXPECT_EQ(px16(0, 100, 239), 0x07E0);
    EXPECT_EQ(px16(0, 319, 100), 0xFFFF);
}

TEST_F(Display, ScreenshotHoldsTheFrame) {
    draw_frame();
    qxgfx_FlipScreen(false);
    remove("shot.png");
    ASSERT_EQ(qxgfx_ScreenShot("shot.png"), 0);
    int w = 0, h = 0;
    std::vector<uint32_t> px = fixture::read_rgb("shot.png", &w, &h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    int mismatches = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            if (px[y * 320 + x] != qxgfx_PixelToColor(px16(0, x, y), 16)) mismatches++;
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(px[25 * 320 + 15], 0xF80000u);
    EXPECT_NE(qxgfx_ScreenShot("../escape.png"), 0);
    EXPECT_NE(qxgfx_ScreenShot(""), 0);
}

TEST_F(Display, WritePngOfAnyBuffer) {
    int id = qxgfx_CreateGfx(3, 2, nullptr);
    qxgfx_ClearGfx(id, 0x00FF00, nullptr);
    ASSERT_EQ(qxgfx_WritePNG(id, "buffer.png"), 0);
    int w = 0, h = 0;
    std::vector<uint32_t> px = fixture::read_rgb("buffer.png", &w, &h);
    ASSERT_EQ(w, 3);
    EXPECT_EQ(px[5], 0x00FC00u);
    EXPECT_NE(qxgfx_WritePNG(id, "no_such_dir/x.png"), 0);
}

TEST_F(Display, SecondModeReplacesStaticBuffers) {
    int sysfont = qxgfx_GetGfxIdx("sysfont");
    ASSERT_EQ(qxgfx_SetDisplayMode(320, 240, 16, false, 0), 0);
    EXPECT_NE(st_static_gfx[0].surface, nullptr);
    EXPECT_EQ(qxgfx_displaychanged, 2);
    EXPECT_GE(qxgfx_GetGfxIdx("sysfont"), 4);
    (void)sysfont;
    ASSERT_EQ(qxgfx_ToggleFullscreen(), 0);
    draw_frame();
    EXPECT_EQ(qxgfx_FlipScreen(true), 0);
}

TEST_F(Display, SmallerModeIsCentredOnTheScreen) {
    ASSERT_EQ(qxgfx_SetDisplayMode(160, 120, 16, false, 0), 0);
    EXPECT_EQ(qxgfx_WD.left, 80);
    EXPECT_EQ(qxgfx_WD.top, 60);
    EXPECT_EQ(qxgfx_WD.right, 240);
    EXPECT_EQ(qxgfx_displaywidth, 160);
    EXPECT_EQ(qxgfx_VD.right, 160);
    qxgfx_ClearScreen(0xFFFFFF, nullptr);
    EXPECT_EQ(qxgfx_FlipScreen(false), 0);
}

TEST_F(Display, HostScaleOneShowsPixelForPixel) {
    setenv("QX_SCALE", "1", 1);
    ASSERT_EQ(qxgfx_SetDisplayMode(320, 240, 16, false, 0), 0);
    unsetenv("QX_SCALE");
    draw_frame();
    qxgfx_FlipScreen(false);
    SDL_Surface* s = SDL_GetVideoSurface();
    ASSERT_EQ(s->w, 320);
    ASSERT_EQ(s->h, 240);
    EXPECT_EQ(drv_gfx_present_scale, 1);
    SDL_LockSurface(s);
    EXPECT_EQ(*(uint16_t*)((uint8_t*)s->pixels + 25 * s->pitch + 15 * 2), 0xF800);
    EXPECT_EQ(*(uint16_t*)((uint8_t*)s->pixels + 239 * s->pitch + 100 * 2), 0x07E0);
    SDL_UnlockSurface(s);
    // Shown pixel for pixel on a software surface, the frame is drawn straight
    // into the screen: the flip copies nothing.
    EXPECT_EQ(qxgfx_GetGFXptr(0), (unsigned char*)s->pixels);
    // A mode at another scale draws into a buffer of its own again.
    ASSERT_EQ(qxgfx_SetDisplayMode(320, 240, 16, false, 0), 0);
    EXPECT_NE(qxgfx_GetGFXptr(0), (unsigned char*)SDL_GetVideoSurface()->pixels);
}
