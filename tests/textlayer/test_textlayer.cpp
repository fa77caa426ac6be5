// Floating texts, input texts and floating numbers driven by script messages
// and fake keyboard input; pixels read back from the back buffer.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "frm/qxfrm_floatingnumber.h"
#include "frm/qxfrm_floatingtext.h"
#include "frm/qxfrm_inputtext.h"
#include "gfx/qxgfx_font.h"
#include "tests/textlayer/layer_env.h"

using lt::LayerTest;
using lt::BLACK;

// The sanitizer's allocator answers an allocation it cannot make with null,
// as the C library does, instead of ending the program.
extern "C" __attribute__((used)) const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Rows (and columns) of the back buffer's area that hold a non-black pixel.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};
Ink ink(int x0, int y0, int x1, int y1) {
    Ink k;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            uint32_t c = LayerTest::px(0, x, y);
            if (c == 0 || c == 0xDEADBEEF) continue;
            if (x < k.left) k.left = x;
            if (y < k.top) k.top = y;
            if (x > k.right) k.right = x;
            if (y > k.bottom) k.bottom = y;
        }
    return k;
}

}  // namespace

// ---------------------------------------------------------------- floating text

class FloatingText : public LayerTest {};

TEST_F(FloatingText, DrawsFromFirstTextOnAtItsPositionWithTheSystemFont) {
    send("layer.create t class=floatingtext z=1");
    send("layer.t.visible=true");
    send("layer.t.xypos=40:50");
    draw();
    EXPECT_FALSE(ink(0, 0, 320, 240).any());  // no text yet
    send("layer.t.text=HELLO");
    draw();
    Ink k = ink(0, 0, 320, 240);
    ASSERT_TRUE(k.any());
    EXPECT_GE(k.left, 40);
    EXPECT_GE(k.top, 50);
    EXPECT_LT(k.bottom, 50 + 2 * st_sysfont.height);
}

TEST_F(FloatingText, StartsWhereThePreviousLayerWasPlaced) {
    send("layer.create a class=floatingtext z=1");
    send("layer.a.xypos=30:70");
    send("layer.create b class=floatingtext z=1");
    CLayer* b = layer("b");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->m_pos.x, 30);
    EXPECT_FLOAT_EQ(b->m_pos.y, 70);
}

TEST_F(FloatingText, UpperCaseBeforeOrAfterAQuotedText) {
    send("layer.create a class=floatingtext z=1");
    send("layer.a.text=\"hello world\"");
    send("layer.a.uppercase=true");
    EXPECT_STREQ(as<CLayerFloatingText>("a")->m_text, "HELLO WORLD");

    send("layer.create b class=floatingtext z=1");
    send("layer.b.uppercase=true");
    send("layer.b.text=\"two words\"");
    EXPECT_STREQ(as<CLayerFloatingText>("b")->m_text, "TWO WORDS");
}

TEST_F(FloatingText, WrapsAtItsWidthFromItsPosition) {
    const char* text = "layer.t.text=\"AAAA AAAA AAAA AAAA AAAA AAAA\"";
    send("layer.create t class=floatingtext z=1");
    send("layer.t.visible=true");
    send("layer.t.xypos=20:10");
    send(text);
    draw();
    Ink wide = ink(0, 0, 320, 240);
    send("layer.t.xsize=100");
    draw();
    Ink narrow = ink(0, 0, 320, 240);
    ASSERT_TRUE(wide.any());
    ASSERT_TRUE(narrow.any());
    EXPECT_LE(narrow.right, 20 + 100);
    EXPECT_GT(narrow.bottom, wide.bottom);  // more lines
    EXPECT_GE(narrow.left, 20);             // every line starts at the position
}

TEST_F(FloatingText, UnknownKeysAndMissingFontsLeaveTheText) {
    send("layer.create t class=floatingtext z=1");
    send("layer.t.visible=true");
    send("layer.t.text=AB");
    send("layer.t.bogus=1");
    EXPECT_TRUE(traced("CLayerFloatingText(t)\nError:\n.bogus=1"));
    send("layer.t.font=" + prefix + "missing.png");
    draw();
    EXPECT_EQ(as<CLayerFloatingText>("t")->m_font.gfx, 0);
    EXPECT_TRUE(ink(0, 0, 320, 240).any());  // drawn with the system font
}

TEST_F(FloatingText, FontOfItsOwnWithAColourKey) {
    // One glyph "A" in the left half: a magenta column (the top-left key) and
    // three yellow ones.
    std::vector<uint32_t> pic(8 * 8, lt::MAGENTA);
    for (int y = 0; y < 8; y++)
        for (int x = 1; x < 4; x++) pic[y * 8 + x] = lt::YELLOW;
    std::string file = png("font.png", 8, 8, pic);
    ASSERT_TRUE(fixture::write_file(file + ".map", fixture::Map().tile(0, 0, 4, 8, "A").done()));
    send("layer.create t class=floatingtext z=1");
    send("layer.t {visible=true;xypos=50:60;text=A;}");
    send("layer.t.font=" + file);
    ASSERT_NE(as<CLayerFloatingText>("t")->m_font.gfx, 0);
    draw();
    EXPECT_EQ(screen(51, 60), c16(lt::YELLOW));
    EXPECT_EQ(screen(50, 60), BLACK);  // the picture's own key
    send("layer.t.colorkey=0xFFFF00");
    draw();
    EXPECT_EQ(screen(51, 60), BLACK);
    EXPECT_EQ(screen(50, 60), c16(lt::MAGENTA));
    EXPECT_EQ(qxgfx_cur_font, &as<CLayerFloatingText>("t")->m_font);
    send("layer.delete t");
    EXPECT_EQ(qxgfx_cur_font, nullptr);
}

TEST_F(FloatingText, DestroyingTheCurrentFontOwnerClearsTheLibraryFont) {
    auto* t = new CLayerFloatingText;
    qxgfx_cur_font = &t->m_font;
    delete t;
    EXPECT_EQ(qxgfx_cur_font, nullptr);
}

// ---------------------------------------------------------------- input text

class InputText : public LayerTest {
protected:
    void make(const char* name = "name", int maxchars = 20) {
        send(std::string("layer.create ") + name + " class=inputtext z=1");
        send(std::string("layer.") + name + ".max_chars=" + std::to_string(maxchars));
        send(std::string("layer.") + name + ".enableInput=true");
    }
    CLayerInputText* in(const char* name = "name") { return as<CLayerInputText>(name); }
    // Types text (\b for Backspace, \n for Return) in one input update and runs a frame.
    void type(const std::string& text, float dt = 0.01f) {
        lt::fake.text = text;
        input();
        state->Action(dt);
    }
};

TEST_F(InputText, TypingAndReturnSetTheVariableThenTheEnterMessage) {
    make();
    send("layer.name.entermsg=\"varmgr.after=%name%\"");
    type("Bob\n");
    EXPECT_EQ(var("name"), "Bob");
    EXPECT_FALSE(in()->m_enabled);
    // The enter message ran after the variable was set.
    EXPECT_EQ(var("after"), "%name%");  // no substitution of a dispatched message
    type("x");                          // input is disabled now
    EXPECT_STREQ(in()->m_text, "Bob");
}

TEST_F(InputText, EnterMessageIsDispatchedAtOnce) {
    make();
    send("layer.name.entermsg=\"varmgr.done=1\"");
    type("\n");
    EXPECT_EQ(var("done"), "1");
}

TEST_F(InputText, ReturnWithNothingTypedUsesTheDefault) {
    make();
    send("layer.name.default=Anonymous");
    type("\n");
    EXPECT_EQ(var("name"), "Anonymous");
}

TEST_F(InputText, CapacityBackspaceAndTheTextAfterRe_enabling) {
    make("name", 5);
    type("\b");  // Backspace at length 0 does nothing
    EXPECT_EQ(in()->m_len, 0);
    type("abcdefgh");
    EXPECT_STREQ(in()->m_text, "abcde");
    type("\b\b");
    EXPECT_STREQ(in()->m_text, "abc");
    type("\n");
    EXPECT_EQ(var("name"), "abc");
    send("layer.name.enableInput=true");
    type("Z\n");
    EXPECT_EQ(var("name"), "abcZ");
}

TEST_F(InputText, CursorBlinksWithItsHalfPeriodAndAKeyRestartsItOff) {
    make();
    const float third = 0.33333334f;
    CLayerInputText* t = in();
    type("A", 0.01f);  // the key restarts the blink with the cursor off
    EXPECT_STREQ(t->m_text, "A");
    state->Action(third - 0.05f);
    EXPECT_STREQ(t->m_text, "A");  // still within the third
    state->Action(0.1f);
    EXPECT_STREQ(t->m_text, "A_");  // a third after the key
    state->Action(third - 0.1f);  // the cursor stays on for a third
    EXPECT_STREQ(t->m_text, "A_");
    state->Action(0.1f);
    EXPECT_STREQ(t->m_text, "A");
    send("layer.name.cursor=|");
    state->Action(third);
    EXPECT_STREQ(t->m_text, "A|");
    type("\n");  // finishing removes the cursor
    EXPECT_EQ(var("name"), "A");
    EXPECT_STREQ(t->m_text, "A");
}

TEST_F(InputText, ScriptKeysTypeDeleteAndFinish) {
    send("layer.create name class=inputtext z=1");
    send("layer.name.addchar=x");  // no buffer yet: ignored
    send("layer.name.max_chars=4");
    send("layer.name.addchar=Q");  // also while input is disabled
    send("layer.name.addchar=R");
    send("layer.name.delchar=1");
    send("layer.name.addchar=S");
    EXPECT_STREQ(in()->m_text, "QS");
    send("layer.name.addReturn=1");
    EXPECT_EQ(var("name"), "QS");
}

TEST_F(InputText, EnableInputIsRefusedBeforeMaxChars) {
    send("layer.create name class=inputtext z=1");
    send("layer.name.enableInput=true");
    EXPECT_FALSE(in()->m_enabled);
    EXPECT_TRUE(traced("CLayerInputText(name)\nError:\nmax chars not set, cannot enable input"));
}

TEST_F(InputText, SmallerCapacityKeepsTheFirstCharacters) {
    make("name", 10);
    type("abcd");
    send("layer.name.max_chars=3");
    EXPECT_STREQ(in()->m_text, "abc");
    EXPECT_EQ(in()->m_len, 3);
    send("layer.name.max_chars=0");
    EXPECT_EQ(in()->m_text, nullptr);
    EXPECT_FALSE(in()->m_ready);
}

// A text given by ".text" is fitted into the input buffer, which keeps its
// max_chars + 2 bytes: typing, the cursor and Return stay inside it (the
// sanitizer build checks every write).
TEST_F(InputText, TextKeyKeepsTheInputBufferSize) {
    make("name", 6);
    send("layer.name.text=ab");
    EXPECT_EQ(in()->m_len, 2);
    type("cdefghij");
    EXPECT_STREQ(in()->m_text, "abcdef");
    state->Action(0.34f);  // cursor behind a full buffer
    EXPECT_STREQ(in()->m_text, "abcdef_");
    send("layer.name.text=\"a much longer text than fits\"");
    EXPECT_STREQ(in()->m_text, "a much");
    EXPECT_EQ(in()->m_len, 6);
    send("layer.name.enableInput=true");
    type("xyz\n");
    EXPECT_EQ(var("name"), "a much");
}

// While it lives, the process can map only `spare` more bytes than it has
// mapped now, so a large allocation fails as on a small machine.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(unsigned long long spare) {
        getrlimit(RLIMIT_AS, &m_old);
        unsigned long long pages = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%llu", &pages) != 1) pages = 0;
            fclose(f);
        }
        rlimit lower = m_old;
        lower.rlim_cur = (rlim_t)(pages * 4096ull + spare);
        if (m_old.rlim_cur == RLIM_INFINITY || lower.rlim_cur < m_old.rlim_cur) setrlimit(RLIMIT_AS, &lower);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_old); }

    // Whether an allocation of n bytes now fails. An emulator that maps the
    // program's memory itself (qemu-user) does not hold it to the limit.
    static bool Refuses(size_t n) {
        void* volatile p = malloc(n);
        if (!p) return true;
        free(p);
        return false;
    }

private:
    rlimit m_old;
};

// A capacity whose buffer cannot be had changes nothing: the old buffer and
// its capacity stay, and typing stays inside the old buffer.
TEST_F(InputText, CapacityThatCannotBeAllocatedChangesNothing) {
    make("name", 6);
    type("abc");
    {
        AddressSpaceLimit limit(256 << 20);  // far less than the 2 GB asked for
        if (!limit.Refuses(2000000002u)) GTEST_SKIP() << "the address-space limit does not hold here";
        send("layer.name.max_chars=2000000000");
    }
    EXPECT_TRUE(traced("CLayerInputText(name)\nError:\nout of memory"));
    EXPECT_EQ(in()->m_maxchars, 6);
    EXPECT_STREQ(in()->m_text, "abc");
    type("defghijklmnop");
    for (int i = 0; i < 20; i++) send("layer.name.addchar=x");
    EXPECT_STREQ(in()->m_text, "abcdef");
    EXPECT_EQ(in()->m_len, 6);
    send("layer.name.max_chars=8");  // a capacity that can be had still works
    type("gh");
    EXPECT_STREQ(in()->m_text, "abcdefgh");
}

// ---------------------------------------------------------------- floating number

class FloatingNumber : public LayerTest {
protected:
    // Digit d is a 4 x 4 cell filled with colour(d).
    static uint32_t colour(int d) { return ((uint32_t)(d * 24 + 8) << 16) | 0x00FF00; }
    void make(const char* extra = "") {
        std::vector<uint32_t> cs;
        for (int d = 0; d < 10; d++) cs.push_back(colour(d));
        std::vector<uint32_t> px;
        for (uint32_t c : cs)
            for (int i = 0; i < 16; i++) px.push_back(c);
        std::string file = png("digits.png", 4, 40, px);
        send("layer.create n class=floatingnumber z=1");
        send("layer.n.frame_cnt=10");
        send("layer.n.gfx=" + file);
        send("layer.n.visible=true");
        send("layer.n.xypos=10:20");
        if (*extra) send(extra);
    }
    // The digits drawn from (10, 20) on, one cell each; '?' for other colours.
    std::string shown(int cells = 8, float dx = 4, float dy = 0) {
        draw();
        std::string s;
        for (int i = 0; i < cells; i++) {
            uint32_t c = screen(10 + (int)(i * dx) + 1, 20 + (int)(i * dy) + 1);
            if (c == BLACK) break;
            char ch = '?';
            for (int d = 0; d < 10; d++)
                if (c == c16(colour(d))) ch = (char)('0' + d);
            s += ch;
        }
        return s;
    }
};

TEST_F(FloatingNumber, ModesDigitsAndNegativeValues) {
    struct Case {
        const char* keys;
        const char* want;
    } cases[] = {
        {"layer.n {number=42;mode=FILL;size=4;}", "0042"},
        {"layer.n {number=42;mode=0;size=4;}", "42"},
        {"layer.n {number=-5;mode=FILL;size=4;}", "0000"},
        {"layer.n {number=-5;mode=0;}", "0"},
        {"layer.n {number=1234567;mode=1;size=3;}", "1234567"},
        {"layer.n {number=0;mode=0;size=4;}", "0"},
        {"layer.n {number=2147483647;mode=FILL;size=12;}", "002147483647"},
        {"layer.n.number=90", "00000090"},  // FILL and 8 digits by default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make(c.keys);
        EXPECT_EQ(shown(12), c.want);
        send("layer.delete n");
    }
}

TEST_F(FloatingNumber, SpacingMovesEachDigitAndThePositionIsKept) {
    make("layer.n {number=37;mode=0;xyspacing=6:2;}");
    EXPECT_EQ(shown(2, 6, 2), "37");
    EXPECT_FLOAT_EQ(layer("n")->m_pos.x, 10);
    EXPECT_FLOAT_EQ(layer("n")->m_pos.y, 20);
}

TEST_F(FloatingNumber, FollowsAVariableEveryFrame) {
    make("layer.n {mode=0;}");
    send("varmgr.score=15");
    send("layer.n.number=%score%");
    EXPECT_EQ(shown(), "15");
    send("varmgr.score=15.000000");
    EXPECT_EQ(shown(), "15");
    send("varmgr.score=321");
    EXPECT_EQ(shown(), "321");
    send("layer.n.number=&score&");
    send("varmgr.score=7");
    EXPECT_EQ(shown(), "7");
    // An unknown variable keeps the last value.
    send("layer.n.number=%nothing%");
    EXPECT_EQ(shown(), "7");
    // A plain number ends the variable source.
    send("layer.n.number=5");
    send("varmgr.score=99");
    EXPECT_EQ(shown(), "5");
}

TEST_F(FloatingNumber, SetValueEndsTheSourceAndNeverShowsANegative) {
    make("layer.n {mode=FILL;size=2;}");
    send("varmgr.score=44");
    send("layer.n.number=%score%");
    auto* n = as<CLayerFloatingNumber>("n");
    n->SetValue(-1);
    EXPECT_EQ(shown(), "00");
    n->SetValue(12);
    send("varmgr.score=99");
    EXPECT_EQ(shown(), "12");
}
