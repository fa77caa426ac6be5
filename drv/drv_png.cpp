// PNG decoding with libpng from a picture already in memory. Portable: every
// platform reads its pictures through here. The picture is decoded straight into
// the texture's final storage, one row pointer per row.
//
// Bad input ends in the libpng error handler, which jumps back here: nothing
// with a destructor may live in the decoding frame, and what was allocated is
// reached through volatile locals so it can be freed after the jump.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "gfx/qxgfx_texture.h"
#include "sys/qxdebug.h"

// Pictures beyond these are refused before any pixel memory is taken: the
// handheld has 64 MiB in all, and a damaged header must not ask for gigabytes.
static const png_uint_32 kMaxSide = 16384;
static const long long kMaxBytes = 64LL * 1024 * 1024;
static const png_alloc_size_t kMaxChunk = 8 * 1024 * 1024;
static const png_alloc_size_t kMaxLibBlock = 16 * 1024 * 1024;

struct png_source {
    // Exactly one of the two is used: a map-file view, or a plain block.
    qxfile_sMAPFILE* view;
    const unsigned char* cur;
    const unsigned char* end;
};

static void read_fn(png_structp png, png_bytep out, png_size_t n) {
    png_source* src = (png_source*)png_get_io_ptr(png);
    size_t got;
    if (src->view) {
        got = (size_t)qxfile_fread(out, 1, (long)n, src->view);
    } else {
        size_t left = (size_t)(src->end - src->cur);
        got = n < left ? n : left;
        memcpy(out, src->cur, got);
        src->cur += got;
    }
    if (got != n) png_error(png, "unexpected end of data");
}

static void error_fn(png_structp png, png_const_charp) {
    CDebug::__nil__("drv_tex_ReadTexture: Unsupported fileformat");
    png_longjmp(png, 1);
}

static void warning_fn(png_structp, png_const_charp) {}

// libpng's own blocks (row buffers, inflate state, ancillary chunks) are small
// for any picture we accept; a chunk whose damaged length claims more is
// refused here, since libpng takes such a chunk's buffer before reading it.
static png_voidp malloc_fn(png_structp, png_alloc_size_t n) {
    return n > kMaxLibBlock ? nullptr : malloc(n);
}
static void free_fn(png_structp, png_voidp p) { free(p); }

// Decodes the picture either whole into t (sink null) or row by row into the
// sink (t null): an interlaced picture is then decoded whole first and handed
// over row by row, since its rows arrive in several passes.
static int decode(png_source* src, _texture* t, bool checked, const drv_sPNGROWS* sink) {
    if (t) {
        memset(t, 0, sizeof(*t));
        t->format = TX_EMPTY;
    }
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, error_fn, warning_fn,
                                               nullptr, malloc_fn, free_fn);
    if (!png) return 1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 2;
    }
    unsigned char* volatile data = nullptr;
    uint32_t* volatile palette = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        free(rows);
        free(data);
        free(palette);
        png_destroy_read_struct(&png, &info, nullptr);
        if (t) {
            memset(t, 0, sizeof(*t));
            t->format = TX_EMPTY;
        }
        return 3;
    }
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // An ancillary chunk is read whole before it is looked at: a damaged length
    // must not make libpng ask for gigabytes.
    png_set_chunk_malloc_max(png, kMaxChunk);
    png_set_read_fn(png, src, read_fn);
#ifdef PNG_IGNORE_ADLER32
    // Bytes a checksum of their own has covered (an archive member) need no
    // second one: inflate still finds every damaged stream it can decode.
    if (checked) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#else
    (void)checked;
#endif
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
    if (depth == 16) png_set_strip_16(png);
    // Depths below 8 bits are widened to one byte per pixel: palette indices
    // stay indices, grey levels are scaled to 0-255.
    if (depth < 8) {
        if (color == PNG_COLOR_TYPE_PALETTE) png_set_packing(png);
        else if (color == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    }
    int format;
    switch (color) {
    case PNG_COLOR_TYPE_GRAY: format = TX_GREY8; break;
    case PNG_COLOR_TYPE_RGB: format = TX_BGR24; break;
    case PNG_COLOR_TYPE_PALETTE: format = TX_PAL8; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: format = TX_BGRA32; break;
    default:
        CDebug::__nil__("drv_tex_ReadTexture: unsupported color_type");
        png_destroy_read_struct(&png, &info, nullptr);
        return 4;
    }
    // Blue first, as textures keep it, unless the row sink takes red first.
    bool red_first = sink && sink->red_first;
    if ((format == TX_BGR24 || format == TX_BGRA32) && !red_first) png_set_bgr(png);
    bool whole = !sink || interlace != PNG_INTERLACE_NONE;
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    int bytes = txBytesPerPixel(format);
    if ((long long)width * height * bytes > kMaxBytes || width == 0 || height == 0 ||
        png_get_rowbytes(png, info) != (png_size_t)width * bytes) {
        CDebug::__nil__("drv_tex_ReadTexture: Unsupported fileformat");
        png_destroy_read_struct(&png, &info, nullptr);
        return 5;
    }
    size_t pitch = (size_t)width * bytes;
    data = (unsigned char*)malloc(whole ? pitch * height : pitch);
    rows = whole ? (png_bytep*)malloc(sizeof(png_bytep) * height) : nullptr;
    if (format == TX_PAL8) palette = (uint32_t*)calloc(256, sizeof(uint32_t));
    if (!data || (whole && !rows) || (format == TX_PAL8 && !palette)) png_error(png, "out of memory");
    if (format == TX_PAL8) {
        png_colorp plte = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &plte, &count) & PNG_INFO_PLTE) {
            for (int i = 0; i < count && i < 256; i++)
                palette[i] = ((uint32_t)plte[i].red << 16) | (plte[i].green << 8) | plte[i].blue;
        }
    }
    // The chunks after the image data are not read: a picture whose pixels are
    // all there loads even when its tail is missing.
    if (sink) {
        if (sink->begin(sink->user, (int)width, (int)height, format, palette) != 0) png_error(png, "refused");
        if (whole) {
            for (png_uint_32 y = 0; y < height; y++) rows[y] = data + y * pitch;
            png_read_image(png, rows);
            for (png_uint_32 y = 0; y < height; y++) sink->row(sink->user, (int)y, data + y * pitch);
        } else {
            // One row buffer, warm in the cache, for every row.
            for (png_uint_32 y = 0; y < height; y++) {
                png_read_row(png, data, nullptr);
                sink->row(sink->user, (int)y, data);
            }
        }
        free(rows);
        free(data);
        free(palette);
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    for (png_uint_32 y = 0; y < height; y++) rows[y] = data + y * pitch;
    png_read_image(png, rows);
    free(rows);
    png_destroy_read_struct(&png, &info, nullptr);

    t->format = format;
    t->width = (int)width;
    t->height = (int)height;
    t->pitch = (int)pitch;
    t->size = (int)(pitch * height);
    t->data = data;
    t->palette = palette;
    t->plane = nullptr;
    return 0;
}

int drv_tex_ReadTexture(qxfile_sMAPFILE* in, _texture* t, bool checked) {
    if (!in || !t) return 1;
    png_source src = {in, nullptr, nullptr};
    return decode(&src, t, checked, nullptr);
}

int drv_tex_ReadTextureMem(const unsigned char* data, long size, _texture* t) {
    if (!t) return 1;
    if (!data || size <= 0) {
        memset(t, 0, sizeof(*t));
        t->format = TX_EMPTY;
        return 1;
    }
    png_source src = {nullptr, data, data + size};
    return decode(&src, t, false, nullptr);
}

int drv_tex_ReadRows(qxfile_sMAPFILE* in, bool checked, const drv_sPNGROWS* sink) {
    if (!in || !sink || !sink->begin || !sink->row) return 1;
    png_source src = {in, nullptr, nullptr};
    return decode(&src, nullptr, checked, sink);
}
