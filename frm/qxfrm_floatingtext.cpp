// CLayerFloatingText. The layer owns its text and its font's picture
// reference (given back when another font is loaded or the layer goes).
#include "frm/qxfrm_floatingtext.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

// A zeroed font has gfx 0, which means no font loaded. The scale must then be set to 1, and the
// size defaults to the whole display.
CLayerFloatingText::CLayerFloatingText() {
    memset(&m_font, 0, sizeof m_font);
    m_font.xscale = m_font.yscale = 1.0f;
    m_xsize = qxgfx_displaywidth;
    m_ysize = qxgfx_displayheight;
    m_pos = CLayer::last_position;
}

CLayerFloatingText::~CLayerFloatingText() {
    // The global may point into this object, so it is cleared before the font goes away.
    if (qxgfx_cur_font == &m_font) qxgfx_cur_font = nullptr;
    if (m_font.gfx) qxgfx_ReleaseGfx(m_font.gfx);
    free(m_text);
    free(m_fontname);
}

void CLayerFloatingText::ToUpper(char* text) {
    // The cast is needed because toupper is undefined for negative char values. A null text is
    // accepted, since none may be set yet.
    for (char* p = text; p && *p; p++) *p = (char)toupper((unsigned char)*p);
}

// The layer takes ownership, so text must be heap memory.
void CLayerFloatingText::TakeText(char* text) {
    free(m_text);
    m_text = text;
}

void CLayerFloatingText::LoadFont(const char* key) {
    char* name = nullptr;
    if (!GetValue_STR(key, &name)) {
        qxfault_Report(qxfault_VALUE, "CLayerFloatingText(%s)\nError:\n%s", m_name, key);
        return;
    }
    free(m_fontname);
    m_fontname = name;
    if (qxgfx_cur_font == &m_font) qxgfx_cur_font = nullptr;
    // The load replaces the handle, so the old one is kept aside and given back afterwards.
    int old = m_font.gfx;
    // A font that cannot be loaded leaves the font empty: the system font draws.
    qxgfx_LoadFont(m_fontname, &m_font);
    if (old) qxgfx_ReleaseGfx(old);
    // The colour key belongs to the picture, so a key set earlier is applied again to each new
    // font.
    if (m_font.gfx && m_hasfontkey) qxgfx_SetColorKey(m_font.gfx, m_fontkey);
}

int CLayerFloatingText::ParseMsg(const char* key) {
    if (strstr(key, ".font")) {
        LoadFont(key);
    } else if (strstr(key, ".xsize")) {
        GetValue_INT(key, m_xsize);
    } else if (strstr(key, ".ysize")) {
        GetValue_INT(key, m_ysize);
    } else if (strstr(key, ".uppercase")) {
        bool was = m_uppercase;
        GetValue_BOOL(key, m_uppercase);
        // Converts the stored text itself, so switching the option off later does not bring the
        // small letters back.
        if (m_uppercase && !was) ToUpper(m_text);
    } else if (strstr(key, ".colorkey")) {
        unsigned int c;
        if (GetValue_COLOR(key, c)) {
            m_fontkey = c;
            m_hasfontkey = true;
            // With no font loaded yet the key is just remembered, and LoadFont applies it.
            if (m_font.gfx) qxgfx_SetColorKey(m_font.gfx, m_fontkey);
        }
    } else if (strstr(key, ".xyspacing")) {
        qx3d::CVec2<float> s(0, 0);
        if (GetValue_Vec2f(key, s)) {
            // The two values are stored as the font's horizontal and vertical scale.
            m_font.xscale = s.x;
            m_font.yscale = s.y;
        }
    } else if (strstr(key, ".text")) {
        char* v = nullptr;
        if (!GetValue_STR(key, &v)) {
            qxfault_Report(qxfault_VALUE, "CLayerFloatingText(%s)\nError:\n%s", m_name, key);
            return 1;
        }
        if (m_uppercase) ToUpper(v);
        TakeText(v);
        // Text alone makes the layer drawable; a font is optional.
        m_ready = true;
    } else {
        qxfault_Report(qxfault_VALUE, "CLayerFloatingText(%s)\nError:\n%s", m_name, key);
        return 0;
    }
    return 1;
}

void CLayerFloatingText::Draw(int dest) {
    if (!m_ready || !m_visible || !m_text) return;
    // The current font is shared by all text drawing, so it is set before every draw.
    qxgfx_cur_font = m_font.gfx ? &m_font : nullptr;
    float fx, fy;
    PositionOnParent(fx, fy);
    int x = qxfrm_ClampCoord(fx), y = qxfrm_ClampCoord(fy);
    qxgfx_text_rect.left = x;
    // Added in 64 bits and then limited, because x may lie close to the int range. Normally 100
    // plus a size of 640 gives 740.
    long long right = (long long)x + m_xsize;
    if (right > INT32_MAX) right = INT32_MAX;
    if (right < INT32_MIN) right = INT32_MIN;
    qxgfx_text_rect.right = (int)right;
    qxgfx_text_xpos = x;
    qxgfx_text_ypos = y;
    qxgfx_DrawText(dest, m_text, m_blitflags, &m_blitfx);
}
