// Feeds arbitrary bytes to every value parser and word function: once as a
// zero-terminated text, once as an unterminated buffer of exactly the length
// limit that the function is given. Destinations are heap blocks of exactly
// len + 1 bytes, so the sanitizers see any byte written or read out of bounds;
// results are checked against the bounds the header promises.
//
// Input: byte 0 picks the length limit, byte 1 the separator, the rest is text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/getvalue.h"
#include "util/util.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

// A heap copy of n bytes, with a terminator only when asked for.
char* copy_of(const uint8_t* data, size_t n, bool terminate) {
    char* p = (char*)malloc(n + (terminate ? 1 : 0) + (n == 0 && !terminate ? 1 : 0));
    if (n) memcpy(p, data, n);
    if (terminate) p[n] = 0;
    return p;
}

template <class F>
void quietly(F f) {
    try {
        f();
    } catch (const char*) {
    }
}

void parsers(const char* text, int len) {
    int i = 0;
    float f = 0;
    bool b = false;
    _RECT r{};
    qx3d::CVec2<float> v;
    unsigned int c = 0;
    GetValue_INT(text, i);
    GetValue_HEX(text, i);
    GetValue_FLOAT(text, f);
    GetValue_BOOL(text, b);
    GetValue_RECT(text, r);
    GetValue_Vec2f(text, v);
    GetValue_COLOR(text, c);

    char* dst = (char*)malloc(len + 1);
    if (GetValue_STR(text, dst, len)) check(strlen(dst) <= (size_t)len);
    if (GetValue_LINE(text, dst, len)) check(strlen(dst) <= (size_t)len);
    free(dst);
    char* out = nullptr;
    if (GetValue_STR(text, &out)) free(out);
    out = nullptr;
    if (GetValue_LINE(text, &out)) free(out);
}

// src must be zero-terminated or readable for 2 * len + 1 bytes.
void words(char* src, int len, char sep) {
    char* dst = (char*)malloc(len + 1);
    quietly([&] {
        char* end = util::GetFirststring(src, dst, sep, len);
        check(end >= src && end <= src + len && strlen(dst) <= (size_t)len);
    });
    for (char s : {sep, '\0', ' ', ';', '"', '\n'}) {
        quietly([&] {
            char* end = util::GetSubstring(src, dst, s, len);
            check(end >= src && end <= src + 2 * len && strlen(dst) <= (size_t)len);
        });
    }
    free(dst);
}

void in_place(const uint8_t* data, size_t n, int len, char sep, bool terminate) {
    char* s = copy_of(data, terminate ? n : len + 1, terminate);
    quietly([&] { util::RemoveWhiteSpaceAtTail(s, len); });
    free(s);
    s = copy_of(data, terminate ? n : len, terminate);
    quietly([&] { util::ReplaceChar(s, sep, 'x', terminate ? 0 : len); });
    free(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int pick = data[0];
    char sep = (char)data[1];
    data += 2;
    size -= 2;
    if (size > 4096) size = 4096;

    // Limits around the interesting values: 1, small, 255/256/257, 1024.
    static const int limits[] = {1, 2, 3, 4, 7, 8, 16, 255, 256, 257, 1023, 1024};
    int len = limits[pick % (sizeof limits / sizeof limits[0])];

    // Zero-terminated text.
    char* text = copy_of(data, size, true);
    parsers(text, len);
    parsers(text, 256);
    words(text, len, sep);
    in_place(data, size, len, sep, true);
    char* dst = (char*)malloc(len + 1);
    quietly([&] {
        util::ParseArg2(text, dst, len);
        check(strlen(dst) <= (size_t)len);
    });
    free(dst);
    free(text);

    // Unterminated buffers of exactly the size each function promises to stay
    // within (the input's bytes repeated, zeros made blanks, so that short
    // inputs fill them too). GetFirststring reads only the first len of them.
    std::vector<uint8_t> fill(2 * len + 258);
    for (size_t i = 0; i < fill.size(); i++) fill[i] = size ? data[i % size] : ' ';
    for (uint8_t& b : fill)
        if (b == 0) b = ' ';
    char* raw = copy_of(fill.data(), len, false);
    quietly([&] {
        char* first = (char*)malloc(len + 1);
        util::GetFirststring(raw, first, sep, len);
        free(first);
    });
    free(raw);
    raw = copy_of(fill.data(), 2 * len + 1, false);
    words(raw, len, sep);
    free(raw);
    in_place(fill.data(), fill.size(), len, sep, false);
    raw = copy_of(fill.data(), 257 + len, false);
    dst = (char*)malloc(len + 1);
    quietly([&] {
        util::ParseArg2(raw, dst, len);
        check(strlen(dst) <= (size_t)len);
    });
    free(dst);
    free(raw);
    return 0;
}
