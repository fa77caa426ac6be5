// Tile maps: cutting a picture into named buffers by its ".map" file, replacing
// existing tiles in place, the record layout, and maps that are damaged.
#include <gtest/gtest.h>

#include "gfx_env.h"
#include "png_fixture.h"

// A 16 x 8 picture whose pixel (x, y) has red x * 16 and green y * 32, so every
// tile shows where it was cut from.
static std::vector<uint32_t> ramp() {
    std::vector<uint32_t> px;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) px.push_back(((x * 16) << 16) | ((y * 32) << 8));
    return px;
}

static uint16_t ramp565(int x, int y) { return qxgfx_ColorToPixel(((x * 16) << 16) | ((y * 32) << 8), 16); }

class TileMap : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_TRUE(fixture::write_file("tiles.png", fixture::encode(fixture::rgb(16, 8, ramp()))));
    }
    void map(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(fixture::write_file("tiles.png.map", bytes)); }
};

TEST_F(TileMap, CutsTheNamedRectangles) {
    map(fixture::Map().tile(0, 0, 4, 4, "t_a").tile(5, 2, 16, 8, "t_bb").done());
    EXPECT_EQ(qxgfx_LoadTileMap("tiles.png", 0), 0);
    int a = qxgfx_GetGfxIdx("t_a");
    int b = qxgfx_GetGfxIdx("t_bb");
    ASSERT_GE(a, 4);
    ASSERT_GE(b, 4);
    EXPECT_EQ(qxgfx_GetGfxWidth(b), 11);
    EXPECT_EQ(qxgfx_GetGfxHeight(b), 6);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(px16(a, x, y), ramp565(x, y));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 11; x++) EXPECT_EQ(px16(b, x, y), ramp565(x + 5, y + 2)) << x << "," << y;
    EXPECT_EQ(mask(b, 3, 3), 128);
    // The picture itself is gone (only the tiles held nothing of it).
    EXPECT_EQ(qxgfx_GetGfxIdx("tiles.png"), 0);
    // Tiles are found by a cached load of their name.
    EXPECT_EQ(qxgfx_LoadGfx("t_a", 0), a);
}

TEST_F(TileMap, KeyFromTopLeftPixelOfEachTile) {
    map(fixture::Map().tile(2, 1, 4, 3, "k1").done());
    EXPECT_EQ(qxgfx_LoadTileMap("tiles.png", 1), 0);
    int k = qxgfx_GetGfxIdx("k1");
    ASSERT_GE(k, 4);
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(k));
    EXPECT_EQ(qxgfx_GetColorKey(k), qxgfx_PixelToColor(ramp565(2, 1), 16));
}

TEST_F(TileMap, ExistingTileIsReplacedAtTheSameId) {
    int old = qxgfx_CreateGfx(2, 2, "same");
    qxgfx_AddRef(old);  // held by someone else
    map(fixture::Map().tile(8, 4, 11, 5, "same").done());
    EXPECT_EQ(qxgfx_LoadTileMap("tiles.png", 0), 0);
    EXPECT_EQ(qxgfx_GetGfxIdx("same"), old);
    EXPECT_EQ(st_static_gfx[old].refcount, 1);
    EXPECT_EQ(qxgfx_GetGfxWidth(old), 3);
    EXPECT_EQ(qxgfx_GetGfxHeight(old), 1);
    EXPECT_EQ(px16(old, 2, 0), ramp565(10, 4));
}

TEST_F(TileMap, NamePaddingToEvenOffsets) {
    // "ab" ends at offset 12 (even): one pad byte; "abc" after it ends odd: none.
    fixture::Map m;
    m.tile(0, 0, 1, 1, "ab").tile(1, 0, 2, 1, "abc");
    std::vector<uint8_t> bytes = m.done();
    ASSERT_EQ(bytes.size(), 2u + 8 + 3 + 1 + 8 + 4 + 2);
    map(bytes);
    EXPECT_EQ(qxgfx_LoadTileMap("tiles.png", 0), 0);
    EXPECT_GE(qxgfx_GetGfxIdx("ab"), 4);
    EXPECT_EQ(px16(qxgfx_GetGfxIdx("abc"), 0, 0), ramp565(1, 0));
}

TEST_F(TileMap, EmptyMapSucceedsAndReleasesThePicture) {
    map(fixture::Map().done());
    int n = qxgfx_GetNumGfx();
    EXPECT_EQ(qxgfx_LoadTileMap("tiles.png", 0), 0);
    EXPECT_EQ(qxgfx_GetNumGfx(), n);
    EXPECT_EQ(qxgfx_GetGfxIdx("tiles.png"), 0);
}

TEST_F(TileMap, DamagedMapsFailWithoutTouchingOutsideMemory) {
    std::vector<uint8_t> good = fixture::Map().tile(0, 0, 2, 2, "ok").tile(2, 2, 4, 4, "second").done();
    std::vector<uint8_t> no_terminator = {'M', '0', 0, 0, 0, 0, 2, 0, 2, 0, 'x', 'y', 'z'};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"bad magic", {'M', '1', 0xFF, 0xFF}},
        {"one byte", {'M'}},
        {"no end mark", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"cut inside a record", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"name without terminator", no_terminator},
        {"right past the picture", fixture::Map().tile(10, 0, 17, 2, "wide").done()},
        {"bottom past the picture", fixture::Map().tile(0, 0, 2, 60000, "tall").done()},
        {"right before left", fixture::Map().tile(5, 0, 2, 2, "inverted").done()},
    };
    for (auto& c : cases) {
        map(c.bytes);
        EXPECT_NE(qxgfx_LoadTileMap("tiles.png", 0), 0) << c.what;
        EXPECT_EQ(qxgfx_GetGfxIdx("tiles.png"), 0) << c.what;  // the picture was released
    }
    EXPECT_EQ(qxgfx_GetGfxIdx("wide"), 0);
    EXPECT_EQ(qxgfx_GetGfxIdx("tall"), 0);
    // Tiles cut before the damage stay.
    EXPECT_GE(qxgfx_GetGfxIdx("ok"), 4);
    // No map at all.
    remove("tiles.png.map");
    EXPECT_NE(qxgfx_LoadTileMap("tiles.png", 0), 0);
    EXPECT_NE(qxgfx_LoadTileMap("missing.png", 0), 0);
}

TEST_F(TileMap, TileNamedLikeThePictureIsSkipped) {
    map(fixture::Map().tile(0, 0, 2, 2, "tiles.png").tile(0, 0, 1, 1, "after").done());
    EXPECT_EQ(qxgfx_LoadTileMap("tiles.png", 0), 0);
    EXPECT_EQ(qxgfx_GetGfxIdx("tiles.png"), 0);
    EXPECT_GE(qxgfx_GetGfxIdx("after"), 4);
}
