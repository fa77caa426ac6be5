// Textures: conversions between every format pair, flips, and the moves between
// textures and gfx buffers (mask rule, buffer back into a texture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/qxgfx_texture.h"
#include "gfx_env.h"

// One pixel of the given format holding colour c as the format stores it.
static qxgfx_CTexture* one_pixel(TxFormat f, const std::vector<uint8_t>& bytes, uint32_t pal0 = 0) {
    auto* t = new qxgfx_CTexture(1, 1, f);
    memcpy(t->m_tx.data, bytes.data(), bytes.size());
    if (f == TX_PAL8) t->m_tx.palette[bytes[0]] = pal0;
    return t;
}

TEST(TextureConvert, EveryListedPair) {
    // Sources: the same orange-ish colour 0xE0C040 as each format stores it.
    struct Src {
        TxFormat f;
        std::vector<uint8_t> bytes;
    } sources[] = {
        {TX_RGB332, {0xE0 | 0x18 | 0x01}},  // r 7, g 6, b 1
        {TX_GREY8, {0x90}},
        {TX_PAL8, {5}},
        {TX_RGB555, {0x08, 0x73}},  // 0x7308: r 28, g 24, b 8
        {TX_RGB565, {0x08, 0xE6}},  // 0xE608: r 28, g 48, b 8
        {TX_BGR24, {0x40, 0xC0, 0xE0}},
        {TX_BGRA32, {0x40, 0xC0, 0xE0, 0x77}},
    };
    // What each source reads as, channels placed at the top of their bytes.
    uint32_t as_color[] = {0xE0C040, 0x909090, 0xE0C040, 0xE0C040, 0xE0C040, 0xE0C040, 0xE0C040};
    TxFormat targets[] = {TX_RGB332, TX_GREY8, TX_RGB555, TX_RGB565, TX_BGR24, TX_BGRA32};
    for (size_t s = 0; s < sizeof(sources) / sizeof(sources[0]); s++) {
        qxgfx_CTexture* src = one_pixel(sources[s].f, sources[s].bytes, 0xE0C040);
        uint32_t c = as_color[s];
        int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        for (TxFormat f : targets) {
            qxgfx_CTexture dst(1, 1, f);
            dst.Clear(0xEE);
            ASSERT_EQ(txCopyTexture(&dst.m_tx, &src->m_tx), 0) << sources[s].f << "->" << f;
            const uint8_t* d = dst.m_tx.data;
            switch (f) {
            case TX_RGB332: EXPECT_EQ(d[0], ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)) << sources[s].f; break;
            case TX_GREY8:
                if (sources[s].f == TX_GREY8) EXPECT_EQ(d[0], 0x90);
                else EXPECT_EQ(d[0], (int)(0.3 * r + 0.59 * g + 0.11 * b + 0.5)) << sources[s].f;
                break;
            case TX_RGB555: EXPECT_EQ(d[0] | (d[1] << 8), ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)) << sources[s].f; break;
            case TX_RGB565: EXPECT_EQ(d[0] | (d[1] << 8), ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)) << sources[s].f; break;
            case TX_BGR24: EXPECT_EQ(d[0] | (d[1] << 8) | (d[2] << 16), (int)c) << sources[s].f; break;
            case TX_BGRA32:
                EXPECT_EQ(d[0] | (d[1] << 8) | (d[2] << 16), (int)c) << sources[s].f;
                EXPECT_EQ(d[3], sources[s].f == TX_BGRA32 ? 0x77 : 0) << sources[s].f;
                break;
            default: break;
            }
        }
        delete src;
    }
}

TEST(TextureConvert, GreyIntoRgb332AndPlanarIntoBgra) {
    qxgfx_CTexture grey(1, 1, TX_GREY8), out(1, 1, TX_RGB332);
    grey.m_tx.data[0] = 0xFF;
    ASSERT_EQ(txCopyTexture(&out.m_tx, &grey.m_tx), 0);
    EXPECT_EQ(out.m_tx.data[0], (0xFF >> 5) * 36 | (0xFF >> 6));

    qxgfx_CTexture planar(2, 1, TX_PLANAR24), bgra(2, 1, TX_BGRA32), bgr(2, 1, TX_BGR24);
    const uint8_t planes[] = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32};  // reds, greens, blues
    memcpy(planar.m_tx.data, planes, 6);
    ASSERT_EQ(txCopyTexture(&bgra.m_tx, &planar.m_tx), 0);
    EXPECT_EQ(*(uint32_t*)bgra.m_tx.data, 0x00112131u);
    EXPECT_EQ(*(uint32_t*)(bgra.m_tx.data + 4), 0x00122232u);
    bgr.Clear(0xAB);
    EXPECT_NE(txCopyTexture(&bgr.m_tx, &planar.m_tx), 0);  // not a listed pair: unchanged
    EXPECT_EQ(bgr.m_tx.data[0], 0xAB);
    qxgfx_CTexture small(1, 1, TX_BGR24);
    EXPECT_NE(txCopyTexture(&small.m_tx, &bgra.m_tx), 0);  // sizes differ
}

TEST(TextureOps, FlipsAssignmentAndClone) {
    qxgfx_CTexture t(3, 3, TX_GREY8);
    for (int i = 0; i < 9; i++) t.m_tx.data[i] = i;
    t.FlipV();
    const uint8_t v[] = {6, 7, 8, 3, 4, 5, 0, 1, 2};
    EXPECT_EQ(memcmp(t.m_tx.data, v, 9), 0);
    t.FlipH();
    const uint8_t h[] = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(memcmp(t.m_tx.data, h, 9), 0);

    qxgfx_CTexture wide(2, 1, TX_BGR24);
    const uint8_t px[] = {1, 2, 3, 4, 5, 6};
    memcpy(wide.m_tx.data, px, 6);
    wide.FlipH();
    const uint8_t flipped[] = {4, 5, 6, 1, 2, 3};
    EXPECT_EQ(memcmp(wide.m_tx.data, flipped, 6), 0);

    qxgfx_CTexture copy;
    EXPECT_EQ(copy.m_tx.format, TX_EMPTY);
    copy = wide;
    EXPECT_EQ(copy.m_tx.format, TX_BGR24);
    EXPECT_EQ(memcmp(copy.m_tx.data, flipped, 6), 0);
    copy = copy;
    EXPECT_EQ(memcmp(copy.m_tx.data, flipped, 6), 0);

    _texture* c = wide.CloneTexture(TX_RGB565);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->format, TX_RGB565);
    EXPECT_EQ(*(uint16_t*)c->data, qxgfx_ColorToPixel(0x060504, 16));
    txFreeTexture(c);
    free(c);
}

using GfxTexture = GfxTest;

TEST_F(GfxTexture, RestoreMovesAlphaIntoMask) {
    int id = qxgfx_CreateGfx(2, 1, "restore");
    auto* t = new qxgfx_CTexture(2, 1, TX_BGRA32);
    const uint8_t px[] = {0x00, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0xFF};
    memcpy(t->m_tx.data, px, 8);
    st_static_gfx[id].texture = t;
    ASSERT_EQ(qxgfx_RestoreTexture(id), 0);
    EXPECT_EQ(mask(id, 0, 0), 0x80);
    EXPECT_EQ(mask(id, 1, 0), 0xFF);
    EXPECT_EQ(t->m_tx.data[3], 0);  // alpha taken out of the texture
    EXPECT_EQ(px16(id, 0, 0), 0xF800);
    EXPECT_EQ(px16(id, 1, 0), 0x001F);

    // Every other format sets the whole mask to 128.
    auto* g = new qxgfx_CTexture(2, 1, TX_GREY8);
    g->m_tx.data[0] = 255;
    g->m_tx.data[1] = 128;
    delete st_static_gfx[id].texture;
    st_static_gfx[id].texture = g;
    ASSERT_EQ(qxgfx_RestoreTexture(id), 0);
    EXPECT_EQ(mask(id, 0, 0), 128);
    EXPECT_EQ(mask(id, 1, 0), 128);
    EXPECT_EQ(px16(id, 0, 0), 0xFFFF);
    EXPECT_EQ(px16(id, 1, 0), 0x8410);
}

TEST_F(GfxTexture, Rgb332AndRgb555IntoRgb565) {
    int id = qxgfx_CreateGfx(2, 1, nullptr);
    auto* t = new qxgfx_CTexture(2, 1, TX_RGB555);
    uint16_t v[] = {0x7C00, 0x03FF};
    memcpy(t->m_tx.data, v, 4);
    st_static_gfx[id].texture = t;
    qxgfx_RestoreTexture(id);
    EXPECT_EQ(px16(id, 0, 0), 0xF800);
    EXPECT_EQ(px16(id, 1, 0), (0x03FF & 0x1F) | ((0x03FF & 0x7FE0) << 1));
    auto* b = new qxgfx_CTexture(2, 1, TX_RGB332);
    b->m_tx.data[0] = 0xE0;  // red only
    b->m_tx.data[1] = 0x03;  // blue only: at the top of the blue field
    delete st_static_gfx[id].texture;
    st_static_gfx[id].texture = b;
    qxgfx_RestoreTexture(id);
    EXPECT_EQ(px16(id, 0, 0), 0xE000);
    EXPECT_EQ(px16(id, 1, 0), 0x0018);
}

TEST_F(GfxTexture, BufferBackIntoTexture) {
    int id = qxgfx_CreateGfx(2, 4, "back");
    set16(id, 0, 0, 0xF800);
    set16(id, 1, 3, 0x07E0);
    qxgfx_SetFrameCount(id, 0, 2);  // a strip: the texture covers all frames
    qxgfx_CTexture* t = qxgfx_CreateTextureFromGfx(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_tx.format, TX_BGR24);
    EXPECT_EQ(t->m_tx.height, 4);
    EXPECT_EQ(txPixelColor(&t->m_tx, t->m_tx.data), 0xF80000u);
    EXPECT_EQ(txPixelColor(&t->m_tx, t->m_tx.data + (3 * 2 + 1) * 3), 0x00FC00u);
    EXPECT_EQ(st_static_gfx[id].texture, nullptr);
    delete t;

    qxgfx_CTexture* got = qxgfx_GetTexture(id);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(qxgfx_GetTexture(id), got);  // stays attached
    set16(id, 0, 0, 0x001F);
    EXPECT_EQ(qxgfx_RebuildTexture(id), 0);
    EXPECT_NE(st_static_gfx[id].texture, nullptr);
    EXPECT_EQ(txPixelColor(&st_static_gfx[id].texture->m_tx, st_static_gfx[id].texture->m_tx.data), 0x0000F8u);
}

TEST_F(GfxTexture, RestoreWithoutTextureReloadsByName) {
    int id = qxgfx_CreateGfx(1, 1, "not_a_file.png");
    EXPECT_NE(qxgfx_RestoreTexture(id), 0);
    EXPECT_EQ(st_static_gfx[id].texture, nullptr);
}

// Restoring into each depth the library supports (the handheld uses 16 only).
TEST(TextureDepths, RestoreIntoEveryDepth) {
    qxgfx_Init(nullptr);
    struct Case {
        int bits, bytes;
        uint32_t rgb, grey, pal;  // pixel values for 0xE0C040, grey 0x90, palette 0x102030
    } cases[] = {
        {8, 1, 0xF9, 0x92, 0x04},
        {15, 2, 0x7308, 0x4A52, 0x0886},
        {16, 2, 0xE608, 0x9492, 0x1106},
        {24, 3, 0xE0C040, 0x909090, 0x102030},
        {32, 4, 0x00E0C040, 0x90909090, 0x00102030},
    };
    for (auto& c : cases) {
        qxgfx_bitspixel = c.bits;
        qxgfx_pixsize = c.bytes;
        int id = qxgfx_CreateGfx(3, 1, nullptr);
        ASSERT_NE(id, 0);
        qxgfx_CTexture rgb(1, 1, TX_BGR24), grey(1, 1, TX_GREY8), pal(1, 1, TX_PAL8);
        const uint8_t px[] = {0x40, 0xC0, 0xE0};
        memcpy(rgb.m_tx.data, px, 3);
        grey.m_tx.data[0] = 0x90;
        pal.m_tx.data[0] = 7;
        pal.m_tx.palette[7] = 0x102030;
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(id, &s);
        uint32_t got[3];
        qxgfx_CTexture* each[] = {&rgb, &grey, &pal};
        for (int k = 0; k < 3; k++) {
            st_static_gfx[id].texture = each[k];
            ASSERT_EQ(qxgfx_RestoreTexture(id), 0);
            got[k] = 0;
            memcpy(&got[k], p, c.bytes);
        }
        st_static_gfx[id].texture = nullptr;
        EXPECT_EQ(got[0], c.rgb) << c.bits;
        EXPECT_EQ(got[1], c.grey) << c.bits;
        EXPECT_EQ(got[2], c.pal) << c.bits;
        // And back into a texture: the channels at the top of each byte.
        memcpy(p, &c.rgb, c.bytes);
        qxgfx_CTexture* back = qxgfx_CreateTextureFromGfx(id);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(txPixelColor(&back->m_tx, back->m_tx.data), qxgfx_PixelToColor(c.rgb, c.bits)) << c.bits;
        delete back;
        qxgfx_DeleteGfx(id);
    }
    qxgfx_Exit();
}

// The fast paths from textures into display pixels against the one-pixel-at-a-
// time reference: every source format into every display depth, random pixels
// and palette, rows with padding on both sides, a destination at an odd
// address; nothing outside the rectangle is written.
TEST(TextureToDisplay, FastPathsMatchTheReference) {
    const int kFormats[] = {TX_RGB332, TX_GREY8, TX_PAL8, TX_RGB555, TX_RGB565, TX_BGR24, TX_BGRA32};
    const int kDepths[][2] = {{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}};
    const int w = 37, h = 5;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (uint8_t)(seed >> 16); };
    uint32_t palette[256];
    for (auto& c : palette) c = (uint32_t)next() << 16 | (uint32_t)next() << 8 | next();
    for (int f : kFormats) {
        const int spitch = w * txBytesPerPixel(f) + 3;
        std::vector<uint8_t> src((size_t)spitch * h);
        for (auto& b : src) b = next();
        for (auto& d : kDepths) {
            const int dpitch = w * d[1] + 5;
            std::vector<uint8_t> fast((size_t)dpitch * h + 1, 0xA5), ref(fast);
            txPixelsToDisplay(f, src.data(), spitch, palette, fast.data() + 1, dpitch, w, h, d[0], d[1]);
            txPixelsToDisplayGeneric(f, src.data(), spitch, palette, ref.data() + 1, dpitch, w, h, d[0], d[1]);
            EXPECT_EQ(fast, ref) << "format " << f << ", " << d[0] << " bits";
            ASSERT_EQ(fast[0], 0xA5) << "format " << f << ", " << d[0] << " bits";
            for (int y = 0; y < h; y++)
                for (int x = w * d[1]; x < dpitch && y * dpitch + x + 1 < (int)fast.size(); x++)
                    ASSERT_EQ(fast[(size_t)y * dpitch + x + 1], 0xA5) << "format " << f << ", row " << y;
        }
    }
}

// Picture rows converted one at a time against the one-pixel-at-a-time
// reference: each format a PNG row comes in (red or blue first), every display
// depth, widths around the four-pixel groups, source and target at every
// alignment, and rows made of runs (the converter reuses a group's result
// while the source repeats), which end anywhere in a group. Nothing outside
// the row is written; a format-8 row's alpha goes to the mask.
TEST(TextureToDisplay, RowConverterMatchesTheReference) {
    const int kFormats[] = {TX_GREY8, TX_PAL8, TX_BGR24, TX_BGRA32};
    const int kDepths[][2] = {{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}};
    const int kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 13, 37, 320};
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (uint8_t)(seed >> 16); };
    uint32_t palette[256];
    for (auto& c : palette) c = (uint32_t)next() << 16 | (uint32_t)next() << 8 | next();
    for (int f : kFormats) {
        const int tb = txBytesPerPixel(f);
        for (int red_first = 0; red_first < 2; red_first++) {
            if (red_first && tb < 3) continue;
            for (auto& d : kDepths) {
                for (int w : kWidths) {
                    // Runs of 1 to 9 equal pixels.
                    std::vector<uint8_t> row;
                    while ((int)row.size() < w * tb) {
                        uint8_t px[4] = {next(), next(), next(), next()};
                        for (int n = 1 + next() % 9; n > 0 && (int)row.size() < w * tb; n--)
                            row.insert(row.end(), px, px + tb);
                    }
                    // The reference: blue first, alpha cleared, as a texture.
                    std::vector<uint8_t> tex(row);
                    std::vector<uint8_t> want_mask(w, 0xEE);
                    for (int x = 0; x < w; x++) {
                        if (red_first) std::swap(tex[x * tb], tex[x * tb + 2]);
                        if (f == TX_BGRA32) want_mask[x] = row[x * 4 + 3], tex[x * 4 + 3] = 0;
                    }
                    std::vector<uint8_t> ref((size_t)w * d[1]);
                    txPixelsToDisplayGeneric(f, tex.data(), w * tb, palette, ref.data(), 0, w, 1, d[0], d[1]);
                    txRowConverter c;
                    txInitRowConverter(&c, f, red_first, palette, d[0], d[1]);
                    for (int so = 0; so < 4; so++) {
                        for (int dof = 0; dof < 4; dof++) {
                            std::vector<uint8_t> src(so + row.size());
                            memcpy(src.data() + so, row.data(), row.size());
                            std::vector<uint8_t> dst(dof + ref.size() + 4, 0xA5);
                            std::vector<uint8_t> mask(w + 1, 0xEE);
                            txConvertRow(&c, src.data() + so, dst.data() + dof, mask.data(), w);
                            std::string what = "format " + std::to_string(f) + (red_first ? " red first, " : ", ") +
                                               std::to_string(d[0]) + " bits, width " + std::to_string(w) +
                                               ", offsets " + std::to_string(so) + "/" + std::to_string(dof);
                            ASSERT_TRUE(std::equal(ref.begin(), ref.end(), dst.begin() + dof)) << what;
                            for (int i = 0; i < dof; i++) ASSERT_EQ(dst[i], 0xA5) << what;
                            for (size_t i = dof + ref.size(); i < dst.size(); i++) ASSERT_EQ(dst[i], 0xA5) << what;
                            ASSERT_TRUE(std::equal(want_mask.begin(), want_mask.end(), mask.begin())) << what;
                            ASSERT_EQ(mask[w], 0xEE) << what;
                        }
                    }
                }
            }
        }
    }
}
