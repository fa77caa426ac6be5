// The boundary between the graphics library and its platform display driver.
// The library keeps every buffer's pixels in a driver buffer (drv_sGfx) made by
// drv_gfx_CreateGfx in the one format of the display; the platform driver
// (drv/drv_gfx_sdl.cpp over SDL, drv/desktop/ for the skinned window) opens
// the screen and shows the back buffer on it. Nothing here touches a platform API.
#pragma once
#include <cstdint>

#include "gfx/qxgfx.h"

// A driver buffer: rows without padding, one mask byte per pixel.
struct drv_sGfx {
    int format;               // TxFormat of the pixels: 3 (8 bits), 4 (15), 5 (16), 6 (24), 8 (32); not read
    int width;
    int height;
    int pitch;                // width * bytespixel
    int size;                 // pitch * height
    int bytespixel;
    int bitspixel;
    unsigned char* pixels;    // width * height * bytespixel
    uint32_t* palette;        // qxgfx_palette
    unsigned char* mask;      // coverage 0-255 per pixel (255 opaque); may be null
    uint32_t colorkey;        // 0x00RRGGBB
    unsigned char colorkey_enabled;
    // Counts the writes to the pixels (drv_gfx_Written); a keyed copy keeps the
    // runs of a picture's opaque pixels (keyspans, owned, freed with the buffer)
    // only as long as this stays what it was when they were made.
    uint32_t writes;
    void* keyspans;
};

// Every write to a buffer's pixels outside the blitters' own members goes
// through here first (the blitters call it for their destination).
inline void drv_gfx_Written(drv_sGfx* g) {
    if (g) ++g->writes;
}

// Physical screen of the handheld display driver (320, 240, 16) and the depth
// asked for by the last mode set.
extern int sys_w;
extern int sys_h;
extern int sys_bpp;
extern int sys_fullscreen_bpp;
extern drv_sGfx* BackBuffer;
// Screen pixels per display pixel in each direction: 1 on the console, the
// host window's scale on the host (window coordinates divided by it give
// display coordinates). 1 until a mode is set.
extern int drv_gfx_present_scale;
extern drv_sGfx* FrontBuffer;
// The start of every platform's drv_gfx_SetDisplayMode (drv/drv_gfxbuf.cpp):
// qxgfx_WD becomes the w x h display centred on the physical screen, and the
// frame loop runs again (osmain_DisplayReady).
void drv_gfx_PlaceDisplay(int w, int h);

// Platform half (one implementation per platform).
int drv_gfx_Init(void* param);
void drv_gfx_Exit();
int drv_gfx_SetDisplayMode(int w, int h, int bpp, bool fullscreen, int refresh);
void drv_gfx_ReleaseMode();
int drv_gfx_FlipScreen(void* back, bool wait);
void drv_gfx_WaitVBI();
// The screen's own pixels when the library can draw its back buffer straight
// into them (w x h pixels of its format, rows `*pitch` bytes apart), so that a
// flip copies nothing; null where the back buffer is heap memory of its own.
unsigned char* drv_gfx_ScreenPixels(int w, int h, int* pitch);

// Buffer half: plain heap memory (drv/drv_gfxbuf.cpp, shared by every platform).
// New pixels are black unless `cleared` is false (a caller that writes every
// pixel at once); the mask starts at 128 either way.
drv_sGfx* drv_gfx_CreateGfx(int w, int h, bool cleared = true);
void drv_gfx_DeleteGfx(void* gfx);
drv_sGfx* drv_gfx_GetBackBuffer();
drv_sGfx* drv_gfx_GetFrontBuffer();
drv_sGfx* drv_gfx_GetStretchBuffer();
unsigned char* drv_gfx_GetGFXptr(void* gfx, _surface* s);
void drv_gfx_UnGetGFXptr(void* gfx);
unsigned char* drv_gfx_GetMaskptr(void* gfx, _surface* s);
void drv_gfx_UnGetMaskptr(void* gfx);
void drv_gfx_SetColorKey(void* gfx, uint32_t color);
void drv_gfx_EnableColorKey(void* gfx);
void drv_gfx_DisableColorKey(void* gfx);
