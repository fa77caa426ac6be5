// Display driver of the web build. The library draws into its own heap back
// buffer; a flip only copies that picture aside, and the page is shown the
// latest copy once per browser frame (drv_web_Present, called by the main
// loop after each pass). Flips inside a pass, such as the load bar's during
// the file reads of a state change, therefore cost a copy and never a canvas
// upload. The page draws the 320 x 240 picture on its canvas and scales it
// itself with sharp pixels, so the game sees a scale of 1.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "drv/web/drv_web.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxdebug.h"

int sys_w = 320;
int sys_h = 240;
int sys_bpp = 16;
int sys_fullscreen_bpp = 16;
int drv_gfx_present_scale = 1;

namespace {

// The last flipped picture in the library's pixel format and its size.
unsigned char* shown = nullptr;
int shown_w = 0, shown_h = 0;
bool pending = false;
// The same picture as the canvas takes it: bytes R, G, B, A per pixel.
uint32_t* rgba = nullptr;
// RGB565 pixel -> RGBA word (little-endian: R in the low byte).
uint32_t* rgb565_to_rgba = nullptr;

void make_table() {
    if (rgb565_to_rgba) return;
    rgb565_to_rgba = (uint32_t*)malloc(65536 * sizeof(uint32_t));
    for (uint32_t p = 0; p < 65536; p++) {
        uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        rgb565_to_rgba[p] = 0xFF000000u | (b << 16) | (g << 8) | r;
    }
}

void release() {
    free(shown);
    free(rgba);
    shown = nullptr;
    rgba = nullptr;
    shown_w = shown_h = 0;
    pending = false;
}

}  // namespace

int drv_gfx_Init(void* param) {
    CDebug::__nil__("drv_gfx_Init(%x)", (unsigned)(uintptr_t)param);
    sys_w = 320;
    sys_h = 240;
    sys_bpp = 16;
    qxgfx_bitspixel = 16;
    qxgfx_pixsize = 2;
    make_table();
    return 0;
}

void drv_gfx_Exit() {
    CDebug::__nil__("drv_gfx_Exit()");
    release();
}

int drv_gfx_SetDisplayMode(int w, int h, int bpp, bool fullscreen, int refresh) {
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        CDebug::__nil__("SetDisplayMode %d,%d,%d, failed", w, h, bpp);
        return 1;
    }
    drv_gfx_PlaceDisplay(w, h);
    qxgfx_displaywidth = w;
    qxgfx_displayheight = h;
    qxgfx_refreshrate = 0;
    sys_fullscreen_bpp = bpp;
    release();
    shown = (unsigned char*)calloc((size_t)w * h, 2);
    rgba = (uint32_t*)calloc((size_t)w * h, sizeof(uint32_t));
    if (!shown || !rgba) {
        release();
        return 1;
    }
    shown_w = w;
    shown_h = h;
    drv_gfx_present_scale = 1;
    CDebug::__nil__("Videomode set to %d,%d,%d, success", w, h, bpp);
    return 0;
}

void drv_gfx_ReleaseMode() { CDebug::__nil__("drv_gfx_ReleaseMode()"); }

void drv_gfx_WaitVBI() {}

unsigned char* drv_gfx_ScreenPixels(int, int, int*) { return nullptr; }

int drv_gfx_FlipScreen(void* back, bool) {
    drv_sGfx* b = (drv_sGfx*)back;
    if (!shown || !b || !b->pixels || b->bytespixel != 2) return 1;
    int w = shown_w < b->width ? shown_w : b->width;
    int h = shown_h < b->height ? shown_h : b->height;
    for (int y = 0; y < h; y++) memcpy(shown + (size_t)y * shown_w * 2, b->pixels + (size_t)y * b->pitch, (size_t)w * 2);
    pending = true;
    return 0;
}

void drv_web_Present() {
    if (!pending || !rgba) return;
    pending = false;
    const uint16_t* src = (const uint16_t*)shown;
    int n = shown_w * shown_h;
    for (int i = 0; i < n; i++) rgba[i] = rgb565_to_rgba[src[i]];
    EM_ASM({ if (Module.korvalinPresent) Module.korvalinPresent($0, $1, $2); }, rgba, shown_w, shown_h);
}
