// The image layer and the helpers every picture layer shares: hot spot,
// colour key and the report of a picture that is missing.
#include "frm/qxfrm_layerimage.h"

#include <cmath>
#include <cstring>

#include "file/qxfile.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

// ---------------------------------------------------------------- helpers

namespace {
// 2^24 is the limit up to which a float holds each whole number exactly, so a clamped value
// converts to int without a surprise.
const float POS_LIMIT = 16777216.0f;

float clamp_pos(float v) {
    // NaN fails both comparisons below and would pass through unchanged, so it is caught first.
    if (std::isnan(v)) return 0;
    if (v > POS_LIMIT) return POS_LIMIT;
    if (v < -POS_LIMIT) return -POS_LIMIT;
    return v;
}
}  // namespace

int qxfrm_picture::ToPixel(float v) { return qxfrm_ClampCoord(v); }

void qxfrm_picture::ClampPos(float& x, float& y) {
    x = clamp_pos(x);
    y = clamp_pos(y);
}

void qxfrm_picture::ApplyColorKey(int gfx, bool ckenable, bool haskey, uint32_t colorkey) {
    // Without a picture nothing is applied; the caller's fields keep the settings until
    // LoadPicture applies them.
    if (gfx <= 0) return;
    if (!ckenable) {
        qxgfx_DisableColorKey(gfx);
        return;
    }
    if (haskey)
        qxgfx_SetColorKey(gfx, colorkey);
    else
        qxgfx_SetColorKeyFromTOPLEFTpixel(gfx);
    qxgfx_PrepareKeyedCopies(gfx);
}

int qxfrm_picture::ParseColorKey(const char* key, int gfx, bool& ckenable, bool& haskey, uint32_t& colorkey) {
    if (strstr(key, ".ckEnable")) {
        if (!GetValue_BOOL(key, ckenable)) return -1;
        ApplyColorKey(gfx, ckenable, haskey, colorkey);
        return 1;
    }
    if (strstr(key, ".colorkey")) {
        // Read into a local, so that an unreadable value leaves the old key and both flags as they
        // were.
        unsigned int c;
        if (!GetValue_COLOR(key, c)) return -1;
        colorkey = c;
        haskey = true;
        // Giving a key also turns keying on. A later ".ckEnable" that turns it off leaves colorkey
        // and haskey alone, so enabling it again brings back this key and not the top-left pixel.
        ckenable = true;
        if (gfx) {
            qxgfx_SetColorKey(gfx, colorkey);
            qxgfx_PrepareKeyedCopies(gfx);
        }
        return 1;
    }
    return 0;
}

void qxfrm_picture::ApplyHotSpot(int gfx, const qx3d::CVec2<float>& hotxy) {
    if (gfx <= 0) return;
    // Negated because the origin is added to the position: hot spot (16, 8) gives origin (-16,
    // -8), and a layer at (100, 50) then has the picture's corner at (84, 42).
    qxgfx_SetOrigin(gfx, -qxfrm_picture::ToPixel(hotxy.x), -qxfrm_picture::ToPixel(hotxy.y));
}

void qxfrm_picture::ReportNotFound(const char* source, int line, const char* file) {
    qxgfx_ReportLoadFault(source, line, file);
}

// ---------------------------------------------------------------- image

CLayerImage::~CLayerImage() {
    if (m_gfx) qxgfx_ReleaseGfx(m_gfx);
}

void CLayerImage::Action(float dt) { CActor::Action(dt); }

void CLayerImage::Draw(int dest) {
    float x, y;
    if (!m_gfx || !PrepareDraw(x, y)) return;
    // Must come before DrawClipped subtracts the clip corner: a NaN x becomes 0 here and, with a
    // clip left of 40, is drawn at -40, the same place as an unclipped 0.
    qxfrm_picture::ClampPos(x, y);
    DrawClipped(x, y, [&](int px, int py) { qxgfx_BLIT(dest, m_gfx, px, py, nullptr, m_blitflags, &m_blitfx); });
}

// The picture, when Draw copies all of it as it is (no colour key, frames
// or cut-out), else null.
const drv_sGfx* CLayerImage::plain_picture() const {
    // The exact type is required because a derived class may draw something else; the range check
    // guards the table index below.
    if (!m_ready || m_gfx <= 0 || m_gfx >= num_static_gfx || typeid(*this) != typeid(CLayerImage)) return nullptr;
    const qxgfx_sGfxEntry& e = st_static_gfx[m_gfx];
    const drv_sGfx* s = e.surface;
    if (!s || s->colorkey_enabled || e.framecount > 0) return nullptr;
    if (e.rect.left != 0 || e.rect.top != 0 || e.rect.right != s->width || e.rect.bottom != s->height) return nullptr;
    return s;
}

bool CLayerImage::CoversFrame(int dest) const {
    const drv_sGfx* s = plain_picture();
    if (!s) return false;
    const qxgfx_sGfxEntry& e = st_static_gfx[m_gfx];
    // The origin shifts the covered area: a 640 pixel wide picture with hot spot x 16 on a layer
    // at x 0 spans -16 to 624 and leaves the right edge of a 640 pixel display open.
    return PlainOverDisplay(dest, e.origin_x, e.origin_y, s->width, s->height);
}

bool CLayerImage::PaintsArea(int dest, _RECT& area) const {
    const drv_sGfx* s = plain_picture();
    if (!s) return false;
    const qxgfx_sGfxEntry& e = st_static_gfx[m_gfx];
    return PlainArea(dest, e.origin_x, e.origin_y, s->width, s->height, area);
}

void CLayerImage::Error(const char* key) { qxfault_Report(qxfault_VALUE, "CLayerImage(%s)\nError:\n%s", m_name, key); }

// Returns 1 even for a key that is unknown or unreadable; such keys are reported through Error and
// go no further. The names are searched for in the whole text, so the order of the tests decides
// when several occur.
int CLayerImage::ParseMsg(const char* key) {
    if (strstr(key, ".hotxy")) {
        if (!GetValue_Vec2f(key, m_hotxy)) {
            Error(key);
            return 1;
        }
        qxfrm_picture::ApplyHotSpot(m_gfx, m_hotxy);
    } else if (strstr(key, ".gfx")) {
        LoadPicture(key);
    } else if (int r = qxfrm_picture::ParseColorKey(key, m_gfx, m_ckenable, m_haskey, m_colorkey)) {
        if (r < 0) Error(key);
    } else {
        Error(key);
    }
    return 1;
}

void CLayerImage::LoadPicture(const char* key) {
    char name[qxfrm_picture::MAX_NAME + 1];
    if (!GetValue_STR(key, name, qxfrm_picture::MAX_NAME)) {
        Error(key);
        return;
    }
    int id;
    if (strcmp(name, "0") == 0 || strcmp(name, "1") == 0) {
        // A snapshot: a display-sized copy of the back (0) or front (1) buffer,
        // unnamed so that no later load by name can share it.
        id = qxgfx_CreateGfx(qxgfx_displaywidth, qxgfx_displayheight, nullptr);
        if (id) {
            // The digit is the number of the source buffer. The copy is made once, when the
            // message arrives, and does not follow later frames.
            qxgfx_BLIT(id, name[0] - '0', 0, 0, nullptr, 0, nullptr);
            qxgfx_RebuildTexture(id);
        }
    } else {
        id = qxgfx_LoadGfx(name, 0);
    }
    // The previous picture goes only now: loading the same file again keeps
    // the buffer instead of freeing and decoding it once more.
    if (m_gfx) qxgfx_ReleaseGfx(m_gfx);
    // Stored even when it is 0: after a failed load the old picture is gone and the layer draws
    // nothing.
    m_gfx = id;
    if (!m_gfx) {
        m_ready = false;
        qxfrm_picture::ReportNotFound("frm/qxfrm_layerimage", 214, name);
        return;
    }
    // Applies what was set before the picture existed, so a script may give ".hotxy" or
    // ".colorkey" ahead of ".gfx".
    qxfrm_picture::ApplyHotSpot(m_gfx, m_hotxy);
    qxfrm_picture::ApplyColorKey(m_gfx, m_ckenable, m_haskey, m_colorkey);
    m_ready = true;
}
