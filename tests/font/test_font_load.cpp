// Fonts from files: reading font maps into the glyph table, loading a picture
// with its ".map", the failure paths, and damaged maps that must neither crash
// nor read outside the map or the picture.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "file/qxfile.h"
#include "sys/qxdebug.h"
#include "tests/font/font_env.h"
#include "tests/gfx/png_fixture.h"
#include "tests/lib/trace.h"

namespace {

bool traced(const std::string& line) { return qxtest::traced_line(line); }

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;

// A 16 x 8 font picture on magenta: "a" is a green stem at x = 2 in (0, 0, 6, 8),
// "b" one yellow pixel at (8, 3) in (6, 0, 16, 8).
std::vector<uint32_t> font_pixels() {
    std::vector<uint32_t> px(16 * 8, kKey);
    for (int y = 1; y < 7; y++) px[y * 16 + 2] = kGreen;
    px[3 * 16 + 8] = kYellow;
    return px;
}

}  // namespace

class FontLoad : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        qxtest::start_trace();
        // One picture per test: the tests of this folder may run at the same time.
        pic_name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
        map_name = pic_name + ".map";
        file = pic_name.c_str();
        ASSERT_TRUE(fixture::write_file(pic_name, fixture::encode(fixture::rgb(16, 8, font_pixels()))));
        remove(map_name.c_str());
    }
    void TearDown() override {
        CDebug::SetTraceSink(nullptr);
        qxgfx_cur_font = nullptr;
        FontTest::TearDown();
    }
    void map(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(fixture::write_file(map_name, bytes)); }
    std::string pic_name, map_name;
    const char* file = nullptr;
    static std::vector<uint8_t> good_map() {
        return fixture::Map()
            .tile(0, 0, 6, 8, "a")
            .tile(5, 0, 5, 8, "c")   // empty: skipped
            .tile(9, 0, 3, 8, "d")   // right before left: skipped
            .tile(6, 0, 16, 8, "b")
            .done();
    }
    uint16_t c16(uint32_t c) { return (uint16_t)qxgfx_ColorToPixel(c, 16); }
};

TEST_F(FontLoad, PictureAndMapMakeAFont) {
    map(good_map());
    _font f;
    memset(&f, 0x5A, sizeof(f));
    ASSERT_EQ(qxgfx_LoadFont(file, &f), 0);
    int pic = qxgfx_GetGfxIdx(file);
    EXPECT_GT(pic, 0);
    EXPECT_EQ(f.gfx, pic);
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 8);
    EXPECT_EQ(f.xscale, 1.0f);
    EXPECT_EQ(f.yscale, 1.0f);
    EXPECT_EQ(f.glyphs['a'].right, 6);
    EXPECT_EQ(f.glyphs['b'].left, 6);
    EXPECT_EQ(f.glyphs['c'].right, 0);
    EXPECT_EQ(f.glyphs['d'].right, 0);
    EXPECT_EQ(f.glyphs['z'].right, 0);  // the record was cleared first
    EXPECT_TRUE(qxgfx_IsColorkeyEnabled(pic));
    EXPECT_EQ(qxgfx_GetColorKey(pic), kKey);

    // Drawn text shows the glyphs' pixels; the key colour stays out.
    qxgfx_cur_font = &f;
    draw("ab?a", 1, 2);
    for (int y = 0; y < 8; y++) EXPECT_EQ(px16(canvas, 3, 2 + y), y >= 1 && y < 7 ? c16(kGreen) : paper());
    EXPECT_EQ(px16(canvas, 1 + 6 + 2, 2 + 3), c16(kYellow));
    EXPECT_EQ(px16(canvas, 1 + 16 + 8 + 2, 2 + 3), c16(kGreen));  // "?" advanced by the average width
    EXPECT_EQ(qxgfx_text_xpos, 1 + 6 + 10 + 8 + 6);
    int yellow = 0, other = 0;
    for (uint16_t p : pixels(canvas)) {
        yellow += p == c16(kYellow);
        other += p != paper() && p != c16(kYellow) && p != c16(kGreen);
    }
    EXPECT_EQ(yellow, 1);
    EXPECT_EQ(other, 0);
    // Line advance is the average height.
    draw("a\na", 0, 0);
    EXPECT_EQ(px16(canvas, 2, 8 + 1), c16(kGreen));
}

TEST_F(FontLoad, FailuresReleaseThePicture) {
    struct Case {
        const char* what;
        std::vector<uint8_t> map;  // empty: no map file
        bool invalid_trace;
    } cases[] = {
        {"no map file", {}, true},
        {"wrong magic", {'M', '1', 0xFF, 0xFF}, true},
        {"one byte", {'M'}, true},
        {"no glyphs", fixture::Map().tile(3, 0, 3, 8, "a").done(), false},
        {"only the magic", {'M', '0'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtest::trace_lines().clear();
        remove(map_name.c_str());
        if (!c.map.empty()) map(c.map);
        _font f;
        memset(&f, 0x5A, sizeof(f));
        EXPECT_NE(qxgfx_LoadFont(file, &f), 0);
        EXPECT_EQ(f.gfx, 0);
        EXPECT_EQ(f.width, 0);
        EXPECT_EQ(f.height, 0);
        EXPECT_EQ(qxgfx_GetGfxIdx(file), 0);
        EXPECT_EQ(traced("qxgfx_LoadFont()::Invalid mapfile, or file not found: " + map_name), c.invalid_trace);
    }
    _font f;
    EXPECT_NE(qxgfx_LoadFont("missing.png", &f), 0);
    EXPECT_EQ(f.gfx, 0);
    EXPECT_NE(qxgfx_LoadFont(nullptr, &f), 0);
}

TEST_F(FontLoad, FontMapRecords) {
    int pic = qxgfx_LoadGfx(file, 1);
    ASSERT_GT(pic, 0);
    // Names of two bytes are padded to the next even offset; the first byte is
    // the character. Integer averages.
    std::vector<uint8_t> bytes =
        fixture::Map().tile(0, 0, 3, 5, "xy").tile(1, 1, 5, 7, "w").tile(0xFFFE, 0, 0, 0, "q").done();
    _tilemap m = {bytes.data(), (int)bytes.size()};
    _font f = {};
    f.glyphs['z'] = _RECT{1, 2, 3, 4};
    f.glyphs['x'] = _RECT{9, 9, 9, 9};
    ASSERT_EQ(qxgfx_InitFontStruct(&f, pic, &m), 0);
    EXPECT_EQ(f.gfx, pic);
    EXPECT_EQ(f.glyphs['x'].left, 0);
    EXPECT_EQ(f.glyphs['x'].bottom, 5);
    EXPECT_EQ(f.glyphs['w'].left, 1);
    EXPECT_EQ(f.glyphs['w'].bottom, 7);
    EXPECT_EQ(f.glyphs['q'].right, 0);
    EXPECT_EQ(f.glyphs['z'].right, 3);  // not in the map: kept
    EXPECT_EQ(f.width, 3);   // (3 + 4) / 2
    EXPECT_EQ(f.height, 5);  // (5 + 6) / 2

    // A map naming nothing usable releases the picture once.
    qxgfx_AddRef(pic);
    std::vector<uint8_t> none = fixture::Map().tile(4, 0, 2, 8, "a").done();
    _tilemap n = {none.data(), (int)none.size()};
    EXPECT_NE(qxgfx_InitFontStruct(&f, pic, &n), 0);
    EXPECT_EQ(f.gfx, 0);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.height, 0);
    EXPECT_EQ(qxgfx_GetGfxIdx(file), pic);
    EXPECT_EQ(qxgfx_ReleaseRef(pic), 1);
}

TEST_F(FontLoad, DamagedMapsStopAtTheDamage) {
    std::vector<uint8_t> one = fixture::Map().tile(0, 0, 6, 8, "a").done();
    std::vector<uint8_t> two = fixture::Map().tile(0, 0, 6, 8, "a").tile(6, 0, 16, 8, "b").done();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int glyphs;  // glyphs read
    } cases[] = {
        {"cut inside the first record", std::vector<uint8_t>(one.begin(), one.begin() + 7), 0},
        {"name without its zero", std::vector<uint8_t>(one.begin(), one.begin() + 9), 0},
        {"no end mark", std::vector<uint8_t>(one.begin(), one.end() - 2), 1},
        {"end mark cut in half", std::vector<uint8_t>(one.begin(), one.end() - 1), 1},
        {"second record cut", std::vector<uint8_t>(two.begin(), two.begin() + 17), 1},
        {"empty name is character 0", {'M', '0', 0, 0, 0, 0, 6, 0, 8, 0, 0, 0, 0xFF, 0xFF}, 1},
        {"whole", two, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int pic = qxgfx_LoadGfx(file, 1);
        // An exact-size heap copy, so reading past the end is caught.
        std::vector<uint8_t> copy(c.bytes);
        _tilemap m = {copy.data(), (int)copy.size()};
        _font f = {};
        int rc = qxgfx_InitFontStruct(&f, pic, &m);
        int n = 0;
        for (auto& g : f.glyphs) n += g.right != 0;
        EXPECT_EQ(n, c.glyphs);
        EXPECT_EQ(rc != 0, c.glyphs == 0);
        if (rc == 0) qxgfx_ReleaseGfx(pic);
        EXPECT_EQ(qxgfx_GetGfxIdx(file), 0);
    }
}

TEST_F(FontLoad, GlyphsReachingOutOfThePictureAreClipped) {
    map(fixture::Map().tile(2, 1, 40, 300, "a").tile(0xFFF0, 0xFFF0, 0xFFFE, 0xFFFE, "b").done());
    _font f;
    ASSERT_EQ(qxgfx_LoadFont(file, &f), 0);
    qxgfx_cur_font = &f;
    draw("ab", 0, 0);
    // Only the part inside the picture: the green stem in its first column.
    for (int y = 0; y < 7; y++) EXPECT_EQ(px16(canvas, 0, y), y < 6 ? c16(kGreen) : paper()) << y;
    EXPECT_EQ(px16(canvas, 6, 2), c16(kYellow));
    EXPECT_EQ(qxgfx_text_xpos, 38 + 14);
    qxgfx_ReleaseGfx(f.gfx);
}
