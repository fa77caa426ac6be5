// The keys layer: bindings of keys to messages, looked at once per frame.
#include "frm/qxfrm_layerkeys.h"

#include <cstdlib>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "input/qxinput.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A key name of the input library or a code 0 to 255; -1 for neither.
int key_code(const char* word) {
    char* end = nullptr;
    long n = strtol(word, &end, 10);
    // A word that is a number to its end is taken as a code and not looked up as a name: "65"
    // gives 65, "300" gives -1, while "F2" goes on to the lookup.
    if (end != word && *end == 0) return n >= 0 && n <= 255 ? (int)n : -1;
    int id = qxinput_GetEventId(word);
    return id > 0 && id <= 255 ? id : -1;
}

}  // namespace

CLayerKeys::CLayerKeys() { m_visible = false; }

bool CLayerKeys::bind(const char* value) {
    char* line = nullptr;
    if (!GetValue_LINE(value, &line)) return false;
    // bind_line cuts the line up in place and copies the message out, so the buffer can be freed
    // right after.
    bool ok = bind_line(line);
    free(line);
    return ok;
}

bool CLayerKeys::bind_line(char* line) {
    char* p = line;
    while (is_blank(*p)) p++;
    char* word = p;
    while (*p && !is_blank(*p)) p++;
    if (!*p) return false;  // a key without a message
    *p++ = 0;
    while (is_blank(*p)) p++;
    char* msg = p;
    if (*msg == '"') {
        msg++;
        if (char* close = strrchr(msg, '"')) *close = 0;
    }
    size_t len = strlen(msg);
    while (len > 0 && is_blank(msg[len - 1])) msg[--len] = 0;
    int code = key_code(word);
    // Checked before anything is stored, so a rejected value changes no binding. The longest
    // message is 255 characters, leaving room for the final zero.
    if (code < 0 || len == 0 || len >= (size_t)MSG_LEN) return false;
    int slot = 0;
    while (slot < m_count && m_codes[slot] != code) slot++;
    // The search ends at the key's old slot or at m_count. With 16 bindings a new key is refused,
    // but a bound one can still be replaced.
    if (slot == MAX_BINDINGS) return false;
    m_codes[slot] = code;
    memcpy(m_messages[slot], msg, len + 1);
    m_from[slot] = qxfault_origin;
    qxfault_Deferred(m_messages[slot]);
    if (slot == m_count) m_count++;
    return true;
}

int CLayerKeys::ParseMsg(const char* key) {
    bool ok = true;
    if (strstr(key, ".press"))
        ok = bind(key);
    else if (strstr(key, ".clear"))
        m_count = 0;
    else
        return CLayer::ParseMsg(key);  // the keys every layer has
    if (!ok) qxfault_Report(qxfault_VALUE, "CLayerKeys(%s)\nError:\n%s", m_name, key);
    return 1;
}

void CLayerKeys::Action(float dt) {
    CActor::Action(dt);
    for (int i = 0; i < m_count; i++) {
        qxinput_sEVENT* e = qxinput_GetState(m_codes[i], "Keyboard");
        // Of the two low bits only the first may be set: state 1 posts, 3 (held) does not. The
        // stored origin goes along, so the message carries the line that made the binding.
        if (e && (e->state & 3) == 1) CRoot::PostMsg(m_messages[i], m_from[i]);
    }
}
