// Stand-in for the font unit: the text cursor and text rectangle that the
// display code sets, and a system-font loader that makes the "sysfont" buffer
// without glyphs. Every definition here is weak, so the font unit's own
// definitions take over as soon as they are linked; the font unit replaces this
// file whole.
#include "gfx/qxgfx.h"
#include "sys/qxdebug.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN int qxgfx_text_xpos = 0;
QX_STANDIN int qxgfx_text_ypos = 0;
QX_STANDIN _RECT qxgfx_text_rect = {0, 0, 0, 0};

QX_STANDIN void qxgfx_InitTextState() {
    qxgfx_text_xpos = 0;
    qxgfx_text_ypos = 0;
    qxgfx_text_rect = _RECT{0, 0, 0, 0};
}

QX_STANDIN int qxgfx_LoadSysFont() {
    CDebug::__nil__("qxgfx_LoadSysFont()");
    int id = qxgfx_CreateGfx(256, 36, "sysfont");
    if (id) qxgfx_SetColorKey(id, 0);
    return id ? 0 : 1;
}
