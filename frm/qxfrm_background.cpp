// The screen background. The stretched copy is scaled once (when the mode or
// the picture changes), never per frame.
#include "frm/qxfrm_background.h"

#include <cstring>

#include "frm/qxfrm_layerimage.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

namespace {
// Indexed by the mode enum, so the order must match it: ParseMsg turns a mode word into its index
// here, "STRETCH" giving 4.
const char* const mode_names[] = {"NONE", "CLEAR", "TILE", "TILE_CENTERED", "STRETCH", "SNAPSHOT"};
}

CBackground::CBackground() { SetName("background"); }

// Handle 0 stands for no picture, so only buffers that were really obtained are given back.
CBackground::~CBackground() {
    if (m_gfx) qxgfx_ReleaseGfx(m_gfx);
    if (m_stretchgfx) qxgfx_ReleaseGfx(m_stretchgfx);
}

void CBackground::Action(float dt) { CActor::Action(dt); }

void CBackground::Error(const char* key) { qxfault_Report(qxfault_VALUE, "CBackground\nError:\n%s", key); }

// Runs after both ".gfx" and ".mode", so a script may set the picture and STRETCH in either order;
// whichever comes second makes the copy. The display-sized buffer is created once and reused for
// later pictures.
void CBackground::BuildStretched() {
    // Without a picture there is nothing to scale (scaling gfx 0 would copy
    // the back buffer); the mode then clears.
    if (!m_gfx) return;
    if (!m_stretchgfx) m_stretchgfx = qxgfx_CreateGfx(qxgfx_displaywidth, qxgfx_displayheight, nullptr);
    if (!m_stretchgfx) return;
    qxgfx_SCALE_BLIT(m_stretchgfx, m_gfx);
    // Rebuilt after the scaling, so that the texture is made from the new pixels.
    qxgfx_RebuildTexture(m_stretchgfx);
}

// Returns 1 on every path, even for a bad key or value, which is reported instead.
int CBackground::ParseMsg(const char* key) {
    if (strstr(key, ".gfx")) {
        char name[qxfrm_picture::MAX_NAME + 1];
        // The name is read before the old picture is released, so a malformed value leaves the
        // current picture in place.
        if (!GetValue_STR(key, name, qxfrm_picture::MAX_NAME)) {
            Error(key);
            return 1;
        }
        // The old picture goes first, so a failed load leaves m_gfx at 0 and the picture modes
        // clear.
        if (m_gfx) qxgfx_ReleaseGfx(m_gfx);
        m_gfx = qxgfx_LoadGfx(name, 0);
        if (!m_gfx) {
            qxfrm_picture::ReportNotFound("frm/qxfrm_background", 144, name);
            return 1;
        }
        if (m_mode == STRETCH) BuildStretched();
    } else if (strstr(key, ".color")) {
        unsigned int c;
        if (GetValue_COLOR(key, c))
            m_clearcolor = c;
        else
            Error(key);
    } else if (strstr(key, ".mode")) {
        int mode = -1;
        char word[qxfrm_picture::MAX_NAME + 1];
        // A number is tried first, then a word. The number is stored without a check against the
        // table; one outside it reaches the default case of DrawToGfx and draws nothing.
        if (!GetValue_INT(key, mode)) {
            mode = -1;
            if (GetValue_STR(key, word, qxfrm_picture::MAX_NAME)) {
                for (int i = 0; i < (int)(sizeof mode_names / sizeof *mode_names); i++)
                    if (strcmp(word, mode_names[i]) == 0) mode = i;
            }
            if (mode < 0) {
                Error(key);
                return 1;
            }
        }
        m_mode = mode;
        if (m_mode == SNAPSHOT) {
            // The snapshot is the back buffer as it is now.
            qxgfx_BLITFast(1, 0);
        } else if (m_mode == STRETCH) {
            BuildStretched();
        }
    } else if (strstr(key, ".blur")) {
        float f;
        if (!GetValue_FLOAT(key, f)) {
            Error(key);
            return 1;
        }
        m_blitfx.fixalpha = f;
        // Blending is switched on only below 1: 0.5 sets the flag, 1 or more removes it. Clears do
        // not use these settings.
        m_blitflags = f < 1 ? BLIT_FXBLEND : 0;
    } else {
        Error(key);
    }
    return 1;
}

void CBackground::Clear(int dest) {
    if (dest == 0)
        qxgfx_ClearScreen(m_clearcolor, nullptr);
    else
        qxgfx_ClearGfx(dest, m_clearcolor, nullptr);
}

void CBackground::DrawAround(int dest, const _RECT& painted) {
    // Only a plain clear of the screen can leave an area out. Any other mode or target, or an
    // empty painted area, gets the full draw.
    const drv_sGfx* s = dest == 0 && num_static_gfx > 0 ? st_static_gfx[0].surface : nullptr;
    if (m_mode != CLEAR || !s || painted.left >= painted.right || painted.top >= painted.bottom) {
        DrawToGfx(dest);
        return;
    }
    // The rows above and below the painted area, and the columns beside it.
    const _RECT bands[4] = {{0, 0, s->width, painted.top},
                            {0, painted.bottom, s->width, s->height},
                            {0, painted.top, painted.left, painted.bottom},
                            {painted.right, painted.top, s->width, painted.bottom}};
    // On a 640 by 480 screen with painted {100, 50, 500, 400} the bands are {0, 0, 640, 50}, {0,
    // 400, 640, 480}, {0, 50, 100, 400} and {500, 50, 640, 400}. They do not overlap, and a side
    // that painted reaches yields an empty band, which is skipped.
    for (_RECT band : bands)
        if (band.left < band.right && band.top < band.bottom) qxgfx_ClearScreen(m_clearcolor, &band);
}

void CBackground::DrawToGfx(int dest) {
    int x = qxfrm_picture::ToPixel(m_pos.x), y = qxfrm_picture::ToPixel(m_pos.y);
    switch (m_mode) {
    case NONE:
        break;
    case CLEAR:
        Clear(dest);
        break;
    case TILE:
        if (m_gfx)
            qxgfx_TILE_BLIT(dest, m_gfx, x, y, nullptr, m_blitflags, &m_blitfx);
        else
            Clear(dest);
        break;
    case TILE_CENTERED:
        if (m_gfx) {
            // Half the display plus the offset minus half the picture: 640 wide, x 10 and a
            // picture 128 wide give 320 + 10 - 64 = 266.
            int tx = (qxgfx_displaywidth >> 1) + x - (qxgfx_GetGfxWidth(m_gfx) >> 1);
            int ty = (qxgfx_displayheight >> 1) + y - (qxgfx_GetGfxHeight(m_gfx) >> 1);
            qxgfx_TILE_BLIT(dest, m_gfx, tx, ty, nullptr, m_blitflags, &m_blitfx);
        } else {
            Clear(dest);
        }
        break;
    case STRETCH:
        // The copy of a picture that failed to load later is stale: clear.
        if (m_gfx && m_stretchgfx)
            qxgfx_TILE_BLIT(dest, m_stretchgfx, x, y, nullptr, m_blitflags, &m_blitfx);
        else
            Clear(dest);
        break;
    case SNAPSHOT:
        // Buffer 1 was filled when the mode was set, so this mode needs no picture and has no
        // clearing branch.
        qxgfx_BLIT(dest, 1, x, y, nullptr, m_blitflags, &m_blitfx);
        break;
    default:
        break;
    }
}
