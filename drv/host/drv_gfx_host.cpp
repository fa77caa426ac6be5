// Screen presentation on the host (our stand-in for the console's screen): a
// window instead of the full screen, the picture shown at an integer scale so the
// 320 x 240 display is usable on a desktop monitor. The scale is 2 unless the
// environment sets QX_SCALE to a value from 1 to 8. Works with SDL's dummy video
// driver for headless runs.
#include <SDL.h>

#include <cstdlib>

#include "sys/qxosmain.h"

Uint32 drv_gfx_VideoFlags() { return SDL_SWSURFACE; }

int drv_gfx_PresentScale() {
    const char* s = getenv("QX_SCALE");
    if (s) {
        int v = atoi(s);
        if (v >= 1 && v <= 8) return v;
    }
    return 2;
}

void drv_gfx_AfterModeSet(SDL_Surface*) {
    SDL_WM_SetCaption(app_name && *app_name ? app_name : "korvalin", nullptr);
}
