// Textures: decoded pictures in memory, independent of the display's pixel
// format. PNG files are decoded into them (drv_tex_ReadTexture), they convert
// between formats (txCopyTexture), and qxgfx_RestoreTexture (gfx/qxgfx.h) turns
// one into a gfx buffer's pixels and mask.
#pragma once
#include <cstdint>

#include "gfx/qxgfx.h"

struct qxfile_sMAPFILE;

enum TxFormat {
    TX_KEEP = 0,      // keep the source's format (argument of LoadTexture only)
    TX_RGB332 = 1,
    TX_GREY8 = 2,
    TX_PAL8 = 3,      // index into a 256-entry 0x00RRGGBB palette
    TX_RGB555 = 4,
    TX_RGB565 = 5,
    TX_BGR24 = 6,     // bytes blue, green, red
    TX_PLANAR24 = 7,  // per row: all red bytes, then all green, then all blue
    TX_BGRA32 = 8,    // 0xAARRGGBB little-endian
    TX_EMPTY = 9,
};

// Bytes per pixel of a format: below 4 one, 4-5 two, 6-7 three, else four.
int txBytesPerPixel(int format);

struct _texture {
    int32_t format;           // TxFormat
    int32_t width;
    int32_t height;
    int32_t pitch;            // width * bytes per pixel
    int32_t size;             // width * height * bytes per pixel
    unsigned char* data;      // rows without padding, top row first
    uint32_t* palette;        // 256 entries, format 3 only
    unsigned char* plane;     // optional byte per pixel, copied along by conversions
};

class qxgfx_CTexture {
public:
    qxgfx_CTexture();
    qxgfx_CTexture(int w, int h, TxFormat f);
    ~qxgfx_CTexture();
    qxgfx_CTexture(const qxgfx_CTexture&) = delete;

    void CleanUp();
    void Clear(unsigned char v);
    void FlipH();
    void FlipV();
    qxgfx_CTexture& operator=(const qxgfx_CTexture& other);
    qxgfx_CTexture& operator=(qxgfx_CTexture* other);
    // New heap texture (free with txFreeTexture) holding these pixels in format f;
    // null when f is not a target format or memory runs out.
    _texture* CloneTexture(TxFormat f);
    int LoadTexture(const char* file, TxFormat f);
    // Takes over t's storage (t is left empty).
    void Adopt(_texture* t);

    _texture m_tx;
};

// Allocates t's storage for w x h pixels of format f (palette for format 3);
// 0 on success. The pixels are not cleared.
int txAllocTexture(_texture* t, int w, int h, int format);
// Frees t's data, palette and plane and leaves it an empty texture.
void txFreeTexture(_texture* t);
int txReadTexture(const char* file, _texture* t);
// Converts src's pixels into dst, which already has its format and storage of
// the same size. Pairs that have no conversion leave dst unchanged (result 1).
int txCopyTexture(_texture* dst, const _texture* src);

// Converts one texture pixel at p of the given format to 0x00RRGGBB.
uint32_t txPixelColor(const _texture* t, const unsigned char* p);

// Writes w x h pixels of a source format (not planar; rows spitch bytes
// apart) as display pixels of `bits` bits (qxgfx_ColorToPixel's formats),
// `bytes` little-endian bytes each, rows dpitch bytes apart: a texture into
// a gfx buffer. The alpha of format 8 is not part of the pixel, except on a
// 32-bit display, where formats 8 and 3 keep their whole value.
// txPixelsToDisplay has fast paths for the 15- and 16-bit displays;
// txPixelsToDisplayGeneric converts one pixel at a time through 0x00RRGGBB
// and is the reference they are checked against.
void txPixelsToDisplay(int format, const unsigned char* src, int spitch, const uint32_t* palette,
                       unsigned char* dst, int dpitch, int w, int h, int bits, int bytes);
void txPixelsToDisplayGeneric(int format, const unsigned char* src, int spitch, const uint32_t* palette,
                              unsigned char* dst, int dpitch, int w, int h, int bits, int bytes);

// Turns picture rows into display rows one row at a time, with the same
// pixels as txPixelsToDisplay gives for the whole picture, and a format-8 row's
// alpha into the mask row. Made once per picture: a palette or grey picture's
// display colours are looked up once. red_first: rows of formats 6 and 8 hold
// red, green, blue (alpha) in that order, as a PNG stores them, instead of
// blue first; txRowsRedFirst says whether the display has a fast path for that.
struct txRowConverter {
    int format;
    bool red_first;
    const uint32_t* palette;
    int bits;
    int bytes;
    bool lut_ready;
    uint16_t lut[256];  // formats 2 and 3 on a 15- or 16-bit display
};
bool txRowsRedFirst(int bits, int bytes);
void txInitRowConverter(txRowConverter* c, int format, bool red_first, const uint32_t* palette, int bits,
                        int bytes);
// Converts w pixels of src into dst; for format 8 the alpha bytes go to mask
// (when not null). The row itself may be changed (its alpha cleared).
void txConvertRow(const txRowConverter* c, unsigned char* src, unsigned char* dst, unsigned char* mask, int w);

// PNG decoding from memory; 0 on success, t left empty on failure. checked:
// the bytes have passed a checksum of their own (an archive member's CRC-32),
// so zlib's Adler-32 of the image data is not computed again.
int drv_tex_ReadTexture(qxfile_sMAPFILE* in, _texture* t, bool checked = false);
// Same decoder over a plain memory block (for callers without a map-file view).
int drv_tex_ReadTextureMem(const unsigned char* data, long size, _texture* t);
// Row-by-row PNG decoding from memory, for a picture that goes straight into
// its final buffer: begin gets the size, the texture format of the rows and
// (format 3) the palette, and may refuse (nonzero ends the decode); row gets
// each row, top first, in a buffer it may change. red_first asks for rows of
// formats 6 and 8 with red first. 0 when every row was delivered.
struct drv_sPNGROWS {
    int (*begin)(void* user, int w, int h, int format, const uint32_t* palette);
    void (*row)(void* user, int y, unsigned char* pixels);
    void* user;
    bool red_first;
};
int drv_tex_ReadRows(qxfile_sMAPFILE* in, bool checked, const drv_sPNGROWS* sink);
// Writes t as a PNG file; 0 on success.
int drv_tex_SaveScreenShot(const char* path, _texture* t);
