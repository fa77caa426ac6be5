// The engine's fault reports: kind, file and line of every fault a script
// makes, also for messages sent later; the game's log for the lines it drops.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "frm/qxfrm_eventmgr.h"
#include "frm/qxfrm_root.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

namespace {

// Holds the texts as its own strings, so a report can still be examined after the sink call has
// returned.
struct Fault {
    qxfault_eKIND kind;
    bool warning;
    std::string file;
    int line;
    std::string text;
};
// Filled by the sinks across calls. The fixture empties both lists in SetUp; the test outside the
// fixture has to clear faults itself.
std::vector<Fault> faults;
std::vector<std::pair<std::string, int>> deferred;  // message, line

// A missing file name is turned into an empty string, because std::string cannot be built from a
// null pointer. Tests read the empty name as "no origin".
void sink(const qxfault_sFAULT* f) {
    faults.push_back({f->kind, f->warning, f->where.file ? f->where.file : "", f->where.line, f->text});
}
// Called when a script line defines a message for later, before that message is delivered.
void deferred_sink(const char* msg, qxfault_sORIGIN where) { deferred.emplace_back(msg, where.line); }

// Takes "fail" texts as faults of its own (a receiver that reports).
struct Failer : CActor {
    // Returns 0 for messages it does not take and 1 for those it does. The report is given no file
    // or line, so the place found in the fault is the one the engine holds at the moment of
    // delivery.
    int Message(const char* msg) override {
        if (strncmp(msg, "fail.", 5) != 0) return 0;
        qxfault_Report(qxfault_UNKNOWN, "failed: %s", msg);
        return 1;
    }
};

// Knows the single state name "menu", so that "menus" in a script counts as unknown.
struct State : CRoot {
    int Message(const char* msg) override { return CRoot::Message(msg); }
    bool KnowsState(const char* name) override { return strcmp(name, "menu") == 0; }
};

class FaultTest : public ::testing::Test {
protected:
    State* state = nullptr;
    CEventMgr events;
    Failer failer;
    std::string log_path;
    // Class state is reset before the objects are registered, so nothing from an earlier test
    // stays behind. The sinks are in place before the state is built and a script can run.
    void SetUp() override {
        CRoot::ResetClassState();
        faults.clear();
        deferred.clear();
        qxfault_SetSink(sink, deferred_sink);
        CRoot::AddGlobalObject(&events);
        CRoot::AddGlobalObject(&failer);
        state = new State;
        CRoot::m_current_state = state;
        CActor::gl_root = state;
        log_path = ::testing::TempDir() + "fault_test_debug.log";
        snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%s", log_path.c_str());
        // A log left by an earlier run would let a search in log() succeed wrongly. If there is no
        // such file, the call merely fails.
        remove(log_path.c_str());
    }
    // The sinks go first, so that nothing is reported during the teardown. The members events and
    // failer live until the fixture itself is destroyed, and so outlast both the state and the
    // reset.
    void TearDown() override {
        qxfault_SetSink(nullptr, nullptr);
        delete state;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
    }
    // Writes a script file and runs it; the name the reports give it.
    std::string execute(const char* name, const std::string& text, const char* label = nullptr) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before Execute reads it. Binary mode keeps line ends as written.
        std::ofstream(name, std::ios::binary) << text;
        state->Execute(name, label);
        std::string path = qxfile_GetRelBasePath(name);
        // Leading slashes are cut off so that the name matches the form used in the reports.
        return path.substr(path.find_first_not_of('/'));
    }
    // Gives an empty string when no log has been written.
    std::string log() {
        std::ifstream f(log_path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Returns the first match, or null. The pointer leads into the vector and may dangle once
    // another fault is added, so search again after running more frames.
    const Fault* find(const char* words) {
        for (const Fault& f : faults)
            if (f.text.find(words) != std::string::npos) return &f;
        return nullptr;
    }
};

TEST_F(FaultTest, ScriptFaultsCarryTheirFileAndLine) {
    std::string file = execute("fault_lines.cfg",
                               "# a comment\n"
                               "fail.one\n"
                               "\n"
                               "root.newstate menus\n"
                               "root.execute fault_lines.cfg Nosuch\n"
                               "fail.two\n");
    struct Want {
        const char* words;
        qxfault_eKIND kind;
        int line;
    } wants[] = {
        {"failed: fail.one", qxfault_UNKNOWN, 2},
        {"unknown state \"menus\"", qxfault_UNKNOWN, 4},
        {"no label @Nosuch in", qxfault_UNKNOWN, 5},
        {"failed: fail.two", qxfault_UNKNOWN, 6},
    };
    for (const Want& w : wants) {
        const Fault* f = find(w.words);
        ASSERT_NE(f, nullptr) << w.words;
        EXPECT_EQ(f->kind, w.kind) << w.words;
        EXPECT_EQ(f->file, file) << w.words;
        EXPECT_EQ(f->line, w.line) << w.words;
        EXPECT_FALSE(f->warning) << w.words;
    }
    // Exactly four: had the nested call run the file from its top, the "fail" lines would have
    // been reported twice.
    EXPECT_EQ(faults.size(), 4u);
    // The state was still requested: a report changes nothing the engine does.
    EXPECT_EQ(CRoot::m_state_next.Count(), 1);
}

TEST_F(FaultTest, LabelledSectionsCountLinesFromTheTopOfTheFile) {
    execute("fault_label.cfg", "top.line\n@Here\nfail.in.section\n", "Here");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].line, 3);
}

// The line before the long one has already run and reported by the time the limit is met, so its
// fault comes first.
TEST_F(FaultTest, OverlongLineIsReportedAndLoggedWithFileAndLine) {
    std::string file = execute("fault_long.cfg", "fail.before\n" + std::string(300, 'a') + "\nfail.after\n");
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].line, 1);
    EXPECT_EQ(faults[1].kind, qxfault_SYNTAX);
    EXPECT_EQ(faults[1].line, 2);
    EXPECT_NE(faults[1].text.find("limit of 255 characters"), std::string::npos) << faults[1].text;
    // The engine still drops the rest of the file, and its log says so.
    EXPECT_EQ(find("fail.after"), nullptr);
    EXPECT_NE(log().find(file + ":2: line longer than 255 characters: this line and the rest of the file are not run"),
              std::string::npos)
        << log();
}

TEST_F(FaultTest, UnclosedBlockIsReportedAtItsBrace) {
    execute("fault_block.cfg",
            "eventmgr {\n"       // 1: never closed
            "  add wait=x\n"     // 2
            "  add wait=0 msg=fail.member\n"
            "fail.swallowed\n");  // 4: taken into the block
    const Fault* f = find("block not closed");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, qxfault_SYNTAX);
    EXPECT_EQ(f->line, 1);
    // The members of the block report their own lines.
    const Fault* member = find("wait=<value?>");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->line, 2);
}

TEST_F(FaultTest, TimedEventsReportTheLineThatDefinedThem) {
    execute("fault_event.cfg", "# the event\neventmgr.add wait=0.5 msg=fail.later\n");
    ASSERT_EQ(deferred.size(), 1u);
    EXPECT_EQ(deferred[0], std::make_pair(std::string("fail.later"), 2));
    EXPECT_TRUE(faults.empty());
    for (int i = 0; i < 40; i++) state->Action(0.02f);  // due, posted, delivered
    const Fault* f = find("failed: fail.later");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->line, 2);
    // A message posted outside any script has no origin.
    CRoot::PostMsg("fail.now");
    state->Action(0.02f);
    f = find("failed: fail.now");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->file, "");
}

// Both parsers read each text and either may report, so the first fault is checked and not the
// number. In "7O" the last character is a letter; in "x=7 y=8" the space ends the value, so
// nothing is wrong. 99999999999 is too large for a 32-bit int.
TEST(FaultValues, NumbersAndColoursAreCheckedOnlyWhileASinkListens) {
    struct Case {
        const char* text;
        qxfault_eKIND kind;  // 0: no report
        bool warning;
    } cases[] = {
        {"x=7", (qxfault_eKIND)0, false},
        {"x=7O", qxfault_VALUE, false},
        {"x=2.5s", qxfault_VALUE, false},
        {"x=7 y=8", (qxfault_eKIND)0, false},
        {"x=99999999999", qxfault_RANGE, false},
    };
    for (const Case& c : cases) {
        faults.clear();
        qxfault_SetSink(sink, nullptr);
        int i = 0;
        float f = 0;
        // A faulty value still counts as found: the result is 1 in every case.
        EXPECT_EQ(GetValue_INT(c.text, i), 1) << c.text;
        GetValue_FLOAT(c.text, f);
        qxfault_SetSink(nullptr, nullptr);
        if (c.kind == 0) {
            EXPECT_TRUE(faults.empty()) << c.text;
        } else {
            ASSERT_FALSE(faults.empty()) << c.text;
            EXPECT_EQ(faults[0].kind, c.kind) << c.text;
        }
    }
    // ORANGERD is taken as ORANGE with its tail ignored, which is just a warning. Names are
    // case-sensitive, so "orange" is unknown and gives 0. 0x1000000 is one above the 24-bit
    // maximum; it is reported but handed on unchanged.
    struct Colour {
        const char* text;
        unsigned rgb;
        qxfault_eKIND kind;
        bool warning;
    } colours[] = {
        {"c=ORANGE", 0xFFA500, (qxfault_eKIND)0, false},
        {"c=ORANGERD", 0xFFA500, qxfault_PARTIAL, true},
        {"c=orange", 0, qxfault_UNKNOWN, false},
        {"c=0x102030", 0x102030, (qxfault_eKIND)0, false},
        {"c=0x1000000", 0x1000000, qxfault_RANGE, false},
    };
    for (const Colour& c : colours) {
        faults.clear();
        qxfault_SetSink(sink, nullptr);
        // Starts at 1, which no case expects, so the 0 for an unknown name must have been written
        // by the call.
        unsigned rgb = 1;
        EXPECT_EQ(GetValue_COLOR(c.text, rgb), 1) << c.text;
        qxfault_SetSink(nullptr, nullptr);
        EXPECT_EQ(rgb, c.rgb) << c.text;  // the engine's value, report or not
        if (c.kind == 0) {
            EXPECT_TRUE(faults.empty()) << c.text;
        } else {
            ASSERT_EQ(faults.size(), 1u) << c.text;
            EXPECT_EQ(faults[0].kind, c.kind) << c.text;
            EXPECT_EQ(faults[0].warning, c.warning) << c.text;
        }
    }
    // Without a sink nothing is checked or reported.
    faults.clear();
    // The sink was removed at the end of the last loop pass. Parsing still stops at the letter and
    // yields 7, the same as with a sink.
    int i = 0;
    EXPECT_EQ(GetValue_INT("x=7O", i), 1);
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(faults.empty());
}

}  // namespace
