// Value parsers. They work on the message text in place with sscanf, strchr
// and strstr; single words go through 256-byte stack buffers read with "%255s"
// so that no word, however long, can overrun them. Only the char** forms
// allocate. Outputs are written only after a value has been read completely.
#include "util/getvalue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/colors.h"
#include "sys/qxfault.h"

namespace {

// Reads the first word after the '=' (at least one character must stand
// before it); word must hold 256 bytes.
bool read_word(const char* text, char* word) { return sscanf(text, "%*[^=]%*c%255s", word) == 1; }

// Stops at the terminator as well as at text, so a blank tail yields a pointer to the zero byte,
// which the LINE forms test for. The cast matters because isspace is undefined for negative char
// values.
const char* skip_space(const char* p) {
    while (*p && isspace((unsigned char)*p)) p++;
    return p;
}

// The item a report shows: the text up to the end of its value's word.
int item_length(const char* text) {
    // The length counts from the start of the item, key included, because the reports print from
    // there: "speed = 7O;x" gives 10, which shows "speed = 7O". Without '=' the first word is
    // measured instead.
    const char* eq = strchr(text, '=');
    const char* p = eq ? skip_space(eq + 1) : text;
    while (*p && !isspace((unsigned char)*p) && *p != ';') p++;
    return (int)(p - text);
}

// A number followed at once by more of a word ("7O", "2.5s", "10%") is read
// without its tail: the script most likely says something else.
void check_number_end(const char* text, int end) {
    // `end` is what %n stored, the number of characters consumed from the start of text, so this
    // is the byte right after the number: for "size=7O" end is 6 and the byte is 'O'.
    unsigned char c = (unsigned char)text[end];
    if (isalnum(c) || c == '.' || c == '_' || c == '%' || c == '#')
        qxfault_Report(qxfault_VALUE, "number with stray characters: %.*s (the engine reads only the number before \"%c\")",
                       item_length(text), text, c);
}

// len must not be negative, since the cast would turn it into a huge limit; callers check that
// first. dst needs room for the smaller of n and len, plus the terminator.
void copy_cut(char* dst, const char* src, size_t n, int len) {
    if (n > (size_t)len) n = (size_t)len;
    memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

int GetValue_INT(const char* text, int& value) {
    int v, end = 0;
    // Suppressed conversions and %n do not add to the sscanf result, so 1 means that the number
    // itself was read, and only then is `end` set.
    if (!text || sscanf(text, "%*[^=]%*c%d%n", &v, &end) != 1) return 0;
    if (qxfault_listening) {
        check_number_end(text, end);
        // The 32-bit result cannot show that digits were lost, so the number is read again in 64
        // bits: 3000000000 exceeds 2147483647 and is reported. A report never stops the value from
        // being stored.
        long long wide = 0;
        if (sscanf(text, "%*[^=]%*c%lld", &wide) == 1 && (wide > 2147483647LL || wide < -2147483647LL - 1))
            qxfault_Report(qxfault_RANGE, "number out of range for an integer: %.*s", item_length(text), text);
    }
    value = v;
    return 1;
}

int GetValue_HEX(const char* text, int& value) {
    unsigned long v;
    if (!text || sscanf(text, "%*[^=]%*c%lx", &v) != 1) return 0;
    // Going through unsigned int keeps the bit pattern where long has 64 bits: "0xFFFFFFFF" is
    // stored as -1.
    value = (int)(unsigned int)v;
    return 1;
}

int GetValue_FLOAT(const char* text, float& value) {
    if (!text) return 0;
    float f;
    int i;
    int end = 0;
    int got = sscanf(text, "%*[^=]%*c%f%n", &f, &end);
    if (got == 1 && std::isfinite(f)) {
        if (qxfault_listening) check_number_end(text, end);
        value = f;
        return 1;
    }
    // Reached with got == 1 only when the number was not finite. "t=1e99" is reported here, fails
    // the rules below and returns 0 with value untouched.
    if (got == 1 && qxfault_listening && !strstr(text, "INFINITE"))
        qxfault_Report(qxfault_RANGE, "number out of range: %.*s", item_length(text), text);
    // The C library's %f also takes "inf", "nan" and overflowing numbers; the
    // scripts know no such values, and "INFINITE" must reach its own rule below.
    if (got != 1 && sscanf(text, "%*[^=]%*c%d", &i) == 1) {
        value = (float)i;
        return 1;
    }
    if (strstr(text, "INFINITE")) {
        value = 2147483648.0f;
        return 1;
    }
    return 0;
}

int GetValue_BOOL(const char* text, bool& value) {
    char word[256];
    if (!text || !read_word(text, word)) return 0;
    // The whole word must match, so "true;" is refused. For "toggle" the caller's variable is also
    // an input and must hold a valid state before the call.
    if (!strcmp(word, "true") || !strcmp(word, "1")) value = true;
    else if (!strcmp(word, "false") || !strcmp(word, "0")) value = false;
    else if (!strcmp(word, "toggle")) value = !value;
    else return 0;
    return 1;
}

int GetValue_STR(const char* text, char* dst, int len) {
    if (!text || !dst || len < 0) return 0;
    if (const char* eq = strchr(text, '=')) {
        const char* open = skip_space(eq + 1);
        if (*open == '"') {
            const char* close = strchr(open + 1, '"');
            // A missing closing quote and an empty pair both give 0 here and fall through to the
            // word form, which keeps the quote characters: an unclosed "x y yields "x.
            size_t n = close ? (size_t)(close - open - 1) : 0;
            if (n > (size_t)len) n = (size_t)len;
            if (n > 0) {
                copy_cut(dst, open + 1, n, len);
                return 1;
            }
        }
    }
    char word[256];
    if (!read_word(text, word)) return 0;
    copy_cut(dst, word, strlen(word), len);
    return 1;
}

int GetValue_STR(const char* text, char** out) {
    if (!text || !out) return 0;
    if (const char* eq = strchr(text, '=')) {
        // Unlike the buffer form, this accepts a quote after other text: for a=b "c d" it yields c
        // d, where the buffer form yields b.
        const char* open = strchr(eq + 1, '"');
        const char* close = open ? strchr(open + 1, '"') : nullptr;
        if (close && close - open > 1) {
            size_t n = (size_t)(close - open - 1);
            char* s = (char*)malloc(n + 1);
            if (!s) return 0;
            memcpy(s, open + 1, n);
            s[n] = 0;
            *out = s;
            return 1;
        }
    }
    char word[256];
    if (!read_word(text, word)) return 0;
    char* s = strdup(word);
    if (!s) return 0;
    *out = s;
    return 1;
}

int GetValue_LINE(const char* text, char* dst, int len) {
    if (!text || !dst || len < 0) return 0;
    const char* eq = strchr(text, '=');
    if (!eq) return 0;
    const char* p = skip_space(eq + 1);
    if (!*p) return 0;
    // strnlen stops after len characters, so a long rest is cut without being scanned to its end.
    copy_cut(dst, p, strnlen(p, (size_t)len), len);
    return 1;
}

int GetValue_LINE(const char* text, char** out) {
    if (!text || !out) return 0;
    const char* eq = strchr(text, '=');
    if (!eq) return 0;
    const char* p = skip_space(eq + 1);
    if (!*p) return 0;
    char* s = strdup(p);
    if (!s) return 0;
    *out = s;
    return 1;
}

int GetValue_RECT(const char* text, _RECT& rect) {
    int l, t, r, b;
    // Locals are needed because sscanf stores numbers as it goes: "r=1:2,3" fills three of them,
    // fails the test and leaves rect unchanged. Blanks may precede a number but not a ':' or ','.
    if (!text || sscanf(text, "%*[^=]%*c%d:%d,%d:%d", &l, &t, &r, &b) != 4) return 0;
    rect.left = l;
    rect.top = t;
    rect.right = r;
    rect.bottom = b;
    return 1;
}

int GetValue_Vec2f(const char* text, qx3d::CVec2<float>& vec) {
    if (!text) return 0;
    float fx, fy;
    if (sscanf(text, "%*[^=]%*c%f:%f", &fx, &fy) == 2 && std::isfinite(fx) && std::isfinite(fy)) {
        vec.x = fx;
        vec.y = fy;
        return 1;
    }
    int ix, iy;
    // A pair rejected as not finite also comes here. "p=1e99:2" still fails, because %d stops
    // after the 1 and finds 'e' where ':' is required.
    if (sscanf(text, "%*[^=]%*c%d:%d", &ix, &iy) == 2) {
        vec.x = (float)ix;
        vec.y = (float)iy;
        return 1;
    }
    return 0;
}

int GetValue_COLOR(const char* text, unsigned int& colour) {
    if (!text) return 0;
    if (const char* eq = strchr(text, '=')) {
        // The "0x" may stand anywhere after the '=' and wins over a name before it: "c=RED 0x10"
        // gives 16. The match is case-sensitive, so "0XFF" is looked up as a name.
        if (const char* hex = strstr(eq + 1, "0x")) {
            unsigned long v;
            int end = 0;
            if (sscanf(hex, "%lx%n", &v, &end) == 1) {
                if (qxfault_listening) {
                    unsigned char c = (unsigned char)hex[end];
                    if (isalnum(c) || c == '.' || c == '_')
                        qxfault_Report(qxfault_VALUE, "colour with stray characters: %.*s", item_length(text), text);
                    else if (v > 0xFFFFFFul)
                        qxfault_Report(qxfault_RANGE, "colour out of range (0x000000 to 0xFFFFFF): %.*s",
                                       item_length(text), text);
                }
                colour = (unsigned int)v;
                return 1;
            }
        }
    }
    char name[256];
    // The limit of 255 leaves the last byte of name for the terminator. Going through GetValue_STR
    // lets a colour name be quoted.
    if (!GetValue_STR(text, name, 255)) return 0;
    colour = qxgfx_GetColorByName(name);
    if (qxfault_listening) {
        // The colour alone cannot tell a failed lookup from a real black, as both are 0, so the
        // matched name is fetched for the report.
        const char* table = qxgfx_ColorNameFound(name);
        if (!table)
            qxfault_Report(qxfault_UNKNOWN, "unknown colour name \"%s\" (shown black; names are upper case, or write 0xRRGGBB)",
                           name);
        else if (strcmp(table, name) != 0)
            qxfault_Report(qxfault_PARTIAL, "colour name \"%s\" is not in the table: taken as %s by a part of it", name,
                           table);
    }
    return 1;
}
