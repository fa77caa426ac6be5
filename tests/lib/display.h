// The game's display for tests, fuzz targets and benchmarks: the graphics
// library started with a 320 x 240 x 16 display (or another size) on the
// video driver of the environment. The tests' main (tests/test_main.cpp)
// selects SDL's dummy driver; a program without it asks for the headless one.
#pragma once
#include <cstdlib>

#include "gfx/qxgfx.h"

namespace qxtest {

// Starts the library and sets the display; returns qxgfx_SetDisplayMode's
// result (0 when the display is set).
inline int open_display(int width = 320, int height = 240) {
    qxgfx_Init(nullptr);
    return qxgfx_SetDisplayMode(width, height, 16, false, 0);
}

// The same in a program that does not start from the tests' main: SDL's
// dummy video driver unless the environment names another.
inline int open_headless_display(int width = 320, int height = 240) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return open_display(width, height);
}

}  // namespace qxtest
