// The real game, from its archive, played by a random player through the
// host's recorded-input path at fixed frame times: the title, the choose
// screen, START, levels with moves, turns, drops, hard drops, long holds of
// every button, pauses with DOWN held, game overs, and the exit chord at the
// end. A watchdog fails any frame that uses more than a second of processor
// time, and after each frame the well's invariants are checked:
//   - a settled cell changes only when a stone lands on empty cells, when the
//     full rows that landing completes are cleared, or when cleared rows
//     collapse;
//   - a resting stone never overlaps a settled cell;
//   - a hard drop has landed by the end of its frame;
//   - the stone stays inside the well;
//   - the aim checks of aim_checks.h: the landing shadow foresees where the
//     stone lands, the stone is never drawn inside the stack, and nothing
//     covers what the player aims at (the pause hides the well).
// Only a game that is over may burst settled cells (its last stone does).
//
// KORVALIN_RANDOM_FRAMES sets the length (frames before the exit chord) and
// KORVALIN_RANDOM_SEED the player's seed; the same seed plays the same game.
// The player's input is kept as a recorded input file ("random_play.replay"
// in the test's folder), so a failing run can be watched with KORVALIN_REPLAY.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drv/handheld/drv_input_gpio.h"
#include "drv/host/drv_host_input.h"
#include "file/qxfile.h"
#include "frm/qxfrm_mainloop.h"
#include "game/layergame.h"
#include "game/os_main.h"
#include "game/zq58_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"
#include "tests/frame_watchdog.h"
#include "tests/randomplay/aim_checks.h"
#include "tests/randomplay/real_game.h"

namespace {

const long DEFAULT_FRAMES = 6000;

long env_long(const char* name, long fallback) {
    const char* v = getenv(name);
    if (!v || !*v) return fallback;
    char* end;
    long n = strtol(v, &end, 10);
    return *end || n <= 0 ? fallback : n;
}

// ---------------------------------------------------------------- the player

// What the player sees of the screen before it chooses a frame's buttons.
struct Screen {
    bool choose = false;     // the choose screen (START starts a level)
    long paused_for = 0;     // frames the playfield has been paused
    bool game_over = false;  // the run's length is reached: the exit chord
};

// Plans runs of button words of every kind (taps and long holds of every
// button, hard drops, pauses with DOWN held, chords, frame time changes) and
// plays them frame by frame, with a few reactions to the screen so that most
// of the run is play: START on the choose screen after a while, the pause
// ended after a while, the exit chord at the end.
class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed) : m_rng(seed) {}

    // The next frame's button word; *frametime is set (else null) when the
    // frame time changes before it.
    uint32_t Next(const Screen& screen, const char** frametime) {
        *frametime = nullptr;
        if (screen.game_over) return m_chord++ < 5 ? GP2X_L | GP2X_R : 0;
        for (;;) {
            if (m_plan.empty()) segment();
            Run& run = m_plan.front();
            if (run.first == FRAMETIME) *frametime = TIMES[run.second % 5];
            if (run.first != FRAMETIME && run.second > 0) break;
            m_plan.pop_front();
        }
        Run& run = m_plan.front();
        uint32_t word = run.first;
        run.second--;
        if (screen.choose && ++m_choose_frames > m_choose_wait) {
            word |= GP2X_START;
            m_choose_frames = 0;
            m_choose_wait = between(1, 300);
        }
        if (screen.paused_for > m_pause_limit && !(m_last & GP2X_VOLUP)) {
            word |= GP2X_VOLUP;
            m_pause_limit = screen.paused_for + between(30, 900);
        }
        m_last = word;
        return word;
    }

private:
    typedef std::pair<uint32_t, int> Run;  // a button word and its frames
    static constexpr uint32_t FRAMETIME = 0xFFFFFFFFu;
    static constexpr const char* TIMES[5] = {"0.0166666675", "0.0166666675", "0.02", "0.0333333351", "0.05"};

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    void put(uint32_t word, int count) {
        if (count >= 1) m_plan.push_back(Run(word, count));
    }
    // Any game button but the shoulders (L + R together end the run).
    uint32_t game_button() {
        static const uint32_t buttons[] = {GP2X_UP,     GP2X_DOWN, GP2X_LEFT,  GP2X_RIGHT, GP2X_A,
                                           GP2X_B,      GP2X_X,    GP2X_Y,     GP2X_PUSH,  GP2X_VOLUP,
                                           GP2X_START,  GP2X_SELECT, GP2X_VOLDOWN, GP2X_L, GP2X_R,
                                           GP2X_UPLEFT, GP2X_DOWNLEFT, GP2X_DOWNRIGHT, GP2X_UPRIGHT};
        return buttons[pick((int)(sizeof buttons / sizeof buttons[0]))];
    }
    uint32_t chord() {
        uint32_t w = 0;
        for (int n = between(1, 4); n > 0; n--) w |= game_button();
        if ((w & (GP2X_L | GP2X_R)) == (GP2X_L | GP2X_R)) w &= ~GP2X_R;
        return w;
    }
    void frametime() { m_plan.push_back(Run(FRAMETIME, pick(5))); }

    void segment() {
        // Weights: falling stones hard-dropped after a little DOWN and
        // pauses with DOWN held are the most frequent (the faults they can
        // show are the hardest to meet).
        static const int weights[13] = {2, 2, 2, 4, 2, 1, 1, 1, 1, 1, 1, 1, 8};
        int r = pick(27), kind = 0;
        while (r >= weights[kind]) r -= weights[kind++];
        switch (kind) {
        case 0:  // taps of one button
            for (int n = between(1, 6); n > 0; n--) {
                put(game_button(), between(1, 3));
                put(0, between(1, 8));
            }
            break;
        case 1:  // a long hold of one button, or of a chord
            put(pick(2) ? game_button() : chord(), between(20, 700));
            break;
        case 2:  // DOWN held long, hard drops on the way
        {
            int held = between(60, 600);
            while (held > 0) {
                int run = between(5, 90);
                put(GP2X_DOWN, run);
                put(GP2X_DOWN | (pick(2) ? GP2X_X : GP2X_PUSH), between(1, 3));
                held -= run;
            }
            put(0, between(1, 4));
            break;
        }
        case 3:  // pause, DOWN held through it, unpause with DOWN still held
            put(GP2X_VOLUP, between(1, 3));
            put(0, between(1, 3));
            put(GP2X_DOWN, between(30, 500));
            put(GP2X_DOWN | GP2X_VOLUP, between(1, 3));
            put(GP2X_DOWN, between(1, 120));
            put(0, between(1, 5));
            break;
        case 4:  // moving and turning while falling
            for (int n = between(3, 20); n > 0; n--) {
                static const uint32_t moves[] = {GP2X_LEFT, GP2X_RIGHT, GP2X_A, GP2X_B, GP2X_UP, GP2X_Y};
                put(moves[pick(6)], between(1, 12));
                put(0, pick(2) ? between(1, 10) : 1);
            }
            break;
        case 5:  // hard drops
            for (int n = between(1, 5); n > 0; n--) {
                put(pick(2) ? GP2X_X : GP2X_PUSH, between(1, 2));
                put(0, between(1, 40));
            }
            break;
        case 6:  // START (from the choose screen into a level)
            put(GP2X_START, between(1, 20));
            put(0, between(1, 30));
            break;
        case 7:  // random chords, changing every few frames
            for (int n = between(5, 60); n > 0; n--) put(chord(), between(1, 6));
            break;
        case 8:  // nothing for a while
            put(0, between(10, 400));
            break;
        case 9:  // the frame time changes
            frametime();
            break;
        case 10:  // sliding along a ledge while DOWN is held
            for (int n = between(2, 10); n > 0; n--)
                put(GP2X_DOWN | (pick(2) ? GP2X_DOWNLEFT : GP2X_DOWNRIGHT), between(1, 25));
            break;
        case 12:  // hard drops of falling stones, DOWN held a little before
            // Each after about the lock delay, so a new stone has come: DOWN
            // (moving it aside at first) for up to 45 frames, then the drop.
            for (int n = between(4, 25); n > 0; n--) {
                put(0, between(20, 40));
                int held = between(1, 45), aside = between(0, held);
                put(pick(2) ? GP2X_DOWNLEFT : GP2X_DOWNRIGHT, aside);
                put(GP2X_DOWN, held - aside);
                put(GP2X_DOWN | (pick(2) ? GP2X_X : GP2X_PUSH), 1);
            }
            put(0, between(1, 4));
            break;
        case 11:  // pause toggles among taps
            for (int n = between(1, 4); n > 0; n--) {
                put(GP2X_VOLUP | (pick(3) ? 0 : GP2X_DOWN), between(1, 3));
                put(pick(2) ? GP2X_DOWN : game_button(), between(1, 100));
            }
            break;
        }
    }

    std::mt19937 m_rng;
    std::deque<Run> m_plan;
    uint32_t m_last = 0;
    int m_chord = 0;
    long m_choose_frames = 0;
    long m_choose_wait = 60;
    long m_pause_limit = 600;
};

// ---------------------------------------------------------------- the well

typedef std::string Grid;  // CBlock::m_arr

bool blank_row(const Grid& g, int r) { return g.compare(r * 10, 10, "          ") == 0; }

// n is p after cleared rows collapsed: blank rows of p removed, as many blank
// rows added at the top.
bool collapsed(const Grid& p, const Grid& n) {
    int i = CBlock::ROWS - 1, j = CBlock::ROWS - 1;
    while (j >= 0 && i >= 0) {
        if (p.compare(i * 10, 10, n, j * 10, 10) == 0) {
            i--;
            j--;
        } else if (blank_row(p, i)) {
            i--;
        } else {
            return false;
        }
    }
    for (; j >= 0; j--)
        if (!blank_row(n, j)) return false;
    return true;
}

// n is p after a stone of at most four cells landed on empty cells of p and
// the rows it completed were cleared. Empty when so, else what is wrong.
std::string landed(const Grid& p, const Grid& n) {
    std::ostringstream why;
    int stone_cells = 0;
    char letter = 0;
    for (int r = 0; r < CBlock::ROWS; r++) {
        bool cleared = blank_row(n, r) && !blank_row(p, r);
        for (int c = 0; c < CBlock::COLS; c++) {
            char a = p[r * 10 + c], b = n[r * 10 + c];
            if (cleared) {
                stone_cells += a == ' ';
                continue;
            }
            if (a == b) continue;
            if (a != ' ') {
                why << "settled cell (" << c << "," << r << ") '" << a << "' became '" << b << "'";
                return why.str();
            }
            if (letter && b != letter) {
                why << "cells of two letters appeared (" << letter << ", " << b << ")";
                return why.str();
            }
            letter = b;
            stone_cells++;
        }
    }
    if (stone_cells < 1 || stone_cells > 4) {
        why << stone_cells << " cells changed at once";
        return why.str();
    }
    return "";
}

std::string show(const Grid& g) {
    std::string s;
    for (int r = 0; r < CBlock::ROWS; r++) s += "|" + g.substr(r * 10, 10) + "|\n";
    return s;
}

CLayerGame* current_well() { return realgame::CurrentWell(); }

// What the checks need to know of the well before a frame.
struct Before {
    CLayerGame* well = nullptr;
    Grid grid;
    bool gameover = false;
    bool harddrop_due = false;  // a hard drop this frame must land in it
};

Before observe() {
    Before b;
    // A state switch pending runs first in the next frame: the new screen's
    // well (perhaps at the old one's address) is filled by its script.
    if (CRoot::m_state_next.Count() > 0) return b;
    b.well = current_well();
    b.grid.assign(CBlock::m_arr, sizeof CBlock::m_arr);
    if (!b.well) return b;
    b.gameover = b.well->m_gameover;
    bool hard = qxplayfield::Pressed(32) || qxplayfield::Pressed(88);
    bool toggles = qxplayfield::Pressed(180);
    b.harddrop_due = hard && b.well->m_cur && b.well->m_effecttimer <= 0 && b.well->m_locktimer <= 0 &&
                     qxgame::pause == toggles;  // not paused after this frame's toggle
    return b;
}

// Empty when the frame kept the invariants.
std::string check(const Before& b) {
    CLayerGame* well = current_well();
    // A new state or a new well: the level script has just filled the grid.
    if (!well || !b.well || well != b.well) return "";
    Grid now(CBlock::m_arr, sizeof CBlock::m_arr);
    std::ostringstream why;
    if (now != b.grid && !b.gameover && !collapsed(b.grid, now)) {
        std::string wrong = landed(b.grid, now);
        if (!wrong.empty()) {
            why << "the well changed in a way no landing explains: " << wrong << "\nbefore:\n"
                << show(b.grid) << "after:\n"
                << show(now);
            return why.str();
        }
    }
    CBlock* stone = well->m_cur;
    if (!stone) return "";
    // A frame's last step (under a cell, from a free position) may carry the
    // stone's bottom up to 36 px past the floor; the next frame lands it.
    if (!std::isfinite(stone->m_pos.y) || stone->m_pos.y < 0 ||
        stone->m_pos.y + (float)(stone->m_height * CBlock::CELL) >= (float)(CBlock::ROWS * CBlock::CELL + 37)) {
        why << "the stone left the well: y = " << stone->m_pos.y;
        return why.str();
    }
    if (b.harddrop_due && !(well->m_locktimer > 0)) {
        why << "a hard drop has not landed by the end of its frame: stone '" << stone->m_letter << "' at y = "
            << stone->m_pos.y;
        return why.str();
    }
    if (well->m_locktimer > 0 && !well->m_gameover && well->m_effecttimer <= 0) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                if (!stone->Filled(i, j)) continue;
                int c = stone->m_col + j, r = stone->m_row + i;
                if (c < 0 || c >= CBlock::COLS || r < 0 || r >= CBlock::ROWS || now[r * 10 + c] != ' ') {
                    why << "the resting stone '" << stone->m_letter << "' overlaps cell (" << c << "," << r
                        << ")\n"
                        << show(now);
                    return why.str();
                }
            }
    }
    return "";
}

// ---------------------------------------------------------------- the run

class RandomPlay : public ::testing::Test {
protected:
    void SetUp() override {
        realgame::PlaceArchive();
        realgame::StartLibraries();
    }
    void TearDown() override { realgame::StopLibraries(); }
};

TEST_F(RandomPlay, EveryStateEveryFrameKeepsTheWellSound) {
    long frames = env_long("KORVALIN_RANDOM_FRAMES", DEFAULT_FRAMES);
    unsigned seed = (unsigned)env_long("KORVALIN_RANDOM_SEED", 1);
    const char* replay = "random_play.replay";
    char cwd[4096];
    std::string context = "random play: seed " + std::to_string(seed) + ", " + std::to_string(frames) +
                          " frames; input recorded in " + (getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + replay;
    SCOPED_TRACE(context);
    testenv::FrameWatchdog watchdog(context);

    // The player's buttons reach the game as a recorded input file read from
    // a pipe, each frame's line written one frame ahead (the reader looks one
    // line ahead); the session records them as a replay.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* feed = fdopen(fds[1], "w");
    ASSERT_NE(feed, nullptr);
    RandomPlayer player(seed);
    auto feed_next = [&](const Screen& screen) {
        const char* frametime;
        uint32_t word = player.Next(screen, &frametime);
        if (frametime) fprintf(feed, "frametime %s\n", frametime);
        fprintf(feed, "%08x\n", word);
        fflush(feed);
    };

    // The program's own start and end (game/os_main.h). The first frame,
    // which loads the title screen (its load bar reads the input after every
    // block), runs on no input; the player takes over from the second. The
    // recording has every update from the start, so it replays the same.
    ASSERT_TRUE(drv_host_StartRecord(replay));
    CRoot_ZQ58* root = os_StartGame();
    ASSERT_NE(root, nullptr);
    ASSERT_GT(qxfile_current_stream, 0);
    osmain_sLOOP loop;
    ASSERT_TRUE(osmain_Pass(loop));
    fprintf(feed, "frametime 0.0166666675\n");
    feed_next(Screen());
    char feed_path[64];
    snprintf(feed_path, sizeof feed_path, "/dev/fd/%d", fds[0]);
    ASSERT_TRUE(drv_host_StartReplay(feed_path));
    close(fds[0]);
    qxirq_ResetTime();

    long frame = 1, level_frames = 0, games = 0, pauses = 0, hard_drops = 0;
    CLayerGame* last_well = nullptr;
    bool was_paused = qxgame::pause;
    const long limit = frames + 1000;  // the exit screen lasts some 4 s
    long paused_for = 0;
    std::string failure;
    aimcheck::Checker aim;
    while (failure.empty() && frame < limit) {
        Before before = observe();
        aim.BeforeFrame();
        Screen screen;
        screen.choose = dynamic_cast<CState_Choose*>(CRoot::m_current_state) != nullptr;
        screen.paused_for = paused_for;
        screen.game_over = frame >= frames;
        feed_next(screen);
        hard_drops += before.harddrop_due;
        watchdog.Begin(++frame);
        bool more = osmain_Pass(loop);
        watchdog.End();
        if (!more) break;
        failure = check(before);
        if (failure.empty()) {
            CRoot_ZQ58* state = dynamic_cast<CRoot_ZQ58*>(CRoot::m_current_state);
            bool switching = CRoot::m_state_next.Count() > 0;
            failure = aim.AfterFrame(switching ? nullptr : current_well(), state ? &state->m_factory : nullptr);
        }
        if (CLayerGame* well = current_well()) {
            level_frames++;
            games += !before.well || well != last_well;
        }
        last_well = current_well();
        pauses += qxgame::pause && !was_paused;
        was_paused = qxgame::pause;
        paused_for = qxgame::pause && current_well() ? paused_for + 1 : 0;
    }
    if (!failure.empty()) ADD_FAILURE() << "frame " << frame << ": " << failure;
    else EXPECT_TRUE(osmain_endgame) << "the exit chord did not end the game within " << limit << " frames";

    os_EndGame(root);
    drv_host_StopRecord();
    drv_host_StopReplay();
    fclose(feed);
    qxfile_CloseStream(qxfile_current_stream);
    qxfile_current_stream = 0;

    if (!failure.empty()) return;
    // The player went through the game: levels, pauses, hard drops.
    printf("random play: %ld frames, %ld in levels, %ld level starts, %ld pauses, %ld hard drops, %ld landings "
           "foreseen by the shadow, %ld frames checked for cover; longest frame %.3f s of processor time\n",
           frame, level_frames, games, pauses, hard_drops, aim.shadows_checked, aim.cover_checked,
           watchdog.Longest());
    EXPECT_GT(level_frames, frame / 4);
    EXPECT_GT(games, 0);
    EXPECT_GT(pauses, 0);
    EXPECT_GT(hard_drops, 0);
    EXPECT_GT(aim.shadows_checked, 0);
    EXPECT_GT(aim.cover_checked, 0);
    EXPECT_LT(watchdog.Longest(), watchdog.Limit());
}

}  // namespace
