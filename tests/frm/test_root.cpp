/*
 * Checks how CRoot routes messages, switches states, keeps aliases, substitutes variables and runs
 * scripts, using small classes that log what reaches them. A text sent or read from a script goes
 * to the root commands first, then to the global object, then to the root itself; whoever takes it
 * appends it to `received` with a prefix naming the taker. Posted texts wait in a queue until the
 * current state's Action drains it. Queue, pending states and aliases are static in CRoot, so the
 * fixture resets them around each test. The file tests add a private log and scripts on disk to
 * the same fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frm/qxfrm_root.h"

namespace {

std::vector<std::string> received;  // what the states and the global object took, in order
std::vector<std::string> inits;     // states whose script was started

// A global object that claims texts starting with "global.".
struct Recorder : CActor {
    // Returning 0 declines the text, and the routing then offers it to the next receiver.
    int Message(const char* msg) override {
        if (strncmp(msg, "global.", 7) != 0) return 0;
        received.push_back(std::string("G:") + msg);
        // Posted rather than sent, so a drain in progress finds a new entry behind those already
        // waiting.
        if (strcmp(msg, "global.chain") == 0) CRoot::PostMsg("global.chained");
        return 1;
    }
};

// A state that takes every text that is not a root command.
struct TestState : CRoot {
    std::string name;
    explicit TestState(const char* n) : name(n) {}
    // Replaces the start of the state's script with a record, so the tests need no script file per
    // state.
    void InitState(const char* n) override { inits.push_back(n); }
    int Message(const char* msg) override {
        received.push_back(name + ":" + msg);
        return 1;
    }
};

struct TestRoot : CRoot {
    std::map<std::string, std::string> vars;
    CRoot* CreateStateByName(const char* name) override {
        if (strcmp(name, "unknown") == 0) return nullptr;
        return new TestState(name);
    }
    // The buffer is both input and output: the name comes in and its value overwrites it, so the
    // caller must provide 256 bytes. An unknown name returns 0 and leaves the buffer as it was.
    int TranslateVar(char* name) override {
        auto it = vars.find(name);
        if (it == vars.end()) return 0;
        snprintf(name, 256, "%s", it->second.c_str());
        return 1;
    }
    int Message(const char* msg) override {
        if (strncmp(msg, "root.", 5) == 0) return CRoot::Message(msg);
        received.push_back(std::string("R:") + msg);
        return 1;
    }
};

class RootTest : public ::testing::Test {
protected:
    TestRoot root;
    Recorder recorder;
    void SetUp() override {
        CRoot::ResetClassState();
        received.clear();
        inits.clear();
        // The recorder is a member of the fixture, which googletest builds anew for each test, so
        // it has to be registered again each time.
        CRoot::AddGlobalObject(&recorder);
    }
    void TearDown() override {
        delete CRoot::m_current_state;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
    }
    // Runs a script text given as a C string (its terminator is not part of it).
    void run(const char* text, const char* label = nullptr) {
        // The script runs from a writable copy, not from the literal. The added zero sits exactly
        // at the end pointer, so a look at that byte stays inside the vector.
        std::string s(text);
        std::vector<char> buf(s.begin(), s.end());
        buf.push_back(0);
        root.ExecuteMemory(buf.data(), buf.data() + s.size(), label);
    }
    std::vector<std::string> got() { return received; }
};

using V = std::vector<std::string>;

// "root.bind x" is missing from the log because CRoot::Message took it before the recorder was
// asked.
TEST_F(RootTest, RoutingOrderRootGlobalsThenSelf) {
    EXPECT_EQ(root.SendMsg("root.bind x"), 1);
    EXPECT_EQ(root.SendMsg("global.a"), 1);
    EXPECT_EQ(root.SendMsg("layer.b"), 1);
    EXPECT_EQ(got(), (V{"G:global.a", "R:layer.b"}));
}

// The text is posted while there is no state, and the first state's first Action delivers nothing.
// Code that posts needs a current state beforehand.
TEST_F(RootTest, PostBeforeFirstStateIsLost) {
    CRoot::PostMsg("global.lost");
    root.SetNewState("startup");
    CRoot* st = root.GetStateObject();
    ASSERT_NE(st, nullptr);
    st->Action(0.01f);
    EXPECT_TRUE(got().empty());
}

// Delivering "global.chain" queues "global.chained" behind "other", so it arrives third. The drain
// must therefore run until the queue is empty, not for the two entries it started with.
TEST_F(RootTest, MessagesPostedDuringDrainArriveInSameDrain) {
    root.SetNewState("startup");
    CRoot* st = root.GetStateObject();
    CRoot::PostMsg("global.chain");
    CRoot::PostMsg("other");
    st->Action(0.01f);
    EXPECT_EQ(got(), (V{"G:global.chain", "startup:other", "G:global.chained"}));
    EXPECT_EQ(CRoot::m_msg_queue.Count(), 0);
}

// Pending states work as a stack: "choose" was requested last and is made first, "levelinit" on
// the next call. With nothing pending, the third call returns the same object.
TEST_F(RootTest, LastRequestedStateComesFirstOnePerFrame) {
    root.SetNewState("levelinit");
    root.SetNewState("choose");
    CRoot* a = root.GetStateObject();
    EXPECT_EQ(static_cast<TestState*>(a)->name, "choose");
    EXPECT_EQ(CActor::gl_root, a);
    CRoot* b = root.GetStateObject();
    EXPECT_EQ(static_cast<TestState*>(b)->name, "levelinit");
    EXPECT_EQ(root.GetStateObject(), b);
    EXPECT_EQ(inits, (V{"choose", "levelinit"}));
}

TEST_F(RootTest, UnknownStateKeepsCurrent) {
    root.SetNewState("startup");
    CRoot* a = root.GetStateObject();
    root.SetNewState("unknown");
    EXPECT_EQ(root.GetStateObject(), a);
}

TEST_F(RootTest, RootCommandsAreAlwaysHandled) {
    struct Case {
        const char* msg;
        size_t states_requested;
    } cases[] = {
        {"root.newstate", 0},                 // no argument
        {"root.newstate \"exit\"", 1},        // quoted argument
        {"root.frobnicate", 0},               // unknown command
        {"root.execute alias_script.cfg", 0}, // "alias" anywhere makes it an alias command
        {"root.unbind x", 0},
    };
    for (const Case& c : cases) {
        // Pending states are static, so without this reset the request made by the quoted case
        // would be counted again in the later ones.
        CRoot::ResetClassState();
        EXPECT_EQ(root.Message(c.msg), 1) << c.msg;
        EXPECT_EQ((size_t)CRoot::m_state_next.Count(), c.states_requested) << c.msg;
    }
    CRoot::ResetClassState();
    root.Message("root.newstate \"exit\"");
    ASSERT_EQ(CRoot::m_state_next.Count(), 1);
    EXPECT_STREQ(CRoot::m_state_next[0], "exit");
    // The qualified call skips TestRoot's override, which would record the text and return 1.
    // "rooter." shares the first four letters but not the dot, so it is no root command.
    EXPECT_EQ(root.CRoot::Message("rooter.newstate x"), 0);
}

TEST_F(RootTest, AliasTableFirstDefinitionStays) {
    root.Message("root.alias boom sounds/boom.wav");
    root.Message("root.alias boom other.wav");
    root.Message("root.alias zap z.wav");
    root.Message("root.alias a x.wav");
    // A name without a value defines nothing: the lookup returns the pointer it was given, and no
    // group of length 7 appears below.
    root.Message("root.alias novalue");
    char boom[] = "boom", zap[] = "zap", a[] = "a", none[] = "none", novalue[] = "novalue";
    EXPECT_STREQ(CRoot::GetAlias(boom), "sounds/boom.wav");
    EXPECT_STREQ(CRoot::GetAlias(zap), "z.wav");
    EXPECT_STREQ(CRoot::GetAlias(a), "x.wav");
    EXPECT_EQ(CRoot::GetAlias(none), none);
    EXPECT_EQ(CRoot::GetAlias(novalue), novalue);
    // groups sorted by length: 1, 3, 4
    ASSERT_EQ(CRoot::m_aliaslist.Count(), 3);
    EXPECT_EQ(CRoot::m_aliaslist[0]->len, 1);
    EXPECT_EQ(CRoot::m_aliaslist[1]->len, 3);
    EXPECT_EQ(CRoot::m_aliaslist[2]->len, 4);
}

// The command still counts as handled, but a word of 300 characters stores no alias, not even a
// shortened one.
TEST_F(RootTest, AliasWithOverlongWordIsDropped) {
    std::string msg = "root.alias " + std::string(300, 'n') + " value";
    EXPECT_EQ(root.Message(msg.c_str()), 1);
    EXPECT_EQ(CRoot::m_aliaslist.Count(), 0);
}

// An unknown reference ends the substitution: what was replaced before it stays, and later
// references are left as text, even known ones. A doubled % gives one, and a % without a partner
// is kept.
TEST_F(RootTest, Substitution) {
    root.vars["name"] = "Bob";
    root.vars["empty"] = "";
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a=%name%", "a=Bob"},
        {"100%% sure", "100% sure"},
        {"x%empty%y", "xy"},
        {"%nope% and %name%", "%nope% and %name%"},
        {"%name% %nope% %name%", "Bob %nope% %name%"},
        {"no reference", "no reference"},
        {"open %name", "open %name"},
    };
    for (const Case& c : cases) {
        char buf[256];
        snprintf(buf, sizeof buf, "%s", c.in);
        root.TranslateMsg(buf, '%');
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

// After the first reference the line has 2 + 200 + 3 + 5 = 210 characters. Replacing the second
// would make 405, too many for 256 bytes, so it stays as text and the result is 0.
TEST_F(RootTest, SubstitutionNeverOutgrowsTheLine) {
    root.vars["big"] = std::string(200, 'x');
    char buf[256];
    snprintf(buf, sizeof buf, "a=%%big%% b=%%big%%");
    EXPECT_EQ(root.TranslateMsg(buf, '%'), 0);
    EXPECT_EQ(std::string(buf), "a=" + std::string(200, 'x') + " b=%big%");
}

// Without its indent the line grows to 2 + 250 = 252 characters and fits into 256 bytes; with the
// eight blanks counted it would be 260.
TEST_F(RootTest, IndentedLinesHaveTheWholeLineForSubstitution) {
    root.vars["big"] = std::string(250, 'x');
    run("        a=%big%\n");
    EXPECT_EQ(got(), (V{"R:a=" + std::string(250, 'x')}));
}

// Blanks and the carriage return around a line are cut off. The line starting with a digit is
// dropped, and so is the last one, which has no newline.
TEST_F(RootTest, ScriptLinesAndComments) {
    run("layer.a\n"
        "  # comment\n"
        "// comment\n"
        "\n"
        "  indented.line  \r\n"
        "1digit\n"
        "global.x\n"
        "unterminated.last");
    EXPECT_EQ(got(), (V{"R:layer.a", "R:indented.line", "G:global.x"}));
}

// "LinesDone" matches the start of "@LinesDoneExtra", which leaves "Extra" as the first line. A
// missing label runs nothing, and a run without a label stops at the first label line.
TEST_F(RootTest, LabelsSelectSectionsByPrefix) {
    const char* text =
        "first.line\n"
        "@LinesDoneExtra\n"
        "in.section\n"
        "@Other\n"
        "not.reached\n";
    // Execution starts right after the label: the rest of its line runs first.
    run(text, "LinesDone");
    EXPECT_EQ(got(), (V{"R:Extra", "R:in.section"}));
    received.clear();
    run(text, "Missing");
    EXPECT_TRUE(got().empty());
    received.clear();
    run(text);
    EXPECT_EQ(got(), (V{"R:first.line"}));
}

// A block is joined into one message: a line end becomes ";" unless one is there already, and the
// closing brace is left out. Lines starting with a dot are skipped, a quoted brace opens nothing,
// and a label or the end of the text also finishes the block.
TEST_F(RootTest, Blocks) {
    struct Case {
        const char* script;
        V expect;
    } cases[] = {
        {"layer.create bg {\n x=1\n y=2;\n}\n", {"R:layer.create bg  {x=1;y=2;"}},
        {"bg { x=1 }\n", {"R:bg  {x=1"}},
        {"bg {\n .hidden=1\n x=1\n}\n", {"R:bg  {x=1;"}},
        {"say \"{\" now\n", {"R:say \"{\" now"}},
        {"bg {\nroot.bind k\n x=1\n}\n", {"R:bg  {x=1;"}},
        {"bg {\n x=1\n@end\nafter\n", {"R:bg  {x=1;"}},
        {"bg {\n x=1\n", {"R:bg  {x=1;"}},
        {"bg {\n x=1\n y=2 } dropped\n", {"R:bg  {x=1;y=2"}},
    };
    for (const Case& c : cases) {
        received.clear();
        run(c.script);
        EXPECT_EQ(got(), c.expect) << c.script;
    }
}

TEST_F(RootTest, RootLineInsideBlockRunsAtOnce) {
    run("bg {\nroot.newstate menu\n x=1\n}\n");
    ASSERT_EQ(CRoot::m_state_next.Count(), 1);
    EXPECT_STREQ(CRoot::m_state_next[0], "menu");
}

// The script stops at the long line instead of skipping it: "before" has already been sent,
// "after" is not reached.
TEST_F(RootTest, OverlongLineEndsTheScript) {
    std::string s = "before\n" + std::string(300, 'a') + "\nafter\n";
    run(s.c_str());
    EXPECT_EQ(got(), (V{"R:before"}));
}

TEST_F(RootTest, SubstitutedLinesInScripts) {
    root.vars["lvl"] = "3";
    run("level.%lvl%.start\nkeep.%unknown%.%lvl%\n");
    EXPECT_EQ(got(), (V{"R:level.3.start", "R:keep.%unknown%.%lvl%"}));
}

// An opening quote hides the brace after it, even when the quote is never closed, as in "a '{".
TEST(BlockDetection, QuotesBeforeBraces) {
    EXPECT_TRUE(IsBlockStart("a {"));
    EXPECT_FALSE(IsBlockStart("a '{"));
    EXPECT_FALSE(IsBlockStart("a"));
    EXPECT_TRUE(IsBlockEnd("x }"));
    EXPECT_FALSE(IsBlockEnd("\"}\""));
}

}  // namespace

namespace {

class RootFileTest : public RootTest {
protected:
    std::string log_path;
    void SetUp() override {
        RootTest::SetUp();
        log_path = ::testing::TempDir() + "root_test_debug.log";
        snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s", log_path.c_str());
        // The log of an earlier run would otherwise satisfy the searches in the tests.
        remove(log_path.c_str());
    }
    std::string log_text() {
        std::string s;
        if (FILE* f = fopen(log_path.c_str(), "rb")) {
            char buf[1024];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            fclose(f);
        }
        return s;
    }
    void write_file(const char* name, const char* text) {
        FILE* f = fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    }
};

TEST_F(RootFileTest, MissingScriptIsReported) {
    root.Execute("no_such_script.cfg", nullptr);
    std::string log = log_text();
    // The message is checked in two pieces, up to the opening quote and from the file name on, so
    // a path between them does not matter.
    EXPECT_NE(log.find("frm/qxfrm_root@553\nfile not found:\n\""), std::string::npos) << log;
    EXPECT_NE(log.find("no_such_script.cfg\"\n"), std::string::npos) << log;
}

TEST_F(RootFileTest, ExecuteRunsFileAndLabel) {
    write_file("exec_test.cfg", "top.line\n@second\nsecond.line\n");
    root.CRoot::Message("root.execute exec_test.cfg second");
    root.CRoot::Message("root.execute exec_test.cfg");
    EXPECT_EQ(got(), (V{"R:second.line", "R:top.line"}));
}

TEST_F(RootFileTest, SelfExecutingScriptStops) {
    write_file("self_exec.cfg", "again.line\nroot.execute self_exec.cfg\n");
    root.Execute("self_exec.cfg", nullptr);
    // A level logs its one line before it executes the file again, so sixteen lines mean sixteen
    // levels ran.
    EXPECT_EQ(got().size(), 16u);  // nesting is refused beyond 16 levels
}

}  // namespace
