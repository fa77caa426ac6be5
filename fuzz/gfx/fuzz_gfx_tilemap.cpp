// Arbitrary bytes as a tile map over a 64 x 48 picture: records running past
// the end, names without terminators and rectangles outside the picture must
// end the cut without reading or writing outside the map image or the picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int picture = 0;
    if (!picture) {
        qxgfx_ResetGfxArray();
        qxgfx_bitspixel = 16;
        qxgfx_pixsize = 2;
        picture = qxgfx_CreateGfx(64, 48, "picture.png");
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(picture, &s);
        for (int i = 0; i < s.pitch * s.height; i++) p[i] = (unsigned char)i;
    }
    // The image is copied into a block of exactly its size, so a read past the
    // end is caught by the sanitizers.
    unsigned char* map = (unsigned char*)malloc(size ? size : 1);
    if (size) memcpy(map, data, size);
    qxgfx_CutTileMap(picture, map, (int)size, (int)(size & 1));
    free(map);
    for (int id = picture + 1; id < num_static_gfx; id++) qxgfx_DeleteGfx(id);
    return 0;
}
