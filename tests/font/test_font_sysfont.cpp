// The built-in system font: the layout of its font map, the picture, the
// consistency of the glyph art (baseline, weight, spacing), its rebuilding with
// every display mode, and a picture of the whole character set for people.
#include <cstring>

#include "gfx/qxgfx_texture.h"
#include "tests/font/font_env.h"

namespace {

struct Row {
    int top;
    std::vector<std::pair<int, int>> glyphs;  // character, width
};

// The packed layout: three rows of glyphs 12 pixels high, left to right.
const std::vector<Row>& layout() {
    static const std::vector<Row> rows = {
        {0,
         {{' ', 4}, {'!', 5}, {'"', 6}, {'#', 10}, {'$', 8}, {'%', 13}, {'&', 9}, {'\'', 3}, {'(', 5},
          {')', 5}, {'*', 8}, {'+', 9}, {',', 4}, {'-', 5}, {'.', 4}, {'/', 5}, {'0', 8}, {'1', 8},
          {'2', 8}, {'3', 8}, {'4', 8}, {'5', 8}, {'6', 8}, {'7', 8}, {'8', 8}, {'9', 8}, {':', 5},
          {';', 5}, {'<', 9}, {'=', 9}, {'>', 9}, {'?', 7}, {'@', 12}, {'A', 8}, {'B', 8}}},
        {12,
         {{'C', 9}, {'D', 9}, {'E', 8}, {'F', 7}, {'G', 9}, {'H', 9}, {'I', 5}, {'J', 5}, {'K', 8},
          {'L', 7}, {'M', 10}, {'N', 9}, {'O', 10}, {'P', 8}, {'Q', 10}, {'R', 8}, {'S', 8}, {'T', 7},
          {'U', 9}, {'V', 8}, {'W', 13}, {'X', 8}, {'Y', 7}, {'Z', 8}, {'[', 5}, {'\\', 5}, {']', 5},
          {'^', 10}, {'_', 8}, {'`', 8}, {'a', 8}, {'b', 8}}},
        {24,
         {{'c', 6}, {'d', 8}, {'e', 8}, {'f', 4}, {'g', 8}, {'h', 8}, {'i', 3}, {'j', 4}, {'k', 7},
          {'l', 3}, {'m', 11}, {'n', 8}, {'o', 8}, {'p', 8}, {'q', 8}, {'r', 5}, {'s', 7}, {'t', 5},
          {'u', 8}, {'v', 7}, {'w', 11}, {'x', 7}, {'y', 7}, {'z', 7}, {'{', 8}, {'|', 5}, {'}', 8},
          {'~', 10}, {0xC4, 8}, {0xD6, 10}, {0xDC, 9}, {0xE4, 8}, {0xF6, 8}, {0xFC, 8}}},
    };
    return rows;
}

}  // namespace

class SysFont : public FontTest {
protected:
    // Rows of ink of a glyph in the system font buffer: first and last.
    static void ink_rows(int c, int* first, int* last) {
        const _RECT& g = st_sysfont.glyphs[c];
        *first = 99;
        *last = -1;
        for (int y = g.top; y < g.bottom; y++)
            for (int x = g.left; x < g.right; x++)
                if (px16(st_sysfont.gfx, x, y) != 0) {
                    if (y - g.top < *first) *first = y - g.top;
                    *last = y - g.top;
                }
    }
};

TEST_F(SysFont, MapListsTheGlyphsPackedInThreeRows) {
    EXPECT_EQ(qxgfx_sysfont_map_size, 1014);
    EXPECT_EQ(qxgfx_sysfont_map[0], 'M');
    EXPECT_EQ(qxgfx_sysfont_map[1], '0');
    int count = 0;
    bool listed[256] = {};
    for (const Row& row : layout()) {
        int x = 0;
        for (auto [c, w] : row.glyphs) {
            const _RECT& g = st_sysfont.glyphs[c];
            EXPECT_EQ(g.left, x) << "glyph " << c;
            EXPECT_EQ(g.right, x + w) << "glyph " << c;
            EXPECT_EQ(g.top, row.top) << "glyph " << c;
            EXPECT_EQ(g.bottom, row.top + 12) << "glyph " << c;
            x += w;
            listed[c] = true;
            count++;
        }
        EXPECT_LE(x, 256);
    }
    EXPECT_EQ(count, 101);
    for (int c = 0; c < 256; c++)
        if (!listed[c]) {
            EXPECT_EQ(st_sysfont.glyphs[c].right, 0) << "unexpected glyph " << c;
        }
    EXPECT_EQ(st_sysfont.width, 7);
    EXPECT_EQ(st_sysfont.height, 12);
    EXPECT_EQ(st_sysfont.xscale, 1.0f);
    EXPECT_EQ(st_sysfont.yscale, 1.0f);
}

TEST_F(SysFont, PictureIsWhiteGlyphsOnTransparentBlack) {
    _texture t = {};
    ASSERT_EQ(drv_tex_ReadTextureMem(qxgfx_sysfont_png, qxgfx_sysfont_png_size, &t), 0);
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.height, 36);
    ASSERT_EQ(t.format, TX_BGRA32);
    int white = 0;
    for (int i = 0; i < t.width * t.height; i++) {
        uint32_t p;
        memcpy(&p, t.data + i * 4, 4);
        ASSERT_TRUE(p == 0 || p == 0xFFFFFFFFu) << "pixel " << i << " is " << std::hex << p;
        white += p != 0;
    }
    EXPECT_GT(white, 1500);
    txFreeTexture(&t);
}

TEST_F(SysFont, BufferIsKeyedOnBlackAndHoldsTheGlyphs) {
    int id = qxgfx_GetGfxIdx("sysfont");
    EXPECT_EQ(id, 4);
    EXPECT_EQ(st_sysfont.gfx, id);
    EXPECT_EQ(qxgfx_GetGfxWidth(id), 256);
    EXPECT_EQ(qxgfx_GetGfxHeight(id), 36);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(id));
    EXPECT_EQ(qxgfx_GetColorKey(id), 0u);
    // The "l" is a solid stem two pixels wide from row 2 to row 9.
    const _RECT& l = st_sysfont.glyphs['l'];
    EXPECT_EQ(px16(id, l.left, l.top + 1), 0);
    EXPECT_EQ(px16(id, l.left, l.top + 2), 0xFFFF);
    EXPECT_EQ(px16(id, l.left + 1, l.top + 9), 0xFFFF);
    EXPECT_EQ(px16(id, l.left + 2, l.top + 5), 0);
    EXPECT_EQ(mask(id, l.left, l.top + 5), 255);
    EXPECT_EQ(mask(id, l.left + 2, l.top + 5), 0);
}

TEST_F(SysFont, GlyphsShareBaselineHeightsAndSpacing) {
    struct Group {
        const char* chars;
        int first, last;  // rows of ink
    } groups[] = {
        {"ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789bdhklt!?", 2, 9},
        {"acemnorsuvwxz", 4, 9},
        {"gpqy", 4, 11},
        {"j", 2, 11},
        {"Q", 2, 10},
        {"\xC4\xD6\xDC", 0, 9},
        {"\xE4\xF6\xFC", 2, 9},
        {"i", 2, 9},
    };
    for (const Group& g : groups)
        for (const char* p = g.chars; *p; p++) {
            int first, last;
            ink_rows((unsigned char)*p, &first, &last);
            EXPECT_EQ(first, g.first) << "top of " << *p;
            EXPECT_EQ(last, g.last) << "bottom of " << *p;
        }
    // Every visible glyph has ink, and an empty column on its right so that
    // neighbours never touch.
    for (int c = 33; c < 256; c++) {
        const _RECT& g = st_sysfont.glyphs[c];
        if (!g.right) continue;
        int first, last;
        ink_rows(c, &first, &last);
        EXPECT_GE(last, 0) << "glyph " << c << " is empty";
        bool gap = true;
        for (int y = g.top; y < g.bottom; y++) gap &= px16(st_sysfont.gfx, g.right - 1, y) == 0;
        EXPECT_TRUE(gap) << "glyph " << c << " touches its right neighbour";
    }
    // Stems are two pixels wide: the "l" and "I" have no one-pixel column.
    for (int c : {'l', 'I', '|', 'H'}) {
        const _RECT& g = st_sysfont.glyphs[c];
        int y = g.top + 7;
        int run = 0;
        for (int x = g.left; x <= g.right; x++) {
            bool on = x < g.right && px16(st_sysfont.gfx, x, y) != 0;
            if (on) run++;
            else if (run) {
                EXPECT_EQ(run, 2) << "stem of " << (char)c;
                run = 0;
            }
        }
    }
}

TEST_F(SysFont, EveryDisplayModeRebuildsItInPlace) {
    int id = st_sysfont.gfx;
    int buffers = qxgfx_GetNumGfx();
    // Something scribbles over the font; a new mode makes it whole again.
    qxgfx_ClearGfx(id, 0xFFFFFF, nullptr);
    ASSERT_EQ(qxgfx_SetDisplayMode(320, 240, 16, false, 0), 0);
    EXPECT_EQ(st_sysfont.gfx, id);
    EXPECT_EQ(qxgfx_GetGfxIdx("sysfont"), id);
    EXPECT_EQ(qxgfx_GetNumGfx(), buffers);
    EXPECT_EQ(st_sysfont.glyphs['A'].right, 247);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(id));
    qxgfx_text_xpos = qxgfx_text_ypos = 0;
    qxgfx_text_rect = _RECT{0, 0, kW, kH};
    draw("Hi");
    expect_glyph('H', 0, 0);
    expect_glyph('i', 9, 0);
}

TEST_F(SysFont, LibraryRestartStartsWithTheSystemFont) {
    _font other = {};
    qxgfx_cur_font = &other;
    qxgfx_Exit();
    qxgfx_Init(nullptr);
    EXPECT_EQ(qxgfx_cur_font, &st_sysfont);
    EXPECT_EQ(st_sysfont.gfx, 0);
    EXPECT_EQ(qxgfx_text_wrap, 1);
    ASSERT_EQ(qxgfx_SetDisplayMode(320, 240, 16, false, 0), 0);
    EXPECT_EQ(st_sysfont.gfx, qxgfx_GetGfxIdx("sysfont"));
    canvas = qxgfx_CreateGfx(kW, kH, "canvas");
}

// The whole character set drawn by the engine, written as "sysfont_charset.png"
// into the test's folder for a person to look at (and checked glyph by glyph).
TEST_F(SysFont, CharacterSetPicture) {
    int sheet = qxgfx_CreateGfx(320, 72, "sheet");
    ASSERT_GT(sheet, 0);
    qxgfx_ClearGfx(sheet, 0x202840, nullptr);
    qxgfx_text_rect = _RECT{4, 4, 316, 72};
    qxgfx_text_xpos = 4;
    qxgfx_text_ypos = 4;
    std::string text;
    for (const Row& row : layout()) {
        for (auto [c, w] : row.glyphs) text += (char)c;
        text += "\\n";
    }
    text += "Sch\xF6ne gr\xFCne \xC4pfel \xFC" "ber \xD6l? K\xE4rnten!\n";
    text += "Quiz: 12:30, 99% {x|y} [ok] ~a_b <c> #1";
    EXPECT_EQ(qxgfx_DrawText(sheet, text.c_str(), 0, nullptr), 0);
    EXPECT_EQ(qxgfx_text_ypos, 4 + 48);
    EXPECT_EQ(qxgfx_WritePNG(sheet, "sysfont_charset.png"), 0);
    // Every glyph as drawn matches the font picture.
    std::swap(canvas, sheet);
    for (size_t r = 0; r < layout().size(); r++) {
        int x = 4;
        for (auto [c, w] : layout()[r].glyphs) {
            for (int j = 0; j < 12; j++)
                for (int i = 0; i < w; i++)
                    if (ink(c, i, j)) {
                        ASSERT_EQ(px16(canvas, x + i, 4 + 12 * (int)r + j), 0xFFFF) << c;
                    }
            x += w;
        }
    }
    std::swap(canvas, sheet);
}
