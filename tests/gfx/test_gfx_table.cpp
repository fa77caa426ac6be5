// The gfx table and display state: ids and reference counts, id reuse, release
// by name, strips, colour keys, the virtual display, clearing and the colour
// conversions of every depth.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx_env.h"

// Exercises the gfx library through its calls and then checks the result in the library's own
// globals: the st_static_gfx table, the virtual display and the dirty rectangle lists. Most tests
// run on the GfxTest fixture, which provides a 320 x 240 display at 16 bits, so raw pixels are
// compared as RGB565 values. The colour conversions are checked without a display, and the test
// for a missing display calls qxgfx_Init and qxgfx_Exit itself. Ids index the table directly, with
// the display's own buffers in slots 0 to 3.
TEST(GfxColor, ConversionsOfEveryDepth) {
    struct Case {
        int bits;
        uint32_t color;
        uint32_t pixel;
        uint32_t back;  // the pixel read back as 0x00RRGGBB
    } cases[] = {
        {16, 0xFF0000, 0xF800, 0xF80000}, {16, 0x00FF00, 0x07E0, 0x00FC00},
        {16, 0x0000FF, 0x001F, 0x0000F8}, {16, 0x808080, 0x8410, 0x808080},
        {16, 0xFFFFFFFF, 0xFFFF, 0xF8FCF8}, {15, 0xFF0000, 0x7C00, 0xF80000},
        {15, 0x00FF00, 0x03E0, 0x00F800}, {15, 0x0000FF, 0x001F, 0x0000F8},
        {8, 0xFF0000, 0xE0, 0xE00000},    {8, 0x00FF00, 0x1C, 0x00E000},
        {8, 0x0000FF, 0x03, 0x0000C0},    {24, 0x12345678, 0x345678, 0x345678},
        {32, 0x00345678, 0x345678, 0x345678},
    };
    // Each colour goes both ways, and the low bits dropped on the way in come back as zeros. At 16
    // bits 0x808080 packs as 16 << 11 | 32 << 5 | 16 = 0x8410, while white returns as 0xF8FCF8,
    // not 0xFFFFFF. At 24 bits the top byte of 0x12345678 is simply lost.
    for (auto& c : cases) {
        EXPECT_EQ(qxgfx_ColorToPixel(c.color, c.bits), c.pixel) << c.bits << " " << std::hex << c.color;
        EXPECT_EQ(qxgfx_PixelToColor(c.pixel, c.bits), c.back) << c.bits << " " << std::hex << c.pixel;
    }
    for (int b : {8, 15, 16, 24, 32}) EXPECT_TRUE(qxgfx_IsSupportedBitdepth(b));
    for (int b : {0, 1, 4, 12, 31}) EXPECT_FALSE(qxgfx_IsSupportedBitdepth(b));
}

using GfxTable = GfxTest;

TEST_F(GfxTable, DisplayModeMakesStaticBuffersAndSysfont) {
    EXPECT_EQ(qxgfx_bitspixel, 16);
    EXPECT_EQ(qxgfx_pixsize, 2);
    const char* names[] = {"BACKBUFFER", "FRONTBUFFER", "STRETCHBUFFER1", "STRETCHBUFFER2"};
    for (int id = 0; id < 4; id++) {
        EXPECT_STREQ(qxgfx_GetGfxName(id), names[id]);
        EXPECT_EQ(st_static_gfx[id].refcount, 1);
        EXPECT_EQ(qxgfx_GetGfxWidth(id), 320);
        EXPECT_EQ(qxgfx_GetGfxHeight(id), 240);
        EXPECT_NE(st_static_gfx[id].surface, nullptr);
        EXPECT_EQ(st_static_gfx[id].rect.right, 320);
        EXPECT_EQ(st_static_gfx[id].rect.bottom, 240);
    }
    EXPECT_EQ(qxgfx_GetGfxIdx("sysfont"), 4);
    EXPECT_EQ(qxgfx_VD.left, 0);
    EXPECT_EQ(qxgfx_VD.right, 320);
    EXPECT_EQ(qxgfx_text_rect.right, 320);
    EXPECT_EQ(qxgfx_text_rect.bottom, 240);
    EXPECT_EQ(qxgfx_WD.right, 320);
    // Read after the fixture has set its mode, so the comparison below covers the refused call
    // alone.
    int changed = qxgfx_displaychanged;
    // A refused mode leaves everything as it was (apart from the recorded size).
    drv_sGfx* back = st_static_gfx[0].surface;
    EXPECT_NE(qxgfx_SetDisplayMode(0, 0, 16, false, 0), 0);
    EXPECT_EQ(st_static_gfx[0].surface, back);
    EXPECT_EQ(qxgfx_displaychanged, changed);
}

TEST_F(GfxTable, ReferenceCountsAndIdReuseOnlyWhenFull) {
    // Expected ids are relative to this count, because new buffers are appended after the ones
    // already present.
    int base = num_static_gfx;  // ids 0-3 and the system font
    int a = qxgfx_CreateGfx(8, 8, "a");
    int b = qxgfx_CreateGfx(8, 8, "b");
    int c = qxgfx_CreateGfx(8, 8, "c");
    EXPECT_EQ(a, base);
    EXPECT_EQ(b, base + 1);
    EXPECT_EQ(c, base + 2);
    qxgfx_AddRef(b);
    EXPECT_EQ(st_static_gfx[b].refcount, 2);
    qxgfx_ReleaseGfx(b);
    EXPECT_EQ(st_static_gfx[b].refcount, 1);
    EXPECT_STREQ(qxgfx_GetGfxName(b), "b");
    // The second release takes the count from 1 to 0, which frees the surface and makes the name
    // unfindable.
    qxgfx_ReleaseGfx(b);
    EXPECT_EQ(st_static_gfx[b].refcount, 0);
    EXPECT_EQ(st_static_gfx[b].surface, nullptr);
    // 0 is the answer for an unknown name, but it is also the id of BACKBUFFER, so callers cannot
    // tell the two apart by the id.
    EXPECT_EQ(qxgfx_GetGfxIdx("b"), 0);
    // While capacity remains, new ids keep growing.
    int d = qxgfx_CreateGfx(8, 8, nullptr);
    EXPECT_EQ(d, c + 1);
    // Fill the array; the next id is then the freed one.
    while (num_static_gfx < cnt_static_gfx) qxgfx_CreateGfx(1, 1, nullptr);
    int cap = cnt_static_gfx;
    EXPECT_EQ(qxgfx_CreateGfx(2, 2, "again"), b);
    EXPECT_EQ(cnt_static_gfx, cap);
    // Then the array grows by 20.
    int e = qxgfx_CreateGfx(2, 2, nullptr);
    EXPECT_EQ(e, cap);
    EXPECT_EQ(cnt_static_gfx, cap + 20);
    // ReleaseRef never frees.
    EXPECT_EQ(qxgfx_ReleaseRef(e), 1);
    EXPECT_EQ(st_static_gfx[e].refcount, 1);
    // Static ids are not released by ReleaseGfx.
    qxgfx_ReleaseGfx(0);
    EXPECT_EQ(st_static_gfx[0].refcount, 1);
    qxgfx_ReleaseGfx(100000);  // out of range: ignored
}

TEST_F(GfxTable, ReleaseAndDeleteByName) {
    int one = qxgfx_CreateGfx(4, 4, "pics/one.png");
    int two = qxgfx_CreateGfx(4, 4, "pics/two.png");
    qxgfx_AddRef(two);
    // The bare "one" finds "pics/one.png", so neither the folder nor the extension has to be
    // given.
    EXPECT_EQ(qxgfx_ReleaseGfx("one"), 0);
    EXPECT_EQ(st_static_gfx[one].refcount, 0);
    EXPECT_NE(qxgfx_ReleaseGfx("nothing"), 0);
    int three = qxgfx_CreateGfx(4, 4, "three");
    // "ALL" (matching no name) releases every non-static buffer once.
    EXPECT_EQ(qxgfx_ReleaseGfx("ALL"), 0);
    // The count of two was 2, so a single release leaves it alive, while three goes from 1 to 0.
    EXPECT_EQ(st_static_gfx[two].refcount, 1);
    EXPECT_EQ(st_static_gfx[three].refcount, 0);
    EXPECT_EQ(st_static_gfx[0].refcount, 1);
    // The one buffer left is two; the static buffers still hold their references but are not part
    // of this number.
    EXPECT_EQ(qxgfx_GetNumGfx(), 1);
    // Delete frees whatever the count.
    qxgfx_AddRef(two);
    EXPECT_EQ(qxgfx_DeleteGfx("two"), 0);
    EXPECT_EQ(st_static_gfx[two].refcount, 0);
    EXPECT_EQ(qxgfx_DeleteGfx("two"), -1);
    EXPECT_EQ(qxgfx_GetGfxIdx("unknown"), 0);
}

TEST_F(GfxTable, StripsSplitAndRestore) {
    int id = qxgfx_CreateGfx(32, 64, "strip");
    EXPECT_EQ(qxgfx_GetFrameCount(id), 1);
    EXPECT_EQ(qxgfx_SetFrameCount(id, 0, 4), 4);
    EXPECT_EQ(qxgfx_GetGfxHeight(id), 16);
    EXPECT_EQ(st_static_gfx[id].rect.bottom, 16);
    // The new split starts from the full 64 rows, not from the current 16-row frame: 64 / 2 = 32.
    EXPECT_EQ(qxgfx_SetFrameCount(id, 0, 2), 2);
    EXPECT_EQ(qxgfx_GetGfxHeight(id), 32);
    // Mode 1 takes the frame height instead of the frame count, so 64 / 8 gives 8 frames.
    EXPECT_EQ(qxgfx_SetFrameCount(id, 1, 8), 8);  // frames of 8 rows
    EXPECT_EQ(qxgfx_GetGfxHeight(id), 8);
    EXPECT_EQ(qxgfx_GetFrameCount(id), 8);
    EXPECT_EQ(qxgfx_SetFrameCount(id, 5, 3), 0);  // unknown mode: split undone, count kept
    EXPECT_EQ(qxgfx_GetGfxHeight(id), 64);
    EXPECT_EQ(qxgfx_SetFrameCount(id, 0, 0), 0);
    EXPECT_EQ(qxgfx_GetGfxHeight(id), 64);
    EXPECT_EQ(qxgfx_GetFrameCount(id), 1);
}

TEST_F(GfxTable, ColorKeysAndTopLeftPixel) {
    int id = qxgfx_CreateGfx(4, 4, "k");
    EXPECT_FALSE(qxgfx_IsColorkeyEnabled(id));
    set16(id, 0, 0, 0xF81F);  // magenta in RGB565
    qxgfx_SetColorKeyFromTOPLEFTpixel(id);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(id));
    // The key is the pixel converted back from RGB565: red and blue of 31 become 31 << 3 = 0xF8,
    // hence 0xF800F8 and not 0xFF00FF.
    EXPECT_EQ(qxgfx_GetColorKey(id), 0xF800F8u);
    EXPECT_EQ(st_static_gfx[id].surface->colorkey, 0xF800F8u);
    EXPECT_EQ(st_static_gfx[id].surface->colorkey_enabled, 1);
    qxgfx_DisableColorKey(id);
    uint32_t key = 0;
    // This overload returns whether the key is enabled, and fills in the stored key even when it
    // is not.
    EXPECT_FALSE(qxgfx_GetColorKey(id, &key));
    EXPECT_EQ(key, 0xF800F8u);
    EXPECT_EQ(st_static_gfx[id].surface->colorkey_enabled, 0);
    qxgfx_SetColorKey(id, 0x123456);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(id));
    // A buffer without pixels only stores the key.
    int empty = qxgfx_CreateGfx(0, 0, "empty");
    ASSERT_NE(empty, 0);
    EXPECT_EQ(st_static_gfx[empty].surface, nullptr);
    qxgfx_SetColorKey(empty, 0xFF);
    EXPECT_EQ(qxgfx_GetColorKey(empty), 0xFFu);
    EXPECT_FALSE(qxgfx_IsColorkeyEnabled(empty));
    qxgfx_SetColorKeyFromTOPLEFTpixel(empty);
    EXPECT_FALSE(qxgfx_IsColorkeyEnabled(empty));
}

TEST_F(GfxTable, VirtualDisplayPushPopOneLevel) {
    // A size alone is centred on the display: left is (320 - 100) / 2 = 110 and top is (240 - 50)
    // / 2 = 95.
    qxgfx_SetVirtualDisplay(100, 50);
    EXPECT_EQ(qxgfx_VD.left, 110);
    EXPECT_EQ(qxgfx_VD.top, 95);
    EXPECT_EQ(qxgfx_VD.right, 210);
    EXPECT_EQ(qxgfx_VD_w, 100);
    EXPECT_EQ(qxgfx_VD_h, 50);
    qxgfx_SetVirtualDisplay(400, 300);  // larger than the display: negative corner
    EXPECT_EQ(qxgfx_VD.left, -40);
    EXPECT_EQ(qxgfx_VD.top, -30);
    qxgfx_SetVirtualDisplay(1, 2, 3, 4);
    qxgfx_PushVirtualDisplay();
    qxgfx_SetVirtualDisplay(_RECT{5, 6, 7, 8});
    // There is one saved rectangle, not a stack: this push overwrites 1, 2, 3, 4. Popping does not
    // use it up either, so both pops below bring back 5, 6, 7, 8.
    qxgfx_PushVirtualDisplay();
    qxgfx_SetVirtualDisplay(0, 0, 10, 10);
    qxgfx_PopVirtualDisplay();
    EXPECT_EQ(qxgfx_VD.left, 5);
    qxgfx_SetVirtualDisplay(0, 0, 10, 10);
    qxgfx_PopVirtualDisplay();
    EXPECT_EQ(qxgfx_VD.left, 5);
    EXPECT_EQ(qxgfx_VD.bottom, 8);
    EXPECT_EQ(qxgfx_VD_w, 2);
}

TEST_F(GfxTable, ClearScreenClipsToVirtualDisplay) {
    qxgfx_ClearScreen(0x0000FF, nullptr);
    EXPECT_EQ(px16(0, 0, 0), 0x001F);
    EXPECT_EQ(px16(0, 319, 239), 0x001F);
    qxgfx_SetVirtualDisplay(10, 10, 20, 20);
    // The rectangle is in display coordinates, not relative to the virtual display. Cut to 10..20
    // both ways it leaves columns 10 to 14 and rows 10 to 19, as right and bottom are exclusive.
    _RECT r = {0, 0, 15, 400};
    EXPECT_EQ(qxgfx_ClearScreen(0xFF0000, &r), 0);
    EXPECT_EQ(px16(0, 9, 10), 0x001F);
    EXPECT_EQ(px16(0, 10, 10), 0xF800);
    EXPECT_EQ(px16(0, 14, 19), 0xF800);
    EXPECT_EQ(px16(0, 15, 10), 0x001F);
    EXPECT_EQ(px16(0, 10, 20), 0x001F);
    _RECT outside = {100, 100, 120, 120};
    // An empty intersection counts as success and draws nothing.
    EXPECT_EQ(qxgfx_ClearScreen(0xFFFFFF, &outside), 0);
    EXPECT_EQ(px16(0, 110, 110), 0x001F);
    int id = qxgfx_CreateGfx(4, 4, nullptr);
    // Clipped to the 4 x 4 buffer this covers rows 0 and 1, so row 2 keeps the green.
    _RECT big = {-5, -5, 50, 2};
    qxgfx_ClearGfx(id, 0x00FF00, nullptr);
    qxgfx_ClearGfx(id, 0xFFFFFF, &big);
    EXPECT_EQ(px16(id, 3, 1), 0xFFFF);
    EXPECT_EQ(px16(id, 3, 2), 0x07E0);
}

TEST(GfxNoDisplay, ClearWithoutDisplayFails) {
    qxgfx_Init(nullptr);
    EXPECT_NE(qxgfx_ClearScreen(0, nullptr), 0);
    EXPECT_EQ(qxgfx_displaywidth, 320);
    EXPECT_EQ(qxgfx_bitspixel, 16);  // the handheld driver fixes RGB565
    qxgfx_Exit();
}

TEST_F(GfxTable, CloneCopiesPixelsMaskAndKey) {
    int id = qxgfx_CreateGfx(3, 2, "orig");
    set16(id, 2, 1, 0x1234);
    _surface m;
    // The mask has one byte per pixel, so index 5 is row 1, column 2 of a buffer 3 wide.
    qxgfx_GetMaskPtr(id, &m)[5] = 77;
    qxgfx_SetColorKey(id, 0xFF00FF);
    int c = qxgfx_CloneGfx(id, "copy");
    ASSERT_NE(c, 0);
    EXPECT_EQ(px16(c, 2, 1), 0x1234);
    EXPECT_EQ(mask(c, 2, 1), 77);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(c));
    EXPECT_EQ(qxgfx_GetColorKey(c), 0xFF00FFu);
}

TEST_F(GfxTable, OriginAndBoundingRect) {
    int id = qxgfx_CreateGfx(10, 20, nullptr);
    qxgfx_SetOrigin(id, -5, 3);
    int x, y;
    qxgfx_GetOrigin(id, x, y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 3);
    _RECT r;
    // The rectangle is the origin plus the size: right is -5 + 10 and bottom is 3 + 20.
    qxgfx_GetBoundingRect(id, r);
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 23);
    _surface s;
    _RECT at = {2, 3, 0, 0};
    unsigned char* base = qxgfx_GetGFXptr(id, &s, &at);
    // The return value is the start of the buffer, while s.data points at the requested corner. A
    // row is 10 * 2 = 20 bytes, so (2, 3) lies 64 bytes in.
    EXPECT_EQ(s.data, base + 3 * 20 + 2 * 2);
}

TEST_F(GfxTable, FlipCountsAndResetsCursor) {
    qxgfx_text_xpos = 7;
    qxgfx_text_ypos = 9;
    int n = qxgfx_frame_counter;
    EXPECT_EQ(qxgfx_FlipScreen(false), 0);
    EXPECT_EQ(qxgfx_frame_counter, n + 1);
    EXPECT_EQ(qxgfx_text_xpos, 0);
    EXPECT_EQ(qxgfx_text_ypos, 0);
}

TEST_F(GfxTable, DirtyRectanglesClampAndRecycle) {
    EXPECT_FALSE(qxgfx_IsDirtyRectEnabled());
    _RECT r = {-10, -10, 400, 300};
    // The rectangle is recorded although dirty rectangles are reported as disabled.
    qxgfx_AddDirtyRect(r);
    ASSERT_EQ(qxgfx_dirtyrects.Count(), 1);
    _RECT* got = qxgfx_dirtyrects[0];
    EXPECT_EQ(got->left, 0);
    EXPECT_EQ(got->top, 0);
    EXPECT_EQ(got->right, 320);
    EXPECT_EQ(got->bottom, 240);
    // Flushing moves the record to the free list without deleting it, so got stays valid for the
    // comparison below.
    qxgfx_FlushDirtyRect();
    EXPECT_EQ(qxgfx_dirtyrects.Count(), 0);
    EXPECT_EQ(qxgfx_free_dirtyrects.Count(), 1);
    _RECT r2 = {1, 2, 3, 4};
    qxgfx_AddDirtyRect(r2);
    EXPECT_EQ(qxgfx_dirtyrects[0], got);  // the recycled record
    EXPECT_EQ(qxgfx_free_dirtyrects.Count(), 0);
}
