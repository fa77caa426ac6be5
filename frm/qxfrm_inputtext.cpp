// CLayerInputText. The finished text goes to the variable manager at once
// (CRoot::HighPriMsg) so that the variable is set before the next layer acts;
// a receiver may change this layer re-entrantly (the enter message may set a
// new capacity), so every step re-checks the buffer before writing.
#include "frm/qxfrm_inputtext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "input/qxinput.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

namespace {
const int WARN_MAXCHARS = 200;
}

CLayerInputText::~CLayerInputText() {
    free(m_entermsg);
    free(m_cursor);
    free(m_default);
}

void CLayerInputText::Error(const char* what) { qxfault_Report(qxfault_VALUE, "CLayerInputText(%s)\nError:\n%s", m_name, what); }

bool CLayerInputText::FitText(const char* text, size_t len, int capacity) {
    char* buf = (char*)calloc((size_t)capacity + 2, 1);
    if (!buf) {
        Error("out of memory");
        return false;
    }
    if (len > (size_t)capacity) len = (size_t)capacity;
    if (len) memcpy(buf, text, len);
    free(m_text);
    m_text = buf;
    m_maxchars = capacity;
    m_len = (int)len;
    m_cursorshown = false;
    m_ready = true;
    return true;
}

void CLayerInputText::TakeText(char* text) {
    if (m_maxchars <= 0) {
        CLayerFloatingText::TakeText(text);
        m_len = 0;
        m_cursorshown = false;
        return;
    }
    FitText(text, text ? strlen(text) : 0, m_maxchars);
    free(text);
}

void CLayerInputText::SetMaxChars(const char* key) {
    int n;
    if (!GetValue_INT(key, n)) return;
    if (n <= 0) {
        // No input buffer (a negative capacity is taken as none).
        free(m_text);
        m_text = nullptr;
        m_maxchars = 0;
        m_len = 0;
        m_cursorshown = false;
        m_ready = false;
        return;
    }
    if (n > WARN_MAXCHARS) qxfault_Report(qxfault_RANGE, "CLayerInputText(%s)\nWarning:\ninput_maxchars = %d", m_name, n);
    // The capacity changes only with its new buffer: when that cannot be
    // had, the old buffer, capacity and text stay as they were. A cursor
    // standing behind the text is not part of it.
    size_t len = m_text ? strlen(m_text) : 0;
    if (m_text && m_cursorshown && m_len >= 0 && (size_t)m_len < len) len = (size_t)m_len;
    FitText(m_text, len, n);
}

void CLayerInputText::TypeChar(int c) {
    if (!m_text || m_maxchars <= 0) return;
    if (m_len < m_maxchars) {
        m_text[m_len] = (char)c;
        m_len++;
        m_text[m_len] = 0;
    } else {
        // A full buffer ignores the key; a cursor standing behind the text
        // goes with the flag, so it cannot stay on show.
        m_text[m_len] = 0;
    }
    m_cursorshown = false;
    m_blinktimer = m_blinktime;
}

void CLayerInputText::DeleteChar() {
    if (!m_text || m_len <= 0) return;
    m_len--;
    m_text[m_len] = 0;
    m_cursorshown = false;
    m_blinktimer = m_blinktime;
}

void CLayerInputText::Finish() {
    m_blinktimer = -1.0f;
    if (m_cursorshown && m_text) m_text[m_len] = 0;
    m_enabled = false;

    const char* value = m_len > 0 && m_text ? m_text : (m_default ? m_default : "");
    size_t size = strlen(m_name) + strlen(value) + 16;
    char* msg = (char*)malloc(size);
    if (msg) {
        snprintf(msg, size, "varmgr.%s=%s", m_name, value);
        CRoot::HighPriMsg(msg);
        free(msg);
    }
    m_cursorshown = true;
    if (m_entermsg) {
        // A private copy: the receiver may replace the enter message.
        char* copy = strdup(m_entermsg);
        if (copy) {
            CRoot::HighPriMsg(copy);
            free(copy);
        }
    }
}

int CLayerInputText::ParseMsg(const char* key) {
    if (strstr(key, ".cursor")) {
        char* v = nullptr;
        if (GetValue_STR(key, &v)) {
            free(m_cursor);
            m_cursor = v;
        }
    } else if (strstr(key, ".blinkTime")) {
        GetValue_FLOAT(key, m_blinktime);
    } else if (strstr(key, ".entermsg")) {
        char* v = nullptr;
        if (GetValue_STR(key, &v)) {
            free(m_entermsg);
            m_entermsg = v;
        }
    } else if (strstr(key, ".addchar")) {
        if (!m_ready) return 1;
        char c[4];
        if (!GetValue_STR(key, c, 1) || !c[0]) {
            Error(key);
            return 1;
        }
        TypeChar((unsigned char)c[0]);
    } else if (strstr(key, ".addReturn")) {
        if (m_ready) Finish();
    } else if (strstr(key, ".delchar")) {
        if (m_ready && m_len > 0) DeleteChar();
    } else if (strstr(key, ".enableInput")) {
        bool v = m_enabled;
        if (!GetValue_BOOL(key, v)) {
            Error(key);
        } else if (m_maxchars == 0) {
            Error("max chars not set, cannot enable input");
        } else {
            m_enabled = v;
        }
    } else if (strstr(key, ".default")) {
        char* v = nullptr;
        if (GetValue_STR(key, &v)) {
            free(m_default);
            m_default = v;
        } else {
            Error(key);
        }
    } else if (strstr(key, ".max_chars")) {
        SetMaxChars(key);
    } else {
        return CLayerFloatingText::ParseMsg(key);
    }
    return 1;
}

void CLayerInputText::Action(float dt) {
    CActor::Action(dt);
    if (!m_enabled || !m_ready) return;

    while (qxinput_sEVENT* e = qxinput_GetEvent("Keyboard")) {
        if ((e->state & 3) != 1) continue;
        int c = e->character;
        if (c == 0) continue;
        if (c == 8) {
            DeleteChar();
        } else if (c == 10) {
            Finish();
        } else {
            TypeChar(c);
        }
    }
    qxinput_ClearEvent("Keyboard");

    if (!m_text || m_maxchars <= 0) return;
    m_blinktimer -= dt;
    if (m_blinktimer >= 0) return;
    m_blinktimer += m_blinktime;
    if (m_cursorshown) {
        m_text[m_len] = 0;
        m_cursorshown = false;
    } else {
        m_text[m_len] = m_cursor && m_cursor[0] ? m_cursor[0] : '_';
        m_text[m_len + 1] = 0;
        m_cursorshown = true;
    }
}
