// Word-cutting functions of the script runtime. They cut commands, words and
// separated pieces out of message texts and fail by throwing a `const char*`
// that points to one of the texts below; they never return an error code:
//   "util::invalid params"   null text or buffer, or a length out of range
//   "util::targetsize error" ParseArg2 with a null text or buffer or len < 2
//   "util::no argument"      the expected piece is not within reach
//   "util::string too long"  RemoveWhiteSpaceAtTail finds no terminator
//
// Bounds, kept on any input: each function reads its source only up to the
// terminator and never past the limit given below, so an unterminated buffer
// of that many bytes is safe; a destination receives at most len characters
// plus a terminator, so it must hold len + 1 bytes.
//   GetFirststring          len bytes of src
//   GetSubstring            2 * len + 1 bytes (len to find where the piece
//                           starts, then a piece of at most len characters)
//   ParseArg2               256 + len + 1 bytes
//   RemoveWhiteSpaceAtTail  len + 1 bytes (a text of len characters is allowed)
//   ReplaceChar             len bytes, or 256 with len 0
#pragma once

namespace util {

// Copies src into dst up to (not including) the first `sep`, the terminator or
// len characters; terminates dst; returns where copying stopped in src (at the
// separator, the terminator, or src + len). 1 <= len <= 1024.
char* GetFirststring(char* src, char* dst, char sep, int len);

// The piece after a separator; 1 <= len <= 1024.
//  sep 0:   the text from src up to the terminator or len characters; returns
//           the position where copying stopped.
//  sep ' ': skips the word at src (blanks and tabs delimit words) and the
//           blanks after it, copies the next word and returns the position just
//           after it, so chained calls give the following words; a text that
//           ends first gives an empty dst and returns the terminator.
//  other:   finds the first sep, copies what follows it up to the next sep or
//           the terminator and returns that position (chain from there); no sep
//           before the terminator gives an empty dst and returns the terminator.
// Throws "util::no argument" when the search for the piece runs into src + len
// or the piece has more than len characters.
char* GetSubstring(char* src, char* dst, char sep, int len);

// The argument after the command word of src: the text inside double quotes
// when it starts with one, else the whole rest (at most len characters).
// Returns dst. The command word and the white space after it must end within
// the first 256 characters, else "util::no argument"; a word followed only by
// white space gives "". 2 <= len <= 1024.
char* ParseArg2(char* src, char* dst, int len);

// Overwrites trailing white space with terminators; returns the new length.
// The terminator must lie within the first len + 1 bytes, else "util::string
// too long"; 1 <= len <= 1024.
int RemoveWhiteSpaceAtTail(char* s, int len);

// Replaces every `from` by `to`: with len 0 within the zero-terminated text
// (which must end within 256 characters, else "util::no argument" and nothing
// is changed), else in exactly len bytes regardless of terminators (len <= 1024).
// Returns s.
char* ReplaceChar(char* s, char from, char to, int len);

}  // namespace util

// queue<T>::Sort comparators; each receives two pointers to element pointers.
// Records ordered by their leading signed 32-bit integer, ascending (-1, 0, 1).
int SortLenQueue(const void* a, const void* b);
// Records laid out as { int32 ...; char* text; ... } ordered by strcmp of text.
int SortStringQueue(const void* a, const void* b);

namespace util {
using ::SortLenQueue;
using ::SortStringQueue;
}  // namespace util
