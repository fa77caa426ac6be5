// Word functions of util and the queue comparators: results, returned
// positions, the thrown texts, and the bounds on source and destination.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/queue.h"
#include "util/util.h"

namespace {

// Runs f and returns the thrown text, or "" when nothing was thrown.
template <class F>
std::string thrown(F f) {
    // Only text thrown as a C string is caught here. An exception of another type passes through
    // and fails the running test.
    try {
        f();
    } catch (const char* e) {
        return e;
    }
    return "";
}

// A destination with canaries after len + 1 bytes, to see that nothing more is written.
struct Dest {
    char bytes[1100];
    int len;
    explicit Dest(int l) : len(l) { memset(bytes, '#', sizeof bytes); }
    bool intact() const {
        // Index len is where the terminator may go, so the check starts one after it: with len 3,
        // bytes 0 to 3 may change and bytes 4 to 1099 must still be '#'.
        for (int i = len + 1; i < (int)sizeof bytes; i++)
            if (bytes[i] != '#') return false;
        return true;
    }
    // Lets a Dest stand directly where a char* is wanted, both as a function's destination and in
    // EXPECT_STREQ.
    operator char*() { return bytes; }
};

// One row of the tables for GetFirststring and GetSubstring. When error is set, only the thrown
// text is compared; dst and offset are then placeholders.
struct WordCase {
    const char* src;
    char sep;
    int len;
    const char* dst;  // expected destination
    int offset;       // expected returned position, relative to src
    const char* error;  // or the text expected to be thrown
};

TEST(Words, GetFirststring) {
    // The returned position is on the separator itself, not after it: "layer.create" gives 5, the
    // index of the dot. A text longer than len is cut without a throw, so "abcdef" with len 3
    // gives "abc" and position 3.
    const WordCase cases[] = {
        {"layer.create", '.', 256, "layer", 5, nullptr},
        {"noseparator", '.', 256, "noseparator", 11, nullptr},
        {".leading", '.', 256, "", 0, nullptr},
        {"", '.', 256, "", 0, nullptr},
        {"abcdef", '.', 3, "abc", 3, nullptr},
        {"abc", 0, 256, "abc", 3, nullptr},
        {"abc", '.', 0, nullptr, 0, "util::invalid params"},
        {"abc", '.', 1025, nullptr, 0, "util::invalid params"},
    };
    for (const WordCase& c : cases) {
        // The functions take a writable char*, so each case works on its own copy of the literal.
        // For an empty text &src[0] is the terminator, which may still be read.
        std::string src = c.src;
        Dest dst(c.len);
        char* got = nullptr;
        std::string err = thrown([&] { got = util::GetFirststring(&src[0], dst, c.sep, c.len); });
        if (c.error) {
            EXPECT_EQ(err, c.error) << c.src;
            continue;
        }
        EXPECT_EQ(err, "") << c.src;
        EXPECT_STREQ(dst, c.dst) << c.src;
        EXPECT_EQ(got - &src[0], c.offset) << c.src;
        EXPECT_TRUE(dst.intact()) << c.src;
    }
    char buf[8];
    // Null pointers are tested apart from the table, because its loop builds a std::string from
    // src and that needs a real text.
    EXPECT_EQ(thrown([&] { util::GetFirststring(nullptr, buf, '.', 4); }), "util::invalid params");
    char src[] = "x";
    EXPECT_EQ(thrown([&] { util::GetFirststring(src, nullptr, '.', 4); }), "util::invalid params");
}

TEST(Words, GetSubstring) {
    // The limit counts separately for the part skipped and the part copied. "a bcd" with len 3
    // skips two characters and copies three, which fits; "a  " already uses up its three while
    // skipping. Only separator 0 cuts an overlong text instead of throwing.
    const WordCase cases[] = {
        // separator 0: the text itself, cut at len
        {"whole text", 0, 256, "whole text", 10, nullptr},
        {"whole text", 0, 5, "whole", 5, nullptr},
        {"", 0, 256, "", 0, nullptr},
        // blank: the word after the first one
        {"layer.create bg class=image z=3", ' ', 256, "bg", 15, nullptr},
        {"cmd \t  arg\tmore", ' ', 256, "arg", 10, nullptr},
        {"cmd", ' ', 256, "", 3, nullptr},
        {"cmd   ", ' ', 256, "", 6, nullptr},
        {"", ' ', 256, "", 0, nullptr},
        {"a bcd", ' ', 3, "bcd", 5, nullptr},  // a word of len characters fits
        {"a bcdef", ' ', 3, nullptr, 0, "util::no argument"},  // a longer one does not
        {"abcdef", ' ', 4, nullptr, 0, "util::no argument"},  // skipping runs into the limit
        {"a  ", ' ', 3, nullptr, 0, "util::no argument"},
        // other separators: the piece after the first one
        {"a;b;c", ';', 256, "b", 3, nullptr},
        {";c", ';', 256, "c", 2, nullptr},
        {"", ';', 256, "", 0, nullptr},
        {"none", ';', 256, "", 4, nullptr},
        {"say \"hello world\" now", '"', 256, "hello world", 16, nullptr},
        {"say \"open", '"', 256, "open", 9, nullptr},
        {"line1\nline2\nline3", '\n', 256, "line2", 11, nullptr},
        {"abcdef;x", ';', 4, nullptr, 0, "util::no argument"},
        {";abcdef", ';', 4, nullptr, 0, "util::no argument"},
        {"x", ';', 0, nullptr, 0, "util::invalid params"},
        {"x", ';', 1025, nullptr, 0, "util::invalid params"},
    };
    for (const WordCase& c : cases) {
        std::string src = c.src;
        Dest dst(c.len);
        char* got = nullptr;
        std::string err = thrown([&] { got = util::GetSubstring(&src[0], dst, c.sep, c.len); });
        // The separator is printed as a number because 0 and the newline would not be readable in
        // a failure message.
        std::string what = std::string(c.src) + " sep " + std::to_string((int)c.sep);
        if (c.error) {
            EXPECT_EQ(err, c.error) << what;
            continue;
        }
        EXPECT_EQ(err, "") << what;
        EXPECT_STREQ(dst, c.dst) << what;
        EXPECT_EQ(got - &src[0], c.offset) << what;
        EXPECT_TRUE(dst.intact()) << what;
    }
}

// Calls GetSubstring repeatedly, each time from the position the last call returned. This works
// because that position is on the separator that ended the piece, which the next call then skips
// first.
std::vector<std::string> chain(const char* text, char sep, int calls) {
    std::string src = text;
    std::vector<std::string> out;
    char* p = &src[0];
    char dst[257];
    for (int i = 0; i < calls; i++) {
        p = util::GetSubstring(p, dst, sep, 256);
        // Copies the piece out, as dst is overwritten by the next call.
        out.push_back(dst);
    }
    return out;
}

TEST(Words, GetSubstringChains) {
    // The fourth call starts at the terminator and gives an empty word rather than a throw, so a
    // caller can read past the last word and notice it.
    EXPECT_EQ(chain("layer.create bg class=image z=3", ' ', 4),
              (std::vector<std::string>{"bg", "class=image", "z=3", ""}));
    EXPECT_EQ(chain("a;b;c", ';', 3), (std::vector<std::string>{"b", "c", ""}));
    // Two semicolons side by side enclose an empty piece, whereas a run of blanks counts as a
    // single gap: the first call stops on the second semicolon, the next one goes on from there to
    // "y".
    EXPECT_EQ(chain("x;;y", ';', 3), (std::vector<std::string>{"", "y", ""}));
}

TEST(Words, GetSubstringLeavesDestinationTerminatedWhenItThrows) {
    char src[] = "cmd averylongword";
    char dst[8];
    // With no zero byte in dst beforehand, the terminator found below must have been written by
    // the call that threw.
    memset(dst, '#', sizeof dst);
    EXPECT_EQ(thrown([&] { util::GetSubstring(src, dst, ' ', 6); }), "util::no argument");
    EXPECT_LE(strlen(dst), 6u);
}

TEST(Words, ParseArg2) {
    struct Case {
        const char* src;
        int len;
        const char* dst;
        const char* error;
    };
    // A quoted argument ends at the closing quote or the end of the text; an unquoted one keeps
    // its blanks and runs to the end. They differ when too long for len: "abcdefgh" with len 4 is
    // cut to "abcd" unquoted, but throws when quoted.
    const Case cases[] = {
        {"load \"two words\" tail", 256, "two words", nullptr},
        {"load two words", 256, "two words", nullptr},
        {"load\t  \tx", 256, "x", nullptr},
        {"load ", 256, "", nullptr},
        {"load \"unclosed", 256, "unclosed", nullptr},
        {"load abcdefgh", 4, "abcd", nullptr},
        {"load \"abcdefgh\"", 4, nullptr, "util::no argument"},
        {"load", 256, nullptr, "util::no argument"},
        {"", 256, nullptr, "util::no argument"},
        {"load x", 1, nullptr, "util::targetsize error"},
        {"load x", 1025, nullptr, "util::invalid params"},
    };
    for (const Case& c : cases) {
        std::string src = c.src;
        Dest dst(c.len < 1024 ? c.len : 1024);
        char* got = nullptr;
        std::string err = thrown([&] { got = util::ParseArg2(&src[0], dst, c.len); });
        if (c.error) {
            EXPECT_EQ(err, c.error) << c.src;
            continue;
        }
        EXPECT_EQ(err, "") << c.src;
        // Unlike the two functions above, ParseArg2 returns the destination, not a position in the
        // source.
        EXPECT_EQ(got, (char*)dst) << c.src;
        EXPECT_STREQ(dst, c.dst) << c.src;
        EXPECT_TRUE(dst.intact()) << c.src;
    }
    char buf[8];
    EXPECT_EQ(thrown([&] { util::ParseArg2(nullptr, buf, 8); }), "util::targetsize error");
    // The command word must end within its first 256 characters.
    std::string longword(300, 'c');
    longword += " arg";
    EXPECT_EQ(thrown([&] { util::ParseArg2(&longword[0], buf, 7); }), "util::no argument");
    // The blanks after the command word count towards the limit too: the word ends at index 3, but
    // the argument only starts at 303.
    std::string spaces = "cmd" + std::string(300, ' ') + "arg";
    EXPECT_EQ(thrown([&] { util::ParseArg2(&spaces[0], buf, 7); }), "util::no argument");
}

TEST(Words, RemoveWhiteSpaceAtTail) {
    struct Case {
        const char* s;
        int len;
        int result;
        const char* after;
        const char* error;
    };
    const Case cases[] = {
        {"abc \t", 256, 3, "abc", nullptr},
        {"   ", 256, 0, "", nullptr},
        {"", 256, 0, "", nullptr},
        {"a b\r\n", 256, 3, "a b", nullptr},
        {"abc", 4, 3, "abc", nullptr},
        {"abcd", 4, 4, "abcd", nullptr},  // len characters and the terminator
        {"abcde", 4, 0, nullptr, "util::string too long"},  // no terminator in the first 5 bytes
        {"abc", 0, 0, nullptr, "util::invalid params"},
        {"abc", 1025, 0, nullptr, "util::invalid params"},
    };
    for (const Case& c : cases) {
        std::string s = c.s;
        // No case expects -1, so an unexpected throw shows up as a wrong result even though err is
        // not compared for these cases.
        int got = -1;
        std::string err = thrown([&] { got = util::RemoveWhiteSpaceAtTail(&s[0], c.len); });
        if (c.error) {
            EXPECT_EQ(err, c.error) << c.s;
            // A refused text must come back unchanged.
            EXPECT_EQ(s, c.s);
            continue;
        }
        EXPECT_EQ(got, c.result) << c.s;
        // Compared through c_str() because the function shortens the text in place by a
        // terminator, while the std::string keeps its old size: "abc \t" still has size 5.
        EXPECT_STREQ(s.c_str(), c.after) << c.s;
    }
    EXPECT_EQ(thrown([] { util::RemoveWhiteSpaceAtTail(nullptr, 4); }), "util::invalid params");
}

TEST(Words, ReplaceChar) {
    char text[] = "a.b.c";
    // Both sides are char pointers, so this checks that the same buffer is returned. Length 0
    // means up to the terminator.
    EXPECT_EQ(util::ReplaceChar(text, '.', '/', 0), text);
    EXPECT_STREQ(text, "a/b/c");
    // With a length, terminators do not stop it.
    char bytes[] = {'x', 0, 'x', 0, 'x'};
    // Length 4 covers indexes 0 to 3, so the last 'x' at index 4 must survive.
    util::ReplaceChar(bytes, 'x', 'y', 4);
    EXPECT_EQ(std::string(bytes, 5), std::string("y\0y\0x", 5));
    util::ReplaceChar(bytes, 0, '-', 5);
    EXPECT_EQ(std::string(bytes, 5), "y-y-x");
    // Without a terminator in the first 256 characters nothing is touched.
    std::string longtext(300, '.');
    EXPECT_EQ(thrown([&] { util::ReplaceChar(&longtext[0], '.', '/', 0); }), "util::no argument");
    EXPECT_EQ(longtext, std::string(300, '.'));
    // The longest text accepted with length 0: 255 characters put the terminator at index 255, the
    // last one searched.
    std::string fits(255, '.');
    util::ReplaceChar(&fits[0], '.', '/', 0);
    EXPECT_EQ(fits, std::string(255, '/'));
    EXPECT_EQ(thrown([&] { util::ReplaceChar(text, '.', '/', -1); }), "util::invalid params");
    EXPECT_EQ(thrown([&] { util::ReplaceChar(text, '.', '/', 1025); }), "util::invalid params");
    EXPECT_EQ(thrown([] { util::ReplaceChar(nullptr, '.', '/', 0); }), "util::invalid params");
}

// Unterminated sources: every function is given a heap block of exactly the
// size its header promises to stay within (the sanitizer build catches a read
// beyond), filled without a terminator.
TEST(Words, UnterminatedSourcesAreNotOverrun) {
    // 1 and 1024 are the ends of the accepted range. The fills steer the scans differently: plain
    // letters never end a word, while the others are blanks, separators or quotes throughout.
    for (int len : {1, 2, 7, 256, 1024}) {
        for (char fill : {'a', ' ', ';', '"'}) {
            std::vector<char> dst(len + 1);
            std::vector<char> src(len, fill);
            // Whether these calls throw does not matter here, only which bytes they touch;
            // thrown() merely keeps the test going.
            thrown([&] { util::GetFirststring(src.data(), dst.data(), ';', len); });
            util::ReplaceChar(src.data(), 'a', 'b', len);
            // Twice len, since skipping and copying may each take up to len characters, plus one
            // for the character that ends the piece.
            std::vector<char> twice(2 * len + 1, fill);
            twice[0] = 'x';  // a first word, so that the blank mode has one to skip
            for (char sep : {'\0', ' ', ';', '"'})
                thrown([&] { util::GetSubstring(twice.data(), dst.data(), sep, len); });
            // One byte more than len, because a terminator at index len is still accepted.
            std::vector<char> inplace(len + 1, fill);
            EXPECT_EQ(thrown([&] { util::RemoveWhiteSpaceAtTail(inplace.data(), len); }), "util::string too long");
            // ParseArg2 refuses a length of 1, as its table above shows.
            if (len >= 2) {
                std::vector<char> cmd(256 + len + 1, fill);
                cmd[0] = 'x';
                thrown([&] { util::ParseArg2(cmd.data(), dst.data(), len); });
            }
        }
    }
    std::vector<char> src(256 + 8 + 1, 'a');
    src[3] = ' ';
    std::vector<char> dst(9);
    util::ParseArg2(src.data(), dst.data(), 8);
    EXPECT_STREQ(dst.data(), "aaaaaaaa");
    // The quote turns the argument into a quoted one. Eight letters then follow without a closing
    // quote or terminator, so it throws where the unquoted form was cut.
    src[4] = '"';
    EXPECT_EQ(thrown([&] { util::ParseArg2(src.data(), dst.data(), 8); }), "util::no argument");
}

struct LenRecord {
    int len;
    char* name;
};

TEST(Words, SortComparators) {
    char n1[] = "beta", n2[] = "alpha", n3[] = "gamma";
    // b and d share length 3, and c and d share the name "gamma". The checks after sorting compare
    // only values for such ties, so the order of equal records stays open.
    LenRecord a{5, n1}, b{3, n2}, c{9, n3}, d{3, n3};
    queue<LenRecord> q;
    for (LenRecord* r : {&a, &b, &c, &d}) q.PutBack(r);
    q.Sort(SortLenQueue);
    EXPECT_EQ(q[0]->len, 3);
    EXPECT_EQ(q[1]->len, 3);
    EXPECT_EQ(q[2], &a);
    EXPECT_EQ(q[3], &c);
    q.Sort(SortStringQueue);
    EXPECT_STREQ(q[0]->name, "alpha");
    EXPECT_STREQ(q[1]->name, "beta");
    EXPECT_STREQ(q[2]->name, "gamma");
    // The comparators receive the addresses of the queue's elements, which are themselves
    // pointers, hence the local pointers whose addresses are passed.
    LenRecord* pa = &a;
    LenRecord* pb = &b;
    EXPECT_EQ(SortLenQueue(&pa, &pb), 1);
    EXPECT_EQ(SortLenQueue(&pb, &pa), -1);
    EXPECT_EQ(SortLenQueue(&pa, &pa), 0);
}

}  // namespace
