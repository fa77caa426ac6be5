// Helpers of the file tests: a fresh folder per test (tests run in parallel in
// one build folder), file writing, and archives made with the archive tool's
// library.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "file/qxfile_archivekey.h"
#include "tools/daz/daz_archive.h"

// "tmp_<suite>_<test>/", made empty; relative to the working directory, which
// is also the engine's base directory.
inline std::string TestDir() {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string("tmp_") + t->test_suite_name() + "_" + t->name();
    for (char& c : dir)
        if (c == '/') c = '_';
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot make " << dir;
    return dir + "/";
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

inline void WriteText(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Deterministic data: random bytes (incompressible) or text-like (deflates well,
// with back-references across window boundaries).
inline std::vector<uint8_t> NoiseData(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (uint8_t)x;
    }
    return v;
}
inline std::vector<uint8_t> TextData(size_t n, uint32_t seed) {
    static const char* words[] = {"layer.", "create", "=", "image", " ", "gfx/", "sprite", ";",
                                  "\n", "pos", "{", "}", "0", "320", "240", "varmgr.set"};
    std::vector<uint8_t> v;
    uint32_t x = seed * 2654435761u + 7;
    while (v.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 16];
        v.insert(v.end(), w, w + strlen(w));
    }
    v.resize(n);
    return v;
}

inline std::vector<uint8_t> BuildPlain(const std::vector<daz_Member>& members,
                                       daz_eMethod method = daz_METHOD_BEST) {
    std::vector<uint8_t> out;
    std::string err;
    EXPECT_TRUE(daz_Build(members, out, err, method)) << err;
    return out;
}

inline std::vector<uint8_t> Scrambled(std::vector<uint8_t> plain) {
    daz_Scramble(plain.data(), plain.size(), qxfile_archive_key);
    return plain;
}

// Opens an archive file the way the game does: zip stream, descrambler with
// the key pushed below the zip module. 0 when it cannot be opened.
inline int OpenArchive(const std::string& name, const char* key = qxfile_archive_key) {
    int s = qxfile_OpenStream(qxfile_STREAM_ZIPFILE, name.c_str());
    if (s > 0) {
        CDecoderModule* d = new CDecoderModule();
        d->SetMagic(key);
        qxfile_PushModule(s, d, STREAM_PUSH_BASE);
    }
    return s;
}

// Reads the open entry of stream s to its end in pieces of `piece` bytes.
inline std::vector<uint8_t> ReadAll(int s, int piece, int* last = nullptr) {
    std::vector<uint8_t> out, buf(piece);
    for (;;) {
        int r = qxfile_ReadStream(s, buf.data(), piece);
        if (last) *last = r;
        if (r <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + r);
    }
    return out;
}
