// The desktop skin: the handheld picture shown around the game screen and the
// outline of its shape. Both are generated at build time by tools/skin/mkskin
// (drv_skin_data.cpp); nothing here is typed by hand.
#pragma once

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
