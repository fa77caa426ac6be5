// A live game against its recording. The random player plays the real game
// as a person would: its buttons are SDL key events pushed into the program's
// event queue (with quick taps, pressed and released between two frames), the
// frames paced by the clock with jitter of their own, the sound output open
// and mixing at its own pace (SDL's disk driver, paced in real time), and the
// session recorded as KORVALIN_RECORD does. Then the real program replays the
// recording headless, as fast as it can, and must show the same frames (every
// tenth screenshot compared) and save the same zq58.cfg.
//
// KORVALIN_LIVE_SEED sets the player's seed, KORVALIN_LIVE_FRAMES the length,
// KORVALIN_LIVE_REPLAY_AUDIO the replay's SDL audio driver ("dummy", "disk"
// unpaced, or one that cannot open, such as "nosuchdriver"). The run is left
// in live_<seed>/ in the test's folder: live/ (the recording run.replay, its
// screenshots and settings) and replay/.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "drv/drv_input_gpio.h"
#include "drv/drv_host_input.h"
#include "file/qxfile.h"
#include "frm/qxfrm_mainloop.h"
#include "game/layergame.h"
#include "game/os_main.h"
#include "game/zq58_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sound/qxsound_drv.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"
#include "tests/randomplay/random_player.h"

namespace {

using randomplay::env_long;

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "\x01missing";
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The PC keys that make each console button (drv/host/README.md).
struct ButtonKey {
    uint32_t bit;
    SDLKey key;
};
const ButtonKey kKeys[] = {
    {GP2X_UP, SDLK_UP},          {GP2X_DOWN, SDLK_DOWN},     {GP2X_LEFT, SDLK_LEFT},
    {GP2X_RIGHT, SDLK_RIGHT},    {GP2X_UPLEFT, SDLK_KP7},    {GP2X_UPRIGHT, SDLK_KP9},
    {GP2X_DOWNLEFT, SDLK_KP1},   {GP2X_DOWNRIGHT, SDLK_KP3}, {GP2X_PUSH, SDLK_SPACE},
    {GP2X_START, SDLK_RETURN},   {GP2X_SELECT, SDLK_BACKSPACE}, {GP2X_L, SDLK_LCTRL},
    {GP2X_R, SDLK_RCTRL},        {GP2X_A, SDLK_a},           {GP2X_B, SDLK_b},
    {GP2X_X, SDLK_x},            {GP2X_Y, SDLK_y},           {GP2X_VOLUP, SDLK_PAGEUP},
    {GP2X_VOLDOWN, SDLK_PAGEDOWN},
};

void push_key(SDLKey key, bool down) {
    SDL_Event ev = {};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = key;
    SDL_PushEvent(&ev);
}

// The keyboard as the player's hands: the keys of a button word go down and
// the others up, as events between two frames.
class Hands {
public:
    void Hold(uint32_t word) {
        for (const ButtonKey& k : kKeys) {
            bool want = (word & k.bit) != 0;
            if (want != (m_down.count(k.key) != 0)) {
                push_key(k.key, want);
                if (want) m_down.insert(k.key);
                else m_down.erase(k.key);
            }
        }
    }
    // Down and up before the next frame, unless the key is held already.
    void Tap(SDLKey key) {
        if (m_down.count(key)) return;
        push_key(key, true);
        push_key(key, false);
    }

private:
    std::set<SDLKey> m_down;
};

std::string shot_list(long frames) {
    std::string list;
    for (long f = 10; f <= frames; f += 10) list += (list.empty() ? "" : ",") + std::to_string(f);
    return list;
}

}  // namespace

TEST(LiveReplay, RecordedLiveGameReplaysTheSame) {
    unsigned seed = (unsigned)env_long("KORVALIN_LIVE_SEED", 1);
    long frames = env_long("KORVALIN_LIVE_FRAMES", 1500);
    const char* replay_audio = getenv("KORVALIN_LIVE_REPLAY_AUDIO");
    if (!replay_audio || !*replay_audio) replay_audio = "dummy";
    SCOPED_TRACE("live game: seed " + std::to_string(seed) + ", " + std::to_string(frames) +
                 " frames, replayed with SDL_AUDIODRIVER=" + replay_audio);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string base = std::string(cwd) + "/live_" + std::to_string(seed);
    std::string live = base + "/live", replay = base + "/replay";
    ASSERT_EQ(system(("rm -rf '" + base + "' && mkdir -p '" + live + "/shots' '" + replay + "/shots'").c_str()), 0);
    ASSERT_EQ(symlink(QX_ARCHIVE, (live + "/korvalin.daz").c_str()), 0);
    ASSERT_EQ(symlink(QX_ARCHIVE, (replay + "/korvalin.daz").c_str()), 0);
    // Frames would run one per 16.7 ms even more the player's jitter: the
    // screenshot list is short of the last frames only if the game ended early.
    long last_shot = frames + 300;
    std::string shots = shot_list(last_shot);

    // ---- live: the program's own start, loop and end (game/os_main.cpp)
    ASSERT_EQ(chdir(live.c_str()), 0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);  // a 128-frame block is 5.8 ms
    setenv("KORVALIN_PACE", "1", 1);       // frames wait out their time, as in a window
    setenv("KORVALIN_SHOTS", ("shots:" + shots).c_str(), 1);
    setenv("KORVALIN_RECORD", "run.replay", 1);
    unsetenv("KORVALIN_REPLAY");
    unsetenv("KORVALIN_FRAMETIME");
    osmain_endgame = 0;
    osmain_bActive = 1;
    drv_irq_Init(nullptr);
    qxgfx_Init(nullptr);
    ASSERT_EQ(qxsound_Init(nullptr), 0) << "the disk audio output did not open";
    qxinput_Init(nullptr);  // starts the recording
    unsetenv("KORVALIN_RECORD");

    randomplay::RandomPlayer player(seed);
    std::mt19937 jitter(seed * 7919u);
    Hands hands;
    CRoot_ZQ58* root = os_StartGame();
    ASSERT_NE(root, nullptr);
    osmain_sLOOP loop;
    long frame = 0, taps = 0, paused_for = 0;
    while (true) {
        randomplay::Screen screen;
        screen.choose = dynamic_cast<CState_Choose*>(CRoot::m_current_state) != nullptr;
        screen.paused_for = paused_for;
        screen.game_over = frame >= frames;
        const char* frametime;  // the live keyboard cannot change it: ignored
        hands.Hold(player.Next(screen, &frametime));
        if (!screen.game_over && jitter() % 16 == 0) {
            static const SDLKey tappable[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_a,
                                              SDLK_b,    SDLK_x,     SDLK_y,  SDLK_SPACE, SDLK_PAGEUP};
            hands.Tap(tappable[jitter() % (sizeof tappable / sizeof *tappable)]);
            taps++;
        }
        // The player's own machine: most frames a little late, some very.
        unsigned j = jitter() % 100;
        if (j < 5) SDL_Delay(20 + jitter() % 60);
        else if (j < 60) SDL_Delay(jitter() % 12);
        if (!osmain_Pass(loop)) break;
        drv_sys_AfterFrame(++frame);
        bool in_level = dynamic_cast<CState_levelinit*>(CRoot::m_current_state) != nullptr;
        paused_for = qxgame::pause && in_level ? paused_for + 1 : 0;
        ASSERT_LT(frame, frames + 2000) << "the exit chord did not end the game";
    }
    os_EndGame(root);
    qxfile_CloseStream(qxfile_current_stream);
    qxfile_current_stream = 0;
    drv_irq_Exit();
    qxinput_Exit();  // ends the recording
    qxsound_Exit();
    qxgfx_Exit();
    ASSERT_EQ(chdir(cwd), 0);
    printf("live game: %ld frames, %ld quick taps\n", frame, taps);

    // ---- the replay: the real program, headless, as fast as it goes
    std::string command = "cd '" + replay + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + replay_audio +
                          " SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0 KORVALIN_PACE=0 KORVALIN_REPLAY='" +
                          live + "/run.replay' KORVALIN_SHOTS=shots:" + shots + " '" QX_KORVALIN "'";
    ASSERT_EQ(system(command.c_str()), 0) << command;

    long compared = 0, differ = 0;
    for (long f = 10; f <= last_shot; f += 10) {
        std::string name = "/shots/frame" + std::to_string(f) + ".png";
        std::string a = read_file(live + name), b = read_file(replay + name);
        bool live_has = a != "\x01missing", replay_has = b != "\x01missing";
        EXPECT_EQ(live_has, replay_has) << "frame " << f << ": only one run has it";
        if (!live_has || !replay_has) continue;
        compared++;
        if (a != b && differ++ < 5) ADD_FAILURE() << "frame " << f << " differs: " << live << name;
    }
    EXPECT_EQ(differ, 0) << "of " << compared << " frames compared";
    EXPECT_GT(compared, frames / 10 - 1);
    // Each picture came after the same update of the recording in both runs.
    EXPECT_EQ(read_file(live + "/shots/frames.txt"), read_file(replay + "/shots/frames.txt"));
    std::string cfg = read_file(live + "/zq58.cfg");
    EXPECT_EQ(cfg.compare(0, 16, "##GV-ascii-1.0.0"), 0);
    EXPECT_EQ(cfg, read_file(replay + "/zq58.cfg")) << "the saved settings differ";
    EXPECT_EQ(read_file(replay + "/debug.log").find("input replay finished"), std::string::npos)
        << "the replay ran out of input before the game ended";
}
