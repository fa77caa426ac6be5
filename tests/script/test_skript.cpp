// Actor scripts: the language (which line makes which step, errors), script
// files, and how the steps run frame by frame through real parsed scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "frm/qxfrm_skript.h"

namespace {

// An actor that records what its script sends and in which frame.
struct RecActor : CActor {
    // Frames() counts up before it calls Action(), so whatever is sent in the first call is
    // recorded with frame 1.
    int frame = 0;
    std::vector<std::pair<int, std::string>> sent;
    // Takes the place of real delivery, so no other object is needed. The text is copied into a
    // string, which keeps the record valid after the script and its steps are gone.
    int SendMsg(const char* msg) override {
        sent.push_back({frame, msg});
        return 1;
    }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; i++) {
            frame++;
            Action(dt);
        }
    }
};

// The tests tell steps apart by their type number, for instance 5 for a label, 6 for a wait and 7
// for a message.
std::vector<int> types(CActor& a) {
    std::vector<int> t;
    for (int i = 0; i < a.m_skript.Count(); i++) t.push_back(a.m_skript[i]->GetType());
    return t;
}

std::vector<bool> concurrency(CActor& a) {
    std::vector<bool> c;
    for (int i = 0; i < a.m_skript.Count(); i++) c.push_back(a.m_skript[i]->m_concurrent);
    return c;
}

// Parses a script file of that text; returns the error text, or "" when none.
std::string parse_file(CActor& a, const std::string& text) {
    // One file per test: CTest may run the tests of this program in parallel.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("skript_") + info->test_suite_name() + "_" + info->name() + ".txt";
    {
        // The block closes the stream, which puts the text on disk before the parser opens the
        // file.
        std::ofstream f(name, std::ios::binary);
        f << text;
    }
    std::string error;
    try {
        // The parser reports an error by throwing a C string. Catching it here lets the file be
        // removed on both ways out, while the steps parsed so far stay in the actor for the caller
        // to check.
        a.ParseSkriptFile(name.c_str());
    } catch (const char* e) {
        error = e;
    }
    remove(name.c_str());
    return error;
}

// An expected line: the types and the concurrent flags have one entry for each step made. With
// error set, both lists are empty, as a line that throws must leave no step behind.
struct LineCase {
    const char* line;
    std::vector<int> types;
    std::vector<bool> concurrent;
    bool error;
};

TEST(SkriptLanguage, EachLineMakesItsStep) {
    // A line has three possible outcomes: steps, nothing at all, or an error. "kiss me", "Wait 1"
    // and "xyz" pass silently, while "fly", "mo" and "cls" throw. A trailing & makes waits, jumps,
    // moves, fades and messages concurrent, but kill and set stay sequential in spite of it. One
    // set line may make several steps, as position with viewangle does.
    const LineCase cases[] = {
        {"@top", {5}, {false}, false},
        {"@a", {5}, {false}, false},
        {"@", {}, {}, true},
        {"kill", {17}, {false}, false},
        {"kill &", {17}, {false}, false},
        {"kiss me", {}, {}, false},
        {"# comment", {}, {}, false},
        {"   ", {}, {}, false},
        {"Wait 1", {}, {}, false},
        {"  \twait 1", {6}, {false}, false},
        {"jmp top", {16}, {false}, false},
        {"jmp top &", {16}, {true}, false},
        {"jmp", {}, {}, true},
        {"wait 0.5", {6}, {false}, false},
        {"wait 2 &", {6}, {true}, false},
        {"wait abc", {}, {}, true},
        {"wait", {}, {}, true},
        {"rotate angle=90 time=1", {8}, {false}, false},
        {"rotate rdir=90 time=2 &", {9}, {true}, false},
        {"rotate angle=x time=1", {}, {}, true},
        {"rotate angle=90", {}, {}, true},
        {"move to=1:2 time=3", {0}, {false}, false},
        {"move dir=1:0 speed=5", {2}, {false}, false},
        {"move to=1:2 speed=5 &", {1}, {true}, false},
        {"move to=1 speed=5", {}, {}, true},
        {"offset by=1:2 time=1", {3}, {false}, false},
        {"offset by=1:2 speed=1", {4}, {false}, false},
        {"offsx by=1:2 speed=1", {4}, {false}, false},
        {"off by=1:2 speed=1", {}, {}, true},
        {"scale to=2:2 time=1 &", {13}, {true}, false},
        {"scale to=2 time=1", {}, {}, true},
        {"fade blitfx.fixalpha=0:1 time=2", {14}, {false}, false},
        {"fade blitfx.fixalpha=0:1 time=2 &", {14}, {true}, false},
        {"fade alpha=0:1 time=2", {}, {}, true},
        {"fade blitfx.fixalpha time=2", {}, {}, true},
        {"sendmsg varmgr.x=1", {7}, {false}, false},
        {"sendmsg layer.a.visible=true &", {7}, {true}, false},
        {"sendmsg", {}, {}, true},
        {"sendmsg   ", {}, {}, true},
        {"set position=10:20", {10}, {false}, false},
        {"set viewangle=90 &", {12}, {false}, false},
        {"set position=1:2 viewangle", {10, 12}, {false, false}, false},
        {"set gravity=2", {}, {}, true},
        {"set", {}, {}, true},
        {"clear", {}, {}, false},
        {"clear all", {}, {}, true},
        {"cls", {}, {}, true},
        {"fly", {}, {}, true},
        {"mo", {}, {}, true},
        {"xyz", {}, {}, false},
    };
    for (const auto& c : cases) {
        // A new actor for each line, so the lists compared below hold only what this line made.
        CActor a;
        std::string error;
        try {
            a.ParseLine(c.line);
        } catch (const char* e) {
            error = e;
        }
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.error, !error.empty()) << error;
        if (c.error && !error.empty()) {
            std::string trimmed = c.line;
            // The error text is the line from its first non-blank character on. Trailing blanks
            // stay, so "sendmsg   " must come back with its three blanks.
            trimmed.erase(0, trimmed.find_first_not_of(" \t"));
            EXPECT_EQ(trimmed, error);
        }
        EXPECT_EQ(c.types, types(a));
        EXPECT_EQ(c.concurrent, concurrency(a));
    }
}

TEST(SkriptLanguage, StepValues) {
    CActor a;
    // The & makes the step concurrent but also remains in the message text, so whoever receives
    // the message sees it.
    a.ParseLine("sendmsg   layer.a.text=\"x y\" &");
    // Everything behind the @ is the label's name, the leading blank included.
    a.ParseLine("@ top two");
    // Without a blank before it the & is part of the name and does not make the jump concurrent.
    a.ParseLine("jmp top&");
    // The words may stand in any order. repeat=2 means two more runs after the first, hence three
    // passes below.
    a.ParseLine("fade toggle blitfx.fixalpha=0.25:0.75 repeat=2 time=4");
    ASSERT_EQ(4, a.m_skript.Count());
    EXPECT_STREQ("layer.a.text=\"x y\" &", ((CStabAction_MSG*)a.m_skript[0])->m_msg);
    EXPECT_STREQ(" top two", ((CStabAction_Label*)a.m_skript[1])->m_name);
    EXPECT_STREQ("top&", ((CStabAction_JMP*)a.m_skript[2])->m_name);
    auto* f = (CStabAction_FadeTimed*)a.m_skript[3];
    EXPECT_FLOAT_EQ(0.25f, f->m_from);
    EXPECT_FLOAT_EQ(0.75f, f->m_to);
    EXPECT_FLOAT_EQ(4.0f, f->m_time);
    EXPECT_TRUE(f->m_toggle);
    EXPECT_TRUE(f->m_loop);
    EXPECT_EQ(3, f->m_passes);
    // The step holds a pointer into the actor's own blitfx, so it changes the actor it was parsed
    // for and needs that actor to stay in place.
    EXPECT_EQ(&a.m_blitfx.fixalpha, f->m_member);
}

TEST(SkriptFile, LinesNeedTheirLineFeed) {
    RecActor a;
    // The comment makes no step, and the blanks and the carriage return behind x are cut off. The
    // last line has no line feed and is not parsed, so only the wait and one message remain.
    EXPECT_EQ("", parse_file(a, "wait 1\r\n# note\nsendmsg x  \r\nsendmsg never"));
    ASSERT_EQ((std::vector<int>{6, 7}), types(a));
    EXPECT_STREQ("x", ((CStabAction_MSG*)a.m_skript[1])->m_msg);
}

TEST(SkriptFile, LoadReplacesTheScriptAndClearEmptiesIt) {
    RecActor a;
    // Loading a file drops this step first. Inside the file, "clear" then drops the "wait 1" read
    // before it, which leaves the second wait as the only step.
    a.ParseLine("kill");
    EXPECT_EQ("", parse_file(a, "wait 1\nclear\nwait 2\n"));
    ASSERT_EQ(1, a.m_skript.Count());
    EXPECT_FLOAT_EQ(2.0f, ((CStabAction_Wait*)a.m_skript[0])->m_time);
}

TEST(SkriptFile, ErrorsKeepTheStepsBefore) {
    RecActor a;
    // Parsing stops at the bad line: "wait 1" stays, "wait 2" is never reached, and the error text
    // comes without the leading blanks.
    EXPECT_EQ("move x", parse_file(a, "wait 1\n  move x\nwait 2\n"));
    EXPECT_EQ((std::vector<int>{6}), types(a));

    // A line that is far too long fails with a text of its own rather than with the line. The
    // message of 248 characters below passes; with "sendmsg " in front, that line has 8 + 248 =
    // 256 characters.
    EXPECT_EQ("util::no argument", parse_file(a, "wait 1\nsendmsg " + std::string(300, 'm') + "\n"));
    EXPECT_EQ((std::vector<int>{6}), types(a));
    EXPECT_EQ("", parse_file(a, "sendmsg " + std::string(248, 'm') + "\n"));
    EXPECT_EQ(1, a.m_skript.Count());
}

TEST(SkriptFile, MissingFileClearsTheScript) {
    RecActor a;
    a.ParseLine("wait 1");
    try {
        a.ParseSkriptFile("no_such_script.txt");
        // Reached only if nothing was thrown; without it the test would pass when the missing file
        // goes unnoticed.
        FAIL();
    } catch (const char* e) {
        EXPECT_STREQ("script file not found", e);
    }
    EXPECT_EQ(0, a.m_skript.Count());
}

TEST(SkriptRun, WaitThenSendmsg) {
    RecActor a;
    parse_file(a, "wait 0.5\nsendmsg varmgr.x=1\n");
    a.Frames(10, 0.25f);
    // The wait runs out in frame 3 (0.75 s > 0.5 s); the message follows.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{4, "varmgr.x=1"}}), a.sent);

    RecActor b;
    // A wait of 0 costs no frame, so the message still goes out in frame 1. A wait that lasted for
    // some frames hands over only in the next one, as the first half of the test shows.
    parse_file(b, "wait 0\nsendmsg varmgr.x=1\n");
    b.Frames(3, 0.25f);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "varmgr.x=1"}}), b.sent);
}

TEST(SkriptRun, ConcurrentFadeRunsDuringTheWait) {
    RecActor a;
    // The fade moves to the m_parallel list and the script goes on to the wait within the same
    // frame, so both start in frame 1.
    parse_file(a, "fade blitfx.fixalpha=1:0 time=1 &\nwait 2\nsendmsg done\n");
    std::vector<float> alpha;
    for (int i = 0; i < 6; i++) {
        a.Frames(1, 0.25f);
        alpha.push_back(a.m_blitfx.fixalpha);
    }
    // A quarter is lost per frame, so the end value comes in frame 4 and then holds. Quarters are
    // exact in binary, which allows the comparison without a tolerance.
    EXPECT_EQ((std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f}), alpha);
    EXPECT_EQ(0, a.m_parallel.Count());
    EXPECT_TRUE(a.sent.empty());
    // The wait passes 2 s in frame 9 (2.25 s), so the message follows in frame 10.
    a.Frames(4, 0.25f);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{10, "done"}}), a.sent);
}

TEST(SkriptRun, LoopingFadeWithToggle) {
    RecActor a;
    // repeat=1 gives two passes, and toggle swaps the ends for the second. The value climbs from 0
    // to 1 in frames 1 and 2 and returns to 0 in frames 3 and 4.
    parse_file(a, "fade blitfx.fixalpha=0:1 time=1 toggle repeat=1\nsendmsg done\n");
    std::vector<float> alpha;
    for (int i = 0; i < 4; i++) {
        a.Frames(1, 0.5f);
        alpha.push_back(a.m_blitfx.fixalpha);
    }
    EXPECT_EQ((std::vector<float>{0.5f, 1.0f, 0.5f, 0.0f}), alpha);
    a.Frames(1, 0.5f);
    EXPECT_EQ(1u, a.sent.size());
}

TEST(SkriptRun, BackAndForthForever) {
    RecActor a;
    parse_file(a, "@top\nmove to=100:0 speed=50\nmove to=0:0 speed=50\njmp top\n");
    int arrivals_right = 0, arrivals_left = 0;
    float last = 0;
    for (int i = 0; i < 2000; i++) {
        a.Frames(1, 0.05f);
        float x = a.m_pos.x;
        // A move must stop on its target. Overshooting by even part of a step would leave the
        // range from 0 to 100.
        ASSERT_GE(x, 0.0f);
        ASSERT_LE(x, 100.0f);
        // Counts an arrival only on the frame in which x becomes exactly 100, not while it rests
        // there. This relies on the move setting the target value itself at its end. A frame
        // covers 51 * 0.05 = 2.55 units, so a crossing takes about 40 frames.
        if (x == 100.0f && last != 100.0f) arrivals_right++;
        if (x == 0.0f && last != 0.0f) arrivals_left++;
        last = x;
    }
    // 100 units at 51 units per second: about 25 crossings in 100 seconds.
    EXPECT_GE(arrivals_right, 20);
    EXPECT_GE(arrivals_left, 20);
}

TEST(SkriptRun, JumpToAnUnknownLabelRestarts) {
    RecActor a;
    // The wait starts in frame 1 and passes 1 s in frame 3 (1.5 s). In frame 4 the jump finds no
    // such label, goes to the first step and sends "a" again in that same frame.
    parse_file(a, "sendmsg a\nwait 1\njmp nowhere\n");
    a.Frames(7, 0.5f);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "a"}, {4, "a"}, {7, "a"}}), a.sent);
}

TEST(SkriptRun, JumpLoopWithoutWaitingEndsEachFrame) {
    RecActor a;
    // No step in this loop takes time, so Action must break off the round trip by itself;
    // otherwise the call would never come back.
    parse_file(a, "@top\njmp top\n");
    a.Frames(3, 0.1f);  // returns at all

    RecActor b;
    parse_file(b, "@top\nsendmsg x\njmp top\n");
    b.Frames(1, 0.1f);
    // The bounds leave open how many rounds fit into one frame: at least one message, at most
    // four, and so at most eight after two frames.
    EXPECT_GE(b.sent.size(), 1u);
    EXPECT_LE(b.sent.size(), 4u);
    b.Frames(1, 0.1f);
    EXPECT_LE(b.sent.size(), 8u);
}

TEST(SkriptRun, FinishedScriptStaysFinished) {
    RecActor a;
    // One message after five frames: the end of the script is not a jump back to its start.
    parse_file(a, "sendmsg once\n");
    a.Frames(5, 0.1f);
    EXPECT_EQ(1u, a.sent.size());
}

TEST(SkriptRun, KillEndsTheLife) {
    RecActor a;
    // The & does not let the kill run beside the wait. That is why the actor must still have
    // lifetime left after the first frame.
    parse_file(a, "wait 0.2\nkill &\n");
    a.Frames(1, 0.1f);
    EXPECT_GT(a.m_lifetime, 0.0f);
    a.Frames(3, 0.1f);  // the wait ends in frame 3, the kill follows
    EXPECT_EQ(0.0f, a.m_lifetime);
}

TEST(SkriptRun, ConcurrentStepReachedAgainActsTwice) {
    RecActor a;
    parse_file(a, "@top\nmove dir=1:0 speed=9 &\nwait 0.75\njmp top\n");
    a.Frames(1, 0.5f);
    EXPECT_FLOAT_EQ(5.0f, a.m_pos.x);  // 9 + 1 units per second
    a.Frames(1, 0.5f);                 // the wait ends
    EXPECT_FLOAT_EQ(10.0f, a.m_pos.x);
    a.Frames(1, 0.5f);                 // jumped: the same step is in the list twice
    // Nothing filters duplicates in the parallel list. Each entry moves the actor 10 * 0.5 = 5
    // units, so this frame adds 10 and x goes from 10 to 20.
    EXPECT_EQ(2, a.m_parallel.Count());
    EXPECT_FLOAT_EQ(20.0f, a.m_pos.x);
}

struct MoveCase {
    const char* line;
    float startx, starty;
    int frames;  // of 0.25 s
    float x, y;
};

TEST(SkriptRun, MovesArriveWhereAndWhenExpected) {
    // The distance from 0:0 to 30:40 is 50. At 4 + 1 units per second this takes 10 s, which is 40
    // frames of 0.25 s, and 20 frames lead to the middle. An offset counts from the start
    // position: 5:5 moved by 10:-4 ends at 15:1.
    const MoveCase cases[] = {
        // Timed moves run at the sum of the two speed terms: half the time.
        {"move to=10:0 time=2", 0, 0, 4, 10, 0},
        {"move to=10:0 time=2", 0, 0, 2, 5, 0},
        {"offset by=10:-4 time=2", 5, 5, 4, 15, 1},
        // Speed-based moves: speed + 1 units per second.
        {"move to=30:40 speed=4", 0, 0, 40, 30, 40},
        {"move to=30:40 speed=4", 0, 0, 20, 15, 20},
        {"offset by=0:10 speed=1", 3, 3, 20, 3, 13},
        {"move dir=0:1 speed=3", 0, 0, 8, 0, 8},
        {"set position=7:8", 0, 0, 1, 7, 8},
    };
    for (const auto& c : cases) {
        RecActor a;
        a.SetPos(c.startx, c.starty);
        a.ParseLine(c.line);
        a.Frames(c.frames, 0.25f);
        // The position is a sum of many small steps, so a little rounding is allowed.
        EXPECT_NEAR(c.x, a.m_pos.x, 1e-4) << c.line;
        EXPECT_NEAR(c.y, a.m_pos.y, 1e-4) << c.line;
    }
}

TEST(SkriptRun, RotationScaleAndViewAngle) {
    RecActor a;
    a.ParseLine("rotate angle=90 time=1");
    // Two frames are half of the time and so half of the angle. The three frames after that run
    // past the end, and the angle must stay at 90.
    a.Frames(2, 0.25f);
    EXPECT_NEAR(45.0f, a.GetViewAngleD(), 1e-3);
    a.Frames(3, 0.25f);
    EXPECT_NEAR(90.0f, a.GetViewAngleD(), 1e-3);

    RecActor b;
    b.ParseLine("rotate rdir=90 time=1");
    b.Frames(2, 0.25f);
    EXPECT_NEAR(45.0f, b.GetViewAngleD(), 1e-3);
    b.Frames(10, 0.25f);
    EXPECT_NEAR(90.0f, b.GetViewAngleD(), 1e-3);
    // The turn ends by itself once its 90 degrees are done; no current step is left that could
    // turn the actor further.
    EXPECT_EQ(nullptr, b.m_curaction);

    RecActor c;
    c.ParseLine("rotate rdir=90 time=0");  // no time, no turn, no NaN
    // A frame of length 0 meets a turn of length 0, the case in which a division would give 0/0.
    // NaN equals nothing, so the check below would catch it.
    c.Frames(1, 0.0f);
    c.Frames(1, 0.25f);
    EXPECT_EQ(0.0f, c.GetViewAngleD());

    RecActor d;
    d.ParseLine("scale to=2:3 time=1");
    d.Frames(2, 0.25f);
    // The scale starts at 1:1. Half of the time gives 1 + (2 - 1) / 2 = 1.5 and 1 + (3 - 1) / 2 =
    // 2.
    EXPECT_FLOAT_EQ(1.5f, d.m_scale.x);
    EXPECT_FLOAT_EQ(2.0f, d.m_scale.y);
    d.Frames(3, 0.25f);
    EXPECT_FLOAT_EQ(2.0f, d.m_scale.x);
    EXPECT_FLOAT_EQ(3.0f, d.m_scale.y);

    RecActor e;
    // The angle is read back within one turn: 450 - 360 = 90.
    e.ParseLine("set viewangle=450");
    e.Frames(1, 0.1f);
    EXPECT_NEAR(90.0f, e.GetViewAngleD(), 1e-3);
}

TEST(SkriptSteps, DebrisStepsBuiltDirectly) {
    CActor a;
    a.SetPos(100.0f, 100.0f);
    a.m_skript.PutBack(new CStabAction_OffsetTimed(&a, 0.3f, 10.0f, -80.0f));
    auto* g = new CStabAction_SetGravity(&a, 100.0f, 960.0f, 300.0f);
    // The flag decides whether the actor keeps the step in m_parallel or as its current step, so
    // it is set before the first frame runs.
    g->m_concurrent = true;
    a.m_skript.PutBack(g);
    EXPECT_EQ(3, a.m_skript[0]->GetType());
    EXPECT_EQ(11, g->GetType());
    // Gravity alone: t = dt^2 summed, pulled straight down towards the point.
    CActor b;
    b.SetPos(100.0f, 100.0f);
    CStabAction_SetGravity pull(&b, 100.0f, 960.0f, 300.0f);
    // Driven without a script: Init() has to come before the first Action(), as the actor does not
    // do it here. Action() returning the step itself means that it is still at work.
    pull.Init();
    EXPECT_EQ(&pull, pull.Action(0.1f));
    // The pull is 0.1 * 0.1 * 4.905 * 300 = 14.715 units, so y becomes 114.715. The point has the
    // same x as the actor, hence no sideways movement.
    EXPECT_NEAR(100.0f + 0.01f * 4.905f * 300.0f, b.m_pos.y, 1e-3);
    EXPECT_FLOAT_EQ(100.0f, b.m_pos.x);
    // The offset move ends while gravity keeps pulling.
    for (int i = 0; i < 10; i++) a.Action(0.05f);
    EXPECT_EQ(nullptr, a.m_curaction);
    EXPECT_EQ(1, a.m_parallel.Count());
}

TEST(SkriptSteps, ClearScriptForgetsEverything) {
    RecActor a;
    parse_file(a, "fade blitfx.fixalpha=0:1 time=9 &\nwait 5\n");
    // One frame puts the fade into m_parallel and makes the wait the current step, so ClearScript
    // has something to drop in each place.
    a.Frames(1, 0.1f);
    EXPECT_NE(nullptr, a.m_curaction);
    a.ClearScript();
    EXPECT_EQ(0, a.m_skript.Count());
    EXPECT_EQ(0, a.m_parallel.Count());
    EXPECT_EQ(nullptr, a.m_curaction);
    EXPECT_EQ(0, a.m_skriptpos);
    // Running on with an empty script must be harmless; a list or pointer still holding an old
    // step would be used here.
    a.Frames(2, 0.1f);
}

}  // namespace
