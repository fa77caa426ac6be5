// mksysfont: builds the system font from its glyph source.
//
//   mksysfont <glyphs.txt> <out.cpp> [<out.png>]
//
// The source holds one block per glyph: a line "glyph <code> [comment]" (code in
// decimal or 0x hex) followed by 12 rows of '#' (ink) and '.' (empty), all of
// the glyph's width; lines starting with "//" and blank lines are ignored. The
// glyphs are packed left to right, in source order, into rows of a 256 x 36
// picture (a glyph that does not fit the row starts the next one, 12 pixels
// lower). The result is an RGBA PNG (white ink on transparent black) and a font
// map in the tile-map format (magic "M0", one record per glyph with the
// character as its name, end mark 0xFFFF), written as byte arrays into out.cpp;
// out.png receives the picture and out.png.map the map for inspection.
//
// Build-time tool: it runs on the build machine and must not depend on the
// engine.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 36;
constexpr int kGlyphHeight = 12;

struct Glyph {
    int code;
    int line;  // source line of the header, for messages
    std::vector<std::string> rows;
    int x = 0, y = 0;
    int width() const { return (int)rows[0].size(); }
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    fprintf(stderr, "mksysfont: %s: %s\n", where.c_str(), what.c_str());
    exit(1);
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<Glyph> read_glyphs(const char* path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    std::vector<Glyph> glyphs;
    std::vector<bool> seen(256, false);
    std::string raw;
    int lineno = 0;
    Glyph* cur = nullptr;
    while (std::getline(in, raw)) {
        lineno++;
        std::string where = std::string(path) + ":" + std::to_string(lineno);
        std::string s = trim(raw);
        if (s.empty() || s.compare(0, 2, "//") == 0) continue;
        if (s.compare(0, 6, "glyph ") == 0) {
            if (cur && (int)cur->rows.size() != kGlyphHeight) fail(where, "previous glyph is not 12 rows high");
            std::istringstream hs(s.substr(6));
            std::string num;
            hs >> num;
            char* end = nullptr;
            long code = strtol(num.c_str(), &end, 0);
            if (num.empty() || *end || code < 1 || code > 255) fail(where, "bad character code '" + num + "'");
            if (seen[code]) fail(where, "character " + num + " defined twice");
            seen[code] = true;
            glyphs.push_back(Glyph{(int)code, lineno, {}});
            cur = &glyphs.back();
            continue;
        }
        if (!cur) fail(where, "row outside a glyph");
        if (s.find_first_not_of("#.") != std::string::npos) fail(where, "a row holds only '#' and '.'");
        if ((int)cur->rows.size() == kGlyphHeight) fail(where, "glyph has more than 12 rows");
        if (!cur->rows.empty() && s.size() != cur->rows[0].size()) fail(where, "rows of a glyph differ in width");
        cur->rows.push_back(s);
    }
    if (cur && (int)cur->rows.size() != kGlyphHeight) fail(path, "last glyph is not 12 rows high");
    if (glyphs.empty()) fail(path, "no glyphs");
    return glyphs;
}

void pack(std::vector<Glyph>& glyphs) {
    int x = 0, y = 0;
    for (Glyph& g : glyphs) {
        if (g.width() > kWidth) fail("glyph " + std::to_string(g.code), "wider than the picture");
        if (x + g.width() > kWidth) {
            x = 0;
            y += kGlyphHeight;
        }
        if (y + kGlyphHeight > kHeight) fail("glyph " + std::to_string(g.code), "the picture is full");
        g.x = x;
        g.y = y;
        x += g.width();
    }
}

void put_u32be(std::vector<unsigned char>& v, uint32_t n) {
    for (int s = 24; s >= 0; s -= 8) v.push_back((unsigned char)(n >> s));
}

void put_chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
    put_u32be(png, (uint32_t)data.size());
    size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0L, png.data() + at, (uInt)(png.size() - at));
    put_u32be(png, (uint32_t)crc);
}

std::vector<unsigned char> make_png(const std::vector<Glyph>& glyphs) {
    // Rows of RGBA with a leading filter byte (0, none); transparent black.
    const int stride = 1 + kWidth * 4;
    std::vector<unsigned char> raw((size_t)stride * kHeight, 0);
    for (const Glyph& g : glyphs)
        for (int r = 0; r < kGlyphHeight; r++)
            for (int c = 0; c < g.width(); c++)
                if (g.rows[r][c] == '#') memset(&raw[(size_t)(g.y + r) * stride + 1 + (g.x + c) * 4], 0xFF, 4);

    uLongf zsize = compressBound((uLong)raw.size());
    std::vector<unsigned char> z(zsize);
    if (compress2(z.data(), &zsize, raw.data(), (uLong)raw.size(), 9) != Z_OK) fail("png", "deflate failed");
    z.resize(zsize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    put_u32be(ihdr, kWidth);
    put_u32be(ihdr, kHeight);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", {});
    return png;
}

std::vector<unsigned char> make_map(const std::vector<Glyph>& glyphs) {
    std::vector<unsigned char> map = {'M', '0'};
    auto u16 = [&](int n) {
        map.push_back((unsigned char)(n & 0xFF));
        map.push_back((unsigned char)(n >> 8));
    };
    for (const Glyph& g : glyphs) {
        u16(g.x);
        u16(g.y);
        u16(g.x + g.width());
        u16(g.y + kGlyphHeight);
        map.push_back((unsigned char)g.code);
        map.push_back(0);
        if (map.size() & 1) map.push_back(0);
    }
    u16(0xFFFF);
    return map;
}

void write_file(const std::string& path, const std::vector<unsigned char>& data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data.data(), 1, data.size(), f) != data.size() || fclose(f) != 0) fail(path, "cannot write");
}

void write_array(std::string& out, const char* name, const std::vector<unsigned char>& data) {
    out += "extern const unsigned char " + std::string(name) + "[] = {";
    for (size_t i = 0; i < data.size(); i++) {
        if (i % 16 == 0) out += "\n   ";
        char b[8];
        snprintf(b, sizeof(b), " %u,", data[i]);
        out += b;
    }
    out += "\n};\n";
    out += "extern const int " + std::string(name) + "_size = " + std::to_string(data.size()) + ";\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: mksysfont <glyphs.txt> <out.cpp> [<out.png>]\n");
        return 2;
    }
    std::vector<Glyph> glyphs = read_glyphs(argv[1]);
    pack(glyphs);
    std::vector<unsigned char> png = make_png(glyphs);
    std::vector<unsigned char> map = make_map(glyphs);

    std::string src =
        "// Generated by tools/sysfont/mksysfont from tools/sysfont/sysfont.txt: edit the glyph\n"
        "// source, not this file. The system font's picture (RGBA PNG) and font map.\n\n";
    write_array(src, "qxgfx_sysfont_png", png);
    write_array(src, "qxgfx_sysfont_map", map);
    std::string cpp(src.begin(), src.end());
    write_file(argv[2], std::vector<unsigned char>(cpp.begin(), cpp.end()));
    if (argc == 4) {
        write_file(argv[3], png);
        write_file(std::string(argv[3]) + ".map", map);
    }
    printf("mksysfont: %zu glyphs, picture %zu bytes, map %zu bytes\n", glyphs.size(), png.size(), map.size());
    return 0;
}
