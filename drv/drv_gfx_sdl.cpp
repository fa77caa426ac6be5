// Display driver over SDL 1.2 (handheld and host). The library's buffers (the back buffer
// included) are plain heap memory in the screen's own RGB565 format; SDL owns
// only the screen surface, and a flip is one row copy per display row.
//
// How the screen is opened and presented is the one thing that differs between
// the console and the host build: handheld/drv_gfx_console.cpp opens the console's
// full-screen double-buffered surface, host/drv_gfx_host.cpp a window showing the
// picture at an integer scale. Everything else is this one code path.
#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "gfx/qxgfx_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxosmain.h"

// Platform choice (drv/handheld/drv_gfx_console.cpp or drv/host/drv_gfx_host.cpp).
Uint32 drv_gfx_VideoFlags();
int drv_gfx_PresentScale();
void drv_gfx_AfterModeSet(SDL_Surface* screen);

SDL_Surface* screen = nullptr;
int sys_w = 320;
int sys_h = 240;
int sys_bpp = 16;
int sys_fullscreen_bpp = 16;
int drv_gfx_present_scale = 1;

int drv_gfx_Init(void* param) {
    CDebug::__nil__("drv_gfx_Init(%x)", (unsigned)(uintptr_t)param);
    sys_w = 320;
    sys_h = 240;
    sys_bpp = 16;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) CDebug::__nil__("SDL_Init failed: %s", SDL_GetError());
    SDL_ShowCursor(SDL_DISABLE);
    qxgfx_bitspixel = 16;
    qxgfx_pixsize = 2;
    return 0;
}

void drv_gfx_Exit() {
    CDebug::__nil__("drv_gfx_Exit()");
    screen = nullptr;
    SDL_Quit();
}

int drv_gfx_SetDisplayMode(int w, int h, int bpp, bool fullscreen, int refresh) {
    drv_gfx_PlaceDisplay(w, h);
    qxgfx_displaywidth = w;
    qxgfx_displayheight = h;
    qxgfx_refreshrate = 0;
    sys_fullscreen_bpp = bpp;

    int scale = drv_gfx_PresentScale();
    if (scale < 1) scale = 1;
    SDL_Surface* s = nullptr;
    if (w > 0 && h > 0) s = SDL_SetVideoMode(w * scale, h * scale, bpp, drv_gfx_VideoFlags());
    if (!s) {
        CDebug::__nil__("SDL_SetVideoMode %d,%d,%d, failed", w, h, bpp);
        return 1;
    }
    screen = s;
    drv_gfx_present_scale = scale;
    SDL_ShowCursor(SDL_DISABLE);
    drv_gfx_AfterModeSet(screen);
    CDebug::__nil__("Videomode set to %d,%d,%d, success", w, h, bpp);
    return 0;
}

void drv_gfx_ReleaseMode() {
    CDebug::__nil__("drv_gfx_ReleaseMode()");
}

void drv_gfx_WaitVBI() {}

// One display row of pixels (bytes as the library stores them) into one screen
// row, each pixel repeated `scale` times. A screen of another depth than the
// library's (a mode asked with a depth other than the library's) is served
// pixel by pixel through the colour values.
static void present_row(unsigned char* dst, const unsigned char* src, int width, int scale,
                        SDL_PixelFormat* fmt) {
    int lib_bytes = qxgfx_pixsize;
    int scr_bytes = fmt->BytesPerPixel;
    if (scale == 1 && lib_bytes == scr_bytes) {
        memcpy(dst, src, (size_t)width * lib_bytes);
        return;
    }
    if (lib_bytes == 2 && scr_bytes == 2) {
        const uint16_t* s = (const uint16_t*)src;
        uint16_t* d = (uint16_t*)dst;
        for (int i = 0; i < width; i++)
            for (int k = 0; k < scale; k++) *d++ = s[i];
        return;
    }
    for (int i = 0; i < width; i++) {
        uint32_t pixel = 0;
        memcpy(&pixel, src + i * lib_bytes, lib_bytes);
        uint32_t out;
        if (lib_bytes == scr_bytes) {
            out = pixel;
        } else {
            uint32_t c = qxgfx_PixelToColor(pixel, qxgfx_bitspixel);
            out = SDL_MapRGB(fmt, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        }
        for (int k = 0; k < scale; k++) {
            memcpy(dst, &out, scr_bytes);
            dst += scr_bytes;
        }
    }
}

// A software surface shown pixel for pixel in the library's format lends its
// pixels to the back buffer. SDL's hardware double buffer (the console's
// SDL_DOUBLEBUF screen where SDL gives one) does not: its flip swaps the pages,
// and the back buffer must keep the frame it holds (the load bar draws over it).
unsigned char* drv_gfx_ScreenPixels(int w, int h, int* pitch) {
    if (!screen || drv_gfx_present_scale != 1 || (screen->flags & (SDL_HWSURFACE | SDL_DOUBLEBUF)) ||
        SDL_MUSTLOCK(screen) || screen->w != w || screen->h != h ||
        screen->format->BytesPerPixel != qxgfx_pixsize || qxgfx_bitspixel != screen->format->BitsPerPixel)
        return nullptr;
    *pitch = screen->pitch;
    return (unsigned char*)screen->pixels;
}

int drv_gfx_FlipScreen(void* back, bool wait) {
    drv_sGfx* b = (drv_sGfx*)back;
    if (!screen || !b || !b->pixels) return 1;
    if (b->pixels == (unsigned char*)screen->pixels) {  // drawn on the screen itself
        SDL_Flip(screen);
        return 0;
    }
    SDL_LockSurface(screen);
    int scale = drv_gfx_present_scale;
    int scr_w = screen->w / scale;
    int scr_h = screen->h / scale;
    int scr_bytes = screen->format->BytesPerPixel;
    // Only what lies inside both the display and the screen is shown.
    int w = qxgfx_displaywidth < b->width ? qxgfx_displaywidth : b->width;
    int h = qxgfx_displayheight < b->height ? qxgfx_displayheight : b->height;
    unsigned char* start = (unsigned char*)screen->pixels;
    if (qxgfx_displaywidth < scr_w) start += ((scr_w - qxgfx_displaywidth) >> 1) * scale * scr_bytes;
    if (qxgfx_displayheight < scr_h) start += ((scr_h - qxgfx_displayheight) >> 1) * scale * screen->pitch;
    if (w > scr_w) w = scr_w;
    if (h > scr_h) h = scr_h;
    const unsigned char* src = b->pixels;
    for (int y = 0; y < h; y++) {
        unsigned char* row = start + (size_t)y * scale * screen->pitch;
        present_row(row, src, w, scale, screen->format);
        for (int k = 1; k < scale; k++)
            memcpy(row + (size_t)k * screen->pitch, row, (size_t)w * scale * scr_bytes);
        src += b->pitch;
    }
    SDL_UnlockSurface(screen);
    SDL_Flip(screen);
    return 0;
}
