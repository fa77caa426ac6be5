// The game root and its four states: creation by name, start-up, display
// times, START on the title screen, the state script run from its folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/zq58_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sys/qxosmain.h"

namespace {

// Graphics and input start once for the whole suite, while each test gets a fresh root. A state is
// requested by name, waits in the static list m_state_next, and becomes the running object when
// next() calls GetStateObject. The tests then call Action by hand with a time step, so no real
// time passes.
class GameRootTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qxgfx_Init(nullptr);
        qxinput_Init(nullptr);
    }
    static void TearDownTestSuite() {
        qxinput_Exit();
        qxgfx_Exit();
    }
    CRoot_ZQ58* root = nullptr;
    void SetUp() override {
        remove("zq58.cfg");
        // The object queue and the list of requested states are static and outlive a root object.
        // The exact counts of 7 and 1 checked below hold only if nothing is left from the test
        // before.
        CRoot::ResetClassState();
        memset(qxinput_Keys, 0, sizeof qxinput_Keys);
        qxinput_MouseBtn1 = 0;
        osmain_endgame = 0;
        root = new CRoot_ZQ58;
        ASSERT_EQ(root->InitPlayfield(), 0);
        CActor::gl_root = root;
    }
    void TearDown() override {
        // The current state may be the root itself, so the comparison keeps it from being deleted
        // twice. This must come before ResetClassState, while the pointer is still at hand.
        if (CRoot::m_current_state != root) delete CRoot::m_current_state;
        delete root;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
        osmain_endgame = 0;
    }
    // The state the next frame would run, after at most one switch.
    CRoot* next() { return static_cast<CRoot*>(CActor::gl_root)->GetStateObject(); }
    // Counts states requested but not yet switched to; 0 means the running state stays.
    int pending() { return CRoot::m_state_next.Count(); }
};

TEST_F(GameRootTest, InitPlayfieldRegistersGlobalsAndRequestsStartup) {
    ASSERT_EQ(CRoot::m_global_object_queue.Count(), 7);
    CActor* expect[] = {&CRoot_ZQ58::m_background, &CRoot_ZQ58::m_fps, &CRoot_ZQ58::m_mouse,
                        &CRoot_ZQ58::m_eventmgr, &CRoot_ZQ58::m_varmgr, &CRoot_ZQ58::m_waveplayer,
                        &CRoot_ZQ58::m_musikplayer};
    // Compares addresses, so both the set of objects and their order in the queue are fixed.
    for (int i = 0; i < 7; i++) EXPECT_EQ(CRoot::m_global_object_queue[i], expect[i]) << i;
    EXPECT_EQ(qxgfx_displaywidth, 320);
    EXPECT_EQ(qxgfx_displayheight, 240);
    EXPECT_EQ(CRoot_ZQ58::m_gamevars.GetVarI("Displaydepth", 0), 32);
    ASSERT_EQ(pending(), 1);
    EXPECT_STREQ(CRoot::m_state_next[0], "startup");
}

TEST_F(GameRootTest, StatesByExactName) {
    const char* names[] = {"startup", "choose", "levelinit", "exit"};
    for (const char* n : names) {
        // The caller owns the new state and must delete it.
        CRoot* s = root->CreateStateByName(n);
        EXPECT_NE(s, nullptr) << n;
        delete s;
    }
    // Names are matched with case, and an unknown name gives null rather than a default state.
    EXPECT_EQ(root->CreateStateByName("Startup"), nullptr);
    EXPECT_EQ(root->CreateStateByName("game"), nullptr);
}

TEST_F(GameRootTest, StartupWaitsForItsTimeOrAClick) {
    // No request is needed here, because InitPlayfield has already queued "startup".
    CRoot* s = next();
    ASSERT_NE(dynamic_cast<CState_Startup*>(s), nullptr);
    auto* startup = static_cast<CState_Startup*>(s);
    EXPECT_FLOAT_EQ(startup->m_displaytime, 4.0f);
    // INFINITE is stored as the float 2147483648, which is 2 to the power of 31.
    EXPECT_EQ(startup->Message("startup.displaytime=INFINITE"), 1);
    EXPECT_FLOAT_EQ(startup->m_displaytime, 2147483648.0f);
    EXPECT_EQ(startup->Message("startup.anything"), 1);  // swallowed
    // A value that is not a number is still accepted as a message but leaves the time as it was.
    EXPECT_EQ(startup->Message("startup.displaytime=soon"), 1);
    EXPECT_FLOAT_EQ(startup->m_displaytime, 2147483648.0f);
    // Ten steps of 0.05 add up to 0.5, far below the time set above, and no button is down.
    for (int i = 0; i < 10; i++) startup->Action(0.05f);
    EXPECT_EQ(pending(), 0);
    qxinput_MouseBtn1 = 1;
    startup->Action(0.02f);
    EXPECT_EQ(pending(), 1);
    EXPECT_NE(dynamic_cast<CState_Choose*>(next()), nullptr);
}

TEST_F(GameRootTest, StartHeldSwitchesToTheLevelOnce) {
    mkdir("gp2x-data", 0755);
    mkdir("gp2x-data/levelinit", 0755);
    // The script has to exist before the switch, since it runs while next() creates the state.
    FILE* f = fopen("gp2x-data/levelinit/state.cfg", "w");
    ASSERT_NE(f, nullptr);
    fputs("layer.create well class=game z=1\n", f);
    fclose(f);
    next();  // startup
    CActor::gl_root->SendMsg("root.newstate choose");
    CRoot* choose = next();
    ASSERT_NE(dynamic_cast<CState_Choose*>(choose), nullptr);
    qxinput_Keys[160] = 1;
    choose->Action(0.02f);
    CRoot* level = next();
    ASSERT_NE(dynamic_cast<CState_levelinit*>(level), nullptr);
    // The key is still held during these steps, yet no further switch may be requested.
    for (int i = 0; i < 5; i++) level->Action(0.02f);
    EXPECT_EQ(next(), level);
    remove("gp2x-data/levelinit/state.cfg");
}

// A level whose script builds no playfield (missing here) never leaves the
// player on an empty screen: the title screen follows at once, told so.
TEST_F(GameRootTest, LevelWithoutAPlayfieldReturnsToTheTitle) {
    remove("gp2x-data/levelinit/state.cfg");
    CRoot_ZQ58::m_varmgr.Message("varmgr.LEVEL=12");
    root->SetNewState("levelinit");
    CRoot* level = next();
    ASSERT_NE(dynamic_cast<CState_levelinit*>(level), nullptr);
    // The flag is already set when next() returns, before the level has had any Action.
    CVarItem* failed = CRoot_ZQ58::m_varmgr.FindVariable("LEVELFAILED");
    ASSERT_NE(failed, nullptr);
    EXPECT_STREQ(failed->m_text, "1");
    level->Action(0.02f);
    EXPECT_NE(dynamic_cast<CState_Choose*>(next()), nullptr);
    // m_varmgr is static and not tied to this test's root, so the flag is put back by hand.
    CRoot_ZQ58::m_varmgr.Message("varmgr.LEVELFAILED=0");
}

TEST_F(GameRootTest, ExitEndsAfterItsTimeHasPassed) {
    root->SetNewState("exit");
    CRoot* s = next();
    auto* exit_state = dynamic_cast<CState_Exit*>(s);
    ASSERT_NE(exit_state, nullptr);
    exit_state->Message("exit.displaytime=0");
    exit_state->Action(0.0f);
    EXPECT_EQ(osmain_endgame, 0);  // the time must go below 0, not reach it
    // Taking 0.02 from the remaining 0 gives a negative time, which ends the game.
    exit_state->Action(0.02f);
    EXPECT_EQ(osmain_endgame, 1);
}

TEST_F(GameRootTest, StateScriptRunsFromItsFolder) {
    mkdir("gp2x-data", 0755);
    mkdir("gp2x-data/choose", 0755);
    FILE* f = fopen("gp2x-data/choose/state.cfg", "w");
    ASSERT_NE(f, nullptr);
    // The second line addresses the layer by the name given in the first, so their order matters.
    fputs("layer.create title class=floatingtext z=1\nlayer.title.text=hello\n", f);
    fclose(f);
    root->SetNewState("choose");
    CRoot* s = next();
    ASSERT_NE(dynamic_cast<CState_Choose*>(s), nullptr);
    EXPECT_NE(s->FindActor("title"), nullptr);
    EXPECT_EQ(s->FindActor("background"), nullptr);  // a state finds only its own layers
    remove("gp2x-data/choose/state.cfg");
}

TEST_F(GameRootTest, VariablesAreSubstitutedThroughTheVariableManager) {
    CRoot_ZQ58::m_varmgr.Message("varmgr.LEVEL=3");
    // TranslateVar works in place: the buffer holds the name on entry and the value on return, so
    // it must be writable and have room for the value.
    char buf[256] = "LEVEL";
    EXPECT_NE(root->TranslateVar(buf), 0);
    EXPECT_STREQ(buf, "3");
}

}  // namespace
