// A font map and a text from arbitrary bytes: the map is read into a font over
// a 32 x 16 picture and the text is drawn with it into a 48 x 24 buffer and
// measured. Maps cut short, names without terminators, glyph rectangles outside
// the picture, odd cursor positions, text rectangles, scales and tab stops must
// not read or write outside the map, the picture or the buffer.
//
// Layout of the input: byte 0 options (bit 0 wrap, bit 1 tab stops, bit 2
// scales), bytes 1-4 the cursor (two signed 16-bit numbers), bytes 5-6 the
// map's length n, then n bytes of map and the rest as the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx_font.h"

static int16_t s16(const uint8_t* p) { return (int16_t)(p[0] | (p[1] << 8)); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int picture = 0, canvas = 0;
    if (!picture) {
        qxgfx_ResetGfxArray();
        qxgfx_InitTextState();
        qxgfx_bitspixel = 16;
        qxgfx_pixsize = 2;
        qxgfx_CreateGfx(1, 1, "placeholder");  // the font and canvas get ids above 4
        picture = qxgfx_CreateGfx(32, 16, "font.png");
        canvas = qxgfx_CreateGfx(48, 24, "canvas");
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(picture, &s);
        for (int i = 0; i < s.pitch * s.height; i++) p[i] = (unsigned char)(i * 7);
        qxgfx_SetColorKey(picture, 0);
    }
    if (size < 7) return 0;
    uint8_t options = data[0];
    int x = s16(data + 1), y = s16(data + 3);
    size_t n = data[5] | (data[6] << 8);
    data += 7;
    size -= 7;
    if (n > size) n = size;

    // Exact-size copies, so a read past the end is caught by the sanitizers.
    unsigned char* map = (unsigned char*)malloc(n ? n : 1);
    if (n) memcpy(map, data, n);
    char* text = (char*)malloc(size - n + 1);
    memcpy(text, data + n, size - n);
    text[size - n] = 0;

    _font f = {};
    _tilemap m = {map, (int)n};
    qxgfx_AddRef(picture);  // a map without glyphs releases one reference
    if (qxgfx_InitFontStruct(&f, picture, &m) == 0) qxgfx_ReleaseRef(picture);
    f.gfx = picture;  // draw even a font without glyphs
    if (options & 4) {
        f.xscale = (float)(options >> 4) / 4.0f;
        f.yscale = (float)(options >> 3 & 7) / 2.0f - 1.0f;
    }
    for (int i = 0; i < 8; i++) {
        qxgfx_tab_pos[i] = (options & 2) ? (i * 5 + (options >> 3)) % 7 : 0;
        qxgfx_tab_chars[i] = (options & 2) ? text[0] + i : 0;
    }
    qxgfx_text_wrap = options & 1;
    qxgfx_text_rect = _RECT{x / 64, y / 128, 48 + x / 256, 24};
    qxgfx_cur_font = &f;

    qxgfx_text_xpos = x;
    qxgfx_text_ypos = y;
    _RECT r;
    qxgfx_GetTextRect(&r, text);
    qxgfx_DrawText(canvas, text, 0, nullptr);
    qxgfx_cur_font = nullptr;

    free(text);
    free(map);
    return 0;
}
