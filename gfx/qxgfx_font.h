// qxgfx fonts and text: bitmap fonts cut from a picture by a font map (the
// tile-map file format with the character code as the tile name), the global
// text cursor and text rectangle, and the built-in system font that every
// display mode rebuilds so text works before any file has been read.
//
// Text is drawn glyph by glyph with qxgfx_BLIT straight from the font picture;
// nothing is pre-rendered. Main thread only, like the rest of qxgfx.
#pragma once
#include <cstdint>

#include "gfx/qxgfx.h"

// A bitmap font. A glyph whose right is 0 does not exist: its character
// advances by the average width and draws nothing.
struct _font {
    int32_t gfx;       // gfx id of the glyph picture; 0 = no font
    int32_t height;    // average glyph height: the line advance
    int32_t width;     // average glyph width: the advance of glyph-less characters
    float xscale;      // 1.0; multiplies glyph advances
    float yscale;      // 1.0; multiplies the line advance
    _RECT glyphs[256]; // rectangle of character c in the picture, right exclusive
};

// A font-map (tile-map) file image in memory. The size bounds every read: a map
// from a file is outside input and may be cut short or damaged.
struct _tilemap {
    const unsigned char* data;
    int size;
};

// Text state.
extern _font* qxgfx_cur_font;       // font used by drawing; null means the system font
extern _font st_sysfont;            // the system font, rebuilt by qxgfx_LoadSysFont
extern unsigned char qxgfx_text_wrap;      // 1: wrap at the text rectangle's right
extern float qxgfx_text_xspacing;          // 1.0; multiplies glyph advances
extern float qxgfx_text_yspacing;          // 1.0; multiplies the line advance
extern int32_t qxgfx_tab_pos[8];           // tab stops in fill characters; 0 = no stop
extern int32_t qxgfx_tab_chars[8];         // fill characters of the tabs
extern int32_t qxgfx_text_format;          // kept for the interface; not read
// qxgfx_text_xpos, qxgfx_text_ypos (the cursor) and qxgfx_text_rect (left = x of
// every new line, right = wrap limit) are declared in gfx/qxgfx.h.

// The built-in system font as compiled into the program (generated at build
// time from the glyph source in tools/sysfont/).
extern const unsigned char qxgfx_sysfont_png[];
extern const int qxgfx_sysfont_png_size;
extern const unsigned char qxgfx_sysfont_map[];
extern const int qxgfx_sysfont_map_size;

// Fills f's glyphs and metrics from a font map in memory; glyphs the map does
// not name keep their value. 0 on success; nonzero (and the picture released,
// f's gfx, width and height 0) when the map names no usable glyph.
int qxgfx_InitFontStruct(_font* f, int gfx, _tilemap* map);
// Loads the picture file (its top-left colour transparent) and file + ".map".
// 0 on success, nonzero on failure (f then has gfx 0).
int qxgfx_LoadFont(const char* file, _font* f);

// Draws text at the cursor into gfx buffer dst, each glyph through qxgfx_BLIT
// with flags and fx; understands \n, \t and \\ as well as the bytes 10 and 9,
// and leaves the cursor after the last character. 0, or nonzero when a blit
// failed.
int qxgfx_DrawText(int dst, const char* text, int flags, qxgfx_sBLITFX* fx);
// Lays text out like qxgfx_DrawText without drawing and restores the cursor:
// r = (line-start x at the end, cursor y, widest line ended by a line break or
// 0, cursor y + line advances).
void qxgfx_GetTextRect(_RECT* r, const char* text);
// printf-style text into the back buffer, without flags or effects; the text
// is cut at 1023 bytes.
int qxgfx_Printf(const char* format, ...);

// Kept for the interface; they do nothing.
int qxgfx_DrawText(int dst, int x, int y, const char* text, unsigned color, unsigned flags);
int qxgfx_DrawText(int dst, int x, const char* text, unsigned color, unsigned flags);
void qxgfx_PushFont();
void qxgfx_PopFont();
