// Timed events: the commands, their items and errors, blocks, and the frame
// pass (countdown, repetition, fades, order of the posts).
#include <string>
#include <utility>

#include "frm/qxfrm_eventmgr.h"
#include "script_fixture.h"

using namespace scripttest;

namespace {

typedef std::vector<std::pair<int, std::string>> Timeline;  // frame number, posted text

// The manager is a plain member and no global object, so a posted message stays in the root's
// queue unless the test registers `em` and runs the root.
class EventMgrTest : public RootFixture {
protected:
    CEventMgr em;
    // Counts on across calls to run(), so a later Timeline carries on the numbering; the first
    // frame is 1.
    int frame = 0;
    // Runs frames of dt seconds and records what each one posted.
    Timeline run(int frames, float dt) {
        Timeline t;
        for (int i = 0; i < frames; i++) {
            frame++;
            em.Action(dt);
            // Emptying the queue after each pass ties every text to the frame that posted it, and
            // keeps it from being delivered to the root.
            for (auto& m : posted()) t.push_back({frame, m});
        }
        return t;
    }
    // A result of 1 means only that the manager claimed the message. Faulty commands return it
    // too, so success has to be read from m_events or the traces.
    void send(const char* msg) { EXPECT_EQ(1, em.Message(msg)) << msg; }
};

std::vector<std::string> values(const Timeline& t) {
    std::vector<std::string> v;
    for (auto& p : t) v.push_back(p.second);
    return v;
}

// The whole word "eventmgr" decides: "event.add" is left to others with 0, while a malformed
// command of its own is claimed with 1 and reported in the trace.
TEST_F(EventMgrTest, OnlyItsOwnMessages) {
    EXPECT_EQ(0, em.Message("varmgr.x=1"));
    EXPECT_EQ(0, em.Message("event.add msg=x"));
    EXPECT_EQ(1, em.Message("eventmgr"));
    EXPECT_TRUE(traced("CEventMgr()\nSyntax Error:\neventmgr"));
    EXPECT_EQ(1, em.Message("eventmgr.bogus"));
    EXPECT_TRUE(traced("CEventMgr()\nSyntax Error:\neventmgr.bogus"));
    EXPECT_EQ(0, em.m_events.Count());
}

TEST_F(EventMgrTest, WaitPostsOnceInTheFrameItRunsOut) {
    send("eventmgr.add wait=2 msg=layer.logo.visible=true");
    // Four frames of 0.5 s use up the wait of 2; the other four show that no second post follows.
    Timeline t = run(8, 0.5f);
    EXPECT_EQ((Timeline{{4, "layer.logo.visible=true"}}), t);
    EXPECT_EQ(0, em.m_events.Count());
}

TEST_F(EventMgrTest, PeriodicEventPostsRepeatPlusOneTimes) {
    send("eventmgr.add wait=1 time=0.5 repeat=3 msg=waveplayer.play");
    Timeline t = run(20, 0.25f);
    // 1.0, 1.5, 2.0 and 2.5 seconds.
    EXPECT_EQ((Timeline{{4, "waveplayer.play"}, {6, "waveplayer.play"}, {8, "waveplayer.play"},
                        {10, "waveplayer.play"}}),
              t);
    EXPECT_EQ(0, em.m_events.Count());
}

// An event posts at most once a frame and its period is added to the countdown, not set anew. The
// countdown goes 0.75, then 0.75 - 2.5 + 1 = -0.75, then -0.75 - 0.25 + 1 = 0, so frames 2, 3 and
// 4 each post one of the missed times.
TEST_F(EventMgrTest, LateFrameCatchesUpWithoutDrift) {
    send("eventmgr.add time=1 repeat=10 msg=tick");
    Timeline t = run(1, 0.25f);   // due at once: countdown 1 - 0.25
    t = run(1, 2.5f);             // late frame: due, countdown still below 0
    EXPECT_EQ(1u, t.size());
    t = run(1, 0.25f);            // due again in the next frame
    EXPECT_EQ(1u, t.size());
    // The rhythm holds: due at 3.0 s (frame 4 ends at 3.25 s) and at 4.0 s.
    t = run(4, 0.25f);
    EXPECT_EQ((Timeline{{4, "tick"}, {7, "tick"}}), t);
}

TEST_F(EventMgrTest, InfiniteTimePostsOnceAndStaysForever) {
    send("eventmgr.add time=INFINITE msg=x");
    EXPECT_EQ((Timeline{{1, "x"}}), run(100, 0.5f));
    EXPECT_EQ(1, em.m_events.Count());
    // The first event is still in the list, so the empty run covers both: the one that has posted
    // and the one that never comes due.
    send("eventmgr.add wait=INFINITE msg=y");
    EXPECT_TRUE(run(100, 0.5f).empty());
}


struct FadeCase {
    float dt;
    std::vector<std::string> expect;
};

// The frame that comes due posts nothing, but its overshoot counts against the period. With dt
// 0.25 the countdown goes 0.75, 0.5, 0.25, 0, while the value grows only from the second frame:
// 0.25, 0.5, then the end value in place of 0.75.
TEST_F(EventMgrTest, FadeRisesToExactlyTheEndValueThenStops) {
    // The first due time starts the fade; the frame in which its period runs
    // out sends the end value itself, even when the frames do not add up.
    const FadeCase cases[] = {
        {0.25f, {"a=0.250000", "a=0.500000", "a=1.000000"}},
        {0.3f, {"a=0.300000", "a=0.600000", "a=1.000000"}},
    };
    for (const auto& c : cases) {
        send("eventmgr.add wait=0 time=1 fade=0:1 msg=a");
        EXPECT_EQ(c.expect, values(run(12, c.dt))) << c.dt;
        EXPECT_EQ(0, em.m_events.Count());
    }
}

// A message with its value longer than the usual text (the longest message
// the event keeps, a value of 40 digits) comes whole.
TEST_F(EventMgrTest, FadeOfALongMessageComesWhole) {
    const std::string name(255, 'm');
    send(("eventmgr.add wait=0 time=1 fade=0:1e30 msg=" + name).c_str());
    const std::vector<std::string> got = values(run(4, 0.5f));
    ASSERT_FALSE(got.empty());
    // 1e30 has no exact float, so the expected digits are printed from the same float instead of
    // typed in. They make 38 characters, which takes the text to 255 + 1 + 38 = 294.
    char end[64];
    snprintf(end, sizeof end, "=%f", 1e30f);
    EXPECT_EQ(name + end, got.back());
    EXPECT_GT(got.back().size(), 256u);
}

// With a fade, repeat=2 gives two fades: the first of the three due times only starts one, and
// each later one ends a fade.
TEST_F(EventMgrTest, FadeRepeatsAndToggles) {
    send("eventmgr.add wait=0.5 time=1 repeat=2 fade=0:1 msg=k");
    std::vector<std::string> twice = {"k=0.500000", "k=1.000000", "k=0.500000", "k=1.000000"};
    EXPECT_EQ(twice, values(run(12, 0.5f)));

    // toggle swaps the two ends after each fade, so the second runs from 1 back to 0.
    send("eventmgr.add wait=0.5 time=1 repeat=2 toggle=true fade=0:1 msg=k");
    std::vector<std::string> upDown = {"k=0.500000", "k=1.000000", "k=0.500000", "k=0.000000"};
    EXPECT_EQ(upDown, values(run(12, 0.5f)));
    EXPECT_EQ(0, em.m_events.Count());
}

// Due in frame 2, the fade sends its first value in frame 3: half the period gives 2 + 0.5 * 2 =
// 3.
TEST_F(EventMgrTest, FadeWaitsForItsFirstDueTime) {
    send("eventmgr.add wait=1 time=1 fade=2:4 msg=k");
    Timeline t = run(6, 0.5f);
    EXPECT_EQ((Timeline{{3, "k=3.000000"}, {4, "k=4.000000"}}), t);
}

// Each pass leaves the list in reverse, so events due together swap places from one frame to the
// next.
TEST_F(EventMgrTest, SameFramePostsFollowListOrderWhichAlternates) {
    send("eventmgr.add time=1 repeat=5 msg=a");
    send("eventmgr.add time=1 repeat=5 msg=b");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), values(run(1, 1.0f)));
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), values(run(1, 1.0f)));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), values(run(1, 1.0f)));
}

TEST_F(EventMgrTest, PostsGoThroughTheRootQueue) {
    send("eventmgr.add msg=out.hello");
    em.Action(0.1f);
    EXPECT_TRUE(root.received.empty());
    root.Action(0.1f);  // the next frame's drain delivers it
    EXPECT_EQ(std::vector<std::string>{"out.hello"}, root.received);
}

TEST_F(EventMgrTest, DeleteSetAndClear) {
    send("eventmgr.add wait=1 msg=layer.logo.visible=true");
    send("eventmgr.add wait=1 msg=layer.title.visible=true");
    send("eventmgr.add wait=1 msg=\"layer.logo.xypos=1:2\"");
    // For set, msg is a search text, not a new message: both events containing "logo" get the new
    // wait, and only the title is still due after 1 s.
    send("eventmgr.set wait=5 msg=logo");
    EXPECT_EQ((Timeline{{2, "layer.title.visible=true"}}), run(2, 0.5f));
    EXPECT_EQ(2, em.m_events.Count());
    send("eventmgr.del logo");
    EXPECT_EQ(0, em.m_events.Count());

    send("eventmgr.add wait=1 msg=a");
    send("eventmgr.add wait=1 msg=b");
    send("eventmgr.clear");
    EXPECT_EQ(0, em.m_events.Count());
    send("eventmgr.del");
    EXPECT_TRUE(traced("CEventMgr()\nSyntax Error: util::no argument\neventmgr.del"));
}

// The quotes are dropped from the post, and items after the closing quote are still read.
TEST_F(EventMgrTest, QuotedMessageKeepsItsBlanks) {
    send("eventmgr.add wait=0 msg=\"layer.t.text=hello world\" repeat=0");
    EXPECT_EQ((std::vector<std::string>{"layer.t.text=hello world"}), values(run(1, 0.1f)));
}

struct BadItem {
    const char* msg;
    const char* error;
};

TEST_F(EventMgrTest, UnreadableItemsDropTheCommand) {
    const BadItem cases[] = {
        {"eventmgr.add wait=abc msg=x", "wait=<value?>"},
        {"eventmgr.add time=abc msg=x", "time=<value?>"},
        {"eventmgr.add repeat=abc msg=x", "repeat=<value?>"},
        {"eventmgr.add wait=1 msg=", "msg=<value?>"},
        {"eventmgr.add toggle=maybe msg=x", "toggle=<value?>"},
        {"eventmgr.add fade=1 msg=x", "fade=<value?>"},
        {"eventmgr.set wait=soon msg=x", "wait=<value?>"},
    };
    for (const auto& c : cases) {
        // Without this, a trace left by an earlier case could satisfy the check.
        traces().clear();
        send(c.msg);
        EXPECT_TRUE(traced(std::string("CEventMgr()\nSyntax Error: ") + c.error + "\n" + c.msg))
            << c.msg;
    }
    EXPECT_EQ(0, em.m_events.Count());
}

TEST_F(EventMgrTest, ItemWordInsideTheMessageIsTakenAsItem) {
    // "time=" of the message comes first in the text and is read as the item.
    send("eventmgr.add msg=layer.x.time=3 wait=1");
    ASSERT_EQ(1, em.m_events.Count());
    EXPECT_FLOAT_EQ(3.0f, em.m_events[0]->period);
}

TEST_F(EventMgrTest, BlocksRunEachMember) {
    // Members run in order, so del finds the event added earlier in the same block. The closing
    // brace may be missing.
    send("eventmgr {add wait=1 msg=a;add wait=2 msg=b;del a;");
    ASSERT_EQ(1, em.m_events.Count());
    EXPECT_STREQ("b", em.m_events[0]->message);
    send("eventmgr   { clear; }");
    EXPECT_EQ(0, em.m_events.Count());
    send("eventmgr {add wait=1 msg=a;;add wait=1 msg=b;");
    EXPECT_EQ(1, em.m_events.Count());  // an empty member ends the block
    // The error quotes the whole block, not just the faulty member.
    send("eventmgr {bogus;");
    EXPECT_TRUE(traced("CEventMgr()\nSyntax Error:\neventmgr {bogus;"));
}

TEST_F(EventMgrTest, BlockFromAScriptFile) {
    CRoot::AddGlobalObject(&em);
    char script[] =
        "eventmgr {\n"
        "  add wait=0 msg=out.one\n"
        "  add wait=0 msg=out.two;\n"
        "}\n";
    // In a script a line end separates members as a semicolon does. Both events exist as soon as
    // this returns, with no frame in between.
    root.ExecuteMemory(script, script + strlen(script), nullptr);
    EXPECT_EQ(2, em.m_events.Count());
    EXPECT_EQ((std::vector<std::string>{"out.one", "out.two"}), values(run(1, 0.1f)));
}

// The clear is only queued during the event pass and reaches the manager when the root drains its
// queue, so the list is not emptied while Action walks it. The second event is gone before its
// wait ends.
TEST_F(EventMgrTest, MessagesCausedByEventsChangeTheListSafely) {
    CRoot::AddGlobalObject(&em);
    send("eventmgr.add wait=0 msg=eventmgr.clear");
    send("eventmgr.add wait=1 msg=never");
    em.Action(0.1f);
    root.Action(0.1f);
    EXPECT_EQ(0, em.m_events.Count());
}

}  // namespace
