// The host stand-in end to end: SDL events (pushed into SDL's queue under the
// dummy video driver) through the button word and the console's mapping to
// the library's keys, events and mouse.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "drv/drv_input_gpio.h"
#include "drv/drv_host_input.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "sys/qxosmain.h"

namespace {

// Runs the library with its own driver instead of a fake table. The helpers put events into SDL's
// queue, where they wait until the next qxinput_Update reads them.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL's video part has to be up first, since it brings the event queue with it. TearDown
        // goes the other way round and ends the input layer before SDL.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        qxgfx_displaywidth = 320;
        qxgfx_displayheight = 240;
        osmain_endgame = 0;
        qxinput_Init(nullptr);
    }
    void TearDown() override {
        qxinput_Exit();
        SDL_Quit();
        osmain_endgame = 0;
    }

    // Queues one key change. SDL_PushEvent returns 0 on success and fails on a full queue. The
    // assertion leaves just this helper, so the test itself runs on after a failure.
    static void Key(int sym, bool down) {
        SDL_Event ev = {};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.sym = (SDLKey)sym;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    // Sets the position alone and leaves SDL's relative fields at 0, so the expected movement has
    // to be worked out from the positions.
    static void Motion(int x, int y) {
        SDL_Event ev = {};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = (Uint16)x;
        ev.motion.y = (Uint16)y;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    static void Button(int button, bool down, int x, int y) {
        SDL_Event ev = {};
        ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = (Uint8)button;
        ev.button.x = (Uint16)x;
        ev.button.y = (Uint16)y;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    // Collects the codes whose level is set, so that a comparison also catches keys that should
    // not be down.
    static std::set<int> KeysDown() {
        std::set<int> down;
        for (int c = 0; c < 256; c++)
            if (qxinput_Keys[c]) down.insert(c);
        return down;
    }
};

}  // namespace

// Follows one key through SDL, the button word and the key table. The second update gets no SDL
// event, so the key stays down because the driver remembers it, and its history goes from 1 to 2.
TEST_F(Host, PressingAGivesOneEventThenHistoryTwo) {
    Key(SDLK_a, true);
    qxinput_Update();
    EXPECT_EQ(drv_keyboard_joystick_read(), (unsigned)GP2X_A);
    qxinput_sEVENT* e = qxinput_GetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 65);
    EXPECT_STREQ(e->name, "Key A");
    EXPECT_EQ(e->state, 1u);
    EXPECT_EQ(e->character, 65);
    EXPECT_EQ(qxinput_GetEvent(), nullptr);

    qxinput_Update();
    EXPECT_EQ(qxinput_GetEvent(), nullptr);
    EXPECT_EQ(qxinput_GetState(65, "Keyboard")->state, 2u);
    EXPECT_EQ(qxinput_Keys[65], 1);

    Key(SDLK_a, false);
    qxinput_Update();
    EXPECT_EQ(qxinput_Keys[65], 0);
}

// The keys of a case are pressed together before one update and let go before the next. Left Alt
// with Return gives just 160, the same as Return alone, and Escape gives nothing.
TEST_F(Host, KeyboardMapping) {
    struct Case {
        std::vector<int> syms;
        std::set<int> keys;
    } cases[] = {
        {{SDLK_UP}, {176}},
        {{SDLK_DOWN}, {179}},
        {{SDLK_LEFT}, {177}},
        {{SDLK_RIGHT}, {178}},
        {{SDLK_UP, SDLK_RIGHT}, {176, 178}},
        {{SDLK_DOWN, SDLK_LEFT}, {177, 179}},
        {{SDLK_KP8}, {176}},
        {{SDLK_KP7}, {176, 177}},
        {{SDLK_KP9}, {176, 178}},
        {{SDLK_KP1}, {177, 179}},
        {{SDLK_KP3}, {178, 179}},
        {{SDLK_KP5}, {32}},
        {{SDLK_RETURN}, {160}},
        {{SDLK_KP_ENTER}, {160}},
        {{SDLK_F1}, {160}},
        {{SDLK_BACKSPACE}, {161}},
        {{SDLK_F2}, {161}},
        {{SDLK_LCTRL}, {209}},
        {{SDLK_RCTRL}, {210}},
        {{SDLK_LCTRL, SDLK_RCTRL}, {209, 210}},
        {{SDLK_a}, {65}},
        {{SDLK_b}, {66}},
        {{SDLK_x}, {88}},
        {{SDLK_y}, {89}},
        {{SDLK_SPACE}, {32}},
        {{SDLK_PAGEUP}, {180}},
        {{SDLK_PAGEDOWN}, {181}},
        {{SDLK_ESCAPE}, {}},
        {{SDLK_LALT, SDLK_RETURN}, {160}},
        {{SDLK_c}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName((SDLKey)c.syms[0]));
        for (int s : c.syms) Key(s, true);
        qxinput_Update();
        EXPECT_EQ(KeysDown(), c.keys);
        for (int s : c.syms) Key(s, false);
        qxinput_Update();
        // A key left down here would also spoil the next case, as the cases share one driver
        // state.
        EXPECT_EQ(KeysDown(), std::set<int>{});
    }
}

// The word must equal the single diagonal constant for two separate arrow keys; the mapping then
// splits it into the two direction keys again.
TEST_F(Host, StickDiagonalIsOneContactLikeTheConsole) {
    Key(SDLK_UP, true);
    Key(SDLK_LEFT, true);
    qxinput_Update();
    EXPECT_EQ(drv_keyboard_joystick_read(), (unsigned)GP2X_UPLEFT);
    EXPECT_EQ(KeysDown(), (std::set<int>{176, 177}));
}

TEST_F(Host, NoKeyGivesTheFullScreenChord) {
    // SDL's queue holds 128 events: press and release in batches.
    for (int first = 1; first < SDLK_LAST; first += 50) {
        // The last batch is cut short so that no symbol from SDLK_LAST on is pushed.
        int last = first + 50 < SDLK_LAST ? first + 50 : SDLK_LAST;
        for (int s = first; s < last; s++) Key(s, true);
        qxinput_Update();
        EXPECT_EQ(qxinput_Keys[216], 0) << first;
        EXPECT_EQ(qxinput_Keys[10], 0) << first;
        // The releases go into an update of their own, so a batch puts at most 50 events into the
        // queue at a time.
        for (int s = first; s < last; s++) Key(s, false);
        qxinput_Update();
    }
}

// No key or button release is queued, so the levels can drop just because of the focus event.
TEST_F(Host, LosingFocusReleasesEverything) {
    Key(SDLK_a, true);
    Button(SDL_BUTTON_LEFT, true, 5, 5);
    qxinput_Update();
    EXPECT_EQ(qxinput_Keys[65], 1);
    EXPECT_EQ(qxinput_MouseBtn1 & 1, 1);
    SDL_Event ev = {};
    ev.type = SDL_ACTIVEEVENT;
    // A gain of 0 with SDL_APPINPUTFOCUS is how SDL reports that the keyboard focus was lost.
    ev.active.gain = 0;
    ev.active.state = SDL_APPINPUTFOCUS;
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
    qxinput_Update();
    EXPECT_EQ(qxinput_Keys[65], 0);
    // The variable holds the button's history, in which the earlier press is still a higher bit,
    // so bit 0 alone is compared.
    EXPECT_EQ(qxinput_MouseBtn1 & 1, 0);
}

TEST_F(Host, ClosingTheWindowEndsTheGame) {
    SDL_Event ev = {};
    ev.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
    EXPECT_EQ(osmain_endgame, 0);
    qxinput_Update();
    EXPECT_EQ(osmain_endgame, 1);
}

// The first motion sets a known start and its events are cleared. Going from y = 10 to y = 7 then
// gives the Y axis, its minus event and the position, with a movement of -3.
TEST_F(Host, MouseFollowsTheHostPointer) {
    Motion(10, 10);
    qxinput_Update();
    qxinput_ClearEvent();
    Motion(10, 7);
    qxinput_Update();
    std::vector<int> ids;
    while (qxinput_sEVENT* e = qxinput_GetEvent("Mouse")) ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<int>{771, 773, 258}));
    EXPECT_EQ(qxinput_MouseRelY, -3);
    EXPECT_EQ(qxinput_MouseY, 7);

    Button(SDL_BUTTON_LEFT, true, 10, 7);
    Button(SDL_BUTTON_RIGHT, true, 10, 7);
    // The wheel arrives as a button in SDL but gives no event here; just the left and right
    // buttons do, as 512 and 513.
    Button(SDL_BUTTON_WHEELUP, true, 10, 7);
    qxinput_Update();
    ids.clear();
    while (qxinput_sEVENT* e = qxinput_GetEvent("Mouse")) ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<int>{512, 513}));
    Button(SDL_BUTTON_LEFT, false, 10, 7);
    qxinput_Update();
    // The left button's history goes from 1 to 2 on release, the right one's from 1 to 3 as it is
    // still held.
    EXPECT_EQ(qxinput_MouseBtn1, 2);
    EXPECT_EQ(qxinput_MouseBtn2, 3);

    // The window can be larger than the display: clamped.
    Motion(1000, 500);
    qxinput_Update();
    EXPECT_EQ(qxinput_MouseX, 319);
    EXPECT_EQ(qxinput_MouseY, 239);
}

// A key pressed and released between two updates (a quick tap) counts as held
// in the next update only: one press, released in the update after, and the
// recording holds it as that one update, so its replay presses it once too.
// The same for a mouse click.
TEST_F(Host, QuickTapCountsOnceLiveAndInTheRecording) {
    // mkstemp creates the file and fills in its name. The descriptor is closed at once because
    // recording and replay take the path.
    char path[] = "/tmp/qx_host_tapXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(drv_host_StartRecord(path));
    // Reads the events of both devices to the end, so it can be called once per update. The
    // release of a tapped key has history 2 and is not counted.
    auto presses = [](int code) {  // events of the key going down (history ...01)
        int n = 0;
        while (qxinput_sEVENT* e = qxinput_GetEvent())
            if (e->id == code && (e->state & 3) == 1) n++;
        return n;
    };
    std::vector<int> a_down, a_presses, clicks;
    // Runs one update and appends the level, the presses and the click to the three lists, so
    // index i in each belongs to update i.
    auto update = [&]() {
        qxinput_Update();
        a_down.push_back(qxinput_Keys[65]);
        a_presses.push_back(presses(65));
        clicks.push_back(qxinput_MouseBtn1 & 1);
    };
    // An update without input comes first, so the lists start with 0 and the tap falls on index 1.
    update();
    Key(SDLK_a, true);
    Key(SDLK_a, false);
    Button(SDL_BUTTON_LEFT, true, 5, 5);
    Button(SDL_BUTTON_LEFT, false, 5, 5);
    update();
    update();
    // Pressed, released and pressed again between two updates: held.
    Key(SDLK_a, true);
    Key(SDLK_a, false);
    Key(SDLK_a, true);
    update();
    // Nothing new is queued, so the key stays down without another press: index 4 has level 1 and
    // 0 presses.
    update();
    Key(SDLK_a, false);
    update();
    // Ends the recording before the same file is opened for the replay.
    drv_host_StopRecord();
    EXPECT_EQ(a_down, (std::vector<int>{0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(a_presses, (std::vector<int>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 0, 0, 0, 0}));

    // The lambda appends to the original lists, so the live results are copied before those are
    // emptied for the replay.
    std::vector<int> live_down = a_down, live_presses = a_presses, live_clicks = clicks;
    a_down.clear();
    a_presses.clear();
    clicks.clear();
    ASSERT_TRUE(drv_host_StartReplay(path));
    // No SDL events are queued in this loop, so the keys and clicks come from the recording. It
    // runs as many updates as were recorded, six, to compare them one by one.
    for (size_t i = 0; i < live_down.size(); i++) update();
    drv_host_StopReplay();
    EXPECT_EQ(a_down, live_down);
    EXPECT_EQ(a_presses, live_presses);
    EXPECT_EQ(clicks, live_clicks);
    remove(path);
}
