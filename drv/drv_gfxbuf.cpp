// Driver buffers: the pixel memory behind every gfx buffer. Plain heap memory in
// the display's one pixel format, rows without padding, plus a coverage mask of
// one byte per pixel. No platform API is touched here, so every platform shares
// this half of the display driver; the screen itself belongs to the platform's display driver.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxosmain.h"

drv_sGfx* BackBuffer = nullptr;
drv_sGfx* FrontBuffer = nullptr;
// The screen's pixels lent to the back buffer (drv_gfx_ScreenPixels): not ours to free.
static unsigned char* lent_pixels = nullptr;

static int format_of_depth(int bits) {
    switch (bits) {
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 8;
    }
}

drv_sGfx* drv_gfx_CreateGfx(int w, int h, bool cleared) {
    int bytes = qxgfx_pixsize;
    if (w <= 0 || h <= 0 || bytes <= 0) return nullptr;
    // Sizes are kept in int fields: refuse what would not fit.
    if ((long long)w * h * bytes > INT_MAX) return nullptr;
    drv_sGfx* g = (drv_sGfx*)calloc(1, sizeof(drv_sGfx));
    if (!g) return nullptr;
    g->format = format_of_depth(qxgfx_bitspixel);
    g->width = w;
    g->height = h;
    g->pitch = w * bytes;
    g->size = g->pitch * h;
    g->bytespixel = bytes;
    g->bitspixel = qxgfx_bitspixel;
    // New pixels start black and the mask at the "no alpha" value, so a buffer a
    // layer draws into before filling it shows nothing stale.
    g->pixels = (unsigned char*)(cleared ? calloc(1, g->size) : malloc(g->size));
    g->mask = (unsigned char*)malloc((size_t)w * h);
    if (!g->pixels || !g->mask) {
        free(g->pixels);
        free(g->mask);
        free(g);
        return nullptr;
    }
    memset(g->mask, 128, (size_t)w * h);
    g->palette = qxgfx_palette;
    return g;
}

void drv_gfx_DeleteGfx(void* gfx) {
    drv_sGfx* g = (drv_sGfx*)gfx;
    if (!g) return;
    if (g == BackBuffer) BackBuffer = nullptr;
    if (g == FrontBuffer) FrontBuffer = nullptr;
    if (g->pixels == lent_pixels)
        lent_pixels = nullptr;
    else
        free(g->pixels);
    free(g->mask);
    free(g->keyspans);
    free(g);
}

// The back buffer is drawn into the screen's own pixels where the platform
// lends them: the frame is then on the screen without a copy.
drv_sGfx* drv_gfx_GetBackBuffer() {
    BackBuffer = drv_gfx_CreateGfx(qxgfx_displaywidth, qxgfx_displayheight);
    lent_pixels = nullptr;
    int pitch = 0;
    unsigned char* screen = drv_gfx_ScreenPixels(qxgfx_displaywidth, qxgfx_displayheight, &pitch);
    if (BackBuffer && screen && pitch == BackBuffer->pitch) {
        free(BackBuffer->pixels);
        BackBuffer->pixels = screen;
        memset(screen, 0, BackBuffer->size);
        lent_pixels = screen;
    }
    return BackBuffer;
}

drv_sGfx* drv_gfx_GetFrontBuffer() {
    FrontBuffer = drv_gfx_CreateGfx(qxgfx_displaywidth, qxgfx_displayheight);
    return FrontBuffer;
}

drv_sGfx* drv_gfx_GetStretchBuffer() {
    return drv_gfx_CreateGfx(qxgfx_displaywidth, qxgfx_displayheight);
}

unsigned char* drv_gfx_GetGFXptr(void* gfx, _surface* s) {
    drv_sGfx* g = (drv_sGfx*)gfx;
    if (!g) {
        if (s) memset(s, 0, sizeof(*s));
        return nullptr;
    }
    drv_gfx_Written(g);  // the caller may write through the pointer
    if (s) {
        s->data = g->pixels;
        s->width = g->width;
        s->height = g->height;
        s->bytespixel = g->bytespixel;
        s->pitch = g->pitch;
        s->padding = g->pitch - g->width * g->bytespixel;
    }
    return g->pixels;
}

void drv_gfx_UnGetGFXptr(void*) {}

unsigned char* drv_gfx_GetMaskptr(void* gfx, _surface* s) {
    drv_sGfx* g = (drv_sGfx*)gfx;
    if (!g) {
        if (s) memset(s, 0, sizeof(*s));
        return nullptr;
    }
    if (!g->mask) {
        g->mask = (unsigned char*)malloc((size_t)g->width * g->height);
        if (g->mask) memset(g->mask, 128, (size_t)g->width * g->height);
    }
    if (s) {
        s->data = g->mask;
        s->width = g->width;
        s->height = g->height;
        s->bytespixel = 1;
        s->pitch = g->width;
        s->padding = 0;
    }
    return g->mask;
}

void drv_gfx_UnGetMaskptr(void*) {}

void drv_gfx_SetColorKey(void* gfx, uint32_t color) {
    if (gfx) ((drv_sGfx*)gfx)->colorkey = color;
}

void drv_gfx_EnableColorKey(void* gfx) {
    if (gfx) ((drv_sGfx*)gfx)->colorkey_enabled = 1;
}

void drv_gfx_DisableColorKey(void* gfx) {
    if (gfx) ((drv_sGfx*)gfx)->colorkey_enabled = 0;
}

void drv_gfx_PlaceDisplay(int w, int h) {
    int x = (sys_w - w) / 2;
    int y = (sys_h - h) / 2;
    qxgfx_WD.left = x;
    qxgfx_WD.top = y;
    qxgfx_WD.right = x + w;
    qxgfx_WD.bottom = y + h;
    osmain_DisplayReady();
}
