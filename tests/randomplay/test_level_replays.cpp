// The recorded games of tests/data (level 1 by hand, the others played by
// tools/autoplay) replayed in-process by the real game, from its archive,
// with the aim checks of aim_checks.h after every frame: the landing shadow
// foresees every landing, the stone is never drawn inside the stack, and
// nothing covers what the player aims at.
//
// Each replay must start the game afresh (the stones come from the C
// library's unseeded generator): ctest runs every case in its own process.
//
// KORVALIN_COURSE=<folder> writes each replay's course there (<name>.course):
// every change of score, lines and settled cells with its frame, then the
// saved zq58.cfg; two builds whose courses are the same play by the same
// rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
#include "tests/randomplay/aim_checks.h"
#include "tests/randomplay/real_game.h"

namespace {

struct Replay {
    const char* name;
    const char* settings;  // a zq58.cfg of tests/data to start with, or null
};

const Replay REPLAYS[] = {
    {"level1", nullptr},          {"levels", nullptr},          {"gameover", nullptr},
    {"level2", "reached8.cfg"},   {"level3", "reached8.cfg"},   {"level4", "reached8.cfg"},
    {"level5", "reached8.cfg"},   {"level6", "reached8.cfg"},   {"level7", "reached8.cfg"},
    {"level8", "reached8.cfg"},
};

std::string data_file(const char* name) { return std::string(QX_SOURCE_DIR) + "/tests/data/" + name; }

// The running level's playfield and layers; none while a state switch waits.
CLayerGame* current_well(CLayerFactory** layers) {
    *layers = nullptr;
    CRoot_ZQ58* state = dynamic_cast<CRoot_ZQ58*>(CRoot::m_current_state);
    if (!state || CRoot::m_state_next.Count() > 0) return nullptr;
    *layers = &state->m_factory;
    return realgame::CurrentWell();
}

class LevelReplay : public ::testing::TestWithParam<Replay> {
protected:
    void SetUp() override {
        realgame::PlaceArchive();
        if (GetParam().settings) {
            std::ifstream in(data_file(GetParam().settings), std::ios::binary);
            std::ofstream out("zq58.cfg", std::ios::binary);
            out << in.rdbuf();
        }
        std::string replay = data_file(GetParam().name) + ".replay";
        setenv("KORVALIN_REPLAY", replay.c_str(), 1);  // read as the input starts
        realgame::StartLibraries();
    }
    void TearDown() override {
        realgame::StopLibraries();
        unsetenv("KORVALIN_REPLAY");
    }
};

TEST_P(LevelReplay, ShadowForeseesLandingsAndNothingCoversTheAim) {
    const Replay& r = GetParam();
    SCOPED_TRACE(std::string("replay ") + r.name);
    std::ostringstream course;
    CRoot_ZQ58* root = os_StartGame();
    ASSERT_NE(root, nullptr);
    osmain_sLOOP loop;
    long frame = 0, level_frames = 0;
    std::string failure, last;
    {
        aimcheck::Checker checker;
        while (failure.empty() && frame < 200000) {
            frame++;
            checker.BeforeFrame();
            if (!osmain_Pass(loop)) break;
            CLayerFactory* layers;
            CLayerGame* well = current_well(&layers);
            if (well) level_frames++;
            failure = checker.AfterFrame(well, layers);
            if (well) {
                std::ostringstream now;
                now << "score " << well->m_score << " lines left " << well->m_linesleft << " total "
                    << well->m_totallines << " seconds " << well->m_seconds << "\n"
                    << std::string(CBlock::m_arr, sizeof CBlock::m_arr);
                if (now.str() != last) course << "frame " << frame << ": " << now.str() << "\n";
                last = now.str();
            }
        }
        if (!failure.empty()) ADD_FAILURE() << "frame " << frame << ": " << failure;
        printf("%s: %ld frames, %ld in levels, %ld landings foreseen by the shadow, %ld frames checked for "
               "cover\n",
               r.name, frame, level_frames, checker.shadows_checked, checker.cover_checked);
        EXPECT_GT(checker.shadows_checked, 0);
        EXPECT_GT(checker.cover_checked, level_frames / 4);
    }
    os_EndGame(root);
    qxfile_CloseStream(qxfile_current_stream);
    qxfile_current_stream = 0;
    EXPECT_TRUE(osmain_endgame) << "the replay did not end the game";

    if (const char* dir = getenv("KORVALIN_COURSE")) {
        std::ifstream saved("zq58.cfg", std::ios::binary);
        std::ofstream out(std::string(dir) + "/" + r.name + ".course", std::ios::binary);
        out << course.str() << "zq58.cfg:\n" << saved.rdbuf();
    }
}

INSTANTIATE_TEST_SUITE_P(Data, LevelReplay, ::testing::ValuesIn(REPLAYS),
                         [](const ::testing::TestParamInfo<Replay>& i) { return std::string(i.param.name); });

}  // namespace
