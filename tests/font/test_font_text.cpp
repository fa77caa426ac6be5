// Drawing and measuring text with the system font: glyph placement and
// advances, line breaks written both ways, wrapping, tabs with fill
// characters, the cursor carried between calls, scales and spacing, measuring,
// and printf into the back buffer.
#include <cstring>

#include "tests/font/font_env.h"

class Text : public FontTest {
protected:
    void TearDown() override {
        qxgfx_text_wrap = 1;
        qxgfx_text_xspacing = qxgfx_text_yspacing = 1.0f;
        for (int i = 0; i < 8; i++) qxgfx_tab_pos[i] = qxgfx_tab_chars[i] = 0;
        FontTest::TearDown();
    }
};

TEST_F(Text, GlyphsAreBlittedFromTheFontAndAdvanceTheCursor) {
    draw("AB", 10, 5);
    expect_glyph('A', 10, 5);
    expect_glyph('B', 18, 5);
    EXPECT_EQ(qxgfx_text_xpos, 26);
    EXPECT_EQ(qxgfx_text_ypos, 5);
    EXPECT_TRUE(blank(26, 0, kW, kH));
    EXPECT_TRUE(blank(0, 0, 10, kH));
}

TEST_F(Text, CursorCarriesOnBetweenCalls) {
    std::vector<uint16_t> whole = draw("Hello");
    clear();
    qxgfx_text_xpos = qxgfx_text_ypos = 0;
    qxgfx_DrawText(canvas, "He", 0, nullptr);
    qxgfx_DrawText(canvas, "llo", 0, nullptr);
    EXPECT_EQ(pixels(canvas), whole);
    EXPECT_EQ(qxgfx_text_xpos, 9 + 8 + 3 + 3 + 8);
}

TEST_F(Text, BothLineBreaksGiveTheSamePicture) {
    qxgfx_text_rect.left = 4;
    std::vector<uint16_t> escaped = draw("A\\nB", 20, 3);
    EXPECT_EQ(qxgfx_text_xpos, 4 + 8);
    EXPECT_EQ(qxgfx_text_ypos, 15);
    std::vector<uint16_t> byte = draw("A\nB", 20, 3);
    EXPECT_EQ(qxgfx_text_xpos, 4 + 8);
    EXPECT_EQ(qxgfx_text_ypos, 15);
    EXPECT_EQ(escaped, byte);
    expect_glyph('A', 20, 3);
    expect_glyph('B', 4, 15);
    EXPECT_EQ(draw("A\\NB", 20, 3), byte);
    // Line advances count from the first line, so three breaks are 36 pixels.
    draw("\n\n\\nC", 20, 0);
    expect_glyph('C', 4, 36);
}

TEST_F(Text, BackslashEscapes) {
    draw("\\\\n");  // an escaped backslash, then a plain n
    expect_glyph('\\', 0, 0);
    expect_glyph('n', 5, 0);
    EXPECT_EQ(qxgfx_text_xpos, 13);
    draw("\\x");  // a lone backslash is drawn and the next byte is read as usual
    expect_glyph('\\', 0, 0);
    expect_glyph('x', 5, 0);
    draw("a\\");
    expect_glyph('\\', 8, 0);
    EXPECT_EQ(qxgfx_text_ypos, 0);
}

TEST_F(Text, CharactersWithoutGlyphAdvanceByTheAverageWidth) {
    draw("A\x01\xE9" "B");
    expect_glyph('A', 0, 0);
    EXPECT_TRUE(blank(8, 0, 22, kH));
    expect_glyph('B', 22, 0);
    EXPECT_EQ(qxgfx_text_xpos, 30);
}

TEST_F(Text, WrapsAtTheRightOfTheTextRectangle) {
    struct Case {
        const char* text;
        int right;
        std::vector<std::tuple<int, int, int>> glyphs;  // character, x, y
        int end_x, end_y;
    } cases[] = {
        // B would end exactly at the limit: it goes to the next line.
        {"AB", 16, {{'A', 0, 0}, {'B', 2, 12}}, 10, 12},
        {"AB", 17, {{'A', 0, 0}, {'B', 8, 0}}, 16, 0},
        // The space that crosses the limit is dropped.
        {"A B", 12, {{'A', 0, 0}, {'B', 2, 12}}, 10, 12},
        {"A B", 13, {{'A', 0, 0}, {'B', 2, 12}}, 10, 12},
        {"AB AB", 36, {{'A', 0, 0}, {'B', 8, 0}, {'A', 20, 0}, {'B', 2, 12}}, 10, 12},
        // A glyph wider than the rectangle still lands on its own line.
        {"WW", 10, {{'W', 2, 12}, {'W', 2, 24}}, 15, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " right " + std::to_string(c.right));
        qxgfx_text_rect = _RECT{2, 0, c.right, kH};
        draw(c.text, 0, 0);
        for (auto [ch, x, y] : c.glyphs) expect_glyph(ch, x, y);
        EXPECT_EQ(qxgfx_text_xpos, c.end_x);
        EXPECT_EQ(qxgfx_text_ypos, c.end_y);
    }
}

TEST_F(Text, WithoutWrapTheRestOfTheLineIsLeftOut) {
    qxgfx_text_wrap = 0;
    qxgfx_text_rect.right = 20;
    draw("ABA!\nC", 0, 0);
    expect_glyph('A', 0, 0);
    expect_glyph('B', 8, 0);
    EXPECT_TRUE(blank(16, 0, kW, 12));
    // A line break still starts the next line.
    expect_glyph('C', 0, 12);
    EXPECT_EQ(qxgfx_text_xpos, 9);
    draw("ABAB");
    EXPECT_EQ(qxgfx_text_xpos, 16);
    EXPECT_EQ(qxgfx_text_ypos, 0);
}

TEST_F(Text, TabsMoveToStopsAndFill) {
    // No tab stops: a tab does nothing.
    std::vector<uint16_t> plain = draw("AB");
    EXPECT_EQ(draw("A\tB"), plain);
    EXPECT_EQ(draw("A\\tB"), plain);

    // A stop of 4 dots from the line's start: the dots under the A are not
    // drawn, the two after it are.
    qxgfx_tab_pos[0] = 4;
    qxgfx_tab_chars[0] = '.';
    draw("A\\TB", 3, 0);
    std::vector<uint16_t> with_tab = pixels(canvas);
    expect_glyph('.', 11, 0);
    expect_glyph('.', 15, 0);
    expect_glyph('B', 19, 0);
    EXPECT_EQ(qxgfx_text_xpos, 27);
    draw("A", 3, 0);
    for (int y = 0; y < 12; y++)
        for (int x = 3; x < 11; x++) ASSERT_EQ(with_tab[y * kW + x], px16(canvas, x, y));

    // Without a fill glyph the stop counts average widths.
    qxgfx_tab_chars[0] = 0;
    qxgfx_tab_pos[0] = 3;
    draw("\tB", 5, 0);
    expect_glyph('B', 5 + 21, 0);
}

TEST_F(Text, TabStopsAndFillCharactersTakeTurns) {
    // Fill entries run on in order; an entry of 0 repeats entry 0 and goes on
    // with entry 1.
    qxgfx_tab_pos[0] = 4;
    qxgfx_tab_chars[0] = '.';
    qxgfx_tab_chars[1] = '-';
    draw("\t");
    expect_glyph('.', 0, 0);
    expect_glyph('-', 4, 0);
    expect_glyph('.', 9, 0);
    expect_glyph('-', 13, 0);
    EXPECT_EQ(qxgfx_text_xpos, 18);

    // Each tab takes the next stop; a line break goes back to the first.
    qxgfx_tab_chars[1] = 0;
    qxgfx_tab_pos[1] = 6;
    draw("\t\t\n\t");
    EXPECT_EQ(qxgfx_text_xpos, 16);
    EXPECT_EQ(qxgfx_text_ypos, 12);
    expect_glyph('.', 20, 0);
    EXPECT_TRUE(blank(24, 0, kW, 12));

    // Fill characters outside a byte use the glyph of their low byte.
    qxgfx_tab_chars[0] = 0x100 + '.';
    draw("\t");
    EXPECT_EQ(qxgfx_text_xpos, 16);
}

TEST_F(Text, ScalesAndSpacingMultiplyTheAdvances) {
    _font f = st_sysfont;
    f.xscale = 2.0f;
    f.yscale = 1.5f;
    qxgfx_cur_font = &f;
    draw("AB\nA");
    expect_glyph('A', 0, 0);
    expect_glyph('B', 16, 0);
    expect_glyph('A', 0, 18);
    EXPECT_EQ(qxgfx_text_xpos, 16);
    qxgfx_text_xspacing = 0.5f;
    qxgfx_text_yspacing = 2.0f;
    draw("AB\x01\nA");
    expect_glyph('B', 8, 0);
    EXPECT_EQ(qxgfx_text_ypos, 36);
    draw("\x01");
    EXPECT_EQ(qxgfx_text_xpos, 7);
    qxgfx_cur_font = nullptr;
}

TEST_F(Text, NoFontMeansTheSystemFont) {
    qxgfx_cur_font = nullptr;
    draw("A");
    EXPECT_EQ(qxgfx_cur_font, &st_sysfont);
    expect_glyph('A', 0, 0);
    // A font without a picture advances but draws nothing.
    _font empty = {};
    empty.width = 5;
    empty.xscale = empty.yscale = 1.0f;
    qxgfx_cur_font = &empty;
    draw("AB");
    EXPECT_EQ(qxgfx_text_xpos, 10);
    EXPECT_TRUE(blank(0, 0, kW, kH));
    qxgfx_cur_font = nullptr;
}

TEST_F(Text, MeasuringLaysOutWithoutDrawingAndRestoresTheCursor) {
    struct Case {
        const char* text;
        _RECT expect;
    } cases[] = {
        {"AB", {10, 4, 0, 4}},
        {"", {10, 4, 0, 4}},
        {"AB\nABA", {2, 4, 26, 16}},
        {"A\\nABAB\nB", {2, 4, 34, 28}},
        // Wrapped lines count as lines.
        {"ABABABABABABABABABAB", {2, 4, 154, 16}},
    };
    qxgfx_text_rect.left = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qxgfx_text_xpos = 10;
        qxgfx_text_ypos = 4;
        _RECT r = {-1, -1, -1, -1};
        qxgfx_GetTextRect(&r, c.text);
        EXPECT_EQ(r.left, c.expect.left);
        EXPECT_EQ(r.top, c.expect.top);
        EXPECT_EQ(r.right, c.expect.right);
        EXPECT_EQ(r.bottom, c.expect.bottom);
        EXPECT_EQ(qxgfx_text_xpos, 10);
        EXPECT_EQ(qxgfx_text_ypos, 4);
    }
    EXPECT_TRUE(blank(0, 0, kW, kH));
}

TEST_F(Text, PrintfDrawsIntoTheBackBufferInsideTheVirtualDisplay) {
    qxgfx_ClearScreen(0, nullptr);
    qxgfx_SetVirtualDisplay(20, 10, 300, 230);
    qxgfx_text_rect = _RECT{0, 0, 280, 220};
    qxgfx_text_xpos = 5;
    qxgfx_text_ypos = 6;
    EXPECT_EQ(qxgfx_Printf("%d%s", 4, "2"), 0);
    EXPECT_EQ(qxgfx_text_xpos, 21);
    int glyph_ink = 0;
    const _RECT& g = st_sysfont.glyphs['4'];
    for (int j = 0; j < 12; j++)
        for (int i = 0; i < 8; i++) {
            bool on = px16(st_sysfont.gfx, g.left + i, g.top + j) != 0;
            EXPECT_EQ(px16(0, 25 + i, 16 + j), on ? 0xFFFF : 0) << i << "," << j;
            glyph_ink += on;
        }
    EXPECT_GT(glyph_ink, 10);
    // A text longer than the buffer is cut, not overrun.
    std::string longer(3000, 'i');
    qxgfx_text_wrap = 0;
    EXPECT_EQ(qxgfx_Printf("%s", longer.c_str()), 0);
}
