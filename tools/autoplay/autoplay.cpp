// korvalin-autoplay: plays korvalin by itself, headless, and writes every
// update's buttons as a recorded input file (drv/host/README.md). The real
// program replays that file to the very same game: the data, the settings
// file, the fixed frame time and the engine's unseeded random numbers are
// the same, so are the stones.
//
//   korvalin-autoplay <replay file> [--lose] [--pause <level>] [--single]
//                     [--start <level>] [--ref <reference list>]
//                     [--frametime <seconds>]
//
// Run it where korvalin.daz is, as korvalin itself (SDL_VIDEODRIVER=dummy
// SDL_AUDIODRIVER=dummy). It plays every level to its end, then watches the
// victory screen and the title screen after it. At the start of every level
// it checks that no single stone can clear the level's line target (it says
// how many lines one stone can clear at most, and fails when that is enough).
//   --lose            drops every stone where it appears until the game is
//                     over, then watches GAME OVER and the title screen;
//   --pause <level>   pauses that level for a moment at its fourth stone;
//   --single          plays level 1 alone, to its LEVEL COMPLETE screen;
//   --start <level>   picks that level on the title screen (the zq58.cfg in
//                     the folder must allow it: REACHED) and plays it alone,
//                     to its LEVEL COMPLETE (or victory) screen; the endless
//                     level (the one after the last) is played for
//                     ENDLESS_LINES lines, then lost as with --lose;
//   --frametime <s>   every frame advances the game by s seconds (default
//                     1/30 s; the ARM benchmark's runs use 1/60 s);
//   --ref <file>      writes a reference list for tests/data/e2e_replay.cmake
//                     with the frames that show what happened (hashes 0: the
//                     test's update run fills them in).
// On its standard output it lists the frames where something happened
// (counted as KORVALIN_SHOTS counts them).
//
// The program takes the place of the host's input layer
// (drv/host/drv_input_host.cpp): after every frame the game asks it for the
// buttons, and it answers from what the game shows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "autoplay_bot.h"
#include "drv/drv_input_gpio.h"
#include "drv/drv_host_input.h"
#include "game/layergame.h"
#include "game/os_main.h"
#include "game/zq58_root.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

namespace {

float frametime = 0.0333333f;
const int CHOOSE_WAIT = 45;    // frames on the title screen before START
const int TAIL_FRAMES = 240;   // frames of the title screen after the game
const int PAUSE_FRAMES = 45;   // frames a pause lasts
const int LEVEL_TAIL = 90;     // frames after a single level's end
const int ENDLESS_LINES = 12;  // lines played in the endless level

struct Player {
    bool lose = false;
    int pause_level = 0;
    int start_level = 1;
    bool single = false;      // one level alone (--single, or --start above 1)
    std::set<int> shots;      // frames worth a screenshot

    int frame = 0;            // as KORVALIN_SHOTS counts them
    int fps_seen = 0;
    uint32_t last = 0;
    bool finished = false;    // the game has been won or lost, or the level
    bool victory = false;
    int choose_frames = 0;
    int tail = 0;
    int level = 0;            // levels begun
    const CRoot* level_state = nullptr;
    bool level_marked = false;
    bool right_marked = false;
    int stones = 0;
    int paused_frames = -1;   // -1: no pause yet in this level
    const CBlock* stone = nullptr;
    char grid[CBlock::ROWS * CBlock::COLS];
    autoplay::Placement plan;
    int attempts = 0;
    bool checked = false;     // the level's one-stone check is done
    bool too_easy = false;    // a level can be won by one stone
    int speedups = 0;

    // An event, and the frame `later` frames on that shows it.
    void mark(const char* what, int later = 0) {
        printf("frame %d: %s\n", frame, what);
        shots.insert(frame + later);
    }

    void end_game() {
        mark("the end", -10);
        osmain_EndGame();
    }

    uint32_t choose() {
        choose_frames++;
        if (finished) {
            if (++tail == TAIL_FRAMES) end_game();
            return 0;
        }
        if (choose_frames == 1) mark("title screen", 30);
        if (choose_frames <= CHOOSE_WAIT) return 0;
        // The stick picks the start level: one step right per two frames.
        int steps = (choose_frames - CHOOSE_WAIT + 1) / 2;
        if (steps < start_level) return choose_frames % 2 ? 0 : GP2X_RIGHT;
        return GP2X_START;
    }

    uint32_t play(CRoot* state) {
        CLayerGame* g = dynamic_cast<CLayerGame*>(state->FindActor("well"));
        if (state != level_state) {  // every level is a new state
            level_state = state;
            choose_frames = 0;
            level++;
            level_marked = right_marked = false;
            stones = 0;
            paused_frames = -1;
            stone = nullptr;
            checked = false;
            speedups = 0;
            printf("frame %d: level %d begins\n", frame, start_level + level - 1);
            shots.insert(frame + 30);
        }
        if (!g) return 0;
        if (!checked) check_level(*g);
        if (g->m_endless && g->m_speedups != speedups) {
            speedups = g->m_speedups;
            mark("speed up", 20);
        }
        if (g->m_endless && g->m_totallines >= ENDLESS_LINES) lose = true;
        if (g->m_gameover && !finished) {
            finished = true;
            mark("game over", 70);
        }
        if (!g->m_endless && g->m_linesleft < 1 && g->m_effecttimer > 100 && !level_marked) {
            level_marked = true;
            printf("frame %d: level %d complete\n", frame, start_level + level - 1);
            shots.insert(frame + 40);
            if (single) finished = true;
        }
        if (state->FindActor("victory") && !victory) {
            finished = victory = true;
            mark("victory", 60);
        }
        if (finished && single && ++tail == LEVEL_TAIL) end_game();
        if (finished || !g->m_cur || g->m_effecttimer > 0 || g->m_locktimer > 0) return 0;
        if (qxgame::pause) return pause_tick();
        if (last) return 0;  // a press is a change: release first

        const CBlock* c = g->m_cur;
        if (c != stone || memcmp(grid, CBlock::m_arr, sizeof grid) != 0) {
            stone = c;
            memcpy(grid, CBlock::m_arr, sizeof grid);
            plan = lose ? autoplay::Placement() : autoplay::BestPlacement(CBlock::m_arr, c->m_pattern);
            attempts = 0;
            stones++;
        }
        if (start_level + level - 1 == pause_level && stones == 4 && paused_frames < 0) {
            paused_frames = 0;
            mark("pause", 20);
            return GP2X_VOLUP;
        }
        if (!right_marked && c->m_col + c->m_width > 8 && c->m_pos.y < 64) {
            right_marked = true;
            mark("stone in columns 8-9");
        }
        autoplay::Move m = autoplay::NextMove(*c, plan);
        if (++attempts > 24) m = autoplay::DROP;  // a move the well refuses
        switch (m) {
        case autoplay::TURN: return GP2X_Y;
        case autoplay::LEFT: return GP2X_A;
        case autoplay::RIGHT: return GP2X_B;
        default: return GP2X_X;
        }
    }

    void check_level(const CLayerGame& g) {
        checked = true;
        int most = autoplay::MostLinesOneStone(CBlock::m_arr);
        int n = start_level + level - 1;
        if (g.m_endless) {
            printf("frame %d: level %d is endless; one stone clears at most %d lines\n", frame, n, most);
            return;
        }
        printf("frame %d: level %d: one stone clears at most %d of its %d lines\n", frame, n, most,
               g.m_linestarget);
        if (most >= g.m_linestarget) {
            fprintf(stderr, "korvalin-autoplay: level %d can be won by its first stone\n", n);
            too_easy = true;
        }
    }

    uint32_t pause_tick() {
        if (last) return 0;
        if (++paused_frames < PAUSE_FRAMES) return 0;
        printf("frame %d: resume\n", frame);
        return GP2X_VOLUP;
    }

    uint32_t decide() {
        // The load bar also updates the input, inside a state's script; a
        // frame of the main loop is an update after the frame counter acted
        // (it counts 0 to 15 and round again).
        int fps = CRoot_ZQ58::m_fps.m_frames;
        if (fps == fps_seen) return last = 0;
        fps_seen = fps;
        frame++;
        CRoot* state = CRoot::m_current_state;
        uint32_t b = 0;
        if (dynamic_cast<CState_Choose*>(state))
            b = choose();
        else if (dynamic_cast<CState_levelinit*>(state))
            b = play(state);
        last = b;
        return b;
    }
};

Player player;
CInputRecorder recorder;
uint32_t buttons = 0;

}  // namespace

// ---------------------------------------------------------------- input layer

void drv_input_Init(void*) {
    qxirq_SetFixedDelta(frametime);
    recorder.PutFrameTime(frametime);
}

void drv_input_Exit() { qxirq_SetFixedDelta(0.0f); }

void drv_input_Update() {
    buttons = player.decide();
    recorder.Put(drv_host_sFRAME{buttons, 0, 0, 0});
    qxinput_UpdateDevices();
}

unsigned drv_keyboard_joystick_read() { return buttons; }

// The key states, typed characters (none) and the pointer (never moved) are
// the shared part of the input layer (drv/drv_input_common.cpp).

// ---------------------------------------------------------------- entry

// The reference list of a replay: its frames, each with hash 0.
bool write_ref(const char* path, const char* replay) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    const char* name = strrchr(replay, '/');
    fprintf(f, "# SHA-256 of the screenshots of %s; cmake -DUPDATE=1 ... rewrites it\n", name ? name + 1 : replay);
    for (int n : player.shots)
        if (n > 0) fprintf(f, "frame%d 0\n", n);
    return fclose(f) == 0;
}

int main(int argc, char** argv) {
    const char* out = nullptr;
    const char* ref = nullptr;
    bool bad = false;
    for (int i = 1; i < argc && !bad; i++) {
        bool more = i + 1 < argc;
        if (strcmp(argv[i], "--lose") == 0)
            player.lose = true;
        else if (strcmp(argv[i], "--pause") == 0 && more)
            player.pause_level = atoi(argv[++i]);
        else if (strcmp(argv[i], "--single") == 0)
            player.single = true;
        else if (strcmp(argv[i], "--start") == 0 && more)
            bad = (player.start_level = atoi(argv[++i])) < 1;
        else if (strcmp(argv[i], "--ref") == 0 && more)
            ref = argv[++i];
        else if (strcmp(argv[i], "--frametime") == 0 && more)
            bad = !((frametime = (float)atof(argv[++i])) > 0.0f && frametime <= 0.05f);
        else if (!out && argv[i][0] != '-')
            out = argv[i];
        else
            bad = true;
    }
    if (player.start_level > 1) player.single = true;
    if (!out || bad) {
        fprintf(stderr,
                "usage: korvalin-autoplay <replay file> [--lose] [--pause <level>] [--single] [--start <level>] [--ref <file>] [--frametime <seconds>]\n");
        return 2;
    }
    FILE* f = fopen(out, "wb");
    if (!f) {
        fprintf(stderr, "korvalin-autoplay: cannot write %s\n", out);
        return 1;
    }
    fprintf(f, "# korvalin played by tools/autoplay (korvalin-autoplay");
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i - 1], "--ref") != 0 && strcmp(argv[i], "--ref") != 0) fprintf(f, " %s", argv[i]);
    fprintf(f, "): make it again with\n# tools/autoplay/make_replays.sh after a change of the rules or the levels.\n");
    recorder.Attach(f);

    app_name = "korvalin";  // what the replaying program calls itself
    int result = os_RunGame(argv);
    recorder.Close();
    if (!player.finished) {
        fprintf(stderr, "korvalin-autoplay: the game ended before it was won or lost\n");
        return 1;
    }
    if (player.too_easy) return 1;
    if (ref && !write_ref(ref, out)) {
        fprintf(stderr, "korvalin-autoplay: cannot write %s\n", ref);
        return 1;
    }
    return result;
}
