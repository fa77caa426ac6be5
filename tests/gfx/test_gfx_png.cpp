// PNG decoding and picture loading: every colour type and depth the reader
// takes, what it refuses, damaged files, and the pixels and mask a loaded
// picture gets in the 16-bit display format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "gfx/qxgfx_texture.h"
#include "gfx_env.h"
#include "png_fixture.h"

using fixture::Png;

// Returns 0 on success, and the texture then owns its pixel data, which the test frees with
// txFreeTexture. After a failure there is nothing to free.
static int decode(const std::vector<uint8_t>& bytes, _texture* t) {
    return drv_tex_ReadTextureMem(bytes.data(), (long)bytes.size(), t);
}

// Rows are given packed, so the width must be passed separately: at 2 bits, one byte holds four
// pixels. The height is the number of rows.
static Png grey(int depth, int w, const std::vector<std::vector<uint8_t>>& rows) {
    Png p;
    p.width = w;
    p.height = (int)rows.size();
    p.color_type = PNG_COLOR_TYPE_GRAY;
    p.bit_depth = depth;
    p.rows = rows;
    return p;
}

TEST(PngDecode, RgbComesOutAsBgr) {
    _texture t;
    ASSERT_EQ(decode(fixture::encode(fixture::rgb(2, 1, {0x112233, 0xA0B0C0})), &t), 0);
    EXPECT_EQ(t.format, TX_BGR24);
    EXPECT_EQ(t.width, 2);
    // Two pixels of three bytes, with no padding at the end of the row.
    EXPECT_EQ(t.pitch, 6);
    EXPECT_EQ(t.size, 6);
    const uint8_t want[] = {0x33, 0x22, 0x11, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(memcmp(t.data, want, 6), 0);
    txFreeTexture(&t);
}

TEST(PngDecode, RgbaComesOutAsBgra) {
    _texture t;
    ASSERT_EQ(decode(fixture::encode(fixture::rgba(1, 1, {0x80112233})), &t), 0);
    EXPECT_EQ(t.format, TX_BGRA32);
    // Only the colour bytes change places; alpha stays last and the colours are not multiplied by
    // it.
    const uint8_t want[] = {0x33, 0x22, 0x11, 0x80};
    EXPECT_EQ(memcmp(t.data, want, 4), 0);
    txFreeTexture(&t);
}

TEST(PngDecode, SixteenBitChannelsAreReduced) {
    Png p;
    p.width = 1;
    p.height = 1;
    p.bit_depth = 16;
    // Each channel keeps its high byte. The value 0xFF00 tells this apart from rounding, which
    // would give 0xFE instead of 0xFF.
    p.rows = {{0xAB, 0xCD, 0x12, 0x34, 0xFF, 0x00}};  // big-endian 16-bit R, G, B
    _texture t;
    ASSERT_EQ(decode(fixture::encode(p), &t), 0);
    EXPECT_EQ(t.format, TX_BGR24);
    EXPECT_EQ(t.data[0], 0xFF);
    EXPECT_EQ(t.data[1], 0x12);
    EXPECT_EQ(t.data[2], 0xAB);
    txFreeTexture(&t);
}

// Small grey values are stretched to the full range of a byte. At 2 bits, 0x1B holds 0, 1, 2, 3,
// which times 85 gives 0, 85, 170, 255. At 4 bits the factor is 17, so 8 becomes 136. Without
// this, a white of 1 or 3 would come out nearly black.
TEST(PngDecode, GreyAtEveryDepthIsWidenedToBytes) {
    struct Case {
        int depth;
        std::vector<uint8_t> row;
        std::vector<uint8_t> want;
    } cases[] = {
        {1, {0xA0}, {255, 0, 255, 0}},
        {2, {0x1B}, {0, 85, 170, 255}},
        {4, {0x0F, 0x80}, {0, 255, 136, 0}},
        {8, {7, 200, 255, 0}, {7, 200, 255, 0}},
    };
    for (auto& c : cases) {
        _texture t;
        ASSERT_EQ(decode(fixture::encode(grey(c.depth, 4, {c.row})), &t), 0) << c.depth;
        EXPECT_EQ(t.format, TX_GREY8);
        ASSERT_EQ(t.size, 4);
        EXPECT_EQ(std::vector<uint8_t>(t.data, t.data + 4), c.want) << "depth " << c.depth;
        txFreeTexture(&t);
    }
}

TEST(PngDecode, PaletteAtEveryDepthKeepsIndices) {
    for (int depth : {1, 2, 4, 8}) {
        Png p;
        p.width = 4;
        p.height = 2;
        p.color_type = PNG_COLOR_TYPE_PALETTE;
        p.bit_depth = depth;
        p.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
        if (depth == 1) p.palette.resize(2);
        int colours = depth == 1 ? 2 : 4;
        // Depth 1 has just two colours, so the indices become 0, 1, 0, 1 instead of 0, 1, 2, 3.
        std::vector<uint8_t> idx = {0, 1, (uint8_t)(2 % colours), (uint8_t)(3 % colours)};
        std::vector<uint8_t> packed;
        int per_byte = 8 / depth;
        for (int i = 0; i < 4; i += per_byte) {
            uint8_t b = 0;
            // The leftmost pixel goes into the highest bits, as PNG requires. At depth 2 the
            // indices 0, 1, 2, 3 give 0x1B; at depth 4 they give the bytes 0x01 and 0x23.
            for (int k = 0; k < per_byte && i + k < 4; k++) b |= idx[i + k] << (8 - depth * (k + 1));
            packed.push_back(b);
        }
        p.rows = {packed, packed};
        _texture t;
        ASSERT_EQ(decode(fixture::encode(p), &t), 0) << depth;
        EXPECT_EQ(t.format, TX_PAL8);
        ASSERT_NE(t.palette, nullptr);
        // Bytes 4 to 7 are the second row, so this also checks that a row takes one byte per pixel
        // with no padding.
        EXPECT_EQ(std::vector<uint8_t>(t.data + 4, t.data + 8), idx) << "depth " << depth;
        EXPECT_EQ(t.palette[0], 0xFF0000u);
        EXPECT_EQ(t.palette[1], 0x00FF00u);
        // Entry 3 exists only in the pictures with four colours.
        if (colours == 4) {
            EXPECT_EQ(t.palette[3], 0x0A141Eu);
        }
        // Entries beyond the file's own colours are 0, so an index past them reads black rather
        // than stray memory.
        EXPECT_EQ(t.palette[200], 0u);
        txFreeTexture(&t);
    }
}

TEST(PngDecode, InterlacedPictureDecodes) {
    std::vector<uint32_t> px;
    // The channels are i, 2i and 3i. The largest is 3 * 80 = 240, so none carries into the next
    // and each pixel has its own colour; a pixel put in the wrong place is noticed.
    for (int i = 0; i < 9 * 9; i++) px.push_back(i * 0x010203);
    // Interlacing works in blocks of 8 by 8, so a side of 9 leaves partly filled blocks at the
    // right and bottom.
    Png p = fixture::rgb(9, 9, px);
    p.interlace = true;
    _texture t;
    ASSERT_EQ(decode(fixture::encode(p), &t), 0);
    for (int i = 0; i < 81; i++) EXPECT_EQ(txPixelColor(&t, t.data + i * 3), px[i] & 0xFFFFFF);
    txFreeTexture(&t);
}

TEST(PngDecode, RefusedAndDamagedInputs) {
    Png ga;
    ga.width = 1;
    ga.height = 1;
    ga.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    ga.rows = {{1, 2}};
    std::vector<uint8_t> good = fixture::encode(fixture::rgb(8, 8, std::vector<uint32_t>(64, 0x123456)));
    std::vector<uint8_t> corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;  // inside the image data: CRC fails
    std::vector<uint8_t> bad_header = good;
    // Eight signature bytes, a chunk length and a chunk name come first, so byte 16 is the highest
    // byte of the width, which becomes 0xFF000008.
    bad_header[16] = 0xFF;  // width of 4 G pixels
    std::vector<std::vector<uint8_t>> cases = {
        fixture::encode(ga),
        {},
        {0x89, 'P', 'N', 'G'},
        std::vector<uint8_t>(good.begin(), good.begin() + 40),
        std::vector<uint8_t>(good.begin(), good.end() - 30),
        corrupt,
        bad_header,
        std::vector<uint8_t>(100, 0xAB),
    };
    for (size_t i = 0; i < cases.size(); i++) {
        _texture t;
        // The empty case is passed as a null pointer with size 0.
        EXPECT_NE(drv_tex_ReadTextureMem(cases[i].empty() ? nullptr : cases[i].data(), (long)cases[i].size(), &t), 0)
            << "case " << i;
        // Whatever stage the decoder reached, a failure leaves both pointers null, so the caller
        // has nothing to release.
        EXPECT_EQ(t.data, nullptr);
        EXPECT_EQ(t.palette, nullptr);
    }
}

TEST(PngDecode, ThroughMapFileView) {
    std::vector<uint8_t> bytes = fixture::encode(fixture::rgb(1, 1, {0xFFFFFF}));
    // The view is made of the start, the position one past the last byte, and the start again. It
    // points into bytes, which must outlive it.
    qxfile_sMAPFILE view = {(char*)bytes.data(), (char*)bytes.data() + bytes.size(), (char*)bytes.data()};
    _texture t;
    ASSERT_EQ(drv_tex_ReadTexture(&view, &t), 0);
    EXPECT_EQ(t.data[0], 0xFF);
    txFreeTexture(&t);
}

// ---------------------------------------------------------------------------
// Loading pictures by name into 16-bit buffers

using GfxLoad = GfxTest;

TEST_F(GfxLoad, KnownPictureGivesRgb565AndMask) {
    ASSERT_TRUE(fixture::write_file("load_rgb.png",
        fixture::encode(fixture::rgb(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x000000}))));
    int id = qxgfx_LoadGfx("load_rgb.png", 0);
    // Loaded pictures get ids from 4 upwards, and 0 reports a failure.
    ASSERT_GE(id, 4);
    EXPECT_EQ(qxgfx_GetGfxWidth(id), 3);
    EXPECT_EQ(qxgfx_GetGfxHeight(id), 2);
    // In 0x808080, red and blue become 16 and green 32, so the pixel is 0x8000 + 0x0400 + 0x0010 =
    // 0x8410.
    const uint16_t want[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000};
    for (int i = 0; i < 6; i++) EXPECT_EQ(px16(id, i % 3, i / 3), want[i]) << i;
    // A picture without alpha gets the value 128 throughout its mask.
    for (int i = 0; i < 6; i++) EXPECT_EQ(mask(id, i % 3, i / 3), 128);
    EXPECT_FALSE(qxgfx_IsColorkeyEnabled(id));
    // The decoded texture is not kept once the pixels are in the buffer.
    EXPECT_EQ(st_static_gfx[id].texture, nullptr);
}

TEST_F(GfxLoad, GreyPaletteAndAlphaPictures) {
    ASSERT_TRUE(fixture::write_file("load_grey.png", fixture::encode(grey(8, 2, {{255, 128}}))));
    int g = qxgfx_LoadGfx("load_grey.png", 0);
    ASSERT_GE(g, 4);
    EXPECT_EQ(px16(g, 0, 0), 0xFFFF);
    EXPECT_EQ(px16(g, 1, 0), 0x8410);

    ASSERT_TRUE(fixture::write_file("load_grey2.png", fixture::encode(grey(2, 4, {{0x1B}}))));
    int g2 = qxgfx_LoadGfx("load_grey2.png", 0);
    ASSERT_GE(g2, 4);
    EXPECT_EQ(px16(g2, 0, 0), 0x0000);
    EXPECT_EQ(px16(g2, 3, 0), 0xFFFF);
    // Grey level 1 of 3 is 85, or 0x55 in each channel.
    EXPECT_EQ(px16(g2, 1, 0), qxgfx_ColorToPixel(0x555555, 16));

    Png pal;
    pal.width = 2;
    pal.height = 1;
    pal.color_type = PNG_COLOR_TYPE_PALETTE;
    pal.palette = {{0, 0, 0}, {255, 0, 255}};
    pal.rows = {{1, 0}};
    ASSERT_TRUE(fixture::write_file("load_pal.png", fixture::encode(pal)));
    // Flag 1 turns on the colour key, taken from the top left pixel. That pixel has index 1, so
    // the key is 0xFF00FF; reading it back from the 16-bit pixel would give 0xF800F8.
    int p = qxgfx_LoadGfx("load_pal.png", 1);
    ASSERT_GE(p, 4);
    EXPECT_EQ(px16(p, 0, 0), 0xF81F);
    EXPECT_EQ(px16(p, 1, 0), 0x0000);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(p));
    EXPECT_EQ(qxgfx_GetColorKey(p), 0xFF00FFu);  // the picture's own colour, not the 565 one

    ASSERT_TRUE(fixture::write_file("load_rgba.png",
        fixture::encode(fixture::rgba(3, 1, {0xFF00FF00, 0x80FF0000, 0x000000FF}))));
    int a = qxgfx_LoadGfx("load_rgba.png", 0);
    ASSERT_GE(a, 4);
    EXPECT_EQ(mask(a, 0, 0), 255);
    // The mask holds the picture's alpha, and the colour is stored unblended: the half-transparent
    // red is still 0xF800 below.
    EXPECT_EQ(mask(a, 1, 0), 128);
    EXPECT_EQ(mask(a, 2, 0), 0);
    EXPECT_EQ(px16(a, 0, 0), 0x07E0);
    EXPECT_EQ(px16(a, 1, 0), 0xF800);
}

// The picture is read once and then shared by name. Every successful call adds a reference, the
// lookup with flag 2 included, so three calls need three releases. After two of them the name is
// still found; the third one frees the slot.
TEST_F(GfxLoad, SharedByNameWithReferenceCounts) {
    ASSERT_TRUE(fixture::write_file("shared.png", fixture::encode(fixture::rgb(1, 1, {0x00FF00}))));
    EXPECT_EQ(qxgfx_LoadGfx("shared.png", 2), 0);  // lookup only: not loaded yet
    int id = qxgfx_LoadGfx("shared.png", 0);
    ASSERT_GE(id, 4);
    EXPECT_EQ(qxgfx_LoadGfx("shared.png", 1), id);  // cached, key state unchanged
    EXPECT_FALSE(qxgfx_IsColorkeyEnabled(id));
    EXPECT_EQ(st_static_gfx[id].refcount, 2);
    EXPECT_EQ(qxgfx_LoadGfx("shared.png", 2), id);
    EXPECT_EQ(st_static_gfx[id].refcount, 3);
    qxgfx_ReleaseGfx(id);
    qxgfx_ReleaseGfx(id);
    EXPECT_EQ(qxgfx_GetGfxIdx("shared.png"), id);
    qxgfx_ReleaseGfx(id);
    EXPECT_EQ(qxgfx_GetGfxIdx("shared.png"), 0);
    EXPECT_EQ(st_static_gfx[id].refcount, 0);
}

TEST_F(GfxLoad, MissingOrBrokenFilesGiveZero) {
    EXPECT_EQ(qxgfx_LoadGfx("no_such_file.png", 0), 0);
    ASSERT_TRUE(fixture::write_file("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3}));
    // Noted before the attempt, so that a buffer slot left behind by the failed load would show.
    int before = qxgfx_GetNumGfx();
    EXPECT_EQ(qxgfx_LoadGfx("broken.png", 0), 0);
    EXPECT_EQ(qxgfx_GetNumGfx(), before);
    EXPECT_EQ(qxgfx_LoadGfx(nullptr, 0), 0);
    EXPECT_EQ(qxgfx_loadtexture("no_such_file.png"), nullptr);
}

TEST_F(GfxLoad, LoadTextureConvertsOnRequest) {
    ASSERT_TRUE(fixture::write_file("tex.png", fixture::encode(fixture::rgb(1, 1, {0xFF8000}))));
    qxgfx_CTexture keep, conv;
    ASSERT_EQ(keep.LoadTexture("tex.png", TX_KEEP), 0);
    EXPECT_EQ(keep.m_tx.format, TX_BGR24);
    // Red 31 and green 32 give 0xF800 + 0x0400 = 0xFC00. With TX_KEEP the texture stays in the
    // format the decoder chose.
    ASSERT_EQ(conv.LoadTexture("tex.png", TX_RGB565), 0);
    EXPECT_EQ(conv.m_tx.format, TX_RGB565);
    EXPECT_EQ(*(uint16_t*)conv.m_tx.data, 0xFC00);
    EXPECT_NE(conv.LoadTexture("missing.png", TX_KEEP), 0);
}

// Pictures are decoded row by row straight into their buffer: each kind (odd
// widths, interlaced, alpha, runs of one colour) gives the pixels of the
// decoded texture converted whole, and a picture damaged after its header
// leaves no buffer behind.
TEST_F(GfxLoad, RowByRowLoadMatchesTheTexture) {
    // The fixed seed makes every run use the same pictures. The lowest 8 bits are dropped because
    // they repeat quickly in this kind of generator.
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    struct Case {
        int w, h;
        bool alpha, interlace;
    } cases[] = {{1, 1, false, false}, {13, 7, false, false}, {320, 4, false, false},
                 {9, 9, false, true}, {7, 3, true, false}, {6, 5, true, true}};
    int n = 0;
    for (const Case& c : cases) {
        std::vector<uint32_t> px;
        while ((int)px.size() < c.w * c.h) {
            uint32_t v = next() | (c.alpha ? 0 : 0xFF000000u);
            // Each colour is repeated 1 to 6 times, cut off at the end of the picture; a run may
            // go on into the next row.
            for (int k = 1 + next() % 6; k > 0 && (int)px.size() < c.w * c.h; k--) px.push_back(v);
        }
        Png p = c.alpha ? fixture::rgba(c.w, c.h, px) : fixture::rgb(c.w, c.h, px);
        p.interlace = c.interlace;
        // Loading shares pictures by name, so each case has a file name of its own.
        std::string name = "rows" + std::to_string(n++) + ".png";
        ASSERT_TRUE(fixture::write_file(name.c_str(), fixture::encode(p)));
        // The whole texture is the reference against which the buffer filled row by row is
        // compared.
        qxgfx_CTexture* t = qxgfx_loadtexture(name.c_str());
        ASSERT_NE(t, nullptr);
        int id = qxgfx_LoadGfx(name.c_str(), 1);
        ASSERT_GE(id, 4) << name;
        EXPECT_EQ(qxgfx_GetColorKey(id), txPixelColor(&t->m_tx, t->m_tx.data)) << name;
        for (int y = 0; y < c.h; y++) {
            for (int x = 0; x < c.w; x++) {
                // BGRA pixels take 4 bytes and BGR pixels 3; the fourth is the alpha expected in
                // the mask.
                const unsigned char* tp = t->m_tx.data + (size_t)y * t->m_tx.pitch + x * (c.alpha ? 4 : 3);
                uint32_t want = qxgfx_ColorToPixel(txPixelColor(&t->m_tx, tp), 16);
                ASSERT_EQ(px16(id, x, y), want) << name << " at " << x << "," << y;
                ASSERT_EQ(mask(id, x, y), c.alpha ? tp[3] : 128) << name << " at " << x << "," << y;
            }
        }
        // The test owns the texture and deletes it, while the buffer is given back through its
        // reference count.
        delete t;
        qxgfx_ReleaseGfx(id);
    }

    std::vector<uint8_t> good = fixture::encode(fixture::rgb(64, 64, std::vector<uint32_t>(64 * 64, 0x123456)));
    std::vector<uint8_t> cut(good.begin(), good.end() - 40);  // image data ends early
    std::vector<uint8_t> damaged = good;
    // The file ends with 12 bytes of end chunk, preceded by the 4-byte checksum of the image data,
    // so the byte 30 from the end is still image data. The header stays intact and the error shows
    // up only late in the decoding.
    damaged[damaged.size() - 30] ^= 0x5A;
    int before = qxgfx_GetNumGfx();
    for (auto* bytes : {&cut, &damaged}) {
        ASSERT_TRUE(fixture::write_file("late_damage.png", *bytes));
        EXPECT_EQ(qxgfx_LoadGfx("late_damage.png", 0), 0);
        // Both the buffer count and the name table must be as before, or a later load by this name
        // would find a half-filled picture.
        EXPECT_EQ(qxgfx_GetNumGfx(), before);
        EXPECT_EQ(qxgfx_GetGfxIdx("late_damage.png"), 0);
    }
}
