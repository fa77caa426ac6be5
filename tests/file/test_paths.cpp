// The engine's current directory, path simplification and numbered files.
#include "filetest.h"

TEST(Paths, Simplify) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/./b/../c", "/a/c"},
        {"a//b", "a/b"},
        {"/../a", "a"},      // ".." at the root empties the result
        {"x/y/..", "x/y/.."}, // the last component is never checked
        {"x/y/./", "x/y/"},
        {"../a", "../a"},
        {"../../a", "../../a"},
        {"a/../../b", "../b"},
        {"/a/b/../../c", "/c"},
        {"", ""},
        {"/", "/"},
        {"//a", "/a"},
        {"./a", "a"},
        {"a/.", "a/."},
    };
    // The input is added to the failure message because every case fails at this same line.
    for (const Case& c : cases) EXPECT_STREQ(qxfile_SimplifyPath(c.in), c.out) << c.in;
    // A result handed back in is safe.
    EXPECT_STREQ(qxfile_SimplifyPath(qxfile_SimplifyPath("/a/./b")), "/a/b");
    // Overlong paths are cut, never overrun.
    std::string longpath(1000, 'a');
    // One byte of the limit goes to the terminating zero. The input must be longer than the limit
    // for a cut to show, so a qxfile_MAX_PATH above 1001 would need a longer string.
    EXPECT_EQ(strlen(qxfile_SimplifyPath(longpath.c_str())), (size_t)qxfile_MAX_PATH - 1);
}

// The current directory is global and outlasts a test: this one expects "/" at its start and sets
// it back near the end.
TEST(Paths, CurrentDirectory) {
    EXPECT_STREQ(qxfile_GetPath(0), "/");
    EXPECT_STREQ(qxfile_SetCurDir("gfx"), "/gfx/");
    // Taken from /gfx/ this is /gfx/../snd, which becomes /snd and gets a closing slash.
    EXPECT_STREQ(qxfile_SetCurDir("../snd"), "/snd/");
    EXPECT_STREQ(qxfile_GetPath(0), "/snd/");
    EXPECT_STREQ(qxfile_GetFullPath("a.wav"), "/snd/a.wav");
    EXPECT_STREQ(qxfile_GetFullPath("/x/../y.png"), "/x/../y.png"); // absolute: as given
    // Unlike qxfile_GetFullPath, this simplifies its result, and does so for absolute names too.
    EXPECT_STREQ(qxfile_GetRelBasePath("../gfx/./a.png"), "/gfx/a.png");
    EXPECT_STREQ(qxfile_GetRelBasePath("/x/../y.png"), "/y.png");
    EXPECT_STREQ(qxfile_SetCurDir("/gp2x-data/startup"), "/gp2x-data/startup/");
    EXPECT_STREQ(qxfile_SetCurDir("/"), "/");
    EXPECT_STREQ(qxfile_GetPath(1), "/");
    char* other = qxfile_GetPath(1);
    EXPECT_EQ(qxfile_GetPath(99), other); // unknown kind: the buffer unchanged
    EXPECT_STREQ(other, "/");
}

TEST(Paths, Sequences) {
    struct Case {
        const char* name;
        // With ok 0 the other fields are not compared. Runs of two, four and five digits are
        // accepted here; runs of one and six are refused.
        int ok, number, digits;
        const char* prefix;
        const char* suffix;
    } cases[] = {
        {"a1.png", 0, 0, 0, "", ""},
        {"frame123456.png", 0, 0, 0, "", ""},
        {"x07y.png", 1, 7, 2, "x", "y.png"},
        {"anim/walk0001.png", 1, 1, 4, "anim/walk", ".png"},
        {"12345", 1, 12345, 5, "", ""},
        {"a12b3.png", 0, 0, 0, "", ""}, // the last run decides
        {"nodigits", 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values that no accepted case expects, so an output left unwritten is noticed.
        int number = -1, digits = -1;
        char prefix[64] = "", suffix[64] = "";
        EXPECT_EQ(qxfile_SplitSequence(c.name, &number, &digits, prefix, suffix), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(digits, c.digits);
        EXPECT_STREQ(prefix, c.prefix);
        EXPECT_STREQ(suffix, c.suffix);
    }
    EXPECT_EQ(qxfile_SplitSequence("a07.png", nullptr, nullptr, nullptr, nullptr), 1);
    // The number becomes 1 + 2 = 3, padded to the four digits of the original. Below, 98 + 3 = 101
    // outgrows its two digits and is written in full, and a name that is no sequence comes back
    // unchanged.
    EXPECT_STREQ(qxfile_GetSequencePath("anim/walk0001.png", 2), "anim/walk0003.png");
    EXPECT_STREQ(qxfile_GetSequencePath("x98.png", 3), "x101.png");
    EXPECT_STREQ(qxfile_GetSequencePath("a1.png", 3), "a1.png");
}
