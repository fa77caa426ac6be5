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
#include "sys/qxirq.h"
#include "sys/qxosmain.h"
#include "tests/frame_watchdog.h"
#include "tests/randomplay/random_player.h"
#include "tests/randomplay/aim_checks.h"
#include "tests/randomplay/real_game.h"

namespace {

using randomplay::RandomPlayer;
using randomplay::Screen;

const long DEFAULT_FRAMES = 6000;

using randomplay::env_long;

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
