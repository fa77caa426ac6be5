// Fonts and text: reading font maps, loading fonts, and the text walk shared by
// drawing and measuring. The walk keeps its position in the global cursor so
// consecutive calls continue the text; a line starts at the text rectangle's
// left and wraps at its right.
//
// A font map is outside input: every read of it is bounded by its size, and a
// glyph rectangle is clipped to the font picture before it is blitted (the
// blitters trust the rectangles they are given).
#include "gfx/qxgfx_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file/qxfile.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"

int qxgfx_text_xpos = 0;
int qxgfx_text_ypos = 0;
_RECT qxgfx_text_rect = {0, 0, 0, 0};
_font* qxgfx_cur_font = &st_sysfont;
unsigned char qxgfx_text_wrap = 1;
float qxgfx_text_xspacing = 1.0f;
float qxgfx_text_yspacing = 1.0f;
int32_t qxgfx_tab_pos[8] = {0, 0, 0, 0, 0, 0, 0, 0};
int32_t qxgfx_tab_chars[8] = {0, 0, 0, 0, 0, 0, 0, 0};
int32_t qxgfx_text_format = 0;

void qxgfx_InitTextState() {
    qxgfx_text_xpos = 0;
    qxgfx_text_ypos = 0;
    qxgfx_text_rect = _RECT{0, 0, 0, 0};
    qxgfx_cur_font = &st_sysfont;
    qxgfx_text_wrap = 1;
    qxgfx_text_xspacing = 1.0f;
    qxgfx_text_yspacing = 1.0f;
    qxgfx_text_format = 0;
    for (int i = 0; i < 8; i++) {
        qxgfx_tab_pos[i] = 0;
        qxgfx_tab_chars[i] = 0;
    }
    // The system font's buffer belonged to the table that was just reset.
    memset(&st_sysfont, 0, sizeof(st_sysfont));
}

// ---------------------------------------------------------------------------
// Font maps

static inline unsigned read_u16(const unsigned char* p) { return p[0] | (p[1] << 8); }

int qxgfx_InitFontStruct(_font* f, int gfx, _tilemap* map) {
    f->gfx = gfx;
    long long sum_w = 0, sum_h = 0;
    long long count = 0;
    const unsigned char* d = map ? map->data : nullptr;
    long size = d ? map->size : 0;
    long pos = 2;
    while (pos + 2 <= size) {
        unsigned left = read_u16(d + pos);
        if (left == 0xFFFF) break;
        // A record must hold its four numbers and a terminated name; a map cut
        // short inside a record ends there with the glyphs read so far.
        if (pos + 9 > size) break;
        const unsigned char* name = d + pos + 8;
        const void* end = memchr(name, 0, size - (pos + 8));
        if (!end) break;
        long name_len = (const unsigned char*)end - name;
        int top = (int)read_u16(d + pos + 2);
        int right = (int)read_u16(d + pos + 4);
        int bottom = (int)read_u16(d + pos + 6);
        // An empty name is character 0 (its first byte is the terminator).
        if (right > (int)left) {
            _RECT& g = f->glyphs[name[0]];
            g.left = (int)left;
            g.top = top;
            g.right = right;
            g.bottom = bottom;
            sum_w += right - (int)left;
            sum_h += bottom - top;
            count++;
        }
        // The next record starts at the even offset after the name's zero byte.
        pos += 8 + name_len + 1;
        pos += pos & 1;
    }
    if (count == 0) {
        f->height = 0;
        f->width = 0;
        f->gfx = 0;
        if (gfx) qxgfx_ReleaseGfx(gfx);
        return 1;
    }
    f->width = (int32_t)(sum_w / count);
    f->height = (int32_t)(sum_h / count);
    f->xscale = 1.0f;
    f->yscale = 1.0f;
    return 0;
}

int qxgfx_LoadFont(const char* file, _font* f) {
    memset(f, 0, sizeof(*f));
    if (!file) return 1;
    int gfx = qxgfx_LoadGfx(file, 1);
    if (!gfx) return 1;
    std::string mapname = std::string(file) + ".map";
    int size = 0;
    char* image = qxfile_LoadToMem(mapname.c_str(), &size);
    if (!image || size < 2 || read_u16((const unsigned char*)image) != 0x304D) {
        qxfault_Report(qxfault_MISSING, "qxgfx_LoadFont()::Invalid mapfile, or file not found: %s", mapname.c_str());
        free(image);
        qxgfx_ReleaseGfx(gfx);
        f->gfx = 0;
        return 2;
    }
    _tilemap map = {(const unsigned char*)image, size};
    int rc = qxgfx_InitFontStruct(f, gfx, &map);
    free(image);
    return rc;
}

// ---------------------------------------------------------------------------
// The text walk

namespace {

struct TextWalk {
    _font* font;
    int dst;
    int flags;
    qxgfx_sBLITFX* fx;
    bool draw;
    // Positions run in 64 bits: huge glyphs, scales or many lines must not
    // overflow them; they are clamped where they leave the walk.
    long long x0, y0;
    long long x, y;
    int lines = 0;      // line breaks so far
    int tab = 0;        // index of the next tab stop
    long long widest = 0;  // largest x at the end of a line ended by a break
    int result = 0;
    int pic_w = 0, pic_h = 0;

    // Scales come from scripts: a huge or broken one must not overflow a position.
    static int clamp(long long v) { return v < -1000000000 ? -1000000000 : v > 1000000000 ? 1000000000 : (int)v; }

    static int to_int(float v) {
        if (!(v > -1e9f)) return -1000000000;
        if (v > 1e9f) return 1000000000;
        return (int)v;
    }

    long long line_offset() const {
        return to_int((float)lines * (float)font->height * font->yscale * qxgfx_text_yspacing);
    }

    void line_break() {
        if (x > widest) widest = x;
        lines++;
        y = y0 + line_offset();
        x = qxgfx_text_rect.left;
        tab = 0;
    }

    // Text at its font's own width and spacing (nearly all of it) advances
    // by the glyph's width: the float product below gives the same for every
    // width a float holds exactly, without the console's software floats.
    bool unit = false;
    static bool exact(int v) { return v > -(1 << 24) && v < (1 << 24); }

    int glyph_advance(const _RECT& g) const {
        const int w = g.right - g.left;
        if (unit && exact(w)) return w;
        return to_int((float)w * font->xscale * qxgfx_text_xspacing);
    }

    int blank_advance() const {
        if (unit && exact(font->width)) return font->width;
        return to_int(qxgfx_text_xspacing * ((float)font->width * font->xscale));
    }

    void blit(const _RECT& g) {
        if (!draw || font->gfx <= 0) return;
        // Only the part of the glyph that lies in the picture is drawn; the
        // advance stays the map's.
        _RECT s = g;
        if (s.left < 0) s.left = 0;
        if (s.top < 0) s.top = 0;
        if (s.right > pic_w) s.right = pic_w;
        if (s.bottom > pic_h) s.bottom = pic_h;
        if (s.left >= s.right || s.top >= s.bottom) return;
        if (qxgfx_BLIT(dst, font->gfx, clamp(x), clamp(y), &s, flags, fx) != 0) result = 1;
    }

    void tab_step() {
        int t = qxgfx_tab_pos[tab];
        if (t == 0) return;
        long long xc = x;
        x = x0;
        int fill = 0;
        for (int i = 0; i < t; i++) {
            int c;
            if (qxgfx_tab_chars[fill] != 0) {
                c = qxgfx_tab_chars[fill];
                fill = (fill + 1) & 7;
            } else {
                c = qxgfx_tab_chars[0];
                fill = 1;
            }
            const _RECT& g = font->glyphs[c & 0xFF];
            if (g.right != 0) {
                if (x >= xc) blit(g);
                x += glyph_advance(g);
            } else {
                x += blank_advance();
            }
        }
        tab = (tab + 1) & 7;
    }

    void character(unsigned char c) {
        const _RECT& g = font->glyphs[c];
        int a = glyph_advance(g);
        if (x + a >= qxgfx_text_rect.right) {
            if (!qxgfx_text_wrap) return;
            line_break();
            if (c == ' ') return;
        }
        if (g.right != 0) {
            blit(g);
            x += a;
        } else {
            x += blank_advance();
        }
    }

    void run(const char* text) {
        for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
            unsigned char c = *p;
            if (c == '\\') {
                unsigned char n = p[1];
                if (n == 'n' || n == 'N') {
                    p++;
                    line_break();
                } else if (n == 't' || n == 'T') {
                    p++;
                    tab_step();
                } else {
                    if (n == '\\') p++;
                    character('\\');
                }
            } else if (c == 10) {
                line_break();
            } else if (c == 9) {
                tab_step();
            } else {
                character(c);
            }
        }
    }
};

TextWalk start_walk(int dst, int flags, qxgfx_sBLITFX* fx, bool draw) {
    if (!qxgfx_cur_font) qxgfx_cur_font = &st_sysfont;
    TextWalk w;
    w.font = qxgfx_cur_font;
    w.dst = dst;
    w.flags = flags;
    w.fx = fx;
    w.draw = draw;
    w.x0 = w.x = qxgfx_text_xpos;
    w.y0 = w.y = qxgfx_text_ypos;
    w.unit = w.font->xscale == 1.0f && qxgfx_text_xspacing == 1.0f;
    if (draw && w.font->gfx > 0 && w.font->gfx < num_static_gfx) {
        w.pic_w = st_static_gfx[w.font->gfx].width;
        w.pic_h = st_static_gfx[w.font->gfx].height;
    }
    return w;
}

}  // namespace

int qxgfx_DrawText(int dst, const char* text, int flags, qxgfx_sBLITFX* fx) {
    TextWalk w = start_walk(dst, flags, fx, true);
    if (text) w.run(text);
    qxgfx_text_xpos = TextWalk::clamp(w.x);
    qxgfx_text_ypos = TextWalk::clamp(w.y);
    return w.result;
}

void qxgfx_GetTextRect(_RECT* r, const char* text) {
    TextWalk w = start_walk(0, 0, nullptr, false);
    if (text) w.run(text);
    if (r) {
        r->left = w.lines ? qxgfx_text_rect.left : qxgfx_text_xpos;
        r->top = qxgfx_text_ypos;
        r->right = TextWalk::clamp(w.widest);
        r->bottom = TextWalk::clamp(w.y0 + w.line_offset());
    }
}

int qxgfx_Printf(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    return qxgfx_DrawText(0, buf, 0, nullptr);
}

int qxgfx_DrawText(int, int, int, const char*, unsigned, unsigned) { return 0; }
int qxgfx_DrawText(int, int, const char*, unsigned, unsigned) { return 0; }
void qxgfx_PushFont() {}
void qxgfx_PopFont() {}
