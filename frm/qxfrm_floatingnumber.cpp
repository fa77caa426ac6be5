// CLayerFloatingNumber. Each digit is one sprite drawing at a moving
// position; the position is restored after the number, so scripts and
// parents see the layer where they put it.
#include "frm/qxfrm_floatingnumber.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "sys/qxdebug.h"
#include "util/getvalue.h"

namespace {
const int TEXT_BUF = 256;

// The decimal digits of v (never negative), with leading zeros up to width:
// what "%0*d" prints, without the console's printf machinery every frame.
void format_digits(char (&out)[CLayerFloatingNumber::DIGITS_MAX + 1], int v, int width) {
    char rev[16];
    int n = 0;
    unsigned u = (unsigned)v;
    do {
        rev[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    int k = 0;
    for (int pad = width - n; pad > 0; --pad) out[k++] = '0';
    while (n > 0) out[k++] = rev[--n];
    out[k] = 0;
}
}  // namespace

CLayerFloatingNumber::~CLayerFloatingNumber() { free(m_source); }

void CLayerFloatingNumber::SetValue(int v) {
    free(m_source);
    m_source = nullptr;
    m_value = v < 0 ? 0 : v;
}

void CLayerFloatingNumber::ReadSource() {
    if (!m_source || (m_source[0] != '%' && m_source[0] != '&')) return;
    char copy[TEXT_BUF];
    snprintf(copy, sizeof copy, "%s", m_source);
    CRoot* root = static_cast<CRoot*>(CActor::gl_root);
    if (!root) return;
    try {
        root->TranslateMsg(copy, m_source[0]);
    } catch (const char*) {
        return;
    }
    // An unresolved reference reads nothing: the last value stays.
    int v;
    if (sscanf(copy, "%d", &v) == 1) m_value = v < 0 ? 0 : v;
}

int CLayerFloatingNumber::ParseMsg(const char* key) {
    if (strstr(key, ".number")) {
        char v[TEXT_BUF];
        if (!GetValue_STR(key, v, TEXT_BUF - 1)) return 1;
        if (v[0] == '%' || v[0] == '&') {
            char* s = strdup(v);
            if (!s) return 1;
            free(m_source);
            m_source = s;
            ReadSource();
        } else {
            free(m_source);
            m_source = nullptr;
            int n;
            if (sscanf(v, "%d", &n) == 1) m_value = n < 0 ? 0 : n;
        }
    } else if (strstr(key, ".xyspacing")) {
        if (GetValue_Vec2f(key, m_spacing)) m_hasspacing = true;
    } else if (strstr(key, ".size")) {
        GetValue_INT(key, m_digits);
    } else if (strncmp(key, ".mode", 5) == 0) {
        int m;
        if (GetValue_INT(key, m))
            m_numbermode = m;
        else
            m_numbermode = strstr(key, "FILL") ? 1 : 0;
    } else {
        return CLayerSprite::ParseMsg(key);
    }
    return 1;
}

void CLayerFloatingNumber::Draw(int dest) {
    ReadSource();
    char digits[DIGITS_MAX + 1];
    int width = m_digits < 0 ? 0 : (m_digits > DIGITS_MAX ? DIGITS_MAX : m_digits);
    format_digits(digits, m_value, m_numbermode & 1 ? width : 0);

    const qx3d::CVec2<float> pos = m_pos;
    for (const char* d = digits; *d; d++) {
        if (*d < '0' || *d > '9') continue;
        m_frame = *d - '0';
        // A digit the strip has no frame for is left out (its place stays).
        int frames = m_gfx > 0 && m_gfx < num_static_gfx ? st_static_gfx[m_gfx].framecount : 0;
        if (frames <= 0 || m_frame < frames) CLayerSprite::Draw(dest);
        if (m_hasspacing) {
            m_pos = m_pos + m_spacing;
        } else {
            m_pos.x += (float)qxgfx_GetGfxWidth(m_gfx);
        }
    }
    m_pos = pos;
}
