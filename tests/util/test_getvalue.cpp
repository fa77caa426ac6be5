// Value parsers: tables of message items with the value expected, or none
// (the output must then keep its previous value).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/getvalue.h"

namespace {

// Feeds "key=value" items to the typed parsers and checks both the returned 1 or 0 and the output
// argument. In most tests the output is first set to a marker value, so that a refused item which
// still wrote something is noticed. The tables run through one loop per test, with the item's text
// printed on a mismatch. String parsers come in two forms, one filling a caller's buffer up to a
// length and one handing back an allocated string that the test frees.
struct IntCase {
    const char* text;
    int ok;
    int value;
};

TEST(GetValue, Int) {
    // The number is read from just behind the first '=': "a=b=5" leaves "b=5", which is no number,
    // so it is refused. Text behind the digits is ignored, as in "12abc". An item without a key,
    // such as "=12", is refused too.
    const IntCase cases[] = {
        {"x=12", 1, 12},        {"x= -7", 1, -7},      {"x=+3", 1, 3},       {"layer.z=3", 1, 3},
        {"x=12abc", 1, 12},     {"=12", 0, 0},         {"x12", 0, 0},        {"x=", 0, 0},
        {"x=abc", 0, 0},        {"", 0, 0},            {"a=b=5", 0, 0},      {"x=\t 42 ", 1, 42},
    };
    for (const IntCase& c : cases) {
        // No row expects 777, so finding it afterwards shows that the parser left the output
        // alone.
        int v = 777;
        EXPECT_EQ(GetValue_INT(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 777) << c.text;
    }
    int v = 5;
    EXPECT_EQ(GetValue_INT(nullptr, v), 0);
    EXPECT_EQ(v, 5);
}

TEST(GetValue, Hex) {
    // The 0x prefix is optional here, unlike for colours. Eight f digits fill all 32 bits of the
    // int and so come back as -1.
    const IntCase cases[] = {
        {"c=ff", 1, 0xff}, {"c=0xFF00", 1, 0xff00}, {"c=0X1a", 1, 0x1a}, {"c= 7fffffff", 1, 0x7fffffff},
        {"c=ffffffff", 1, -1}, {"c=zz", 0, 0}, {"=ff", 0, 0}, {"cff", 0, 0},
    };
    for (const IntCase& c : cases) {
        int v = 777;
        EXPECT_EQ(GetValue_HEX(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 777) << c.text;
    }
}

struct FloatCase {
    const char* text;
    int ok;
    float value;
};

TEST(GetValue, Float) {
    // INFINITE stands for 2147483648, which is 2 to the 31st and exact in a float. The spellings
    // that the C library would take as infinity or NaN are refused, and so is 1e999, which is too
    // large for a finite value.
    const FloatCase cases[] = {
        {"time=2", 1, 2.0f},           {"time=1.25", 1, 1.25f},   {"time=-.5", 1, -0.5f},
        {"time=1e3", 1, 1000.0f},      {"time=INFINITE", 1, 2147483648.0f},
        {"time= INFINITE", 1, 2147483648.0f},
        {"INFINITE=x", 1, 2147483648.0f},  // the word counts anywhere in the text
        {"time=infinite", 0, 0},       {"time=inf", 0, 0},        {"time=nan", 0, 0},
        {"time=1e999", 0, 0},          {"time=abc", 0, 0},        {"=2", 0, 0},
        {"time", 0, 0},
    };
    for (const FloatCase& c : cases) {
        float v = 7.5f;
        EXPECT_EQ(GetValue_FLOAT(c.text, v), c.ok) << c.text;
        // Exact comparison works because the expected values, such as 1.25 and -0.5, have exact
        // binary forms.
        EXPECT_EQ(v, c.ok ? c.value : 7.5f) << c.text;
    }
}

TEST(GetValue, Bool) {
    struct Case {
        const char* text;
        // The starting value matters: "toggle" inverts it, and a refused item has to leave it as
        // it was.
        bool before;
        int ok;
        bool after;
    };
    const Case cases[] = {
        {"visible=true", false, 1, true},    {"visible=1", false, 1, true},
        {"visible=false", true, 1, false},   {"visible=0", true, 1, false},
        {"visible=toggle", false, 1, true},  {"visible=toggle", true, 1, false},
        {"visible= true", false, 1, true},   {"visible=TRUE", false, 0, false},
        {"visible=yes", true, 0, true},      {"visible=truex", false, 0, false},
        {"visible=", true, 0, true},         {"=true", false, 0, false},
    };
    for (const Case& c : cases) {
        bool v = c.before;
        EXPECT_EQ(GetValue_BOOL(c.text, v), c.ok) << c.text;
        // Refused rows carry the same value in before and after, so no separate case for ok is
        // needed.
        EXPECT_EQ(v, c.after) << c.text;
    }
}

struct StrCase {
    const char* text;
    int ok;
    const char* value;
};

TEST(GetValue, StrIntoBuffer) {
    // Quotes count only when they open the value and are closed again with something between them.
    // Otherwise the value is read as a plain word up to the next blank, quote signs included:
    // "\"open" stays as it is, and "plain \"quoted\"" gives "plain".
    const StrCase cases[] = {
        {"text=  \"hello world\"", 1, "hello world"},
        {"text=hello world", 1, "hello"},
        {"text=\"\"", 1, "\"\""},
        {"text=\"open", 1, "\"open"},
        {"text=plain \"quoted\"", 1, "plain"},
        {"text=\"a=b\" rest", 1, "a=b"},
        {"file=gp2x-data/pic.png", 1, "gp2x-data/pic.png"},
        {"text=", 0, nullptr},
        {"text=   ", 0, nullptr},
        {"nothing", 0, nullptr},
        {"=word", 0, nullptr},
    };
    for (const StrCase& c : cases) {
        // The length passed to the parser does not include the terminator, hence 257 bytes for a
        // length of 256.
        char buf[257];
        strcpy(buf, "unchanged");
        EXPECT_EQ(GetValue_STR(c.text, buf, 256), c.ok) << c.text;
        EXPECT_STREQ(buf, c.ok ? c.value : "unchanged") << c.text;
    }
}

TEST(GetValue, StrAllocating) {
    const StrCase cases[] = {
        {"text=  \"hello world\"", 1, "hello world"},
        {"text=hello world", 1, "hello"},
        {"text=plain \"quoted\"", 1, "quoted"},  // the quote may stand anywhere here
        {"text=\"\"", 1, "\"\""},
        {"text=\"open", 1, "\"open"},
        {"text=", 0, nullptr},
        {"nothing", 0, nullptr},
    };
    for (const StrCase& c : cases) {
        // The pointer starts at a local array, so a successful call must replace it without
        // freeing the old target.
        char keep[] = "unchanged";
        char* out = keep;
        EXPECT_EQ(GetValue_STR(c.text, &out), c.ok) << c.text;
        EXPECT_STREQ(out, c.ok ? c.value : "unchanged") << c.text;
        // A changed pointer means the parser allocated the string, and the caller now owns it. The
        // local array must not reach free().
        if (out != keep) free(out);
    }
}

TEST(GetValue, StrCutsToLenPlusTerminator) {
    char buf[8];
    memset(buf, 'X', sizeof buf);
    // A length of 4 writes "abcd" to bytes 0 to 3 and the terminator to byte 4, so byte 5 must
    // still hold the marker.
    EXPECT_EQ(GetValue_STR("t=abcdefghij", buf, 4), 1);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], 'X');
    memset(buf, 'X', sizeof buf);
    // The cut also applies inside quotes: five characters of "abc def ghi" are "abc d", blank
    // included.
    EXPECT_EQ(GetValue_STR("t=\"abc def ghi\"", buf, 5), 1);
    EXPECT_STREQ(buf, "abc d");
    EXPECT_EQ(buf[6], 'X');
}

TEST(GetValue, LongWordsAreCutNotOverrun) {
    std::string word(3000, 'w');
    std::string text = "key=" + word + " tail";
    char buf[1025];
    // The requested 1024 would leave room for far more, so the cut to 255 comes from the inner
    // word buffer and not from the argument.
    EXPECT_EQ(GetValue_STR(text.c_str(), buf, 1024), 1);
    EXPECT_EQ(strlen(buf), 255u);  // single words are read through a 256-byte buffer
    bool b = false;
    EXPECT_EQ(GetValue_BOOL(("v=" + word).c_str(), b), 0);
    char* out = nullptr;
    EXPECT_EQ(GetValue_STR(text.c_str(), &out), 1);
    EXPECT_EQ(strlen(out), 255u);
    free(out);
    unsigned int colour = 1;
    // The name is cut as well, but RED stands at its start and is still found by substring
    // matching.
    EXPECT_EQ(GetValue_COLOR(("color=RED" + word).c_str(), colour), 1);
    EXPECT_EQ(colour, 0xFF0000u);
}

TEST(GetValue, Line) {
    // A line is the rest of the item after the first '='. Leading blanks are dropped, while
    // trailing blanks, quotes and further '=' signs stay. An empty key is accepted here, as
    // "=rest" shows, but a value of blanks alone is refused.
    const StrCase cases[] = {
        {"text=  a b c  ", 1, "a b c  "},
        {"text=x", 1, "x"},
        {"text=\"q\" r", 1, "\"q\" r"},
        {"text=a=b", 1, "a=b"},
        {"=rest", 1, "rest"},
        {"text=", 0, nullptr},
        {"text= \t ", 0, nullptr},
        {"nothing", 0, nullptr},
    };
    for (const StrCase& c : cases) {
        char buf[257];
        strcpy(buf, "unchanged");
        EXPECT_EQ(GetValue_LINE(c.text, buf, 256), c.ok) << c.text;
        EXPECT_STREQ(buf, c.ok ? c.value : "unchanged") << c.text;
        // The same row goes through the allocating form too, so both forms must agree on every
        // item in this table.
        char keep[] = "unchanged";
        char* out = keep;
        EXPECT_EQ(GetValue_LINE(c.text, &out), c.ok) << c.text;
        EXPECT_STREQ(out, c.ok ? c.value : "unchanged") << c.text;
        if (out != keep) free(out);
    }
    char small[5];
    memset(small, 'X', sizeof small);
    // Three characters and a terminator take bytes 0 to 3, which leaves byte 4 untouched.
    EXPECT_EQ(GetValue_LINE("t=abcdefg", small, 3), 1);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(small[4], 'X');
}

TEST(GetValue, Rect) {
    struct Case {
        const char* text;
        int ok;
        _RECT r;
    };
    // The form is left:top,right:bottom, with blanks allowed before a number. The corners are not
    // put in order: 20:-30 gives a bottom of -30 although the top is 10.
    const Case cases[] = {
        {"cliprect=0:0,320:240", 1, {0, 0, 320, 240}},
        {"cliprect= -5:10, 20:-30", 1, {-5, 10, 20, -30}},
        {"cliprect=0:0,320", 0, {}},
        {"cliprect=0,0,320,240", 0, {}},
        {"cliprect=", 0, {}},
        {"=0:0,1:1", 0, {}},
    };
    for (const Case& c : cases) {
        // Four different values show a field that was written by a refused item. "0:0,320" holds
        // three good numbers, yet none of them may reach the rectangle.
        _RECT r = {1, 2, 3, 4};
        EXPECT_EQ(GetValue_RECT(c.text, r), c.ok) << c.text;
        // Refused rows have an empty rectangle in the table, so the expected one is taken from the
        // starting values instead.
        _RECT expect = c.ok ? c.r : _RECT{1, 2, 3, 4};
        EXPECT_EQ(r.left, expect.left) << c.text;
        EXPECT_EQ(r.top, expect.top) << c.text;
        EXPECT_EQ(r.right, expect.right) << c.text;
        EXPECT_EQ(r.bottom, expect.bottom) << c.text;
    }
}

TEST(GetValue, Vec2f) {
    struct Case {
        const char* text;
        int ok;
        float x, y;
    };
    // Both numbers must be present and finite, and the ':' has to follow the first one directly:
    // "-3 : 4" is refused because of the blank before it.
    const Case cases[] = {
        {"xypos=10:20", 1, 10, 20}, {"xypos=1.5:2.5", 1, 1.5f, 2.5f}, {"xypos= -3 : 4", 0, 0, 0},
        {"xypos=-3:-4.25", 1, -3, -4.25f}, {"xypos=10", 0, 0, 0}, {"xypos=10:", 0, 0, 0},
        {"xypos=inf:1", 0, 0, 0}, {"=1:2", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // For "xypos=10" the x must still be 7 afterwards, so the first number may not be stored
        // before the second has been read.
        qx3d::CVec2<float> v(7, 8);
        EXPECT_EQ(GetValue_Vec2f(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v.x, c.ok ? c.x : 7) << c.text;
        EXPECT_EQ(v.y, c.ok ? c.y : 8) << c.text;
    }
}

TEST(GetValue, Color) {
    struct Case {
        const char* text;
        int ok;
        unsigned int value;
    };
    // The 0x prefix decides between number and name. With it, "0xZZ" has no valid digits and reads
    // as 0; without it, "ff00ff" is looked up as a name and gives black. The result is 0 only when
    // there is no '=' or nothing behind it.
    const Case cases[] = {
        {"color=0xff00ff", 1, 0xFF00FF},
        {"color= 0x00FF00", 1, 0x00FF00},
        {"color=RED", 1, 0xFF0000},
        {"color=\"DARKRED\"", 1, 0x8B0000},
        {"color=CORNFLOWERBLUE", 1, 0x6495ED},
        {"color=red", 1, 0},      // an unknown name is black, and still read
        {"color=ff00ff", 1, 0},   // without 0x it is a name
        {"color=0xZZ", 1, 0},
        {"=0x10", 1, 0x10},       // the number only needs the '=' before it
        {"color=", 0, 0},
        {"color", 0, 0},
        {"0xff", 0, 0},
    };
    for (const Case& c : cases) {
        unsigned int v = 0x123456;
        EXPECT_EQ(GetValue_COLOR(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 0x123456u) << c.text;
    }
}

TEST(GetValue, NullArgumentsReadNothing) {
    char buf[4] = "abc";
    char* out = buf;
    EXPECT_EQ(GetValue_STR(nullptr, buf, 3), 0);
    EXPECT_EQ(GetValue_STR("a=b", (char*)nullptr, 3), 0);
    EXPECT_EQ(GetValue_STR("a=b", buf, -1), 0);
    EXPECT_EQ(GetValue_STR(nullptr, &out), 0);
    EXPECT_EQ(GetValue_STR("a=b", (char**)nullptr), 0);
    EXPECT_EQ(GetValue_LINE(nullptr, buf, 3), 0);
    EXPECT_EQ(GetValue_LINE(nullptr, &out), 0);
    // The buffer and the pointer are checked apart: the text must be unchanged, and out must still
    // point at buf.
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(out, buf);
}

}  // namespace
