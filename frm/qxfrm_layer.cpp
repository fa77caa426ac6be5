/*
 * Creates, deletes, addresses and places layers by text messages and runs them in z order. The
 * factory takes messages beginning with "layer.", keeps its list sorted and offers other messages
 * to its layers; each checks the name itself, then tries the shared keys before those of its own
 * class. Drawing helpers work out flags, the position on the parent and the part of the display a
 * plain image would paint. One last position is shared by all layers, and offsets count from it.
 * While a pass over the layers runs, deleted ones are parked, and they are destroyed only when the
 * outermost pass has ended.
 */
#include "frm/qxfrm_layer.h"

#include <cstdio>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"
#include "util/util.h"

// Shared by all layers: each position key stores the layer's new position here, and ".offset" of
// whichever layer comes next counts from it.
qx3d::CVec2<float> CLayer::last_position(0, 0);

namespace {
const int PIECE_MAX = 255;  // longest key of a block

// Compares only the beginning, since the value follows the word in the same string (".visible=1"
// is ".visible").
bool key_is(const char* key, const char* word) { return strncmp(key, word, strlen(word)) == 0; }

struct FlagName {
    const char* name;
    int value;
};

const FlagName flag_names[] = {
    {"BLIT_SRC_CKEY", BLIT_SRC_CKEY},         {"BLIT_SRC_INVCKEY", BLIT_SRC_INVCKEY},
    {"BLIT_DST_CKEY", BLIT_DST_CKEY},         {"BLIT_DST_INVCKEY", BLIT_DST_INVCKEY},
    {"BLIT_SRC_ALPHA", BLIT_SRC_ALPHA},       {"BLIT_DST_ALPHA", BLIT_DST_ALPHA},
    {"BLIT_SRC_INVALPHA", BLIT_SRC_INVALPHA}, {"BLIT_DST_INVALPHA", BLIT_DST_INVALPHA},
    {"BLIT_FXBLEND", BLIT_FXBLEND},           {"BLIT_STRETCH", BLIT_STRETCH},
    {"BLIT_ROTATE", BLIT_ROTATE},             {"BLIT_MIRROR_X", BLIT_MIRROR_X},
    {"BLIT_MIRROR_Y", BLIT_MIRROR_Y},         {"BLIT_RASTER", BLIT_RASTER},
    {"BLIT_SCANLINES", BLIT_SCANLINES},       {"BLIT_RANDOM", BLIT_RANDOM},
    {"BLIT_FXADD", BLIT_FXADD},               {"BLIT_FXSUB", BLIT_FXSUB},
    {"BLIT_FXMUL", BLIT_FXMUL},               {"BLIT_FXINVMUL", BLIT_FXINVMUL},
    {"BLIT_FXCOLOR", BLIT_FXCOLOR},           {"BLIT_FXDIFF", BLIT_FXDIFF},
    {"BLIT_FXDARKEN", BLIT_FXDARKEN},         {"BLIT_FXLIGHTEN", BLIT_FXLIGHTEN},
    {"BLIT_SPRITE", BLIT_SPRITE},             {"BLIT_MASK", BLIT_MASK},
    {"BLIT_SRC_CENTERED", (int)BLIT_SRC_CENTERED}, {"BLIT_DST_CENTERED", (int)BLIT_DST_CENTERED},
};
}  // namespace

// Finds the names anywhere in the text, so the separators do not matter:
// "BLIT_SRC_CKEY|BLIT_STRETCH" gives both flags combined. Unknown words are passed over, and a
// text without a known name gives 0.
int qxfrm_BlitFlagsByName(const char* text) {
    int flags = 0;
    for (const FlagName& f : flag_names)
        if (strstr(text, f.name)) flags |= f.value;
    return flags;
}

// Converts a coordinate to int, dropping the fraction (-3.7 gives -3). The limits come first
// because converting a float outside the int range is undefined; within 2^24 either way a float
// still holds every whole number exactly.
int qxfrm_ClampCoord(float v) {
    const float limit = 16777216.0f;  // 2^24
    if (!(v == v)) return 0;          // NaN
    if (v > limit) return (int)limit;
    if (v < -limit) return (int)-limit;
    return (int)v;
}

// ---------------------------------------------------------------- addressing

void CLayer::SetName(const char* name) {
    // The name buffer holds 63 characters and a terminator; a longer name is
    // cut there, so addressing never reads past it.
    size_t len = strlen(name);
    if (len > sizeof m_name - 1) len = sizeof m_name - 1;
    memcpy(m_name, name, len);
    m_name[len] = 0;
    // ExtractMessage compares this many characters, so the length must always be set together with
    // the name.
    m_namelen = (int)len;
}

// Returns the key part of a message addressed to this layer, or null. For a layer "menu_title",
// "menu_*.visible=1" stops matching at the star and gives ".visible=1". For a layer "menu",
// "menu_title.xpos=3" gives null, as the name is followed by neither a star, a dot nor a blank.
const char* CLayer::ExtractMessage(const char* msg) {
    int i = 0;
    for (; i < m_namelen; i++) {
        // A message shorter than the name fails here at its terminator, so nothing behind it is
        // read.
        if (msg[i] == m_name[i]) continue;
        if (msg[i] != '*') return nullptr;
        break;
    }
    const char* k = msg + i;
    // A "*" where the comparison stopped (or right after the whole name)
    // matches the rest of any name.
    if (*k == '*') k++;
    if (*k == '.') return k;
    if (*k == ' ' || *k == '\t') {
        while (*k == ' ' || *k == '\t') k++;
        return k;
    }
    return nullptr;
}

// Returns 0 only when the message is not addressed to this layer. A block counts as handled even
// if some of its keys were not understood.
int CLayer::Message(const char* msg) {
    const char* k = ExtractMessage(msg);
    if (!k) return 0;
    if (k[0] != '{') return parse_shared(k) ? 1 : ParseMsg(k);

    // A block: "{key=value;key=value;..." -> ".key=value" for each piece.
    const char* p = k + 1;
    // The pieces are applied one after the other: "{xpos=3;ypos=4" acts like ".xpos=3" followed by
    // ".ypos=4".
    for (int member = 0;; member++) {
        qxfault_CKeepOrigin keep(qxfault_BlockMember(member));
        const char* end = strchr(p, ';');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        // An empty piece ends the block, so a trailing ";" is harmless, but whatever follows ";;"
        // is not read.
        if (n == 0) break;
        // Room for the added dot, PIECE_MAX characters and the terminator.
        char piece[PIECE_MAX + 2];
        // Ends the block here; the pieces before this one have already taken effect.
        if (n > PIECE_MAX) {
            qxfault_Report(qxfault_SYNTAX, "CLayer(%s)\nBlock key too long: %s", m_name, msg);
            break;
        }
        piece[0] = '.';
        memcpy(piece + 1, p, n);
        piece[n + 1] = 0;
        if (!parse_shared(piece)) ParseMsg(piece);
        if (!end) break;
        p = end + 1;
    }
    return 1;
}

int CLayer::SendMsg(const char* msg) {
    CRoot::PostMsg(msg);
    return 1;
}

// ---------------------------------------------------------------- shared keys

int CLayer::ParseMsg(const char* key) {
    // Message has already tried the shared keys; this second try serves callers that come to
    // ParseMsg directly.
    if (parse_shared(key)) return 1;
    qxfault_Report(qxfault_UNKNOWN, "CLayer(%s)\nUnknown key: %s", m_name, key);
    return 0;
}

void CLayer::bad_value(const char* key) {
    qxfault_Report(qxfault_VALUE, "CLayer(%s)\nvalue cannot be read: %s", m_name, key);
}

// Returns 1 as soon as the key is recognised, even when its value cannot be read, so the layer's
// own class is not asked about it as well. 0 passes the key on.
int CLayer::parse_shared(const char* key) {
    if (key_is(key, ".visible")) {
        if (!GetValue_BOOL(key, m_visible)) bad_value(key);
    } else if (key_is(key, ".xypos")) {
        if (!GetValue_Vec2f(key, m_pos)) bad_value(key);
        last_position = m_pos;
    } else if (key_is(key, ".xpos")) {
        if (!GetValue_FLOAT(key, m_pos.x)) bad_value(key);
        // The whole position becomes the new base, including the y this key did not touch.
        last_position = m_pos;
    } else if (key_is(key, ".ypos")) {
        if (!GetValue_FLOAT(key, m_pos.y)) bad_value(key);
        last_position = m_pos;
    } else if (key_is(key, ".offset")) {
        qx3d::CVec2<float> d(0, 0);
        // With a last position of (100, 50), an offset of (10, 5) places the layer at (110, 55).
        // That is then the new base, so a row of layers can each be placed relative to the one
        // before.
        if (GetValue_Vec2f(key, d)) m_pos = d + last_position;
        else bad_value(key);
        last_position = m_pos;
    } else if (key_is(key, ".cliprect")) {
        if (GetValue_RECT(key, m_cliprect)) {
            // Far beyond any screen, but small enough that sizes and offsets
            // computed from it never overflow.
            int* v[] = {&m_cliprect.left, &m_cliprect.top, &m_cliprect.right, &m_cliprect.bottom};
            for (int* p : v) *p = qxfrm_ClampCoord((float)*p);
            // A rectangle without width or height, such as 0,0,0,0, switches clipping off.
            m_clip = !(m_cliprect.left == m_cliprect.right || m_cliprect.top == m_cliprect.bottom);
        } else {
            bad_value(key);
        }
    } else if (key_is(key, ".blitfx.angle")) {
        // Skips the eight characters of ".blitfx.", so the reader gets "angle=...". The other
        // effect keys do the same.
        if (!GetValue_FLOAT(key + 8, m_blitfx.angle)) bad_value(key);
    } else if (key_is(key, ".blitfx.scale_x")) {
        // Goes into m_scale rather than m_blitfx; PrepareDraw copies it over and sets the stretch
        // flag when it differs from 1.
        if (!GetValue_FLOAT(key + 8, m_scale.x)) bad_value(key);
    } else if (key_is(key, ".blitfx.scale_y")) {
        if (!GetValue_FLOAT(key + 8, m_scale.y)) bad_value(key);
    } else if (strncmp(key, ".blitfx.fixalpha", 15) == 0) {
        if (GetValue_FLOAT(key + 8, m_blitfx.fixalpha) && (m_blitfx.fixalpha < 0 || m_blitfx.fixalpha > 1))
            qxfault_Report(qxfault_RANGE, "CLayer(%s)\nblitfx.fixalpha takes 0 to 1: %s", m_name, key);
    } else if (key_is(key, ".blitfx.color")) {
        // Read into a local first, so an unreadable value leaves the colour as it was.
        unsigned int c;
        if (GetValue_COLOR(key + 8, c)) m_blitfx.color = c;
        else bad_value(key);
    } else if (key_is(key, ".blitflag")) {
        parse_blitflag(key);
    } else if (key_is(key, ".setparent")) {
        parse_setparent(key);
    } else if (key_is(key, ".script")) {
        parse_script(key);
    } else {
        return 0;
    }
    return 1;
}

// Takes a number or, failing that, flag names. The result replaces all flags, including those
// PrepareDraw has added; the next draw adds these again where they are needed.
void CLayer::parse_blitflag(const char* key) {
    int v;
    if (GetValue_INT(key, v)) {
        m_blitflags = v;
    } else {
        m_blitflags = qxfrm_BlitFlagsByName(key);
    }
    if (m_blitflags == 0) qxfault_Report(qxfault_VALUE, "CLayer(%s)\nInvalid blitflag: %s", m_name, key);
}

void CLayer::parse_setparent(const char* key) {
    char name[PIECE_MAX + 1];
    if (!GetValue_STR(key, name, PIECE_MAX)) {
        qxfault_Report(qxfault_VALUE, "CLayer(%s)\nInvalid arguments: %s", m_name, key);
        return;
    }
    // The cast requires that gl_root, when set, is a CRoot.
    CRoot* root = static_cast<CRoot*>(CActor::gl_root);
    CActor* parent = root ? root->FindActor(name) : nullptr;
    // An unknown name leaves the present parent in place.
    if (!parent) {
        qxfault_Report(qxfault_UNKNOWN, "CLayer(%s)\nParent not found: %s", m_name, name);
        return;
    }
    SetParent(parent);
}

void CLayer::parse_script(const char* key) {
    m_skript_from = qxfault_origin;
    char value[PIECE_MAX + 1];
    // With "parse=" the value itself is run as a script line; otherwise it names a script file.
    const char* parse = strstr(key, "parse=");
    try {
        if (parse) {
            if (GetValue_STR(parse, value, PIECE_MAX)) ParseLine(value);
        } else if (GetValue_STR(key, value, PIECE_MAX)) {
            ParseSkriptFile(value);
        }
    } catch (const char* e) {
        qxfault_Report(qxfault_SYNTAX, "CLayer(%s)\nParseScriptFile(%s) Error:\n%s", m_name, value, e);
    }
}

// ---------------------------------------------------------------- drawing rule

bool CLayer::PrepareDraw(float& x, float& y, bool need_ready) {
    if (!m_visible || (need_ready && !m_ready)) return false;
    if (m_viewangle != 0) {
        m_blitflags |= BLIT_ROTATE;
        // A view angle other than 0 takes the place of an angle given by ".blitfx.angle".
        m_blitfx.angle = GetViewAngleD();
    }
    if (m_scale.x != 1 || m_scale.y != 1) {
        m_blitflags |= BLIT_STRETCH;
        m_blitfx.scale_x = m_scale.x;
        m_blitfx.scale_y = m_scale.y;
    }
    PositionOnParent(x, y);
    return true;
}

// Turns the layer's position by the parent's view angle, then adds the parent's position. With the
// parent at (100, 50) turned so that cos is 0 and sin is 1, a layer at (10, 0) lands at (100, 60).
// Only the direct parent counts; its own parent is not looked at.
void CLayer::PositionOnParent(float& x, float& y) const {
    x = m_pos.x;
    y = m_pos.y;
    if (!m_parent) return;
    if (m_parent->m_viewangle != 0) {
        float c = m_parent->m_viewcos, s = m_parent->m_viewsin;
        // Both results are computed before either is stored, as each needs the old x and y.
        float rx = x * c - y * s, ry = x * s + y * c;
        x = rx;
        y = ry;
    }
    x += m_parent->m_pos.x;
    y += m_parent->m_pos.y;
}

// Gives the display pixels that an image of w by h, shifted by dx and dy, would paint if drawn
// without any effect. False when clipping, rotation, scaling or a flag outside also_plain could
// make the painted area differ, or when dest is not 0. An image wholly off the display still
// answers true, with an empty area.
bool CLayer::PlainArea(int dest, int dx, int dy, long long w, long long h, _RECT& area, int also_plain) const {
    if (dest != 0 || !m_visible || m_clip || (m_blitflags & ~also_plain) != 0) return false;
    if (m_viewangle != 0 || m_scale.x != 1 || m_scale.y != 1) return false;
    if (num_static_gfx <= 0 || !st_static_gfx[0].surface) return false;
    // The frame every draw into the display is clipped to takes in all of
    // its pixels, so the draw paints its whole area on them.
    const drv_sGfx* s = st_static_gfx[0].surface;
    const long long sw = s->width, sh = s->height;
    if (qxgfx_VD.left > 0 || qxgfx_VD.top > 0 || qxgfx_VD.right < sw || qxgfx_VD.bottom < sh) return false;
    float fx, fy;
    PositionOnParent(fx, fy);
    // Summed in 64 bits, so large sizes added to clamped coordinates cannot overflow.
    const long long x = (long long)qxfrm_ClampCoord(fx) + qxgfx_VD.left + dx;
    const long long y = (long long)qxfrm_ClampCoord(fy) + qxgfx_VD.top + dy;
    // Cuts to the surface: x = -10 and w = 100 on a width of 320 give left 0 and right 90.
    auto cut = [](long long v, long long hi) { return (int)(v < 0 ? 0 : v > hi ? hi : v); };
    area = _RECT{cut(x, sw), cut(y, sh), cut(x + w, sw), cut(y + h, sh)};
    return true;
}

bool CLayer::PlainOverDisplay(int dest, int dx, int dy, long long w, long long h, int also_plain) const {
    _RECT a;
    if (!PlainArea(dest, dx, dy, w, h, a, also_plain)) return false;
    const drv_sGfx* s = st_static_gfx[0].surface;
    // The area was cut to the surface, so touching all four edges means it covers every pixel.
    return a.left == 0 && a.top == 0 && a.right == s->width && a.bottom == s->height;
}

// Each call needs its end_clip, which takes the pushed display off again; otherwise later layers
// would be clipped too. The rectangle is used as given, not moved by the layer's position.
void CLayer::begin_clip() {
    qxgfx_PushVirtualDisplay();
    qxgfx_SetVirtualDisplay(m_cliprect);
}

void CLayer::end_clip() { qxgfx_PopVirtualDisplay(); }

// ---------------------------------------------------------------- factory

int SortZorder(const void* a, const void* b) {
    const CLayer* la = *(const CLayer* const*)a;
    const CLayer* lb = *(const CLayer* const*)b;
    return la->m_zorder < lb->m_zorder ? -1 : 1;
}

// The list holds pointers, so a and b point to pointers. Lower z comes first, and equal z falls
// back on the creation number, which gives every pair of layers a definite order.
int SortZorderCreated(const void* a, const void* b) {
    const CLayer* la = *(const CLayer* const*)a;
    const CLayer* lb = *(const CLayer* const*)b;
    if (la->m_zorder != lb->m_zorder) return la->m_zorder < lb->m_zorder ? -1 : 1;
    return la->m_created < lb->m_created ? -1 : (la->m_created > lb->m_created ? 1 : 0);
}

CLayerFactory::~CLayerFactory() {
    while (CLayer* l = m_layers.GetBack()) delete l;
    // Frees the layers that were already out of the list but still parked.
    flush_deleted();
}

void CLayerFactory::Action(float dt) {
    // A counter rather than a flag, because a layer's action may send a message that starts a pass
    // within this one. While it is above 0, a layer may delete itself and still return safely from
    // its own call.
    m_passes++;
    for (CLayer* l = m_layers.GetFirst(); l; l = m_layers.GetNext()) l->Action(dt);
    m_passes--;
    flush_deleted();
}

CLayer* CLayerFactory::CoveringLayer(int dest) {
    CLayer* cover = nullptr;
    for (int i = 0; i < m_layers.Count(); i++) {
        CLayer* l = m_layers[i];
        if (!l) break;
        // The search goes on after a hit, since the last one in the list is the topmost and hides
        // the most.
        if (l->CoversFrame(dest)) cover = l;
    }
    return cover;
}

// The first in the list has the lowest z and is drawn first; an empty list gives false.
bool CLayerFactory::FirstPaintedArea(int dest, _RECT& area) {
    CLayer* first = m_layers[0];
    return first && first->PaintsArea(dest, area);
}

void CLayerFactory::Draw(int dest) {
    // The marks are set before the pass: a layer created during it is drawn.
    if (CLayer* cover = CoveringLayer(dest)) {
        for (int i = 0; i < m_layers.Count(); i++) {
            CLayer* l = m_layers[i];
            if (!l || l == cover) break;
            // Only a layer whose draw does nothing but paint may be left out; others below the
            // cover still get their Draw.
            l->m_covered = l->OnlyPaints();
        }
    }
    m_passes++;
    for (CLayer* l = m_layers.GetFirst(); l; l = m_layers.GetNext()) {
        if (l->m_covered) {
            // The mark holds for one pass only, so the layer is drawn again once nothing covers
            // it.
            l->m_covered = false;
            continue;
        }
        l->Draw(dest);
    }
    m_passes--;
    flush_deleted();
}

// Returns 1 for anything beginning with "layer.", whether or not a layer felt addressed. As
// "create" and "delete" are compared as beginnings, a layer whose name starts with either word
// cannot be reached by name.
int CLayerFactory::Message(const char* msg) {
    if (strncmp(msg, "layer.", 6) != 0) return 0;
    const char* text = msg + 6;
    if (strncmp(text, "create", 6) == 0) {
        CreateNewLayer(msg);
    } else if (strncmp(text, "delete", 6) == 0) {
        DeleteLayer(msg);
    } else {
        // Index order rather than the cursor: a message may arrive while an
        // Action or Draw pass is using the cursor.
        m_passes++;
        for (int i = 0; i < m_layers.Count(); i++) {
            CLayer* l = m_layers[i];
            if (!l) break;
            l->Message(text);
        }
        m_passes--;
        flush_deleted();
    }
    return 1;
}

CActor* CLayerFactory::IsActor(const char* name) {
    for (int i = 0; i < m_layers.Count(); i++) {
        CLayer* l = m_layers[i];
        if (l && strcmp(l->m_name, name) == 0) return l;
    }
    return CActor::IsActor(name);
}

CLayer* CLayerFactory::CreateAddLayer(const char* className) { return qxfrm_CreateLayerClass(className); }

// Looks for the exact name first, then for a beginning if the name has a star. The star is taken
// to be the last character: "menu_*" compares five characters, and "*" alone finds the first layer
// there is.
CLayer* CLayerFactory::FindLayer(const char* name) {
    if (!name || !name[0]) return nullptr;
    for (int i = 0; i < m_layers.Count(); i++) {
        CLayer* l = m_layers[i];
        if (l && strcmp(l->m_name, name) == 0) return l;
    }
    if (!strchr(name, '*')) return nullptr;
    size_t prefix = strlen(name) - 1;
    for (int i = 0; i < m_layers.Count(); i++) {
        CLayer* l = m_layers[i];
        if (l && strncmp(l->m_name, name, prefix) == 0) return l;
    }
    return nullptr;
}

void CLayerFactory::CreateNewLayer(const char* msg) {
    char copy[1024 + 1];
    snprintf(copy, sizeof copy, "%s", msg);
    // Start out empty: if the splitting below is broken off by an exception, the items not reached
    // stay empty and the checks after it report them.
    char name[PIECE_MAX + 1] = "", cls_item[PIECE_MAX + 1] = "", z_item[PIECE_MAX + 1] = "";
    try {
        char* p = util::GetSubstring(copy, name, ' ', PIECE_MAX);
        p = util::GetSubstring(p, cls_item, ' ', PIECE_MAX);
        util::GetSubstring(p, z_item, ' ', PIECE_MAX);
    } catch (const char*) {
    }
    if (!name[0]) {
        qxfault_Report(qxfault_SYNTAX, "CreateNewLayer()\nError: invalid values: %s\n", msg);
        return;
    }
    char cls[PIECE_MAX + 1];
    if (!GetValue_STR(cls_item, cls, PIECE_MAX)) {
        qxfault_Report(qxfault_SYNTAX, "CreateNewLayer(%s)\nError: Missing classname\n", name);
        return;
    }
    int z;
    if (!GetValue_INT(z_item, z)) {
        qxfault_Report(qxfault_SYNTAX, "CreateNewLayer(%s)\nError: Missing zorder\n", name);
        return;
    }
    CLayer* l = CreateAddLayer(cls);
    if (!l) {
        qxfault_Report(qxfault_UNKNOWN, "CreateNewLayer(%s)\nError: Class %s not found\n", name, cls);
        return;
    }
    l->SetZOrder(z);
    // Names are not checked for duplicates; layers sharing one all react to its messages.
    l->SetName(name);
    // Layers of equal z stay in the order they were created, so a script's
    // later layer is drawn over an earlier one. The list is always in this
    // order (z never changes after creation), so the new layer is put in at
    // its place rather than the list sorted again for each of a state's many
    // layers.
    static int created = 0;
    // z and this number must be set before the insertion, which sorts by both.
    l->m_created = ++created;
    m_layers.PutSorted(l, SortZorderCreated);
}

void CLayerFactory::DeleteLayer(const char* msg) {
    char copy[1024 + 1];
    snprintf(copy, sizeof copy, "%s", msg);
    char name[PIECE_MAX + 1] = "";
    try {
        util::GetSubstring(copy, name, ' ', PIECE_MAX);
    } catch (const char*) {
    }
    CLayer* l = FindLayer(name);
    if (!l) {
        qxfault_Report(qxfault_UNKNOWN, "DeleteLayer::layer %s not found\n", name);
        return;
    }
    // Removes every match, not just the first: all layers of the same name, or with "menu_*" all
    // whose names begin with "menu_". Taking each out of the list first lets FindLayer move on to
    // the next.
    while (l) {
        m_layers.Remove(l);
        // A layer deleted while a pass (or its own message) is running is
        // destroyed when the pass is over, so nothing runs on freed memory.
        if (m_passes > 0)
            m_deleted.PutBack(l);
        else
            delete l;
        l = FindLayer(name);
    }
}

void CLayerFactory::flush_deleted() {
    // An inner pass ending inside another leaves the count above 0, so parked layers wait for the
    // outer one, which may still be using them.
    if (m_passes > 0) return;
    while (CLayer* l = m_deleted.GetBack()) delete l;
}
