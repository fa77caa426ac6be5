// The surface layer: a coloured rectangle. It has no content to load, so it
// is drawn whenever it is visible.
#include "frm/qxfrm_layersurface.h"

#include <cstring>

#include "frm/qxfrm_layerimage.h"
#include "gfx/qxgfx.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

CLayerSurface::CLayerSurface() { m_rect = _RECT{0, 0, qxgfx_displaywidth, qxgfx_displayheight}; }

void CLayerSurface::Action(float dt) { CActor::Action(dt); }

void CLayerSurface::Draw(int dest) {
    float x, y;
    if (!PrepareDraw(x, y, false)) return;
    qxfrm_picture::ClampPos(x, y);
    DrawClipped(x, y, [&](int px, int py) {
        qxgfx_BLITColor(dest, m_color, px, py, &m_rect, m_blitflags, &m_blitfx);
    });
}

bool CLayerSurface::CoversFrame(int dest) const {
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    // Blended at full strength (weight 255 of 256), black leaves 0 in every
    // channel of 8 bits or fewer whatever lay under it: the blend's step
    // toward black, rounded down, is the whole channel. A dark screen over a
    // scene (the GAME OVER panel) is then as opaque as a plain fill.
    const bool opaque_black = m_blitflags == BLIT_FXBLEND && (m_color & 0xFFFFFF) == 0 && m_blitfx.fixalpha >= 1.0f;
    return PlainOverDisplay(dest, 0, 0, w, h, opaque_black ? BLIT_FXBLEND : 0);
}

int CLayerSurface::ParseMsg(const char* key) {
    bool ok = true;
    if (strstr(key, ".color")) {
        unsigned int c;
        ok = GetValue_COLOR(key, c);
        if (ok) m_color = c;
    } else if (strstr(key, ".xysize")) {
        qx3d::CVec2<float> size(0, 0);
        ok = GetValue_Vec2f(key, size);
        if (ok) m_rect = _RECT{0, 0, qxfrm_picture::ToPixel(size.x), qxfrm_picture::ToPixel(size.y)};
    } else {
        ok = false;
    }
    if (!ok) qxfault_Report(qxfault_VALUE, "CLayerSurface(%s)\nError:\n%s", m_name, key);
    return 1;
}
