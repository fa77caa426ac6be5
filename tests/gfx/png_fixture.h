// Test fixtures: PNG files made with libpng at test time, from rows given in the
// PNG's own packed layout (so depths below 8 bits and 16-bit channels can be
// written exactly), and ".map" tile-map images.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fixture {

struct Png {
    int width = 0;
    int height = 0;
    int color_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    std::vector<std::vector<uint8_t>> rows;  // packed as PNG stores them
};

inline void write_cb(png_structp png, png_bytep data, png_size_t n) {
    auto* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + n);
}

inline std::vector<uint8_t> encode(const Png& p) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, write_cb, nullptr);
    png_set_IHDR(png, info, p.width, p.height, p.bit_depth, p.color_type,
                 p.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), (int)p.palette.size());
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (auto& r : p.rows) rows.push_back((png_bytep)r.data());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGB picture from 0x00RRGGBB values, row by row.
inline Png rgb(int w, int h, const std::vector<uint32_t>& px) {
    Png p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; y++) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; x++) {
            uint32_t c = px[y * w + x];
            row.push_back(c >> 16);
            row.push_back(c >> 8);
            row.push_back(c);
        }
        p.rows.push_back(row);
    }
    return p;
}

// An 8-bit RGBA picture from 0xAARRGGBB values.
inline Png rgba(int w, int h, const std::vector<uint32_t>& px) {
    Png p;
    p.width = w;
    p.height = h;
    p.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < h; y++) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; x++) {
            uint32_t c = px[y * w + x];
            row.push_back(c >> 16);
            row.push_back(c >> 8);
            row.push_back(c);
            row.push_back(c >> 24);
        }
        p.rows.push_back(row);
    }
    return p;
}

inline bool write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(name.c_str(), "wb");
    if (!f) return false;
    size_t n = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return n == bytes.size();
}

// Tile-map image builder: magic, records with names padded to even offsets, end mark.
struct Map {
    std::vector<uint8_t> bytes{'M', '0'};
    void u16(unsigned v) {
        bytes.push_back(v & 0xFF);
        bytes.push_back((v >> 8) & 0xFF);
    }
    Map& tile(unsigned l, unsigned t, unsigned r, unsigned b, const std::string& name) {
        u16(l);
        u16(t);
        u16(r);
        u16(b);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        if (bytes.size() & 1) bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> done() {
        u16(0xFFFF);
        return bytes;
    }
};

// Reads a PNG file back as 0x00RRGGBB values (RGB or RGBA files); empty on failure.
inline std::vector<uint32_t> read_rgb(const std::string& name, int* w, int* h) {
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint32_t> out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return {};
    }
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_STRIP_ALPHA | PNG_TRANSFORM_STRIP_16, nullptr);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    png_bytepp rows = png_get_rows(png, info);
    int ch = png_get_channels(png, info);
    for (int y = 0; y < *h; y++)
        for (int x = 0; x < *w; x++) {
            png_bytep p = rows[y] + x * ch;
            out.push_back(ch >= 3 ? (p[0] << 16) | (p[1] << 8) | p[2] : (p[0] << 16) | (p[0] << 8) | p[0]);
        }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return out;
}

}  // namespace fixture
