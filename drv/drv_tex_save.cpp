// Screenshots and PNG writing with libpng, for the host and desktop builds (the
// console build has none: drv_tex_nosave.cpp). Writes 8-bit RGB, or RGBA for a
// texture with alpha, whatever the texture's format.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/qxgfx_texture.h"
#include "sys/qxdebug.h"

// Turns a texture into a PNG file row by row, converting each pixel through txPixelColor into one
// reused buffer. libpng failures reach error_fn, which logs and jumps back into
// drv_tex_SaveScreenShot, where the buffer, libpng structures and partial file are cleaned up. The
// result is 0 on success and a different nonzero code for each failing stage.
static void error_fn(png_structp png, png_const_charp msg) {
    CDebug::__nil__("drv_tex_SaveScreenShot: %s", msg);
    // libpng requires its error handler not to return; this jump lands in the setjmp branch,
    // giving result 4.
    png_longjmp(png, 1);
}

static void warning_fn(png_structp, png_const_charp) {}

int drv_tex_SaveScreenShot(const char* path, _texture* t) {
    if (!path || !t || !t->data || t->width <= 0 || t->height <= 0) return 1;
    if (t->format == TX_PLANAR24 || t->format < TX_RGB332 || t->format > TX_BGRA32) return 1;
    FILE* f = fopen(path, "wb");
    if (!f) {
        CDebug::__nil__("drv_tex_SaveScreenShot: cannot write %s", path);
        return 2;
    }
    bool alpha = t->format == TX_BGRA32;
    int channels = alpha ? 4 : 3;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_fn, warning_fn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        remove(path);
        return 3;
    }
    // The pointer itself is volatile because it is assigned after setjmp; otherwise its value
    // after the jump would be indeterminate and free could get garbage.
    unsigned char* volatile row = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        free(row);
        png_destroy_write_struct(&png, &info);
        fclose(f);
        remove(path);
        return 4;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, t->width, t->height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    row = (unsigned char*)malloc((size_t)t->width * channels);
    if (!row) png_error(png, "out of memory");
    int bytes = txBytesPerPixel(t->format);
    for (int y = 0; y < t->height; y++) {
        const unsigned char* p = t->data + (size_t)y * t->pitch;
        unsigned char* o = row;
        for (int x = 0; x < t->width; x++, p += bytes, o += channels) {
            // Colour is packed as 0xRRGGBB: 0xFF8000 gives bytes 255, 128, 0. Alpha comes straight
            // from the source pixel's fourth byte.
            uint32_t c = txPixelColor(t, p);
            o[0] = (c >> 16) & 0xFF;
            o[1] = (c >> 8) & 0xFF;
            o[2] = c & 0xFF;
            if (alpha) o[3] = p[3];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    free(row);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may only show up here.
    if (fclose(f) != 0) {
        remove(path);
        return 5;
    }
    return 0;
}
