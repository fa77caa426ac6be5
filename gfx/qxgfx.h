// qxgfx: the graphics library's public face. Every picture of the program lives
// in one table of gfx buffers addressed by a small integer id; ids 0-3 are the
// display's own buffers (0 is the back buffer). The table owns the pixel memory
// through the driver layer (gfx/qxgfx_drv.h) and counts references so a picture
// loaded by several layers exists once.
//
// Colours crossing this interface are always 0x00RRGGBB; conversion to the
// buffers' pixel format happens only where pixels are written.
//
// Main thread only: the library keeps its state in globals and takes no locks.
#pragma once
#include <cstdint>

#include "util/rect.h"
#include "util/queue.h"

class qxgfx_CTexture;
struct drv_sGfx;

// ---------------------------------------------------------------------------
// Pixel access view filled by qxgfx_GetGFXptr / drv_gfx_GetGFXptr. Buffers made
// by the driver have no row padding, but code walking a view steps by pitch.
struct _surface {
    unsigned char* data;  // first pixel (or the rectangle's top-left pixel)
    int width;
    int height;
    int bytespixel;       // 1 for the mask view
    int pitch;            // bytes per row
    int padding;          // pitch - width * bytespixel
};

// One entry of the gfx table; refcount 0 marks a free entry.
struct qxgfx_sGfxEntry {
    int32_t refcount;
    int32_t width;        // of one frame for strips
    int32_t height;       // of one frame for strips
    int32_t origin_x;     // added to the destination position when this is a blit source
    int32_t origin_y;
    int32_t framecount;   // frames of a vertical strip; 0 = not a strip
    _RECT rect;           // source rect of a blit (when none given) / clip rect as destination
    unsigned char colorkey_enabled;
    uint32_t colorkey;    // 0x00RRGGBB
    qxgfx_CTexture* texture;  // attached only while the buffer is filled from a picture
    char* name;           // heap copy; a literal for ids 0-3; null when unnamed
    drv_sGfx* surface;    // null for a buffer created with width 0
    uint32_t flags;       // 0 at creation
};

// ---------------------------------------------------------------------------
// Blit effect record, embedded in every actor.
struct qxgfx_sBLITFX {
    float angle;          // degrees, set by layers with a view angle
    float scale_x;        // for BLIT_STRETCH; negative mirrors
    float scale_y;
    float fixalpha;       // effect strength 0.0-1.0; a = int(fixalpha * 255)
    float sin_angle;      // reserved for rotation; no blitter reads them
    float cos_angle;
    uint32_t color;       // 0x00RRGGBB for BLIT_FXCOLOR
};

// Blit flag word. Bits 0x200000, 0x400000 and 0x800000 have no meaning.
constexpr int BLIT_COPY = 0;
constexpr int BLIT_SRC_CKEY = 0x1;
constexpr int BLIT_SRC_INVCKEY = 0x2;
constexpr int BLIT_DST_CKEY = 0x4;
constexpr int BLIT_DST_INVCKEY = 0x8;
constexpr int BLIT_SRC_ALPHA = 0x10;
constexpr int BLIT_DST_ALPHA = 0x20;
constexpr int BLIT_SRC_INVALPHA = 0x40;
constexpr int BLIT_DST_INVALPHA = 0x80;
constexpr int BLIT_RASTER = 0x100;
constexpr int BLIT_SCANLINES = 0x200;
constexpr int BLIT_RANDOM = 0x400;
constexpr int BLIT_FXBLEND = 0x800;
constexpr int BLIT_FXADD = 0x1000;
constexpr int BLIT_FXSUB = 0x2000;
constexpr int BLIT_FXMUL = 0x4000;
constexpr int BLIT_FXINVMUL = 0x8000;
constexpr int BLIT_FXCOLOR = 0x10000;
constexpr int BLIT_FXDIFF = 0x20000;
constexpr int BLIT_FXDARKEN = 0x40000;
constexpr int BLIT_FXLIGHTEN = 0x80000;
constexpr int BLIT_SPRITE = 0x100000;
constexpr int BLIT_MASK = 0x2000000;
constexpr int BLIT_STRETCH = 0x4000000;
constexpr int BLIT_ROTATE = 0x8000000;
constexpr int BLIT_MIRROR_X = 0x10000000;
constexpr int BLIT_MIRROR_Y = 0x20000000;
constexpr int BLIT_SRC_CENTERED = 0x40000000;
constexpr int BLIT_DST_CENTERED = (int)0x80000000u;
// The bits that choose a blitter: the mode bits, BLIT_MASK and BLIT_STRETCH.
constexpr int BLIT_DISPATCH_MASK = 0x061FFFFF;

// ---------------------------------------------------------------------------
// A display mode entry of qxgfx_displaymodes.
struct qxgfx_sDISPLAYMODE {
    int width;
    int height;
    int bitspixel;
    int refreshrate;
};

// The gfx table.
extern qxgfx_sGfxEntry* st_static_gfx;
extern int num_static_gfx;   // entries in use: one more than the highest id handed out
extern int cnt_static_gfx;   // capacity

// Display state.
extern int qxgfx_displaywidth;
extern int qxgfx_displayheight;
extern int qxgfx_bitspixel;   // 8, 15, 16, 24 or 32; the pixel format of every buffer
extern int qxgfx_pixsize;     // bytes per pixel
extern int qxgfx_refreshrate;
extern unsigned char qxgfx_fullscreen;
extern int qxgfx_displaychanged;   // successful mode changes
extern int qxgfx_frame_counter;    // flips
extern _RECT qxgfx_VD;             // virtual display
extern int qxgfx_VD_w;
extern int qxgfx_VD_h;
extern _RECT qxgfx_VD_old;         // one saved virtual display
extern _RECT qxgfx_WD;             // where the display lies on the physical screen
extern uint32_t qxgfx_palette[256];
extern uint32_t qxgfx_clearcolor;
extern float qxgfx_window_scale;
extern unsigned char qxgfx_enable_singlebuffer;
extern unsigned char qxgfx_enable_stretchwindow;
extern unsigned char qxgfx_clientwindow;
extern _surface qxgfx_sGfxBuffer;  // the library's scratch pixel view

// Dirty rectangles (kept, not used by the game).
extern queue<_RECT> qxgfx_dirtyrects;
extern queue<_RECT> qxgfx_free_dirtyrects;
extern queue<qxgfx_sDISPLAYMODE> qxgfx_displaymodes;

// Text cursor and text rectangle, owned by the font unit; the display mode sets
// the rectangle and every flip puts the cursor back to (0, 0).
extern int qxgfx_text_xpos;
extern int qxgfx_text_ypos;
extern _RECT qxgfx_text_rect;

// ---------------------------------------------------------------------------
// Colour conversion between 0x00RRGGBB and a pixel of the given depth.
uint32_t qxgfx_ColorToPixel(uint32_t color, int bitspixel);
uint32_t qxgfx_PixelToColor(uint32_t pixel, int bitspixel);
// Reads / writes one pixel of the current depth at p (bytes as stored).
uint32_t qxgfx_ReadPixel(const unsigned char* p);
void qxgfx_WritePixel(unsigned char* p, uint32_t pixel);

// Life cycle and display.
int qxgfx_Init(void* param);
void qxgfx_ResetVarPool();
int qxgfx_SetDisplayMode(int width, int height, int bpp, bool fullscreen, int refreshrate);
int qxgfx_ToggleFullscreen();
int qxgfx_FlipScreen(bool wait);
void qxgfx_WaitVBI();
void qxgfx_Exit();
bool qxgfx_IsSupportedBitdepth(int bpp);
int qxgfx_ClearScreen(uint32_t color, _RECT* r);
int qxgfx_ClearGfx(int id, uint32_t color, _RECT* r);

// Virtual display.
void qxgfx_SetVirtualDisplay(int w, int h);
void qxgfx_SetVirtualDisplay(int left, int top, int right, int bottom);
void qxgfx_SetVirtualDisplay(const _RECT& r);
void qxgfx_SetVirtualDisplay(const _RECT* r);
void qxgfx_PushVirtualDisplay();
void qxgfx_PopVirtualDisplay();

// Buffers.
int qxgfx_AllocGfx();
int qxgfx_CreateGfx(int w, int h, const char* name);
// cleared false: the caller writes every pixel at once (a picture being loaded).
int qxgfx_CreateGfxIdx(int id, int w, int h, bool cleared = true);
drv_sGfx* qxgfx_CreateSurface(int w, int h);
int qxgfx_CloneGfx(int src, const char* name);
int qxgfx_LoadGfx(const char* file, int flags);
// Why the last picture that qxgfx_LoadGfx could not load failed.
enum { qxgfx_LOAD_OK = 0, qxgfx_LOAD_MISSING = 1, qxgfx_LOAD_UNDECODABLE = 2 };
extern int qxgfx_last_load_fault;
// Writes the log line of a picture that did not load, in the form of the
// file-not-found message: "file not found" or, for a file that is there but
// is no picture this library reads, "not a PNG picture".
void qxgfx_ReportLoadFault(const char* source, int line, const char* file);
int qxgfx_LoadTileMap(const char* file, int flags);
// Cuts tiles from an already loaded picture by a tile-map image in memory; the
// picture's reference is left alone. Returns the number of tiles cut, or -1 when
// the image lacks the magic. (The body of qxgfx_LoadTileMap.)
int qxgfx_CutTileMap(int picture, const unsigned char* map, int size, int flags);
void qxgfx_AddRef(int id);
int qxgfx_ReleaseRef(int id);
void qxgfx_ReleaseGfx(int id);
int qxgfx_ReleaseGfx(const char* part);
void qxgfx_ReleaseStaticGfx(int id);
void qxgfx_DeleteGfx(int id);
int qxgfx_DeleteGfx(const char* part);
void qxgfx_ReleaseAll();
void qxgfx_ResetGfxArray();
int qxgfx_GetGfxIdx(const char* name);
const char* qxgfx_GetGfxName(int id);
int qxgfx_GetGfxWidth(int id);
int qxgfx_GetGfxHeight(int id);
int qxgfx_GetNumGfx();
unsigned char* qxgfx_GetGFXptr(int id);
unsigned char* qxgfx_GetGFXptr(int id, _surface* s);
unsigned char* qxgfx_GetGFXptr(int id, _surface* s, _RECT* r);
void qxgfx_UnGetGFXptr(int id);
unsigned char* qxgfx_GetMaskPtr(int id, _surface* s);
void qxgfx_SetOrigin(int id, int x, int y);
void qxgfx_GetOrigin(int id, int& x, int& y);
void qxgfx_GetBoundingRect(int id, _RECT* r);
void qxgfx_GetBoundingRect(int id, _RECT& r);
int qxgfx_SetFrameCount(int id, int mode, int n);
int qxgfx_GetFrameCount(int id);
void qxgfx_SetColorKey(int id, uint32_t color);
// A picture that will be copied keyed as it is, many times (a layer's loaded
// picture): the keyed copies' preparation is done now, while a state loads.
void qxgfx_PrepareKeyedCopies(int id);
void qxgfx_EnableColorKey(int id);
void qxgfx_DisableColorKey(int id);
bool qxgfx_IsColorkeyEnabled(int id);
uint32_t qxgfx_GetColorKey(int id);
bool qxgfx_GetColorKey(int id, uint32_t* out);
void qxgfx_SetColorKeyFromTOPLEFTpixel(int id);
void qxgfx_SetPalette(unsigned char i, uint32_t color);
uint32_t qxgfx_GetPalette(unsigned char i);
int qxgfx_UpdatePalette();

// Dirty rectangles.
void qxgfx_EnableDirtyRect();
void qxgfx_DisableDirtyRect();
bool qxgfx_IsDirtyRectEnabled();
int qxgfx_BLIT_DIRTY(int dst, int src);
int qxgfx_VD_BLIT_DIRTY(int dst);
void qxgfx_AddDirtyRect(_RECT& r);
void qxgfx_FlushDirtyRect();

// Textures (gfx/qxgfx_texture.h has the texture class).
qxgfx_CTexture* qxgfx_loadtexture(const char* file);
int qxgfx_RestoreTexture(int id);
qxgfx_CTexture* qxgfx_CreateTextureFromGfx(int id);
qxgfx_CTexture* qxgfx_GetTexture(int id);
int qxgfx_RebuildTexture(int id);
int qxgfx_WritePNG(int id, const char* file);
int qxgfx_ScreenShot(const char* name);

// System font: (re)built with every display mode by the font unit.
int qxgfx_LoadSysFont();
// Resets the font unit's text state (cursor, spacing, wrap, tabs); called by qxgfx_Init.
void qxgfx_InitTextState();

// ---------------------------------------------------------------------------
// Blitting (defined by the blit unit).
int qxgfx_BLIT(int dst, int src, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx);
int qxgfx_TILE_BLIT(int dst, int src, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx);
int qxgfx_BLITColor(int dst, uint32_t color, int x, int y, _RECT* r, int flags, qxgfx_sBLITFX* fx);
int qxgfx_BLITFast(int dst, int src);
int qxgfx_BLITFast(int dst, int src, int x, int y, _RECT* r);
int qxgfx_SCALE_BLIT(int dst, int src);
int qxgfx_ROTATE_BLIT(int src, _RECT* r, float angle, float, float);

// ---------------------------------------------------------------------------
// Drawing primitives. Lines write pixels directly; coordinates are the buffer's own.
extern unsigned char qxgfx_begin_lines;
extern int qxgfx_destgfx;
extern _RECT qxgfx_rect;
extern unsigned char qxgfx_last_devcolor8;
extern uint16_t qxgfx_last_devcolor16;
extern unsigned char qxgfx_last_devcolorRGB[3];
extern uint32_t qxgfx_last_devcolor32;

int qxgfx_ClipLine(int& x1, int& y1, int& x2, int& y2, _RECT& r);
int qxgfx_DrawLine(int dst, int x1, int y1, int x2, int y2, uint32_t color);
int qxgfx_DrawRect(int dst, int x1, int y1, int x2, int y2, uint32_t color);
int qxgfx_DrawRect(int dst, _RECT* r, uint32_t color);
int qxgfx_DrawFillRect(int dst, int x1, int y1, int x2, int y2, uint32_t color);
int qxgfx_DrawCircle(int dst, int cx, int cy, int r, uint32_t color);
void qxgfx_BeginDrawLines(int dst);
void qxgfx_BeginDrawLines(int dst, uint32_t color);
void qxgfx_EndDrawLines();
void qxgfx_LineColor(uint32_t color);
int qxgfx_DrawLineAlpha(int dst, int x1, int y1, int x2, int y2, unsigned char a, uint32_t color);
int qxgfx_DrawPatternLine(int dst, int x1, int y1, int x2, int y2, uint32_t pattern, uint32_t color);
int qxgfx_DrawPatternLineAlpha(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                               unsigned char a, uint32_t color);
int qxgfx_DrawGradientLine(int dst, int x1, int y1, int x2, int y2, uint32_t c1, uint32_t c2);
int qxgfx_DrawPatternGradientLine(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                                  uint32_t c1, uint32_t c2);
int qxgfx_DrawRectAlpha(int dst, _RECT* r, unsigned char a, uint32_t color);
int qxgfx_DrawRectAlpha(int dst, int x1, int y1, int x2, int y2, unsigned char a, uint32_t color);
int qxgfx_DrawPatternRect(int dst, _RECT* r, uint32_t pattern, uint32_t color);
int qxgfx_DrawPatternRect(int dst, int x1, int y1, int x2, int y2, uint32_t pattern, uint32_t color);
int qxgfx_DrawPatternRectAlpha(int dst, _RECT* r, uint32_t pattern, unsigned char a, uint32_t color);
int qxgfx_DrawPatternRectAlpha(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                               unsigned char a, uint32_t color);
int qxgfx_DrawGradientRect(int dst, _RECT* r, uint32_t c1, uint32_t c2);
int qxgfx_DrawGradientRect(int dst, int x1, int y1, int x2, int y2, uint32_t c1, uint32_t c2);
int qxgfx_DrawPatternGradientRect(int dst, _RECT* r, uint32_t pattern, uint32_t c1, uint32_t c2);
int qxgfx_DrawPatternGradientRect(int dst, int x1, int y1, int x2, int y2, uint32_t pattern,
                                  uint32_t c1, uint32_t c2);
