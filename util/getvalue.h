// Value parsers: each reads the value that follows the first '=' of one
// `key=value` item of a message and returns 1 when a value was read and stored,
// 0 when not; on 0 the output is left exactly as it was. They never throw.
//
// The number and word forms need at least one character before the '=', so a
// text without '=' or starting with '=' gives 0; blanks before the value are
// skipped. Texts must be zero-terminated (a null text gives 0). Single words
// are read into 256-byte stack buffers, at most 255 characters, so a longer word
// is cut, never overrun.
//
// Buffer forms write at most `len` characters plus a terminator: the
// destination must hold len + 1 bytes. The allocating forms (char** out) store
// a malloc'ed text that the caller owns and releases with free(); the previous
// value of *out is overwritten, not freed.
#pragma once

#include "util/rect.h"
#include "util/vec2.h"

// Decimal integer with optional sign.
int GetValue_INT(const char* text, int& value);
// Hexadecimal number, with or without "0x"; stored as its low 32 bits.
int GetValue_HEX(const char* text, int& value);
// A finite float; failing that an integer; failing that 2147483648.0 when the
// text contains "INFINITE" anywhere (the scripts' "forever").
int GetValue_FLOAT(const char* text, float& value);
// "true"/"1" and "false"/"0" (case-sensitive); "toggle" inverts the value.
int GetValue_BOOL(const char* text, bool& value);
// A quoted text (without its quotes) directly after the '=' and blanks, or one
// word. An empty pair of quotes is taken as the word "" (two quote characters).
int GetValue_STR(const char* text, char* dst, int len);
// As above into a new allocation, except that the opening quote may stand
// anywhere after the '='.
int GetValue_STR(const char* text, char** out);
// The rest of the text after the '=' and the blanks that follow it, inner and
// trailing blanks included; an empty rest gives 0.
int GetValue_LINE(const char* text, char* dst, int len);
int GetValue_LINE(const char* text, char** out);
// left:top,right:bottom -- all four numbers or nothing.
int GetValue_RECT(const char* text, _RECT& rect);
// x:y as floats (or integers); both components are required.
int GetValue_Vec2f(const char* text, qx3d::CVec2<float>& vec);
// 0x00RRGGBB: a hexadecimal number from a "0x" after the '=', otherwise the
// word looked up by qxgfx_GetColorByName (an unknown word gives black, 0, and
// still counts as read).
int GetValue_COLOR(const char* text, unsigned int& colour);
