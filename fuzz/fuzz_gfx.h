// Shared piece of the fuzz targets that draw: a fresh gfx table at 16 bits a
// pixel with a placeholder in the first free id (so the buffers made after it
// get ids above the display's), and a canvas of the given size to draw into.
#pragma once

#include "gfx/qxgfx.h"
#include "gfx/qxgfx_font.h"

namespace fuzzgfx {

inline int canvas(int w, int h) {
    qxgfx_ResetGfxArray();
    qxgfx_InitTextState();
    qxgfx_bitspixel = 16;
    qxgfx_pixsize = 2;
    qxgfx_CreateGfx(1, 1, "placeholder");
    return qxgfx_CreateGfx(w, h, "canvas");
}

}  // namespace fuzzgfx
