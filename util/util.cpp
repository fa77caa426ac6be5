// Word-cutting functions and queue comparators of the script runtime.
// They keep no state and allocate nothing. Every loop checks its position
// against the caller's limit before it reads a byte, so a text that has no
// terminator within that limit is safe; a destination is always terminated,
// also when a function throws after copying part of a piece.
#include "util/util.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

const char* const ERR_PARAMS = "util::invalid params";
const char* const ERR_TARGETSIZE = "util::targetsize error";
const char* const ERR_NOARG = "util::no argument";
const char* const ERR_TOOLONG = "util::string too long";

// How far ParseArg2 looks for the end of the command word.
const int COMMAND_SCAN = 256;
// The largest len the functions accept.
const int MAX_LEN = 1024;

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_space(char c) { return isspace((unsigned char)c) != 0; }

[[noreturn]] void fail(char* dst, int n, const char* why) {
    dst[n] = 0;
    throw why;
}

// GetSubstring. The search for where the piece starts (skipping the first
// word, or finding the first separator) looks at src[0 .. len-1]; the piece
// itself is at most len characters, and one more byte is read to see that it
// ends. So at most 2 * len + 1 bytes of src are ever read.
char* substring(char* src, char* dst, char sep, int len) {
    int i = 0;
    int n = 0;
    if (sep == 0) {
        while (n < len && src[n]) {
            dst[n] = src[n];
            n++;
        }
        dst[n] = 0;
        return src + n;
    }
    if (sep == ' ') {
        while (i < len && src[i] && !is_blank(src[i])) i++;  // the word at src
        while (i < len && is_blank(src[i])) i++;
        if (i >= len) fail(dst, 0, ERR_NOARG);
    } else {
        for (;;) {
            if (i >= len) fail(dst, 0, ERR_NOARG);
            if (src[i] == sep) break;
            if (!src[i]) {
                dst[0] = 0;
                return src + i;
            }
            i++;
        }
        i++;  // past the opening separator
    }
    for (;;) {
        char c = src[i];
        if (!c || (sep == ' ' ? is_blank(c) : c == sep)) break;
        if (n >= len) fail(dst, n, ERR_NOARG);
        dst[n++] = c;
        i++;
    }
    dst[n] = 0;
    return src + i;
}

}  // namespace

namespace util {

char* GetFirststring(char* src, char* dst, char sep, int len) {
    if (!src || !dst || len < 1 || len > MAX_LEN) throw ERR_PARAMS;
    int n = 0;
    while (n < len && src[n] && src[n] != sep) {
        dst[n] = src[n];
        n++;
    }
    dst[n] = 0;
    return src + n;
}

char* GetSubstring(char* src, char* dst, char sep, int len) {
    if (!src || !dst || len < 1 || len > MAX_LEN) throw ERR_PARAMS;
    return substring(src, dst, sep, len);
}

char* ParseArg2(char* src, char* dst, int len) {
    if (!src || !dst || len < 2) throw ERR_TARGETSIZE;
    int i = 0;
    for (;;) {  // the end of the command word
        if (i >= COMMAND_SCAN || !src[i]) throw ERR_NOARG;
        if (is_space(src[i])) break;
        i++;
    }
    for (;;) {
        if (i >= COMMAND_SCAN) throw ERR_NOARG;
        if (!is_space(src[i])) break;
        i++;
    }
    GetSubstring(src + i, dst, src[i] == '"' ? '"' : 0, len);
    return dst;
}

int RemoveWhiteSpaceAtTail(char* s, int len) {
    if (!s || len < 1 || len > MAX_LEN) throw ERR_PARAMS;
    int n = 0;
    while (n <= len && s[n]) n++;  // a text of len characters is allowed
    if (n > len) throw ERR_TOOLONG;
    while (n > 0 && is_space(s[n - 1])) s[--n] = 0;
    return n;
}

char* ReplaceChar(char* s, char from, char to, int len) {
    if (!s || len < 0 || len > MAX_LEN) throw ERR_PARAMS;
    if (len == 0) {
        // Measure first so that a text without terminator is left untouched.
        while (len < 256 && s[len]) len++;
        if (len >= 256) throw ERR_NOARG;
    }
    for (int i = 0; i < len; i++)
        if (s[i] == from) s[i] = to;
    return s;
}

}  // namespace util

namespace {
// The shape both comparators read: a leading 32-bit integer, then a text.
// sAliasGroup and sAlias of the root begin this way.
struct sSortRecord {
    int32_t key;
    const char* text;
};

const sSortRecord* record(const void* element) { return *(const sSortRecord* const*)element; }
}  // namespace

int SortLenQueue(const void* a, const void* b) {
    const sSortRecord* ra = record(a);
    const sSortRecord* rb = record(b);
    if (!ra || !rb) return ra ? 1 : (rb ? -1 : 0);  // null elements first
    if (ra->key < rb->key) return -1;
    return ra->key > rb->key ? 1 : 0;
}

int SortStringQueue(const void* a, const void* b) {
    const sSortRecord* ra = record(a);
    const sSortRecord* rb = record(b);
    if (!ra || !rb) return ra ? 1 : (rb ? -1 : 0);
    return strcmp(ra->text ? ra->text : "", rb->text ? rb->text : "");
}
