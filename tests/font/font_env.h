// Shared set-up of the font tests: the graphics library on SDL's dummy video
// driver with the game's display (which builds the system font), a canvas
// buffer to draw text into, and helpers that compare the canvas with the
// system font's own glyph pixels.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/qxgfx_font.h"
#include "tests/gfx/gfx_env.h"

class FontTest : public GfxTest {
protected:
    static constexpr uint32_t kPaper = 0x000080;  // canvas colour
    static constexpr int kW = 160, kH = 48;
    int canvas = 0;

    void SetUp() override {
        GfxTest::SetUp();
        canvas = qxgfx_CreateGfx(kW, kH, "canvas");
        ASSERT_GE(canvas, 5);
        clear();
        qxgfx_text_rect = _RECT{0, 0, kW, kH};
        qxgfx_text_xpos = qxgfx_text_ypos = 0;
    }

    void clear() { qxgfx_ClearGfx(canvas, kPaper, nullptr); }
    uint16_t paper() const { return (uint16_t)qxgfx_ColorToPixel(kPaper, 16); }

    std::vector<uint16_t> pixels(int id) {
        std::vector<uint16_t> v;
        for (int y = 0; y < qxgfx_GetGfxHeight(id); y++)
            for (int x = 0; x < qxgfx_GetGfxWidth(id); x++) v.push_back(px16(id, x, y));
        return v;
    }

    // Draws text at (x, y) on a fresh canvas and returns the canvas.
    std::vector<uint16_t> draw(const char* text, int x = 0, int y = 0) {
        clear();
        qxgfx_text_xpos = x;
        qxgfx_text_ypos = y;
        qxgfx_DrawText(canvas, text, 0, nullptr);
        return pixels(canvas);
    }

    static bool ink(int c, int i, int j) {
        const _RECT& g = st_sysfont.glyphs[c];
        return px16(st_sysfont.gfx, g.left + i, g.top + j) != 0;
    }

    // The system font's glyph c, as white on the paper, must be at (x, y) of
    // the canvas (the glyph's empty pixels leave the paper).
    void expect_glyph(int c, int x, int y) {
        const _RECT& g = st_sysfont.glyphs[c];
        ASSERT_NE(g.right, 0) << "no glyph " << c;
        for (int j = 0; j < g.bottom - g.top; j++)
            for (int i = 0; i < g.right - g.left; i++)
                ASSERT_EQ(px16(canvas, x + i, y + j), ink(c, i, j) ? 0xFFFF : paper())
                    << "glyph " << c << " at " << x << "," << y << " pixel " << i << "," << j;
    }

    // Every pixel of the rectangle still shows the paper.
    bool blank(int l, int t, int r, int b) {
        for (int y = t; y < b; y++)
            for (int x = l; x < r; x++)
                if (px16(canvas, x, y) != paper()) return false;
        return true;
    }
};
