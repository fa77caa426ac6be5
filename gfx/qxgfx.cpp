// The gfx table and the display: ids, reference counts, the four static
// buffers, the virtual display, colour keys, strips and colour conversion.
// Picture loading and tile maps live in qxgfx_load.cpp, textures in
// qxgfx_texture.cpp, line drawing in qxgfx_draw.cpp.
//
// Ids never move: the table grows by copying into a larger array, and a freed id
// is handed out again only once the array is full, so a stale id held by a layer
// does not silently start naming another picture at once.
#include "gfx/qxgfx.h"

#include <cstdlib>
#include <cstring>

#include "drv/drv_blit.h"
#include "gfx/qxgfx_drv.h"
#include "gfx/qxgfx_texture.h"
#include "sys/qxdebug.h"

// num_static_gfx counts the ids handed out since the last reset, cnt_static_gfx the entries
// allocated. Growing the table moves it in memory, so a pointer or reference into it may be stale
// after qxgfx_AllocGfx; keep the id and index again.
qxgfx_sGfxEntry* st_static_gfx = nullptr;
int num_static_gfx = 0;
int cnt_static_gfx = 0;

int qxgfx_displaywidth = 0;
int qxgfx_displayheight = 0;
int qxgfx_bitspixel = 0;
int qxgfx_pixsize = 0;
int qxgfx_refreshrate = 0;
unsigned char qxgfx_fullscreen = 0;
int qxgfx_displaychanged = 0;
int qxgfx_frame_counter = 0;
// Right and bottom are exclusive. The two sizes below are derived from this rectangle, so change
// it through qxgfx_SetVirtualDisplay, which updates all three together.
_RECT qxgfx_VD = {0, 0, 0, 0};
int qxgfx_VD_w = 0;
int qxgfx_VD_h = 0;
_RECT qxgfx_VD_old = {0, 0, 0, 0};
_RECT qxgfx_WD = {0, 0, 0, 0};
uint32_t qxgfx_palette[256];
uint32_t qxgfx_clearcolor = 0;
float qxgfx_window_scale = 1.0f;
unsigned char qxgfx_enable_singlebuffer = 0;
unsigned char qxgfx_enable_stretchwindow = 0;
unsigned char qxgfx_clientwindow = 0;
// Shared by all calls of the one-argument qxgfx_GetGFXptr: the next call reuses it, so it
// describes one picture at a time.
_surface qxgfx_sGfxBuffer;

queue<_RECT> qxgfx_dirtyrects;
queue<_RECT> qxgfx_free_dirtyrects;
queue<qxgfx_sDISPLAYMODE> qxgfx_displaymodes;

static const int kGrowBy = 20;
// The index is the id, in the same order as the getters in qxgfx_SetDisplayMode. The static
// entries hold these very pointers, which free_entry recognises by address.
static const char* const kStaticNames[4] = {"BACKBUFFER", "FRONTBUFFER", "STRETCHBUFFER1",
                                            "STRETCHBUFFER2"};

// ---------------------------------------------------------------------------
// Colour conversion

uint32_t qxgfx_ColorToPixel(uint32_t c, int bits) {
    // Colours are 0xRRGGBB, and each channel keeps only its top bits. In 16 bits 0xFF8040 becomes
    // 0xF800 | 0x400 | 8 = 0xFC08. An unknown depth gives 0.
    switch (bits) {
    case 15: return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
    case 16: return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F);
    case 24: return c & 0xFFFFFF;
    case 32: return c;
    // Three bits of red, three of green and two of blue: 0xFF8040 becomes 0xE0 | 0x10 | 1 = 0xF1.
    case 8: return ((c >> 16) & 0xE0) | ((c >> 11) & 0x1C) | ((c >> 6) & 3);
    default: return 0;
    }
}

uint32_t qxgfx_PixelToColor(uint32_t p, int bits) {
    // The low bits lost on the way to a pixel come back as zeros: 16-bit 0xFC08 gives 0xF88040,
    // not the 0xFF8040 it may have come from. Converting that colour again gives the same pixel,
    // so a colour read back still works as a key.
    switch (bits) {
    case 16: return ((p & 0x1F) << 3) | ((p & 0x7E0) << 5) | (((p & 0xFFFF) >> 11) << 19);
    case 15: return ((p & 0x1F) << 3) | ((p & 0x3E0) << 6) | ((p & 0x7C00) << 9);
    case 8: return ((p & 0x1C) << 11) | (((p & 0xFF) >> 5) << 21) | ((p & 3) << 6);
    case 24: return p & 0xFFFFFF;
    // The top byte is dropped here although qxgfx_ColorToPixel keeps it, so colours read back from
    // 32-bit pixels compare as plain 0xRRGGBB.
    case 32: return p & 0xFFFFFF;
    default: return 0;
    }
}

uint32_t qxgfx_ReadPixel(const unsigned char* p) {
    // The byte count is that of the display, not of a particular picture, and the low byte comes
    // first. Going byte by byte needs no alignment, which matters for 3-byte pixels.
    switch (qxgfx_pixsize) {
    case 1: return p[0];
    case 2: return p[0] | (p[1] << 8);
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    }
}

void qxgfx_WritePixel(unsigned char* p, uint32_t v) {
    switch (qxgfx_pixsize) {
    case 1: p[0] = (unsigned char)v; break;
    case 2: p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; break;
    case 3: p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; break;
    default:
        p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24;
        break;
    }
}

bool qxgfx_IsSupportedBitdepth(int bpp) {
    return bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}

// ---------------------------------------------------------------------------
// Table

static bool valid_id(int id) { return st_static_gfx && id >= 0 && id < num_static_gfx; }

// Frees what an entry owns and clears it; the names of ids 0-3 are literals.
static void free_entry(int id) {
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    drv_gfx_DeleteGfx(e.surface);
    delete e.texture;
    // Compared by address, not by text: a picture that was given the name "BACKBUFFER" owns a
    // strdup copy, which must be freed, while a static entry points at the literal.
    bool literal = false;
    for (const char* n : kStaticNames)
        if (e.name == n) literal = true;
    if (!literal) free(e.name);
    // The zeroed refcount is what marks the slot as free for qxgfx_AllocGfx.
    memset(&e, 0, sizeof(e));
}

// Hands out new ids until the array is full, then the first free slot from 4 up, and grows only
// when there is none: 20 entries first, then 40. The slot is not marked as used, so the caller
// must fill it before asking again, or a full table returns the same id twice. Out of memory gives
// 0.
int qxgfx_AllocGfx() {
    while (cnt_static_gfx <= num_static_gfx) {
        if (num_static_gfx > 4) {
            for (int id = 4; id < num_static_gfx; id++)
                if (st_static_gfx[id].refcount == 0) return id;
        }
        int cap = cnt_static_gfx + kGrowBy;
        qxgfx_sGfxEntry* a = (qxgfx_sGfxEntry*)calloc(cap, sizeof(qxgfx_sGfxEntry));
        if (!a) {
            CDebug::__nil__("qxgfx_AllocGfx(): out of memory");
            return 0;
        }
        // A flat copy: the surfaces, textures and names now belong to the new array, so only the
        // old array itself is freed.
        if (st_static_gfx) memcpy(a, st_static_gfx, sizeof(qxgfx_sGfxEntry) * num_static_gfx);
        free(st_static_gfx);
        st_static_gfx = a;
        cnt_static_gfx = cap;
    }
    return num_static_gfx++;
}

// Overwrites the pointers without freeing them, so an entry that owns something must go through
// free_entry first. The single reference belongs to whoever created the picture.
static void init_entry(qxgfx_sGfxEntry& e, drv_sGfx* surface, int w, int h) {
    e.refcount = 1;
    e.width = w;
    e.height = h;
    e.origin_x = 0;
    e.origin_y = 0;
    e.framecount = 0;
    e.rect.left = 0;
    e.rect.top = 0;
    e.rect.right = w;
    e.rect.bottom = h;
    e.colorkey_enabled = 0;
    e.colorkey = 0;
    e.texture = nullptr;
    e.name = nullptr;
    e.surface = surface;
    e.flags = 0;
}

int qxgfx_CreateGfxIdx(int id, int w, int h, bool cleared) {
    if (!valid_id(id)) return 0;
    drv_sGfx* s = nullptr;
    // With a width of 0 or less the entry is in use but has no surface. The other functions
    // therefore test the surface as well as the id.
    if (w > 0) {
        // Created before the old entry is freed, so that a failure leaves the old picture as it
        // was.
        s = drv_gfx_CreateGfx(w, h, cleared);
        if (!s) return 0;
    }
    // An entry still in use is replaced, not leaked.
    if (st_static_gfx[id].refcount != 0 || st_static_gfx[id].surface) free_entry(id);
    init_entry(st_static_gfx[id], s, w, h);
    return id;
}

int qxgfx_CreateGfx(int w, int h, const char* name) {
    CDebug::__nil__("qxgfx_CreateGfx(%d,%d,%s)", w, h, name ? name : "");
    int id = qxgfx_AllocGfx();
    // Refuses the ids of the static buffers, and with them the 0 that reports a failed allocation.
    if (id < 4) return 0;
    // On failure the id stays unused with a refcount of 0, and qxgfx_AllocGfx finds it again once
    // the array is full.
    if (!qxgfx_CreateGfxIdx(id, w, h)) return 0;
    // The entry owns this copy; free_entry releases it with free, the partner of strdup.
    if (name) st_static_gfx[id].name = strdup(name);
    return id;
}

drv_sGfx* qxgfx_CreateSurface(int w, int h) { return drv_gfx_CreateGfx(w, h); }

int qxgfx_CloneGfx(int src, const char* name) {
    if (!valid_id(src)) return 0;
    qxgfx_sGfxEntry& s = st_static_gfx[src];
    // The surface's size is taken because the entry's height may be that of one frame: a 128-row
    // strip split into 4 frames reports 32, but all 128 rows must be copied. The clone itself
    // starts unsplit, with origin 0 and no texture.
    int w = s.surface ? s.surface->width : s.width;
    int h = s.surface ? s.surface->height : s.height;
    int id = qxgfx_CreateGfx(w, h, name);
    if (!id) return 0;
    // Indexed afresh, as is the source below: qxgfx_CreateGfx may have moved the table, and the
    // reference s is not used after it.
    qxgfx_sGfxEntry& d = st_static_gfx[id];
    drv_sGfx* ds = d.surface;
    drv_sGfx* ss = st_static_gfx[src].surface;
    if (ds && ss) {
        drv_gfx_Written(ds);
        // Copies the whole pixel block at once, which relies on both surfaces having the same size
        // and row layout.
        memcpy(ds->pixels, ss->pixels, ds->size);
        if (ss->mask && ds->mask) memcpy(ds->mask, ss->mask, (size_t)ds->width * ds->height);
    }
    if (st_static_gfx[src].colorkey_enabled) qxgfx_SetColorKey(id, st_static_gfx[src].colorkey);
    return id;
}

void qxgfx_AddRef(int id) {
    if (valid_id(id)) st_static_gfx[id].refcount++;
}

// Never drops the last reference and so never frees: a refcount of 1 stays 1. The final release is
// left to qxgfx_ReleaseGfx.
int qxgfx_ReleaseRef(int id) {
    if (!valid_id(id)) return 0;
    if (st_static_gfx[id].refcount > 1) st_static_gfx[id].refcount--;
    return st_static_gfx[id].refcount;
}

// Gives back one reference and frees the picture with the last one. The static buffers are refused
// here; qxgfx_ReleaseStaticGfx accepts them.
void qxgfx_ReleaseGfx(int id) {
    if (id < 4 || !valid_id(id)) return;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    if (e.refcount <= 0) return;
    e.refcount--;
    if (e.refcount > 0) {
        CDebug::__nil__("ReleaseGfx %d, %s, references left: %d", id, e.name ? e.name : "",
                        e.refcount);
        return;
    }
    CDebug::__nil__("DeleteGfx %d, %s", id, e.name ? e.name : "");
    free_entry(id);
}

// Releases one reference of the first picture in use whose name contains the text. "ALL" gets its
// special meaning only when no such name contains it; then every picture from id 4 up loses one
// reference, so shared ones survive. Returns 0 when something was found, 1 otherwise.
int qxgfx_ReleaseGfx(const char* part) {
    if (!part || !st_static_gfx) return 1;
    for (int id = 4; id < num_static_gfx; id++) {
        const char* n = st_static_gfx[id].name;
        if (n && st_static_gfx[id].refcount > 0 && strstr(n, part)) {
            qxgfx_ReleaseGfx(id);
            return 0;
        }
    }
    if (strcmp(part, "ALL") == 0) {
        for (int id = 4; id < num_static_gfx; id++) qxgfx_ReleaseGfx(id);
        return 0;
    }
    return 1;
}

void qxgfx_ReleaseStaticGfx(int id) {
    if (!valid_id(id)) return;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    if (e.refcount <= 0) return;
    e.refcount--;
    if (e.refcount > 0) return;
    CDebug::__nil__("DeleteStaticGfx %d, %s", id, e.name ? e.name : "");
    free_entry(id);
}

// Frees the entry whatever its refcount, static buffers included, so other holders of the id are
// left with an empty entry.
void qxgfx_DeleteGfx(int id) {
    if (!valid_id(id)) return;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    if (e.refcount == 0 && !e.surface && !e.name && !e.texture) return;
    CDebug::__nil__("DeleteGfx %d, %s", id, e.name ? e.name : "");
    free_entry(id);
}

// Deletes only the first picture whose name contains the text. Unlike the release by name it
// reports failure with -1.
int qxgfx_DeleteGfx(const char* part) {
    if (!part || !st_static_gfx) return -1;
    for (int id = 4; id < num_static_gfx; id++) {
        const char* n = st_static_gfx[id].name;
        if (n && strstr(n, part)) {
            qxgfx_DeleteGfx(id);
            return 0;
        }
    }
    return -1;
}

// Empties the static buffers too, but keeps the array and the number of ids: old ids remain valid
// indexes of empty entries.
void qxgfx_ReleaseAll() {
    CDebug::__nil__("qxgfx_ReleaseAll() : %d buffers", num_static_gfx);
    if (!st_static_gfx) return;
    for (int id = 0; id < num_static_gfx; id++) {
        qxgfx_sGfxEntry& e = st_static_gfx[id];
        if (e.refcount != 0 || e.surface || e.texture || e.name) free_entry(id);
    }
}

// Gives ids 0 to 3 only on an empty table, so it must run before any picture is created. The
// entries stay empty until qxgfx_SetDisplayMode fills them.
static void reserve_static_entries() {
    for (int i = 0; i < 4; i++) qxgfx_AllocGfx();
}

void qxgfx_ResetGfxArray() {
    qxgfx_ReleaseAll();
    free(st_static_gfx);
    st_static_gfx = nullptr;
    num_static_gfx = 0;
    cnt_static_gfx = 0;
    reserve_static_entries();
}

int qxgfx_GetGfxIdx(const char* name) {
    if (!name || !st_static_gfx) return 0;
    for (int id = 4; id < num_static_gfx; id++) {
        const char* n = st_static_gfx[id].name;
        // The first exact match decides. Since the search starts at id 4, 0 can only mean that no
        // such picture is in use.
        if (n && strcmp(n, name) == 0) return st_static_gfx[id].refcount != 0 ? id : 0;
    }
    return 0;
}

const char* qxgfx_GetGfxName(int id) { return valid_id(id) ? st_static_gfx[id].name : nullptr; }
int qxgfx_GetGfxWidth(int id) { return valid_id(id) ? st_static_gfx[id].width : 0; }
// For a split strip this is the height of one frame, not of the whole picture.
int qxgfx_GetGfxHeight(int id) { return valid_id(id) ? st_static_gfx[id].height : 0; }

int qxgfx_GetNumGfx() {
    int n = 0;
    for (int id = 4; id < num_static_gfx; id++)
        if (st_static_gfx[id].refcount != 0 && st_static_gfx[id].surface) n++;
    return n;
}

unsigned char* qxgfx_GetGFXptr(int id) { return qxgfx_GetGFXptr(id, &qxgfx_sGfxBuffer); }

unsigned char* qxgfx_GetGFXptr(int id, _surface* s) {
    return drv_gfx_GetGFXptr(valid_id(id) ? st_static_gfx[id].surface : nullptr, s);
}

unsigned char* qxgfx_GetGFXptr(int id, _surface* s, _RECT* r) {
    unsigned char* p = qxgfx_GetGFXptr(id, s);
    // Only s->data moves to the corner of r; the returned pointer still marks the start of the
    // pixels. With left 10, top 2, a pitch of 640 and 2 bytes per pixel the shift is 2 * 640 + 20
    // = 1300 bytes. r is not clipped here.
    if (p && s && r) s->data += r->top * s->pitch + r->left * s->bytespixel;
    return p;
}

void qxgfx_UnGetGFXptr(int id) {
    if (valid_id(id)) drv_gfx_UnGetGFXptr(st_static_gfx[id].surface);
}

unsigned char* qxgfx_GetMaskPtr(int id, _surface* s) {
    return drv_gfx_GetMaskptr(valid_id(id) ? st_static_gfx[id].surface : nullptr, s);
}

void qxgfx_SetOrigin(int id, int x, int y) {
    if (!valid_id(id)) return;
    st_static_gfx[id].origin_x = x;
    st_static_gfx[id].origin_y = y;
}

void qxgfx_GetOrigin(int id, int& x, int& y) {
    x = valid_id(id) ? st_static_gfx[id].origin_x : 0;
    y = valid_id(id) ? st_static_gfx[id].origin_y : 0;
}

void qxgfx_GetBoundingRect(int id, _RECT* r) {
    if (!r) return;
    if (!valid_id(id)) {
        *r = _RECT{0, 0, 0, 0};
        return;
    }
    // The origin shifts the picture's own rectangle: 32 x 32 with origin (-16, -16) gives (-16,
    // -16) to (16, 16). For a strip it covers one frame.
    const qxgfx_sGfxEntry& e = st_static_gfx[id];
    r->left = e.rect.left + e.origin_x;
    r->top = e.rect.top + e.origin_y;
    r->right = e.rect.right + e.origin_x;
    r->bottom = e.rect.bottom + e.origin_y;
}

void qxgfx_GetBoundingRect(int id, _RECT& r) { qxgfx_GetBoundingRect(id, &r); }

int qxgfx_SetFrameCount(int id, int mode, int n) {
    if (!valid_id(id)) return 0;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    // An earlier split is undone first, so that a new one starts from the full height: 4 frames of
    // 32 rows become 128 again before a split into 2 gives 64. The product equals the old height
    // only if that split left no remainder.
    if (e.framecount > 1) {
        e.height = e.height * e.framecount;
        e.rect.bottom = e.height;
        e.framecount = 0;
    }
    // Leaves the picture unsplit, and keeps the divisions below from dividing by zero.
    if (n <= 0) {
        e.framecount = 0;
        return 0;
    }
    // In mode 0 n is the number of frames, in mode 1 the height of one: for 128 rows, n = 4 in
    // mode 0 and n = 32 in mode 1 both give 4 frames of 32 rows. Only the entry changes, not the
    // surface.
    switch (mode) {
    case 0:
        e.height = e.height / n;
        e.rect.bottom = e.height;
        e.framecount = n;
        return n;
    case 1:
        e.framecount = e.height / n;
        e.height = n;
        e.rect.bottom = n;
        return e.framecount;
    default:
        return e.framecount;
    }
}

int qxgfx_GetFrameCount(int id) {
    if (!valid_id(id)) return 1;
    // An unsplit picture may hold 0 or 1; both are reported as one frame, so callers can divide by
    // the result.
    return st_static_gfx[id].framecount > 1 ? st_static_gfx[id].framecount : 1;
}

// ---------------------------------------------------------------------------
// Colour keys

void qxgfx_SetColorKey(int id, uint32_t color) {
    if (!valid_id(id)) return;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    // Remembered even without a surface, but then not switched on; qxgfx_EnableColorKey passes the
    // remembered key on later.
    e.colorkey = color;
    if (e.surface) {
        drv_gfx_SetColorKey(e.surface, color);
        drv_gfx_EnableColorKey(e.surface);
        e.colorkey_enabled = 1;
    }
}

void qxgfx_PrepareKeyedCopies(int id) {
    if (valid_id(id) && st_static_gfx[id].surface) drv_blit_PrepareKeyed(st_static_gfx[id].surface);
}

void qxgfx_EnableColorKey(int id) {
    if (!valid_id(id)) return;
    st_static_gfx[id].colorkey_enabled = 1;
    drv_gfx_SetColorKey(st_static_gfx[id].surface, st_static_gfx[id].colorkey);
    drv_gfx_EnableColorKey(st_static_gfx[id].surface);
}

void qxgfx_DisableColorKey(int id) {
    if (!valid_id(id)) return;
    st_static_gfx[id].colorkey_enabled = 0;
    drv_gfx_DisableColorKey(st_static_gfx[id].surface);
}

bool qxgfx_IsColorkeyEnabled(int id) { return valid_id(id) && st_static_gfx[id].colorkey_enabled; }

uint32_t qxgfx_GetColorKey(int id) { return valid_id(id) ? st_static_gfx[id].colorkey : 0; }

bool qxgfx_GetColorKey(int id, uint32_t* out) {
    if (!valid_id(id)) return false;
    // Written even when the key is switched off; the return value tells whether it is in force.
    // For an invalid id the output stays untouched.
    if (out) *out = st_static_gfx[id].colorkey;
    return st_static_gfx[id].colorkey_enabled != 0;
}

void qxgfx_SetColorKeyFromTOPLEFTpixel(int id) {
    if (!valid_id(id)) return;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    if (!e.surface || !e.surface->pixels) return;
    uint32_t key;
    qxgfx_CTexture* t = e.texture;
    // The texture's first pixel is preferred where there is one, because the surface's pixel is in
    // the display's format and may have lost low bits.
    if (t && t->m_tx.data && t->m_tx.width > 0 && t->m_tx.height > 0) {
        key = txPixelColor(&t->m_tx, t->m_tx.data);
    } else {
        uint32_t p = qxgfx_ReadPixel(e.surface->pixels);
        // A 16-bit pixel 0xF81F gives the key 0xF800F8, which converts back to exactly that pixel.
        key = qxgfx_PixelToColor(p, qxgfx_bitspixel);
    }
    e.colorkey = key;
    e.colorkey_enabled = 1;
    drv_gfx_SetColorKey(e.surface, key);
    drv_gfx_EnableColorKey(e.surface);
}

// The 8-bit conversions above use fixed bit fields and do not consult this table, so a changed
// entry does not alter their results.
void qxgfx_SetPalette(unsigned char i, uint32_t c) { qxgfx_palette[i] = c; }
uint32_t qxgfx_GetPalette(unsigned char i) { return qxgfx_palette[i]; }
int qxgfx_UpdatePalette() { return 0; }

// ---------------------------------------------------------------------------
// Clearing

static bool intersect(_RECT& r, const _RECT& c) {
    // Shrinks r in place, with right and bottom exclusive: rectangles that merely touch do not
    // overlap. After a false result r may be inside out and must not be used.
    if (r.left < c.left) r.left = c.left;
    if (r.top < c.top) r.top = c.top;
    if (r.right > c.right) r.right = c.right;
    if (r.bottom > c.bottom) r.bottom = c.bottom;
    return r.left < r.right && r.top < r.bottom;
}

// The blitters' clear fills in bursts; a buffer not in the display's format
// (none is made so) keeps the byte-wise fill.
static void fill_rect(drv_sGfx* s, const _RECT& r, uint32_t color) {
    // Expects the area as clear_buffer leaves it, not empty and inside the pixels; the loops below
    // do no clipping.
    drv_gfx_Written(s);
    const int bits = qxgfx_bitspixel;
    if (s->bitspixel == bits && (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32)) {
        _RECT area = r;
        drv_blit_Clear(s, color, &area);
        return;
    }
    uint32_t pixel = qxgfx_ColorToPixel(color, qxgfx_bitspixel);
    int bytes = s->bytespixel;
    unsigned char first[4];
    // Takes the bytes in memory order, so on a little-endian machine the low byte comes first, as
    // in qxgfx_WritePixel.
    memcpy(first, &pixel, 4);
    int w = r.right - r.left;
    for (int y = r.top; y < r.bottom; y++) {
        unsigned char* p = s->pixels + (size_t)y * s->pitch + (size_t)r.left * bytes;
        if (bytes == 1) {
            memset(p, first[0], w);
        } else if (bytes == 2) {
            uint16_t v = (uint16_t)pixel;
            for (int x = 0; x < w; x++) memcpy(p + x * 2, &v, 2);
        } else {
            for (int x = 0; x < w; x++) memcpy(p + x * bytes, first, bytes);
        }
    }
}

static int clear_buffer(int id, uint32_t color, _RECT* r, const _RECT& clip) {
    if (!valid_id(id) || !st_static_gfx[id].surface) return 1;
    drv_sGfx* s = st_static_gfx[id].surface;
    // Without r the whole buffer is cleared and the clip is ignored. With a virtual display from
    // (160, 120) to (480, 360), r from (0, 0) to (200, 200) clears only (160, 120) to (200, 200).
    // An area clipped away entirely counts as success; 1 means there is no buffer.
    _RECT bounds = {0, 0, s->width, s->height};
    _RECT area = bounds;
    if (r) {
        area = *r;
        if (!intersect(area, clip)) return 0;
    }
    // Whatever the clip says, never outside the pixels.
    if (!intersect(area, bounds)) return 0;
    fill_rect(s, area, color);
    return 0;
}

int qxgfx_ClearScreen(uint32_t color, _RECT* r) { return clear_buffer(0, color, r, qxgfx_VD); }

int qxgfx_ClearGfx(int id, uint32_t color, _RECT* r) {
    if (!valid_id(id)) return 1;
    // The clip is the entry's rectangle, so on a split strip a given r reaches only the first
    // frame, while a null r clears all frames.
    return clear_buffer(id, color, r, st_static_gfx[id].rect);
}

// ---------------------------------------------------------------------------
// Virtual display

void qxgfx_SetVirtualDisplay(int w, int h) {
    // Centres the area: 320 wide on a 640 display starts at 160. A size larger than the display
    // gives negative edges, such as -40 for 400 on 320; they are not clamped.
    int left = (qxgfx_displaywidth - w) >> 1;
    int top = (qxgfx_displayheight - h) >> 1;
    qxgfx_SetVirtualDisplay(left, top, left + w, top + h);
}

void qxgfx_SetVirtualDisplay(int left, int top, int right, int bottom) {
    qxgfx_VD.left = left;
    qxgfx_VD.top = top;
    qxgfx_VD.right = right;
    qxgfx_VD.bottom = bottom;
    qxgfx_VD_w = right - left;
    qxgfx_VD_h = bottom - top;
}

void qxgfx_SetVirtualDisplay(const _RECT& r) { qxgfx_SetVirtualDisplay(r.left, r.top, r.right, r.bottom); }

void qxgfx_SetVirtualDisplay(const _RECT* r) {
    if (r) qxgfx_SetVirtualDisplay(*r);
}

// There is one saved rectangle, not a stack: a second push before the pop replaces the first. The
// pop goes through qxgfx_SetVirtualDisplay so that the width and height follow.
void qxgfx_PushVirtualDisplay() { qxgfx_VD_old = qxgfx_VD; }

void qxgfx_PopVirtualDisplay() { qxgfx_SetVirtualDisplay(qxgfx_VD_old); }

// ---------------------------------------------------------------------------
// Life cycle and display

void qxgfx_ResetVarPool() {
    // Only forgets the table; the entries and the array must have been freed before, as qxgfx_Init
    // and qxgfx_Exit do.
    st_static_gfx = nullptr;
    num_static_gfx = 0;
    cnt_static_gfx = 0;
}

// The list holds pointers to rectangles it owns. The loop ends because GetBack takes each one out
// and returns null when none is left.
static void empty_rect_list(queue<_RECT>& q) {
    while (_RECT* r = q.GetBack()) delete r;
}

int qxgfx_Init(void* param) {
    // A second start releases what the first one made instead of losing it.
    if (st_static_gfx) {
        qxgfx_ReleaseAll();
        free(st_static_gfx);
    }
    qxgfx_ResetVarPool();
    qxgfx_displaywidth = 0;
    qxgfx_displayheight = 0;
    qxgfx_bitspixel = 0;
    qxgfx_pixsize = 0;
    qxgfx_VD = _RECT{0, 0, 0, 0};
    qxgfx_VD_w = qxgfx_VD_h = 0;
    qxgfx_VD_old = qxgfx_VD;
    qxgfx_WD = qxgfx_VD;
    qxgfx_fullscreen = 0;
    qxgfx_enable_singlebuffer = 0;
    qxgfx_enable_stretchwindow = 0;
    qxgfx_clientwindow = 0;
    qxgfx_window_scale = 1.0f;
    qxgfx_clearcolor = 0;
    qxgfx_displaychanged = 0;
    qxgfx_frame_counter = 0;
    qxgfx_InitTextState();
    reserve_static_entries();
    // Starting values that hold until a display mode is set; they are in place before the driver
    // starts.
    qxgfx_displaywidth = 320;
    qxgfx_displayheight = 240;
    qxgfx_bitspixel = 24;
    qxgfx_pixsize = 3;
    qxgfx_refreshrate = 0;
    return drv_gfx_Init(param);
}

int qxgfx_SetDisplayMode(int width, int height, int bpp, bool fullscreen, int refreshrate) {
    // A refused mode returns before anything here is touched, so the table and virtual display
    // stay as they were and the caller may simply try again.
    if (drv_gfx_SetDisplayMode(width, height, bpp, fullscreen, refreshrate) != 0) return 1;
    if (!st_static_gfx) reserve_static_entries();
    CDebug::__nil__("Creating static buffers");
    drv_sGfx* (*make[4])() = {drv_gfx_GetBackBuffer, drv_gfx_GetFrontBuffer,
                              drv_gfx_GetStretchBuffer, drv_gfx_GetStretchBuffer};
    for (int id = 0; id < 4; id++) {
        // The buffers of a previous mode go: nothing keeps pointers to them.
        free_entry(id);
        qxgfx_sGfxEntry& e = st_static_gfx[id];
        // The size comes from the globals, not from the arguments, so the driver's call above must
        // have brought them up to date.
        init_entry(e, make[id](), qxgfx_displaywidth, qxgfx_displayheight);
        e.name = (char*)kStaticNames[id];
    }
    // Each mode change resets the virtual display to the full display; a caller with a smaller one
    // must set it again.
    qxgfx_SetVirtualDisplay(qxgfx_displaywidth, qxgfx_displayheight);
    qxgfx_text_rect = qxgfx_VD;
    qxgfx_displaychanged++;
    CDebug::__nil__("Displaymode changed %d", qxgfx_displaychanged);
    qxgfx_LoadSysFont();
    return 0;
}

int qxgfx_ToggleFullscreen() {
    // A full mode change: the static buffers are replaced, so pixel pointers taken from them
    // before are stale.
    return qxgfx_SetDisplayMode(qxgfx_displaywidth, qxgfx_displayheight, qxgfx_bitspixel,
                                !qxgfx_fullscreen, qxgfx_refreshrate);
}

int qxgfx_FlipScreen(bool wait) {
    drv_sGfx* back = st_static_gfx && num_static_gfx > 0 ? st_static_gfx[0].surface : nullptr;
    int rc = drv_gfx_FlipScreen(back, wait);
    // Counts every call, even when the driver reports a failure. The text position returns to the
    // top left so that the next frame's text starts there.
    qxgfx_frame_counter++;
    qxgfx_text_xpos = 0;
    qxgfx_text_ypos = 0;
    return rc;
}

void qxgfx_WaitVBI() { drv_gfx_WaitVBI(); }

void qxgfx_Exit() {
    // The driver leaves the mode first and shuts down last, because freeing the pictures in
    // between still calls it.
    drv_gfx_ReleaseMode();
    qxgfx_ReleaseAll();
    free(st_static_gfx);
    qxgfx_ResetVarPool();
    empty_rect_list(qxgfx_dirtyrects);
    empty_rect_list(qxgfx_free_dirtyrects);
    while (qxgfx_sDISPLAYMODE* m = qxgfx_displaymodes.GetBack()) delete m;
    drv_gfx_Exit();
}

// ---------------------------------------------------------------------------
// Dirty rectangles: kept for the interface; the game redraws whole frames.

void qxgfx_EnableDirtyRect() {}
void qxgfx_DisableDirtyRect() {}
bool qxgfx_IsDirtyRectEnabled() { return false; }
int qxgfx_BLIT_DIRTY(int, int) { return 0; }
int qxgfx_VD_BLIT_DIRTY(int) { return 0; }

void qxgfx_AddDirtyRect(_RECT& r) {
    // Clipped in a copy, so the caller's rectangle stays unchanged.
    _RECT c = r;
    if (c.left < 0) c.left = 0;
    if (c.top < 0) c.top = 0;
    if (c.right > qxgfx_displaywidth) c.right = qxgfx_displaywidth;
    if (c.bottom > qxgfx_displayheight) c.bottom = qxgfx_displayheight;
    // Reuses a rectangle put back by qxgfx_FlushDirtyRect and allocates only when there is none.
    // Flushing moves rectangles between the two lists without deleting them; qxgfx_Exit deletes
    // both lists' contents.
    _RECT* slot = qxgfx_free_dirtyrects.GetBack();
    if (!slot) slot = new _RECT;
    *slot = c;
    qxgfx_dirtyrects.PutBack(slot);
}

void qxgfx_FlushDirtyRect() {
    while (_RECT* r = qxgfx_dirtyrects.GetBack()) qxgfx_free_dirtyrects.PutBack(r);
}
