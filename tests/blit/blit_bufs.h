// Small driver buffers of any depth for the blitter tests, filled with
// repeatable noise, plus helpers to read and write single pixels as stored.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "drv/drv_blit.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"

inline int bytes_of_depth(int bits) { return bits == 8 ? 1 : bits <= 16 ? 2 : bits == 24 ? 3 : 4; }

// Switches the library's pixel format for the life of the object.
struct DepthScope {
    int old_bits, old_size;
    explicit DepthScope(int bits) : old_bits(qxgfx_bitspixel), old_size(qxgfx_pixsize) {
        qxgfx_bitspixel = bits;
        qxgfx_pixsize = bytes_of_depth(bits);
    }
    ~DepthScope() {
        qxgfx_bitspixel = old_bits;
        qxgfx_pixsize = old_size;
    }
};

// A driver buffer in the current depth; deleted with the object.
struct Buf {
    drv_sGfx* g;
    Buf(int w, int h) : g(drv_gfx_CreateGfx(w, h)) {}
    ~Buf() { drv_gfx_DeleteGfx(g); }
    Buf(const Buf&) = delete;
    // A copy of another buffer's pixels, mask and key.
    void copy_from(const Buf& o) {
        memcpy(g->pixels, o.g->pixels, g->size);
        if (o.g->mask) {
            if (!g->mask) drv_gfx_GetMaskptr(g, nullptr);
            memcpy(g->mask, o.g->mask, (size_t)g->width * g->height);
        } else {
            free(g->mask);
            g->mask = nullptr;
        }
        g->colorkey = o.g->colorkey;
        g->colorkey_enabled = o.g->colorkey_enabled;
    }
    uint32_t px(int x, int y) const {
        const unsigned char* p = g->pixels + y * g->pitch + x * g->bytespixel;
        uint32_t v = 0;
        for (int i = 0; i < g->bytespixel; ++i) v |= (uint32_t)p[i] << (8 * i);
        return v;
    }
    void set(int x, int y, uint32_t v) {
        unsigned char* p = g->pixels + y * g->pitch + x * g->bytespixel;
        for (int i = 0; i < g->bytespixel; ++i) p[i] = (unsigned char)(v >> (8 * i));
    }
    void fill(uint32_t v) {
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x) set(x, y, v);
    }
    unsigned char& m(int x, int y) { return g->mask[y * g->width + x]; }
    void drop_mask() {
        free(g->mask);
        g->mask = nullptr;
    }
    // Repeatable noise; about a quarter of the pixels become the key colour and
    // the mask takes the values 0, 255 and everything between.
    void noise(uint32_t seed, uint32_t key) {
        uint32_t s = seed * 2654435761u + 1;
        auto next = [&s]() {
            s = s * 1664525u + 1013904223u;
            return s >> 8;
        };
        const uint32_t kp = qxgfx_ColorToPixel(key, g->bitspixel);
        for (int y = 0; y < g->height; ++y) {
            for (int x = 0; x < g->width; ++x) {
                uint32_t v = next() | (next() << 24);
                set(x, y, (next() & 3) == 0 ? (kp | (v & 0xFF000000u)) : v);
                if (g->mask) {
                    uint32_t r = next() % 6;
                    m(x, y) = r == 0 ? 0 : r == 1 ? 255 : (unsigned char)(next() & 0xFF);
                }
            }
        }
        g->colorkey = key;
    }
};

inline bool same_pixels(const Buf& a, const Buf& b) {
    return memcmp(a.g->pixels, b.g->pixels, a.g->size) == 0;
}

// First differing pixel, for failure messages.
inline std::string first_diff(const Buf& a, const Buf& b) {
    for (int y = 0; y < a.g->height; ++y)
        for (int x = 0; x < a.g->width; ++x)
            if (a.px(x, y) != b.px(x, y)) {
                char t[96];
                snprintf(t, sizeof t, "(%d,%d): fast %08x reference %08x", x, y, a.px(x, y), b.px(x, y));
                return t;
            }
    return "none";
}
