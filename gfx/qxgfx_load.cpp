// Pictures by name: loading through the current stream with sharing by name,
// cutting tile maps (".map" files) into named buffers, reading textures from
// files, and screenshots. Everything here reads outside data, so every record of
// a tile map is bounds-checked against the file image and the picture before a
// byte of it is used.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "file/qxfile_drv.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "gfx/qxgfx_texture.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"

static const uint16_t kMapMagic = 0x304D;  // "M0"

int qxgfx_last_load_fault = qxgfx_LOAD_OK;

static bool valid_id(int id) { return st_static_gfx && id >= 0 && id < num_static_gfx; }

// ---------------------------------------------------------------------------
// Textures from files

int txReadTexture(const char* file, _texture* t) {
    if (!file || !t) return 1;
    int size = 0;
    bool checked = false;
    char* mem = qxfile_LoadToMemChecked(file, &size, &checked);
    if (!mem) {
        qxgfx_last_load_fault = qxgfx_LOAD_MISSING;
        return 1;
    }
    qxfile_sMAPFILE view = {mem, mem + size, mem};
    int rc = drv_tex_ReadTexture(&view, t, checked);
    free(mem);
    if (rc != 0) qxgfx_last_load_fault = qxgfx_LOAD_UNDECODABLE;
    return rc;
}

int qxgfx_CTexture::LoadTexture(const char* file, TxFormat f) {
    _texture decoded;
    if (txReadTexture(file, &decoded) != 0) return 1;
    if (f == TX_KEEP || f == decoded.format) {
        Adopt(&decoded);
        return 0;
    }
    _texture converted;
    if (txAllocTexture(&converted, decoded.width, decoded.height, f) != 0 ||
        txCopyTexture(&converted, &decoded) != 0) {
        txFreeTexture(&converted);
        txFreeTexture(&decoded);
        return 1;
    }
    txFreeTexture(&decoded);
    Adopt(&converted);
    return 0;
}

qxgfx_CTexture* qxgfx_loadtexture(const char* file) {
    qxgfx_CTexture* t = new qxgfx_CTexture();
    if (t->LoadTexture(file, TX_KEEP) != 0) {
        delete t;
        return nullptr;
    }
    return t;
}

// ---------------------------------------------------------------------------
// Pictures

namespace {

// A picture decoded row by row straight into the gfx buffer made for it.
struct PictureSink {
    const char* file;
    int id;                 // the buffer, once made
    bool not_made;          // no buffer could be made for the picture
    drv_sGfx* surface;
    txRowConverter conv;
    uint32_t topleft;       // the picture's own colour of its first pixel
    bool red_first;         // RGB(A) rows come red first
};

int sink_begin(void* user, int w, int h, int format, const uint32_t* palette) {
    PictureSink* p = (PictureSink*)user;
    int id = qxgfx_AllocGfx();
    // Every row of the picture is written below: the pixels need no clearing.
    if (id < 4 || !qxgfx_CreateGfxIdx(id, w, h, false) || !st_static_gfx[id].surface) {
        CDebug::__nil__("creategfx failed");
        if (id >= 4) qxgfx_DeleteGfx(id);
        p->not_made = true;
        return 1;
    }
    p->id = id;
    p->surface = st_static_gfx[id].surface;
    st_static_gfx[id].name = strdup(p->file);
    drv_gfx_Written(p->surface);
    // A new buffer's mask is 128 already: only a picture with alpha writes it.
    txInitRowConverter(&p->conv, format, p->red_first, palette, qxgfx_bitspixel, p->surface->bytespixel);
    return 0;
}

void sink_row(void* user, int y, unsigned char* row) {
    PictureSink* p = (PictureSink*)user;
    drv_sGfx* s = p->surface;
    if (y == 0) {
        _texture one = {p->conv.format, 1, 1, 0, 0, row, (uint32_t*)p->conv.palette, nullptr};
        uint32_t c = txPixelColor(&one, row);
        if (p->conv.red_first) c = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        p->topleft = c;
    }
    unsigned char* mask = p->conv.format == TX_BGRA32 && s->mask ? s->mask + (size_t)y * s->width : nullptr;
    txConvertRow(&p->conv, row, s->pixels + (size_t)y * s->pitch, mask, s->width);
}

}  // namespace

int qxgfx_LoadGfx(const char* file, int flags) {
    CDebug::__nil__("qxgfx_LoadGfx(%s,%x)", file ? file : "", flags);
    if (!file || !st_static_gfx) return 0;
    for (int id = 4; id < num_static_gfx; id++) {
        qxgfx_sGfxEntry& e = st_static_gfx[id];
        if (e.refcount > 0 && e.name && strcmp(e.name, file) == 0) {
            e.refcount++;
            CDebug::__nil__("cached, id=%d refcount=%d", id, e.refcount);
            return id;
        }
    }
    if (flags == 2) return 0;

    qxgfx_last_load_fault = qxgfx_LOAD_OK;
    // The file whole in memory, decoded row by row into the buffer: no
    // texture of the whole picture in between.
    int size = 0;
    bool checked = false;
    char* mem = qxfile_LoadToMemChecked(file, &size, &checked);
    PictureSink sink = {file, 0, false, nullptr, {}, 0, txRowsRedFirst(qxgfx_bitspixel, qxgfx_pixsize)};
    int rc = 1;
    if (!mem) {
        qxgfx_last_load_fault = qxgfx_LOAD_MISSING;
    } else {
        qxfile_sMAPFILE view = {mem, mem + size, mem};
        drv_sPNGROWS rows = {sink_begin, sink_row, &sink, sink.red_first};
        rc = drv_tex_ReadRows(&view, checked, &rows);
        free(mem);
    }
    if (rc != 0 && sink.not_made) return 0;
    if (rc != 0) {
        // A picture damaged after its header leaves no half-made buffer behind.
        if (sink.id) qxgfx_DeleteGfx(sink.id);
        if (qxgfx_last_load_fault == qxgfx_LOAD_OK) qxgfx_last_load_fault = qxgfx_LOAD_UNDECODABLE;
        qxgfx_ReportLoadFault("qxgfx", __LINE__, file);
        qxfault_Report(qxgfx_last_load_fault == qxgfx_LOAD_MISSING ? qxfault_MISSING : qxfault_UNDECODABLE, "%s: %s",
                       qxgfx_last_load_fault == qxgfx_LOAD_MISSING ? "file not found" : "not a PNG picture",
                       qxfile_GetFullPath(file));
        return 0;
    }
    int id = sink.id;
    if (flags & 1) qxgfx_SetColorKey(id, sink.topleft);
    CDebug::__nil__("loaded, id=%d refcount=%d", id, st_static_gfx[id].refcount);
    return id;
}

void qxgfx_ReportLoadFault(const char* source, int line, const char* file) {
    const char* what = qxgfx_last_load_fault == qxgfx_LOAD_UNDECODABLE ? "not a PNG picture" : "file not found";
    CDebug::DisplayMsgBox("%s@%d\n%s:\n\"%s\"\n", source, line, what, qxfile_GetFullPath(file ? file : ""));
}

// ---------------------------------------------------------------------------
// Tile maps

static inline unsigned rd16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Copies rectangle (l, t)-(r, b) of the picture's pixels and mask into the tile
// at (0, 0). The rectangle lies inside the picture (checked by the caller) and
// the tile is exactly its size. A straight copy: a colour-keyed picture gives a
// tile whose keyed pixels still hold the key, as a keyed blit onto a tile filled
// with the key would.
static void copy_tile(drv_sGfx* pic, drv_sGfx* tile, int l, int t, int w, int h) {
    int bytes = pic->bytespixel;
    drv_gfx_Written(tile);
    for (int y = 0; y < h; y++) {
        memcpy(tile->pixels + (size_t)y * tile->pitch,
               pic->pixels + (size_t)(t + y) * pic->pitch + (size_t)l * bytes, (size_t)w * bytes);
    }
    _surface view;
    unsigned char* sm = drv_gfx_GetMaskptr(pic, &view);
    unsigned char* dm = drv_gfx_GetMaskptr(tile, &view);
    if (!sm || !dm) return;
    for (int y = 0; y < h; y++)
        memcpy(dm + (size_t)y * tile->width, sm + (size_t)(t + y) * pic->width + l, (size_t)w);
}

// Makes (or remakes, at the same id) the tile buffer `name` of w x h.
static int make_tile(int picture, const char* name, int w, int h) {
    int id = qxgfx_LoadGfx(name, 2);
    if (id == picture) {
        // A tile may not replace the picture it is cut from; undo the lookup's reference.
        st_static_gfx[id].refcount--;
        return -1;
    }
    if (id) {
        qxgfx_DeleteGfx(id);
        if (!qxgfx_CreateGfxIdx(id, w, h)) return 0;
        st_static_gfx[id].name = strdup(name);
        return id;
    }
    return qxgfx_CreateGfx(w, h, name);
}

int qxgfx_CutTileMap(int picture, const unsigned char* map, int size, int flags) {
    if (!map || size < 2 || rd16(map) != kMapMagic) return -1;
    if (!valid_id(picture)) return -1;
    int pw = st_static_gfx[picture].surface ? st_static_gfx[picture].surface->width : 0;
    int ph = st_static_gfx[picture].surface ? st_static_gfx[picture].surface->height : 0;
    int tiles = 0;
    int pos = 2;
    for (;;) {
        if (pos + 2 > size) return -1;  // no end mark
        unsigned left = rd16(map + pos);
        if (left == 0xFFFF) break;
        if (pos + 8 > size) return -1;
        unsigned top = rd16(map + pos + 2);
        unsigned right = rd16(map + pos + 4);
        unsigned bottom = rd16(map + pos + 6);
        const unsigned char* name = map + pos + 8;
        const unsigned char* end = (const unsigned char*)memchr(name, 0, size - (pos + 8));
        if (!end) return -1;  // name without terminator
        int next = (int)(end - map) + 1;
        if (next & 1) next++;
        if (right < left || bottom < top || (int)right > pw || (int)bottom > ph) {
            qxfault_Report(qxfault_VALUE, "qxgfx_LoadTileMap(): tile outside the picture: %s", (const char*)name);
            return -1;
        }
        int w = right - left, h = bottom - top;
        int id = make_tile(picture, (const char*)name, w, h);
        if (id > 0) {
            drv_sGfx* tile = st_static_gfx[id].surface;
            drv_sGfx* pic = st_static_gfx[picture].surface;
            if (tile && pic && h > 0) copy_tile(pic, tile, left, top, w, h);
            if (flags & 1) qxgfx_SetColorKeyFromTOPLEFTpixel(id);
            CDebug::__nil__("Tilemap extracted id=%s", (const char*)name);
            tiles++;
        } else {
            CDebug::__nil__("qxgfx_LoadTileMap(): tile not made: %s", (const char*)name);
        }
        pos = next;
    }
    return tiles;
}

int qxgfx_LoadTileMap(const char* file, int flags) {
    CDebug::__nil__("qxgfx_LoadTileMap(%s,%x)", file ? file : "", flags);
    int picture = qxgfx_LoadGfx(file, flags);
    if (!picture) return 1;
    size_t n = strlen(file);
    char* mapname = (char*)malloc(n + 5);
    if (!mapname) {
        qxgfx_ReleaseGfx(picture);
        return 1;
    }
    memcpy(mapname, file, n);
    memcpy(mapname + n, ".map", 5);
    int size = 0;
    char* mem = qxfile_LoadToMem(mapname, &size);
    int tiles = mem ? qxgfx_CutTileMap(picture, (const unsigned char*)mem, size, flags) : -1;
    free(mem);
    free(mapname);
    if (tiles < 0) {
        qxfault_Report(qxfault_MISSING, "qxgfx_LoadTileMap()::Invalid mapfile, or file not found: %s", file);
        qxgfx_ReleaseGfx(picture);
        return 2;
    }
    CDebug::__nil__("Total tiles %d", tiles);
    qxgfx_ReleaseGfx(picture);
    return 0;
}

// ---------------------------------------------------------------------------
// Screenshots

int qxgfx_ScreenShot(const char* name) {
    if (!name || !*name) return 1;
    // The shot goes below the base directory: a name may not climb out of it.
    for (const char* p = name; (p = strstr(p, "..")) != nullptr; p += 2) {
        bool starts = p == name || p[-1] == '/' || p[-1] == '\\';
        bool ends = p[2] == 0 || p[2] == '/' || p[2] == '\\';
        if (starts && ends) return 1;
    }
    int id = qxgfx_fullscreen ? 1 : 0;
    qxgfx_CTexture* t = qxgfx_CreateTextureFromGfx(id);
    if (!t) return 1;
    char joined[qxfile_MAX_PATH * 2];
    snprintf(joined, sizeof joined, "%s%s", qxfile_GetPath(qxfile_PATH_BASE), name);
    const char* engine_path = qxfile_SimplifyPath(joined);
    char real_path[DRV_FILE_MAXPATH];
    drv_fileio_makepath(real_path, engine_path);
    int rc = drv_tex_SaveScreenShot(real_path, &t->m_tx);
    delete t;
    return rc;
}
