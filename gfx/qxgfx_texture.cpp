// Textures: format conversion between decoded pictures, and the moves between
// textures and gfx buffers (a picture's pixels and alpha into a buffer's pixels
// and mask; a buffer's pixels back into a texture). Decoding and writing PNG
// files is the driver's (drv/drv_png.cpp, drv/drv_tex*.cpp); reading files by
// name is qxgfx_load.cpp's.
//
// Every conversion goes through the channel placement of one 0x00RRGGBB value:
// a channel narrower than 8 bits sits at the top of its byte, and a wider
// target simply takes the top bits again. This gives the same pixels as a
// hand-written formula per format pair, with one reader and one writer per format.
#include "gfx/qxgfx_texture.h"

#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx_drv.h"
#include "sys/qxdebug.h"

int txBytesPerPixel(int format) {
    if (format < 4) return 1;
    if (format < 6) return 2;
    if (format < 8) return 3;
    return 4;
}

int txAllocTexture(_texture* t, int w, int h, int format) {
    memset(t, 0, sizeof(*t));
    t->format = format;
    if (w <= 0 || h <= 0) {
        t->format = TX_EMPTY;
        return w == 0 || h == 0 ? 0 : 1;
    }
    int bytes = txBytesPerPixel(format);
    if ((long long)w * h * bytes > 0x7FFFFFFF) return 1;
    t->width = w;
    t->height = h;
    t->pitch = w * bytes;
    t->size = t->pitch * h;
    t->data = (unsigned char*)malloc(t->size);
    if (!t->data) {
        memset(t, 0, sizeof(*t));
        t->format = TX_EMPTY;
        return 1;
    }
    if (format == TX_PAL8) {
        t->palette = (uint32_t*)calloc(256, sizeof(uint32_t));
        if (!t->palette) {
            free(t->data);
            memset(t, 0, sizeof(*t));
            t->format = TX_EMPTY;
            return 1;
        }
    }
    return 0;
}

void txFreeTexture(_texture* t) {
    if (!t) return;
    free(t->data);
    free(t->palette);
    free(t->plane);
    memset(t, 0, sizeof(*t));
    t->format = TX_EMPTY;
}

// ---------------------------------------------------------------------------
// One pixel of a texture format as 0x00RRGGBB (alpha of format 8 in the top byte).

static inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

static inline uint32_t read_color(int format, const unsigned char* p, const uint32_t* pal) {
    switch (format) {
    case TX_RGB332: {
        uint32_t v = p[0];
        return rgb((v >> 5) << 5, ((v >> 2) & 7) << 5, (v & 3) << 6);
    }
    case TX_GREY8: return rgb(p[0], p[0], p[0]);
    case TX_PAL8: return pal ? pal[p[0]] : 0;
    case TX_RGB555: {
        uint32_t v = p[0] | (p[1] << 8);
        return rgb(((v >> 10) & 0x1F) << 3, ((v >> 5) & 0x1F) << 3, (v & 0x1F) << 3);
    }
    case TX_RGB565: {
        uint32_t v = p[0] | (p[1] << 8);
        return rgb((v >> 11) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3);
    }
    case TX_BGR24: return rgb(p[2], p[1], p[0]);
    case TX_BGRA32: return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    default: return 0;
    }
}

uint32_t txPixelColor(const _texture* t, const unsigned char* p) {
    return read_color(t->format, p, t->palette) & 0xFFFFFF;
}

static inline unsigned char grey_of(uint32_t c) {
    double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return (unsigned char)(int)(0.3 * r + 0.59 * g + 0.11 * b + 0.5);
}

// Writes colour c (0x00RRGGBB, alpha in the top byte for format 8) as format f.
// A grey source into RGB332 comes out as (g >> 5) * 36 | (g >> 6), the same as
// placing g in all three channels.
static inline void write_color(int format, unsigned char* p, uint32_t c) {
    switch (format) {
    case TX_RGB332:
        p[0] = (unsigned char)(((c >> 16) & 0xE0) | ((c >> 11) & 0x1C) | ((c >> 6) & 3));
        break;
    case TX_GREY8: p[0] = grey_of(c); break;
    case TX_RGB555: {
        uint32_t v = ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
        p[0] = v & 0xFF;
        p[1] = v >> 8;
        break;
    }
    case TX_RGB565: {
        uint32_t v = ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F);
        p[0] = v & 0xFF;
        p[1] = v >> 8;
        break;
    }
    case TX_BGR24:
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
        break;
    case TX_BGRA32:
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
        p[3] = c >> 24;
        break;
    }
}

static bool is_source(int f) { return f >= TX_RGB332 && f <= TX_BGRA32 && f != TX_PLANAR24; }
static bool is_target(int f) { return is_source(f) && f != TX_PAL8; }

int txCopyTexture(_texture* dst, const _texture* src) {
    if (!dst || !src || !dst->data || !src->data) return 1;
    if (dst->width != src->width || dst->height != src->height) return 1;
    int w = src->width, h = src->height;
    if (src->plane) {
        free(dst->plane);
        dst->plane = (unsigned char*)malloc((size_t)w * h);
        if (dst->plane) memcpy(dst->plane, src->plane, (size_t)w * h);
    }
    if (dst->format == src->format) {
        if (dst->size != src->size) return 1;
        memcpy(dst->data, src->data, src->size);
        if (src->format == TX_PAL8 && dst->palette && src->palette)
            memcpy(dst->palette, src->palette, 256 * sizeof(uint32_t));
        return 0;
    }
    if (src->format == TX_PLANAR24) {
        if (dst->format != TX_BGRA32) return 1;
        for (int y = 0; y < h; y++) {
            const unsigned char* row = src->data + (size_t)y * src->pitch;
            unsigned char* out = dst->data + (size_t)y * dst->pitch;
            for (int x = 0; x < w; x++)
                write_color(TX_BGRA32, out + x * 4, rgb(row[x], row[w + x], row[2 * w + x]));
        }
        return 0;
    }
    if (!is_source(src->format) || !is_target(dst->format)) return 1;
    int sb = txBytesPerPixel(src->format), db = txBytesPerPixel(dst->format);
    // Alpha travels only between two format-8 textures (handled as a copy above).
    uint32_t keep = 0xFFFFFF;
    for (int y = 0; y < h; y++) {
        const unsigned char* s = src->data + (size_t)y * src->pitch;
        unsigned char* d = dst->data + (size_t)y * dst->pitch;
        for (int x = 0; x < w; x++, s += sb, d += db)
            write_color(dst->format, d, read_color(src->format, s, src->palette) & keep);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// qxgfx_CTexture

qxgfx_CTexture::qxgfx_CTexture() {
    memset(&m_tx, 0, sizeof(m_tx));
    m_tx.format = TX_EMPTY;
}

qxgfx_CTexture::qxgfx_CTexture(int w, int h, TxFormat f) {
    if (txAllocTexture(&m_tx, w, h, f) != 0) {
        memset(&m_tx, 0, sizeof(m_tx));
        m_tx.format = TX_EMPTY;
    }
}

qxgfx_CTexture::~qxgfx_CTexture() { CleanUp(); }

void qxgfx_CTexture::CleanUp() { txFreeTexture(&m_tx); }

void qxgfx_CTexture::Clear(unsigned char v) {
    if (m_tx.data) memset(m_tx.data, v, m_tx.size);
}

void qxgfx_CTexture::FlipH() {
    if (m_tx.width <= 1 || !m_tx.data) return;
    int b = txBytesPerPixel(m_tx.format);
    if (m_tx.format == TX_PLANAR24) b = 1;  // each plane mirrors on its own
    int units = m_tx.format == TX_PLANAR24 ? 3 : 1;
    unsigned char tmp[4];
    for (int y = 0; y < m_tx.height; y++) {
        unsigned char* row = m_tx.data + (size_t)y * m_tx.pitch;
        for (int u = 0; u < units; u++) {
            unsigned char* part = row + (size_t)u * m_tx.width;
            if (units == 1) part = row;
            for (int l = 0, r = m_tx.width - 1; l < r; l++, r--) {
                memcpy(tmp, part + l * b, b);
                memcpy(part + l * b, part + r * b, b);
                memcpy(part + r * b, tmp, b);
            }
        }
        if (m_tx.plane) {
            unsigned char* pr = m_tx.plane + (size_t)y * m_tx.width;
            for (int l = 0, r = m_tx.width - 1; l < r; l++, r--) {
                unsigned char t = pr[l];
                pr[l] = pr[r];
                pr[r] = t;
            }
        }
    }
}

void qxgfx_CTexture::FlipV() {
    if (m_tx.height <= 1 || !m_tx.data) return;
    unsigned char* tmp = (unsigned char*)malloc(m_tx.pitch);
    if (!tmp) return;
    for (int t = 0, b = m_tx.height - 1; t < b; t++, b--) {
        unsigned char* rt = m_tx.data + (size_t)t * m_tx.pitch;
        unsigned char* rb = m_tx.data + (size_t)b * m_tx.pitch;
        memcpy(tmp, rt, m_tx.pitch);
        memcpy(rt, rb, m_tx.pitch);
        memcpy(rb, tmp, m_tx.pitch);
        if (m_tx.plane) {
            unsigned char* pt = m_tx.plane + (size_t)t * m_tx.width;
            unsigned char* pb = m_tx.plane + (size_t)b * m_tx.width;
            for (int x = 0; x < m_tx.width; x++) {
                unsigned char c = pt[x];
                pt[x] = pb[x];
                pb[x] = c;
            }
        }
    }
    free(tmp);
}

// A converted copy of src in src's own format: the data, palette and plane.
static bool copy_into(_texture* dst, const _texture* src) {
    if (txAllocTexture(dst, src->width, src->height, src->format) != 0) return false;
    if (!src->data) return true;
    if (txCopyTexture(dst, src) != 0) {
        txFreeTexture(dst);
        return false;
    }
    return true;
}

qxgfx_CTexture& qxgfx_CTexture::operator=(const qxgfx_CTexture& other) {
    if (&other == this) return *this;
    CleanUp();
    copy_into(&m_tx, &other.m_tx);
    return *this;
}

qxgfx_CTexture& qxgfx_CTexture::operator=(qxgfx_CTexture* other) {
    if (other) *this = *other;
    return *this;
}

_texture* qxgfx_CTexture::CloneTexture(TxFormat f) {
    if (!m_tx.data) return nullptr;
    _texture* t = (_texture*)calloc(1, sizeof(_texture));
    if (!t) return nullptr;
    if (txAllocTexture(t, m_tx.width, m_tx.height, f) != 0 || txCopyTexture(t, &m_tx) != 0) {
        txFreeTexture(t);
        free(t);
        return nullptr;
    }
    return t;
}

void qxgfx_CTexture::Adopt(_texture* t) {
    CleanUp();
    m_tx = *t;
    memset(t, 0, sizeof(*t));
    t->format = TX_EMPTY;
}

// ---------------------------------------------------------------------------
// Textures and gfx buffers

static bool valid_id(int id) { return st_static_gfx && id >= 0 && id < num_static_gfx; }

void txPixelsToDisplayGeneric(int format, const unsigned char* src, int spitch, const uint32_t* palette,
                              unsigned char* dst, int dpitch, int w, int h, int bits, int db) {
    int tb = txBytesPerPixel(format);
    for (int y = 0; y < h; y++) {
        const unsigned char* sp = src + (size_t)y * spitch;
        unsigned char* dp = dst + (size_t)y * dpitch;
        for (int x = 0; x < w; x++, sp += tb, dp += db) {
            uint32_t c = read_color(format, sp, palette);
            uint32_t v;
            if (bits == 32 && (format == TX_BGRA32 || format == TX_PAL8))
                v = c;  // the value itself (a texture's alpha byte has gone to the mask)
            else if (bits == 32 && format == TX_GREY8)
                v = sp[0] * 0x01010101u;
            else
                v = qxgfx_ColorToPixel(c & 0xFFFFFF, bits);
            switch (db) {
            case 1: dp[0] = (unsigned char)v; break;
            case 2: dp[0] = v & 0xFF; dp[1] = (v >> 8) & 0xFF; break;
            case 3: dp[0] = v & 0xFF; dp[1] = (v >> 8) & 0xFF; dp[2] = (v >> 16) & 0xFF; break;
            default: memcpy(dp, &v, 4); break;
            }
        }
    }
}

namespace {

// Red, green and blue bytes as a 15- or 16-bit pixel.
template <int Bits>
inline uint32_t pack16(uint32_t r, uint32_t g, uint32_t b) {
    if (Bits == 16) return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
    return ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
}

typedef uint16_t __attribute__((may_alias)) u16a;

// Stores a 16-bit pixel, little-endian: as one halfword where every row starts
// at an even address (a buffer's pixels always do), else byte by byte.
template <bool Even>
inline void put16(unsigned char* dp, uint32_t v) {
    if (Even && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        *(u16a*)dp = (uint16_t)v;
    } else {
        dp[0] = (unsigned char)v;
        dp[1] = (unsigned char)(v >> 8);
    }
}

// The pixels into 15- or 16-bit ones, row by row; false for a format
// without a fast path.
template <int Bits, bool Even>
bool to_16(int format, const unsigned char* src, int spitch, const uint32_t* palette, unsigned char* dst,
           int dpitch, int w, int h) {
    uint16_t lut[256];
    switch (format) {
    case TX_BGRA32: case TX_BGR24: case TX_GREY8: break;
    case TX_PAL8:
        if (!palette) return false;
        for (int i = 0; i < 256; i++) {
            uint32_t c = palette[i];
            lut[i] = (uint16_t)pack16<Bits>((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        }
        break;
    case TX_RGB565:
        if (Bits != 16) return false;
        break;
    default: return false;
    }
    for (int y = 0; y < h; y++) {
        const unsigned char* sp = src + (size_t)y * spitch;
        unsigned char* dp = dst + (size_t)y * dpitch;
        switch (format) {
        case TX_BGRA32:
            for (int x = 0; x < w; x++, sp += 4, dp += 2) put16<Even>(dp, pack16<Bits>(sp[2], sp[1], sp[0]));
            break;
        case TX_BGR24:
            for (int x = 0; x < w; x++, sp += 3, dp += 2) put16<Even>(dp, pack16<Bits>(sp[2], sp[1], sp[0]));
            break;
        case TX_GREY8:
            for (int x = 0; x < w; x++, dp += 2) put16<Even>(dp, pack16<Bits>(sp[x], sp[x], sp[x]));
            break;
        case TX_PAL8:
            for (int x = 0; x < w; x++, dp += 2) put16<Even>(dp, lut[sp[x]]);
            break;
        default:  // RGB565 onto a 16-bit display
            memcpy(dp, sp, (size_t)w * 2);
            break;
        }
    }
    return true;
}

}  // namespace

void txPixelsToDisplay(int format, const unsigned char* src, int spitch, const uint32_t* palette,
                       unsigned char* dst, int dpitch, int w, int h, int bits, int bytes) {
    const bool even = (((uintptr_t)dst | (uintptr_t)dpitch) & 1) == 0;
    if (bytes == 2 && bits == 16 &&
        (even ? to_16<16, true>(format, src, spitch, palette, dst, dpitch, w, h)
              : to_16<16, false>(format, src, spitch, palette, dst, dpitch, w, h)))
        return;
    if (bytes == 2 && bits == 15 &&
        (even ? to_16<15, true>(format, src, spitch, palette, dst, dpitch, w, h)
              : to_16<15, false>(format, src, spitch, palette, dst, dpitch, w, h)))
        return;
    txPixelsToDisplayGeneric(format, src, spitch, palette, dst, dpitch, w, h, bits, bytes);
}

// ---------------------------------------------------------------------------
// Picture rows into display rows

namespace {

typedef uint32_t __attribute__((may_alias)) u32a;
const bool kLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline uint32_t rgb565(const unsigned char* s) { return pack16<16>(s[0], s[1], s[2]); }

// Red-first RGB into RGB565. Where the source is word-aligned and the target
// too, four pixels are three source words and two target words; a group of
// four equal to the group before (inside a run of one colour, which pictures
// are mostly made of) stores the two words made for it again.
void rgb_to_565(const unsigned char* s, unsigned char* d, int w) {
    const bool even = kLittle && ((uintptr_t)d & 1) == 0;  // else byte by byte
    if (even && ((uintptr_t)d & 2) && w > 0) {
        *(u16a*)d = (uint16_t)rgb565(s);
        s += 3;
        d += 2;
        w--;
    }
    if (even && (((uintptr_t)s | (uintptr_t)d) & 3) == 0 && w >= 4) {
        const u32a* sw = (const u32a*)s;
        u32a* dw = (u32a*)d;
        const u32a* end = sw + 3 * (w >> 2);
        w &= 3;
        while (sw != end) {
            const uint32_t w0 = sw[0], w1 = sw[1], w2 = sw[2];
            // w0 = r0 g0 b0 r1, w1 = g1 b1 r2 g2, w2 = b2 r3 g3 b3 (first byte lowest)
            const uint32_t o0 = ((w0 & 0xF8) << 8) | ((w0 & 0xFC00) >> 5) | ((w0 & 0xF80000) >> 19) |
                                (w0 & 0xF8000000) | ((w1 & 0xFC) << 19) | ((w1 & 0xF800) << 5);
            const uint32_t o1 = ((w1 & 0xF80000) >> 8) | ((w1 & 0xFC000000) >> 21) | ((w2 & 0xF8) >> 3) |
                                ((w2 & 0xF800) << 16) | ((w2 & 0xFC0000) << 3) | ((w2 & 0xF8000000) >> 11);
            do {
                dw[0] = o0;
                dw[1] = o1;
                dw += 2;
                sw += 3;
            } while (sw != end && ((sw[0] ^ w0) | (sw[1] ^ w1) | (sw[2] ^ w2)) == 0);
        }
        s = (const unsigned char*)sw;
        d = (unsigned char*)dw;
    }
    for (; w > 0; w--, s += 3, d += 2) put16<false>(d, rgb565(s));
}

// Red-first RGBA into RGB565, the alpha into the mask.
void rgba_to_565(const unsigned char* s, unsigned char* d, unsigned char* mask, int w) {
    for (int x = 0; x < w; x++, s += 4, d += 2) {
        put16<false>(d, rgb565(s));
        if (mask) mask[x] = s[3];
    }
}

// One byte a pixel through a table of display pixels, two pixels a word store
// where the target allows it.
void lut_to_16(const unsigned char* s, const uint16_t* lut, unsigned char* d, int w) {
    const bool even = kLittle && ((uintptr_t)d & 1) == 0;  // else byte by byte
    if (even && ((uintptr_t)d & 2) && w > 0) {
        *(u16a*)d = lut[*s++];
        d += 2;
        w--;
    }
    if (even && ((uintptr_t)d & 3) == 0) {
        u32a* dw = (u32a*)d;
        for (; w >= 2; w -= 2, s += 2) *dw++ = lut[s[0]] | ((uint32_t)lut[s[1]] << 16);
        d = (unsigned char*)dw;
    }
    for (; w > 0; w--, d += 2) put16<false>(d, lut[*s++]);
}

}  // namespace

bool txRowsRedFirst(int bits, int bytes) { return bits == 16 && bytes == 2; }

void txInitRowConverter(txRowConverter* c, int format, bool red_first, const uint32_t* palette, int bits,
                        int bytes) {
    c->format = format;
    c->red_first = red_first && (format == TX_BGR24 || format == TX_BGRA32);
    c->palette = palette;
    c->bits = bits;
    c->bytes = bytes;
    c->lut_ready = false;
    if (bytes != 2 || (bits != 16 && bits != 15)) return;
    if (format == TX_GREY8) {
        for (int i = 0; i < 256; i++)
            c->lut[i] = (uint16_t)(bits == 16 ? pack16<16>(i, i, i) : pack16<15>(i, i, i));
        c->lut_ready = true;
    } else if (format == TX_PAL8 && palette) {
        for (int i = 0; i < 256; i++) {
            uint32_t v = palette[i];
            uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            c->lut[i] = (uint16_t)(bits == 16 ? pack16<16>(r, g, b) : pack16<15>(r, g, b));
        }
        c->lut_ready = true;
    }
}

void txConvertRow(const txRowConverter* c, unsigned char* src, unsigned char* dst, unsigned char* mask, int w) {
    if (w <= 0) return;
    if (c->lut_ready) {
        lut_to_16(src, c->lut, dst, w);
        return;
    }
    const bool fast = c->red_first && txRowsRedFirst(c->bits, c->bytes);
    if (fast && c->format == TX_BGR24) {
        rgb_to_565(src, dst, w);
        return;
    }
    if (fast && c->format == TX_BGRA32) {
        rgba_to_565(src, dst, mask, w);
        return;
    }
    int format = c->format;
    if (format == TX_BGRA32) {
        // As for a whole texture: the alpha goes to the mask and is cleared.
        for (int x = 0; x < w; x++) {
            if (mask) mask[x] = src[x * 4 + 3];
            src[x * 4 + 3] = 0;
        }
    }
    if (c->red_first) {
        int tb = txBytesPerPixel(format);
        for (int x = 0; x < w; x++) {
            unsigned char t = src[x * tb];
            src[x * tb] = src[x * tb + 2];
            src[x * tb + 2] = t;
        }
    }
    txPixelsToDisplay(format, src, w * txBytesPerPixel(format), c->palette, dst, 0, w, 1, c->bits, c->bytes);
}

// Writes texture t into the buffer's pixels and mask. Only the area both have
// is touched, so a texture of another size never writes past the buffer.
static int texture_into_surface(_texture* t, drv_sGfx* s) {
    if (!t || !t->data || !s || !s->pixels) return 1;
    if (t->format == TX_PLANAR24 || !is_source(t->format)) return 1;
    drv_gfx_Written(s);
    int w = t->width < s->width ? t->width : s->width;
    int h = t->height < s->height ? t->height : s->height;
    unsigned char* mask = s->mask;
    if (!mask) {
        _surface view;
        mask = drv_gfx_GetMaskptr(s, &view);
    }
    if (t->format == TX_BGRA32) {
        // The alpha bytes go to the mask and are cleared in the texture.
        for (int y = 0; y < t->height; y++) {
            unsigned char* p = t->data + (size_t)y * t->pitch + 3;
            int x = 0;
            if (mask && y < h) {
                unsigned char* m = mask + (size_t)y * s->width;
                for (; x < w; x++, p += 4) {
                    m[x] = *p;
                    *p = 0;
                }
            }
            for (; x < t->width; x++, p += 4) *p = 0;
        }
    } else if (mask) {
        memset(mask, 128, (size_t)s->width * s->height);
    }
    txPixelsToDisplay(t->format, t->data, t->pitch, t->palette, s->pixels, s->pitch, w, h, qxgfx_bitspixel,
                      s->bytespixel);
    return 0;
}

int qxgfx_RestoreTexture(int id) {
    if (!valid_id(id)) return 1;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    if (e.texture) return texture_into_surface(&e.texture->m_tx, e.surface);
    if (!e.name) return 1;
    qxgfx_CTexture* t = qxgfx_loadtexture(e.name);
    if (!t) return 1;
    st_static_gfx[id].texture = t;
    int rc = texture_into_surface(&t->m_tx, st_static_gfx[id].surface);
    st_static_gfx[id].texture = nullptr;
    delete t;
    return rc;
}

qxgfx_CTexture* qxgfx_CreateTextureFromGfx(int id) {
    if (!valid_id(id)) return nullptr;
    qxgfx_sGfxEntry& e = st_static_gfx[id];
    delete e.texture;
    e.texture = nullptr;
    drv_sGfx* s = e.surface;
    if (!s || !s->pixels) return nullptr;
    int w = e.width < s->width ? e.width : s->width;
    int h = e.height * (e.framecount > 0 ? e.framecount : 1);
    if (h > s->height) h = s->height;
    if (w <= 0 || h <= 0) return nullptr;
    qxgfx_CTexture* t = new qxgfx_CTexture(w, h, TX_BGR24);
    if (!t->m_tx.data) {
        delete t;
        return nullptr;
    }
    int bits = qxgfx_bitspixel;
    int n = s->bytespixel;
    for (int y = 0; y < h; y++) {
        const unsigned char* sp = s->pixels + (size_t)y * s->pitch;
        unsigned char* dp = t->m_tx.data + (size_t)y * t->m_tx.pitch;
        if (n == 3) {
            memcpy(dp, sp, (size_t)w * 3);
            continue;
        }
        for (int x = 0; x < w; x++, sp += n, dp += 3) {
            uint32_t p = 0;
            memcpy(&p, sp, n);
            uint32_t c = n == 4 ? p : qxgfx_PixelToColor(p, n == 1 ? 8 : (bits == 15 ? 15 : 16));
            dp[0] = c & 0xFF;
            dp[1] = (c >> 8) & 0xFF;
            dp[2] = (c >> 16) & 0xFF;
        }
    }
    return t;
}

qxgfx_CTexture* qxgfx_GetTexture(int id) {
    if (!valid_id(id)) return nullptr;
    if (st_static_gfx[id].texture) return st_static_gfx[id].texture;
    qxgfx_CTexture* t = qxgfx_CreateTextureFromGfx(id);
    st_static_gfx[id].texture = t;
    return t;
}

int qxgfx_RebuildTexture(int id) {
    if (!valid_id(id)) return 1;
    qxgfx_CTexture* t = qxgfx_CreateTextureFromGfx(id);  // frees the attached one
    st_static_gfx[id].texture = t;
    return t ? 0 : 1;
}

int qxgfx_WritePNG(int id, const char* file) {
    qxgfx_CTexture* t = qxgfx_CreateTextureFromGfx(id);
    if (!t) return 1;
    int rc = file ? drv_tex_SaveScreenShot(file, &t->m_tx) : 1;
    delete t;
    return rc;
}
