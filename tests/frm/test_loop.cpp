// The frame loop and the frame counter, driven by a recorded input file and a
// fixed frame time, with a test root standing in for the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drv/drv_host_input.h"
#include "frm/qxfrm_fps.h"
#include "frm/qxfrm_mainloop.h"
#include "frm/qxfrm_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

namespace {

// Holds the dt of each LoopState::Action call, so an empty vector means that no state acted.
std::vector<float> frame_times;
std::vector<std::string> states_made;

// Like the game's states, a state can create the next one.
struct LoopState : CRoot {
    CRoot* CreateStateByName(const char* name) override {
        states_made.push_back(name);
        return new LoopState;
    }
    void Action(float dt) override {
        CRoot::Action(dt);
        frame_times.push_back(dt);
    }
};

struct LoopRoot : CRoot {
    CRoot* CreateStateByName(const char* name) override {
        states_made.push_back(name);
        return new LoopState;
    }
};

class LoopTest : public ::testing::Test {
protected:
    LoopRoot root;
    static void SetUpTestSuite() {
        qxirq_Init(nullptr);
        qxgfx_Init(nullptr);
        qxinput_Init(nullptr);
    }
    static void TearDownTestSuite() {
        qxinput_Exit();
        qxgfx_Exit();
    }
    void SetUp() override {
        CRoot::ResetClassState();
        frame_times.clear();
        states_made.clear();
        osmain_endgame = 0;
        osmain_bActive = 1;
        CActor::gl_root = &root;
    }
    void TearDown() override {
        drv_host_StopReplay();
        qxirq_SetFixedDelta(0);
        // The state is deleted while the static pointer still names it, before the class state is
        // reset. gl_root is cleared as well because the root it may name is a member of this
        // fixture.
        delete CRoot::m_current_state;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
        osmain_endgame = 0;
    }
    // The fatal assertion at the end needs a void function and leaves just this helper, not the
    // test that called it.
    void replay(const std::string& text) {
        std::string path = ::testing::TempDir() + "loop_replay.txt";
        FILE* f = fopen(path.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        ASSERT_TRUE(drv_host_StartReplay(path.c_str()));
    }
};

// The first pass finds no state and still returns true; it reports the end through osmain_endgame,
// and the second pass returns false.
TEST_F(LoopTest, NoStateEndsTheLoop) {
    osmain_sLOOP loop;
    EXPECT_TRUE(osmain_Pass(loop));
    EXPECT_EQ(osmain_endgame, 1);
    EXPECT_FALSE(osmain_Pass(loop));
    EXPECT_TRUE(frame_times.empty());
}

TEST_F(LoopTest, LongFramesAreCappedAt50ms) {
    root.SetNewState("startup");
    qxirq_SetFixedDelta(0.3f);
    osmain_sLOOP loop;
    osmain_Pass(loop);
    qxirq_SetFixedDelta(0.02f);
    osmain_Pass(loop);
    ASSERT_EQ(frame_times.size(), 2u);
    EXPECT_FLOAT_EQ(frame_times[0], 0.05f);
    EXPECT_FLOAT_EQ(frame_times[1], 0.02f);
}

// The chord stays down over five updates, yet a single "exit" follows "startup", and
// exit_requested is still set when the run returns.
TEST_F(LoopTest, ShoulderChordRequestsExitOncePerRun) {
    // L + R held for five updates; input is read after each frame's Action.
    replay("frametime 0.02\n00000000\n00000c00 0 0 0 *5\n00000000 0 0 0 *3\nend\n");
    root.SetNewState("startup");
    osmain_sLOOP loop;
    osmain_Run(loop);
    EXPECT_EQ(states_made, (std::vector<std::string>{"startup", "exit"}));
    EXPECT_TRUE(loop.exit_requested);
}

TEST_F(LoopTest, InactivePassesSleepAndSkipTheState) {
    root.SetNewState("startup");
    osmain_bActive = 0;
    osmain_sLOOP loop;
    osmain_Pass(loop);
    EXPECT_TRUE(frame_times.empty());
    EXPECT_EQ(CRoot::m_state_next.Count(), 1);  // no switch while inactive
    osmain_bActive = 1;
    osmain_Pass(loop);
    ASSERT_EQ(frame_times.size(), 1u);
    // No fixed delta is set here, so the time is measured. A long frame would be capped to exactly
    // 0.05, hence the strict comparison.
    EXPECT_LT(frame_times[0], 0.05f);  // the sleep was not counted
}

TEST(FpsTest, FirstFigureAfter16FramesAndF12Toggles) {
    CFps fps;
    // Sixteen frames of 0.02 s make 0.32 s, and 16 / 0.32 gives the 50.0 shown; after fifteen the
    // text is still empty.
    for (int i = 0; i < 15; i++) fps.Action(0.02f);
    EXPECT_STREQ(fps.m_text, "");
    fps.Action(0.02f);
    EXPECT_STREQ(fps.m_text, "Fps: 50.0\n");
    // The key is set straight in the table, without a device update. CFps has to clear the entry
    // itself, or one press would toggle the display again on the next frame.
    qxinput_Keys[172] = 1;
    fps.Action(0.02f);
    EXPECT_TRUE(fps.m_visible);
    EXPECT_EQ(qxinput_Keys[172], 0);
    fps.Action(0.02f);
    EXPECT_TRUE(fps.m_visible);  // the key entry was cleared
    qxinput_Keys[172] = 1;
    fps.Action(0.02f);
    EXPECT_FALSE(fps.m_visible);
}

}  // namespace
