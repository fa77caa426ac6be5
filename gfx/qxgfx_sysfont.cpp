// The built-in system font: a 256 x 36 RGBA picture of white glyphs on
// transparent black and its font map, both compiled into the program (the
// arrays are generated at build time by tools/sysfont/mksysfont from the glyph
// source tools/sysfont/sysfont.txt, see gfx/qxgfx_sysfont.cmake). Every
// display mode rebuilds it into the buffer "sysfont", so text works before any
// file has been read.
#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx_drv.h"
#include "gfx/qxgfx_font.h"
#include "gfx/qxgfx_texture.h"
#include "sys/qxdebug.h"

_font st_sysfont;

// The system font's buffer of the previous display mode is rebuilt in place:
// the font keeps its id (the first after the display's own, which the blit
// treats as a display buffer) and no stale id of it comes to name another
// picture.
static int previous_buffer() {
    int id = st_sysfont.gfx;
    if (id < 4 || id >= num_static_gfx) return 0;
    const qxgfx_sGfxEntry& e = st_static_gfx[id];
    if (e.refcount < 1 || !e.name || strcmp(e.name, "sysfont") != 0) return 0;
    return id;
}

static int create_buffer() {
    int id = previous_buffer();
    if (id) {
        qxgfx_DeleteGfx(id);
        if (!qxgfx_CreateGfxIdx(id, 256, 36)) return 0;
        st_static_gfx[id].name = strdup("sysfont");
        return id;
    }
    return qxgfx_CreateGfx(256, 36, "sysfont");
}

int qxgfx_LoadSysFont() {
    CDebug::__nil__("qxgfx_LoadSysFont()");
    int id = create_buffer();
    memset(&st_sysfont, 0, sizeof(st_sysfont));
    if (!id) {
        CDebug::__nil__("Sysfont loaded: %s", "no buffer");
        return 1;
    }

    _texture t = {};
    int rc = drv_tex_ReadTextureMem(qxgfx_sysfont_png, qxgfx_sysfont_png_size, &t);
    if (rc == 0) {
        qxgfx_CTexture* tex = new qxgfx_CTexture();
        tex->Adopt(&t);
        st_static_gfx[id].texture = tex;
        rc = qxgfx_RestoreTexture(id);
        st_static_gfx[id].texture = nullptr;
        delete tex;
    }

    _tilemap map = {qxgfx_sysfont_map, qxgfx_sysfont_map_size};
    if (qxgfx_InitFontStruct(&st_sysfont, id, &map) != 0) rc = 1;  // the buffer is released then
    if (st_sysfont.gfx) {
        qxgfx_SetColorKey(id, 0);
        qxgfx_EnableColorKey(id);
    }
    CDebug::__nil__("Sysfont loaded: %s", rc == 0 ? "sysfont" : "failed");
    return rc;
}
