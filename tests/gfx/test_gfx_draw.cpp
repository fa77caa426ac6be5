// Drawing primitives: which pixels a line, rectangle, fill and circle set, the
// clipping of each family, and the pattern, gradient and alpha variants.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "gfx_env.h"

using Points = std::set<std::pair<int, int>>;

// Adds a 16 x 12 buffer to the 320 x 240 back buffer, which has id 0. Both start black, so a test
// draws and then compares the set of lit pixels with the one it expects. The small buffer shows
// clipping at a buffer's own edge, the back buffer clipping at the display.
class Draw : public GfxTest {
protected:
    int buf = 0;
    void SetUp() override {
        // The base class opens the display, which has to happen before a buffer is created.
        GfxTest::SetUp();
        buf = qxgfx_CreateGfx(16, 12, "canvas");
        qxgfx_ClearGfx(buf, 0, nullptr);
        qxgfx_ClearScreen(0, nullptr);
    }
    // Compares stored 16-bit pixels, so a colour that converts to the background value counts as
    // not lit.
    Points lit(int id, uint16_t bg = 0) {
        Points p;
        int w = qxgfx_GetGfxWidth(id), h = qxgfx_GetGfxHeight(id);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (px16(id, x, y) != bg) p.insert({x, y});
        return p;
    }
};

// A line includes its first point and leaves out its last, so one of zero length sets nothing.
// Halves round up: from (0,0) to (4,2) the exact y at x = 1 is 0.5 and the pixel is (1,1); at x =
// 3 it is 1.5 and the pixel is (3,2).
TEST_F(Draw, LinesPlotBresenhamWithoutTheLastPoint) {
    struct Case {
        int x1, y1, x2, y2;
        Points want;
    } cases[] = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {3, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},  // end points ordered by x
        {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {1, 1, 3, 5, {{1, 1}, {2, 2}, {2, 3}, {3, 4}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}}},
        {2, 2, 2, 2, {}},
    };
    for (auto& c : cases) {
        qxgfx_ClearScreen(0, nullptr);
        qxgfx_DrawLine(0, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
        EXPECT_EQ(lit(0), c.want) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
    qxgfx_ClearScreen(0, nullptr);
    // Green keeps its upper six bits, 63, shifted left by 5, which gives 0x07E0.
    qxgfx_DrawLine(0, 5, 5, 6, 5, 0x00FF00);
    EXPECT_EQ(px16(0, 5, 5), 0x07E0);
}

TEST_F(Draw, ClipLineOrdersAndClips) {
    _RECT r = {0, 0, 10, 10};
    int x1 = 20, y1 = 5, x2 = -10, y2 = 5;
    // The coordinates are passed by reference and changed. The line from 20 to -10 is first turned
    // to run left to right, then cut to 0 and 9, because the right edge of 10 is exclusive.
    EXPECT_EQ(qxgfx_ClipLine(x1, y1, x2, y2, r), 0);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 9);
    EXPECT_EQ(y1, 5);
    int a = 20, b = 20, c = 30, d = 40;
    EXPECT_NE(qxgfx_ClipLine(a, b, c, d, r), 0);
    // The ends lie 4000000000 apart, more than a 32-bit int can hold, so the clipping cannot rely
    // on a plain int difference.
    int e = -2000000000, f = 5, g = 2000000000, h = 5;
    EXPECT_EQ(qxgfx_ClipLine(e, f, g, h, r), 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(g, 9);
}

TEST_F(Draw, LinesClipToVirtualDisplayAndBuffer) {
    qxgfx_SetVirtualDisplay(2, 2, 6, 6);
    // Right edge 6 is exclusive, so x runs from 2 to 5. Pixel 5 is set although it ends the
    // clipped line.
    qxgfx_DrawLine(0, 0, 3, 10, 3, 0xFFFFFF);
    EXPECT_EQ(lit(0), (Points{{2, 3}, {3, 3}, {4, 3}, {5, 3}}));
    EXPECT_NE(qxgfx_DrawLine(0, 0, 0, 1, 0, 0xFFFFFF), 0);
    // A small buffer is never written past its edge, whatever the virtual display.
    qxgfx_SetVirtualDisplay(0, 0, 320, 240);
    qxgfx_DrawLine(buf, -100, 5, 100, 5, 0xFFFFFF);
    qxgfx_DrawLine(buf, 3, -50, 3, 500, 0xFFFFFF);
    Points p = lit(buf);
    EXPECT_TRUE(p.count({0, 5}));
    EXPECT_TRUE(p.count({15, 5}));  // an end point moved by clipping is plotted
    EXPECT_TRUE(p.count({3, 0}));
    EXPECT_TRUE(p.count({3, 10}));
}

TEST_F(Draw, RectanglesAndFills) {
    // Right and bottom are exclusive: x 1 to 2 and y 1 only.
    qxgfx_DrawFillRect(buf, 1, 1, 3, 2, 0xFFFFFF);
    EXPECT_EQ(lit(buf), (Points{{1, 1}, {2, 1}}));
    qxgfx_ClearGfx(buf, 0, nullptr);
    // After the corners are ordered, x covers 1 to 2 and y covers 2 to 7, which is 2 by 6 pixels.
    qxgfx_DrawFillRect(buf, 3, 8, 1, 2, 0xFFFFFF);  // tall: column lines, corners swapped
    EXPECT_EQ(lit(buf).size(), 2u * 6u);
    EXPECT_TRUE(lit(buf).count({2, 7}));
    qxgfx_ClearGfx(buf, 0, nullptr);
    qxgfx_DrawFillRect(buf, -100, -100, 100, 100, 0xFFFFFF);
    EXPECT_EQ(lit(buf).size(), 16u * 12u);
    qxgfx_ClearGfx(buf, 0, nullptr);
    _RECT r = {1, 1, 4, 3};
    // Here right and bottom are drawn on, unlike in a fill. The outline of 4 by 3 pixels has 10
    // points, and 9 of them are set.
    qxgfx_DrawRect(buf, &r, 0xFFFFFF);
    // The bottom side is drawn left to right (end points ordered by x), so the
    // bottom-right corner is its unplotted last point.
    EXPECT_EQ(lit(buf), (Points{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}}));
}

TEST_F(Draw, CircleIsSymmetricAndRadiusZeroDrawsNothing) {
    qxgfx_DrawCircle(0, 50, 50, 0, 0xFFFFFF);
    EXPECT_TRUE(lit(0).empty());
    // The sign of the radius is dropped, so this draws a circle of radius 10.
    qxgfx_DrawCircle(0, 50, 50, -10, 0xFFFFFF);
    Points p = lit(0);
    EXPECT_FALSE(p.empty());
    for (auto& q : p) {
        int dx = q.first - 50, dy = q.second - 50;
        // The mirror image of a point may be one pixel off, as the side points (40,51) and (60,49)
        // below show.
        EXPECT_TRUE(p.count({50 - dx, 50 + dy}) || p.count({50 - dx - 1, 50 + dy}) || p.count({50 - dx + 1, 50 + dy}));
        double d = std::sqrt(double(dx * dx + dy * dy));
        EXPECT_NEAR(d, 10.0, 1.5) << dx << "," << dy;
    }
    EXPECT_TRUE(p.count({50, 60}));  // the start point (0, r)
    EXPECT_TRUE(p.count({50, 40}));
    EXPECT_TRUE(p.count({40, 51}) && p.count({60, 49}));
    // Far outside: nothing, no crash.
    qxgfx_DrawCircle(buf, 1 << 30, 1 << 30, 5, 0xFFFFFF);
    // This is the smallest int, whose positive counterpart does not fit in an int.
    qxgfx_DrawCircle(buf, 0, 0, -2147483647 - 1, 0xFFFFFF);
}

TEST_F(Draw, PatternLines) {
    // Bit 31 belongs to the first pixel and the pattern repeats after 32, so pixels 0 and 2 come
    // back as 32 and 34.
    qxgfx_DrawPatternLine(0, 0, 0, 40, 0, 0xA0000000u, 0xFFFFFF);  // bits 31 and 29
    EXPECT_EQ(lit(0), (Points{{0, 0}, {2, 0}, {32, 0}, {34, 0}}));
    qxgfx_ClearScreen(0, nullptr);
    qxgfx_DrawPatternLine(0, 0, 0, 40, 0, 0, 0xFFFFFF);
    EXPECT_TRUE(lit(0).empty());
    qxgfx_DrawPatternLine(0, 0, 0, 5, 0, 0xFFFFFFFFu, 0xFFFFFF);
    EXPECT_EQ(lit(0).size(), 5u);
    qxgfx_ClearScreen(0, nullptr);
    _RECT r = {0, 0, 3, 3};
    // The pattern starts anew on each side, and the bottom side runs from right to left, so its
    // first pixel is (3,3).
    qxgfx_DrawPatternRect(0, &r, 0x80000000u, 0xFFFFFF);  // first pixel of each side
    EXPECT_EQ(lit(0), (Points{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
}

TEST_F(Draw, GradientRunsFromStartToEnd) {
    // Gradient lines keep their direction: the first colour belongs to x = 10, and x = 0 is the
    // last point.
    qxgfx_DrawGradientLine(0, 10, 0, 0, 0, 0xFF0000, 0x0000FF);  // from right to left
    EXPECT_EQ(qxgfx_PixelToColor(px16(0, 10, 0), 16), 0xF80000u);
    uint32_t mid = qxgfx_PixelToColor(px16(0, 5, 0), 16);
    EXPECT_NEAR((int)(mid >> 16), 0x80, 8);
    EXPECT_NEAR((int)(mid & 0xFF), 0x80, 8);
    // Nine tenths of the way, blue is about 229, above the limit of 208.
    uint32_t near_end = qxgfx_PixelToColor(px16(0, 1, 0), 16);
    EXPECT_GT(near_end & 0xFF, 0xD0u);
    EXPECT_EQ(px16(0, 0, 0), 0);  // last point not plotted
    qxgfx_ClearScreen(0, nullptr);
    // Bits 30 and 28 select pixels 1 and 3. Both colours are equal, so only the pattern matters.
    qxgfx_DrawPatternGradientLine(0, 0, 0, 4, 0, 0x50000000u, 0x0000FF, 0x0000FF);
    EXPECT_EQ(lit(0), (Points{{1, 0}, {3, 0}}));
}

TEST_F(Draw, AlphaLinesBlendAndClipToDisplay) {
    qxgfx_ClearScreen(0x000000, nullptr);
    qxgfx_DrawLineAlpha(0, 0, 0, 2, 0, 128, 0xFFFFFF);
    uint32_t c = qxgfx_PixelToColor(px16(0, 0, 0), 16);
    EXPECT_NEAR((int)(c >> 16), 0x7F, 10);
    qxgfx_DrawLineAlpha(0, 0, 0, 2, 0, 255, 0xFFFFFF);
    EXPECT_GT(qxgfx_PixelToColor(px16(0, 0, 0), 16) >> 16, 0xF0u);
    // The alpha family ignores the virtual display but not the display.
    qxgfx_ClearScreen(0, nullptr);
    qxgfx_SetVirtualDisplay(100, 100, 110, 110);
    // Of x from -5 to 4, the display keeps 0 to 4, hence five pixels.
    qxgfx_DrawPatternLineAlpha(0, -5, 1, 5, 1, 0xFFFFFFFFu, 255, 0xFFFFFF);
    EXPECT_EQ(lit(0).size(), 5u);
    _RECT r = {0, 0, 400, 400};
    qxgfx_DrawRectAlpha(buf, &r, 255, 0xFFFFFF);
    EXPECT_TRUE(lit(buf).count({0, 0}));
    qxgfx_DrawGradientRect(buf, 0, 0, 3, 3, 0xFF, 0xFF);
    qxgfx_DrawPatternGradientRect(buf, 0, 0, 3, 3, 0xFFFFFFFFu, 0xFF, 0xFF);
    qxgfx_DrawPatternRectAlpha(buf, 0, 0, 3, 3, 0xFFFFFFFFu, 255, 0xFF);
}

TEST_F(Draw, LineBatchAndLineColor) {
    qxgfx_BeginDrawLines(buf, 0xFF0000);
    EXPECT_EQ(qxgfx_begin_lines, 1);
    EXPECT_EQ(qxgfx_destgfx, buf);
    EXPECT_EQ(qxgfx_last_devcolor16, 0xF800);
    // The ignored call does not nest, so the single EndDrawLines below closes the batch.
    qxgfx_BeginDrawLines(0);  // ignored while a batch is open
    EXPECT_EQ(qxgfx_destgfx, buf);
    qxgfx_EndDrawLines();
    EXPECT_EQ(qxgfx_begin_lines, 0);
}
