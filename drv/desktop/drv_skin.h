// The desktop skin: the handheld picture shown around the game screen and the
// outline of its shape. Both are generated at build time by tools/skin/mkskin
// (drv_skin_data.cpp); nothing here is typed by hand.
#pragma once

// The skin's geometry: its 640 x 480 client area and the game screen opening
// inside it, right and bottom exclusive. The skin generator draws around this
// opening and the drivers place the game there; the tests read these numbers
// from this file (tests/lib/picture.py).
enum {
    DRV_SKIN_W = 640,
    DRV_SKIN_H = 480,
    DRV_SKIN_SCREEN_X0 = 158,
    DRV_SKIN_SCREEN_Y0 = 126,
    DRV_SKIN_SCREEN_X1 = 478,
    DRV_SKIN_SCREEN_Y1 = 366,
};

// A rectangle in client coordinates, right and bottom exclusive.
struct drv_sSkinRect {
    int left, top, right, bottom;
};

// The 640 x 480 8-bit palette PNG of the skin.
extern const unsigned char drv_skin_png[];
extern const int drv_skin_png_size;
// The parts of the 640 x 480 client area outside the console's shape.
extern const drv_sSkinRect drv_skin_outline[];
extern const int drv_skin_outline_count;
