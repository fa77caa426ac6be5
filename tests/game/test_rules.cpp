// The level playfield's rules, driven frame by frame with a fixed frame time
// and a fake keyboard, checked on the grid, score, lines, posted messages and
// requested states.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frm/qxfrm_floatingnumber.h"
#include "tests/frame_watchdog.h"
#include "tests/game/playfield_env.h"

using namespace pftest;

namespace {

class GameRules : public PlayfieldTest {
protected:
    void SetUp() override {
        PlayfieldTest::SetUp();
        game = create<CLayerGame>("game", "game");
        ASSERT_NE(game, nullptr);
    }
    // Draws stones until one of that letter comes.
    CBlock* spawn(char letter) {
        for (int i = 0; i < 1000; i++) {
            game->SetNewBlock();
            if (game->m_cur->m_letter == letter) return game->m_cur;
        }
        ADD_FAILURE() << "no stone " << letter;
        return game->m_cur;
    }
    void place(CBlock* b, int col, int row) {
        b->m_col = col;
        b->m_row = row;
        b->m_pos = qx3d::CVec2<float>((float)(col * 32), (float)(row * 32));
    }
    // Frames until the stone lands ("drop" posted); the number of frames.
    int fall_until_drop(int limit = 2000) {
        for (int i = 1; i <= limit; i++) {
            size_t before = posted.size();
            frame(game);
            for (size_t k = before; k < posted.size(); k++)
                if (posted[k] == "waveplayer.play drop") return i;
        }
        ADD_FAILURE() << "stone never landed";
        return limit;
    }
    CLayerGame* game = nullptr;
};

TEST_F(GameRules, ShapesAndSpawnColumns) {
    struct Case {
        char letter;
        int width, height, column;
        const char* pattern;
    } cases[] = {
        {'O', 1, 4, 5, "O   O   O   O   "}, {'X', 3, 2, 4, "XX   XX         "},
        {'Y', 3, 2, 4, " YY YY          "}, {'T', 3, 2, 4, " T  TTT         "},
        {'L', 3, 2, 4, "LLL L           "}, {'M', 3, 2, 4, "MMM   M         "},
        {'P', 2, 2, 4, "PP  PP          "}, {'Z', 1, 1, 5, "Z               "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        CBlock* b = spawn(c.letter);
        EXPECT_EQ(b->m_width, c.width);
        EXPECT_EQ(b->m_height, c.height);
        EXPECT_EQ(b->m_col, c.column);
        EXPECT_EQ(b->m_row, 0);
        EXPECT_EQ(b->m_pos.x, c.column * 32.0f);
        EXPECT_EQ(b->m_pos.y, 0.0f);
        EXPECT_STREQ(b->m_pattern, c.pattern);
        EXPECT_TRUE(b->m_visible);
    }
    // The bar turned flat is four wide and starts in column 3.
    CBlock* bar = spawn('O');
    bar->Rotate();
    EXPECT_STREQ(bar->m_pattern, "OOOO            ");
    EXPECT_EQ(spawn('O')->m_col, 3);

    // The choice is spread over all eight shapes.
    int seen[9] = {};
    for (int i = 0; i < 400; i++) {
        game->SetNewBlock();
        seen[CBlock::ShapeOfCode(game->m_cur->m_letter)]++;
    }
    for (int n = 1; n <= 8; n++) EXPECT_GT(seen[n], 20) << n;
}

TEST_F(GameRules, RotationTurnsClockwiseAndNormalises) {
    CBlock* t = spawn('T');
    t->Rotate();
    EXPECT_STREQ(t->m_pattern, "T   TT  T       ");
    EXPECT_EQ(t->m_width, 2);
    EXPECT_EQ(t->m_height, 3);
    for (int k = 0; k < 3; k++) t->Rotate();
    EXPECT_STREQ(t->m_pattern, " T  TTT         ");
}

TEST_F(GameRules, RotationAtTheRightWall) {
    qxgame::pause = true;  // no falling while the keys are tested
    struct Case {
        bool obstacle;
        bool turned;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obstacle);
        CBlock::ClearArr();
        CBlock* bar = spawn('O');
        if (bar->m_width != 1) bar->Rotate();
        place(bar, 9, 5);
        if (c.obstacle) cell(7, 5) = '?';
        posted.clear();
        tap(game, 176);
        if (c.turned) {
            EXPECT_STREQ(bar->m_pattern, "OOOO            ");
            EXPECT_EQ(bar->m_col, 6);
            EXPECT_EQ(bar->m_width, 4);
            EXPECT_EQ(count_posted("waveplayer.play turn"), 1);
        } else {
            EXPECT_STREQ(bar->m_pattern, "O   O   O   O   ");
            EXPECT_EQ(bar->m_col, 9);
            EXPECT_EQ(bar->m_row, 5);
            EXPECT_EQ(bar->m_width, 1);
            EXPECT_EQ(bar->m_height, 4);
            EXPECT_EQ(count_posted("waveplayer.play turn"), 0);
        }
    }
    // A stone whose own place is blocked does not turn.
    CBlock::ClearArr();
    CBlock* bar = spawn('O');
    if (bar->m_width != 1) bar->Rotate();
    place(bar, 2, 5);
    cell(2, 6) = '?';
    EXPECT_EQ(game->move_cur_stone(4), 0);
    EXPECT_EQ(bar->m_width, 1);
}

TEST_F(GameRules, SideMovesStopAtWallsAndBlocks) {
    qxgame::pause = true;
    CBlock* z = spawn('Z');
    place(z, 1, 3);
    tap(game, 65);
    EXPECT_EQ(z->m_col, 0);
    EXPECT_EQ(count_posted("waveplayer.play move"), 1);
    tap(game, 177);
    EXPECT_EQ(z->m_col, 0);
    EXPECT_EQ(count_posted("waveplayer.play move"), 1);
    cell(1, 3) = 'X';
    tap(game, 178);
    EXPECT_EQ(z->m_col, 0);
    EXPECT_EQ(game->move_cur_stone(7), 1);  // unknown kinds do nothing
}

TEST_F(GameRules, LandingAtTheFloorAndHalfSecondLock) {
    send("layer.game.move_speed=1000");
    CBlock* z = spawn('Z');
    fall_until_drop();
    EXPECT_EQ(z->m_row, 19);
    EXPECT_EQ(z->m_pos.y, 608.0f);  // its bottom at 640
    EXPECT_EQ(cell(5, 19), ' ');
    frames(game, 24);  // 0.48 s
    EXPECT_EQ(cell(5, 19), ' ');
    EXPECT_EQ(count_posted("waveplayer.play setblock"), 0);
    frames(game, 3);   // 0.54 s
    EXPECT_EQ(cell(5, 19), 'Z');
    EXPECT_EQ(count_posted("waveplayer.play setblock"), 1);
    EXPECT_EQ(game->m_score, 5);
    EXPECT_EQ(game->m_linesleft, 20);
}

TEST_F(GameRules, AFastStepPastTheFloorStillRestsOnIt) {
    // One step of 31 px from y = 612 (still free: the inner box ends at 639)
    // carries the block's row past the floor; it lands on row 19 all the same.
    send("layer.game.move_speed=1550");
    CBlock* z = spawn('Z');
    z->m_pos.y = 612.0f;
    z->m_row = 19;
    fall_until_drop(5);
    EXPECT_EQ(z->m_row, 19);
    EXPECT_EQ(z->m_pos.y, 608.0f);
    frames(game, 30);
    EXPECT_EQ(cell(5, 19), 'Z');
}

TEST_F(GameRules, SlidingOverAGapRestartsTheLock) {
    send("layer.game.move_speed=1000");
    cell(5, 19) = 'X';
    CBlock* z = spawn('Z');
    fall_until_drop();
    EXPECT_EQ(z->m_pos.y, 576.0f);  // resting on the block
    frames(game, 10);                // 0.2 s into the lock
    tap(game, 65);                   // over the gap at column 4
    EXPECT_EQ(z->m_col, 4);
    int frames_to_land = fall_until_drop(20);
    EXPECT_LE(frames_to_land, 8);
    EXPECT_EQ(z->m_row, 19);
    EXPECT_EQ(z->m_pos.y, 608.0f);
    // A new lock of 0.5 s from the second landing.
    frames(game, 24);
    EXPECT_EQ(cell(4, 19), ' ');
    frames(game, 3);
    EXPECT_EQ(cell(4, 19), 'Z');
    EXPECT_EQ(cell(4, 18), ' ');
    EXPECT_EQ(cell(5, 18), ' ');
}

TEST_F(GameRules, HardDropLandsInTheSameFrame) {
    for (int key : {32, 88}) {
        SCOPED_TRACE(key);
        CBlock::ClearArr();
        CBlock* p = spawn('P');
        posted.clear();
        game->m_locktimer = 0;
        tap(game, key);
        EXPECT_EQ(p->m_pos.y, 576.0f);
        EXPECT_EQ(count_posted("waveplayer.play drop"), 1);
        frames(game, 30);
        EXPECT_EQ(row(19), "    PP    ");
    }
}

// Every hard drop lands in its own frame, also when the fall distance of the
// frame plus the 9000 px of the drop is (nearly) a multiple of a cell, which
// leaves each round of the descent next to nothing to move.
TEST_F(GameRules, HardDropLandsWhateverTheFrameDistance) {
    const float dt = 1.0f / 32;
    for (float move_speed : {768.0f, 784.0f, 800.0f, 1000.0f}) {  // 24, 24.5, 25, 31.25 px a frame
        SCOPED_TRACE(move_speed);
        CBlock::ClearArr();
        qxgame::move_speed = move_speed;
        CBlock* p = spawn('P');
        posted.clear();
        game->m_locktimer = 0;
        fake_keys[88] = 1;
        frame(game, dt);
        fake_keys[88] = 0;
        qxinput_UpdateDevices();  // the release, so the next case presses anew
        EXPECT_EQ(p->m_row, 18);
        EXPECT_EQ(p->m_pos.y, 576.0f);
        EXPECT_EQ(count_posted("waveplayer.play drop"), 1);
    }
}

// A fast step of the accelerated drop (28 to 31 px) from the last free
// position above a settled cell reaches less than 5 px into that cell's row;
// the stone rests on the cell instead of inside it.
TEST_F(GameRules, AFastStepNeverSinksIntoTheStack) {
    for (float step : {28.0f, 29.5f, 31.0f}) {
        SCOPED_TRACE(step);
        CBlock::ClearArr();
        cell(5, 19) = 'X';
        qxgame::move_speed = step / DT;
        CBlock* z = spawn('Z');
        z->m_pos.y = 580.0f;  // inner box down to 607: still free
        z->m_row = 18;
        game->m_locktimer = 0;
        game->m_effecttimer = 0;
        fall_until_drop(5);
        EXPECT_EQ(z->m_row, 18);
        EXPECT_EQ(z->m_pos.y, 576.0f);
        frames(game, 30);
        EXPECT_EQ(cell(5, 19), 'X');
        EXPECT_EQ(cell(5, 18), 'Z');
        EXPECT_EQ(game->m_effecttimer, 0.0f);  // nothing burst
    }
}

// DOWN held for long (also through a pause) lets the drop speed grow without
// bound, up to infinity; every frame still ends, and the stone lands at once.
TEST_F(GameRules, EndlessAccelerationStillEndsEveryFrame) {
    testenv::FrameWatchdog watchdog("GameRules.EndlessAccelerationStillEndsEveryFrame");
    for (int held : {260, 400, 2000}) {  // 5.2 s, 8 s, 40 s
        SCOPED_TRACE(held);
        CBlock::ClearArr();
        qxgame::speed = 1.0f;
        CBlock* z = spawn('Z');
        game->m_locktimer = 0;
        tap(game, 180);
        ASSERT_TRUE(qxgame::pause);
        fake_keys[179] = 1;
        frames(game, held);
        EXPECT_EQ(z->m_pos.y, 0.0f);
        fake_keys[180] = 1;  // unpause, DOWN still held
        posted.clear();
        watchdog.Begin(held);
        frame(game);
        watchdog.End();
        fake_keys[180] = 0;
        fake_keys[179] = 0;
        qxinput_UpdateDevices();
        EXPECT_FALSE(qxgame::pause);
        EXPECT_EQ(z->m_pos.y, 608.0f);
        EXPECT_EQ(count_posted("waveplayer.play drop"), 1);
    }
    // A frame of no time at infinite speed (0 x infinity) is no exception.
    CBlock* z = spawn('Z');
    game->m_locktimer = 0;
    qxgame::speed = INFINITY;
    fake_keys[179] = 1;
    watchdog.Begin(0);
    frame(game, 0.0f);
    watchdog.End();
    fake_keys[179] = 0;
    EXPECT_TRUE(std::isfinite(z->m_pos.y));
    EXPECT_LE(z->m_pos.y, 608.0f);
}

// Two lines at once: 85 points, one pause of 0.9 s, the rows above collapse
// 0.4 s into it.
TEST_F(GameRules, TwoLinesGive85PointsAndOnePause) {
    fill_row(19, " XXXXXXXXX");
    fill_row(18, " XXXXXXXXX");
    fill_row(17, "     T    ");
    CBlock* bar = spawn('O');
    if (bar->m_width != 1) bar->Rotate();
    place(bar, 0, 0);
    tap(game, 32);
    EXPECT_EQ(bar->m_pos.y, 512.0f);
    int n = 0;
    while (game->m_effecttimer <= 0 && n++ < 40) frame(game);
    EXPECT_EQ(game->m_score, 85);
    EXPECT_EQ(game->m_totallines, 2);
    EXPECT_EQ(game->m_linesleft, 18);
    EXPECT_EQ(count_posted("waveplayer.play destroyline"), 2);
    EXPECT_EQ(row(19), "          ");
    EXPECT_EQ(row(18), "          ");
    EXPECT_EQ(row(17), "O    T    ");

    CBlock* next = game->m_cur;
    float y = next->m_pos.y;
    frames(game, 19);  // 0.38 s into the pause
    EXPECT_EQ(row(17), "O    T    ");
    frames(game, 3);   // 0.44 s
    EXPECT_EQ(row(19), "O    T    ");
    EXPECT_EQ(row(18), "O         ");
    EXPECT_EQ(row(17), "          ");
    int frozen = 22;
    while (next->m_pos.y == y && frozen < 200) {
        frame(game);
        frozen++;
    }
    EXPECT_GE(frozen, 44);
    EXPECT_LE(frozen, 47);
    EXPECT_EQ(count_posted("waveplayer.play destroyline"), 2);
    EXPECT_TRUE(root->states.empty());
}

TEST_F(GameRules, LineTargetRunsLinesDone) {
    FILE* f = fopen("state.cfg", "wb");
    ASSERT_NE(f, nullptr);
    fputs("first.line\n@LinesDone\nlinesdone.marker\n", f);
    fclose(f);
    send("layer.game.lines=1");
    EXPECT_EQ(game->m_linesleft, 1);
    fill_row(19, "XXXX XXXXX");
    CBlock* z = spawn('Z');
    EXPECT_EQ(z->m_col, 5);
    place(z, 4, 0);
    tap(game, 32);
    frames(game, 30);
    EXPECT_EQ(game->m_linesleft, 0);
    EXPECT_GT(game->m_effecttimer, 0);
    frames(game, 50);
    EXPECT_EQ(root->received, std::vector<std::string>{"linesdone.marker"});
    EXPECT_GT(game->m_effecttimer, 900);  // frozen until the script switches
    float y = game->m_cur->m_pos.y;
    frames(game, 100);
    EXPECT_EQ(game->m_cur->m_pos.y, y);
    EXPECT_EQ(root->received.size(), 1u);
    remove("state.cfg");
}

// A new stone overlapping settled cells ends the game: it is set, the cells
// under it burst, and 0.9 s later "choose" is requested, once.
TEST_F(GameRules, OverlappingSpawnEndsTheGame) {
    for (int r = 0; r < 4; r++)
        for (int c = 3; c < 7; c++) cell(c, r) = '?';
    int secs = game->m_seconds;
    int n = 0;
    while (!game->m_gameover && n++ < 20) frame(game);
    ASSERT_TRUE(game->m_gameover);
    EXPECT_EQ(count_posted("waveplayer.play gameover"), 1);
    EXPECT_GT(game->m_effecttimer, 0.85f);  // the overlapped cells burst
    EXPECT_TRUE(root->states.empty());
    frames(game, 40);  // 0.8 s
    EXPECT_TRUE(root->states.empty());
    frames(game, 10);
    EXPECT_EQ(root->states, std::vector<std::string>{"choose"});
    frames(game, 200);
    EXPECT_EQ(root->states.size(), 1u);
    EXPECT_EQ(game->m_seconds, secs);  // the clock stopped with the game
}

TEST_F(GameRules, PauseCarriesIntoTheNextGame) {
    CBlock* z = spawn('Z');
    tap(game, 180);
    EXPECT_TRUE(qxgame::pause);
    float y = z->m_pos.y;
    frames(game, 50);
    EXPECT_EQ(z->m_pos.y, y);
    tap(game, 65);  // moving still works
    EXPECT_EQ(z->m_col, 4);
    tap(game, 176);

    send("layer.delete game");
    game = create<CLayerGame>("game", "game");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(qxgame::pause);
    y = game->m_cur->m_pos.y;
    frames(game, 50);
    EXPECT_EQ(game->m_cur->m_pos.y, y);
    tap(game, 180);
    frames(game, 10);
    EXPECT_GT(game->m_cur->m_pos.y, y);
}

// Pausing and going on run the level script's sections "Paused" and
// "Resumed", which show the player that the game stands still.
TEST_F(GameRules, PauseRunsTheLevelScriptsSections) {
    FILE* f = fopen("state.cfg", "wb");
    ASSERT_NE(f, nullptr);
    fputs("first.line\n@Paused\npaused.marker\n@Resumed\nresumed.marker\n", f);
    fclose(f);
    spawn('Z');
    tap(game, 180);
    EXPECT_EQ(root->received, std::vector<std::string>{"paused.marker"});
    frames(game, 20);
    tap(game, 180);
    EXPECT_FALSE(qxgame::pause);
    EXPECT_EQ(root->received, (std::vector<std::string>{"paused.marker", "resumed.marker"}));
    remove("state.cfg");
}

TEST_F(GameRules, ScoreContinuesFromTheScoreVariable) {
    struct Case {
        const char* set;
        int score;
    } cases[] = {{nullptr, 0}, {"varmgr.SCORE=120", 120}, {"varmgr.SCORE=abc", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        if (c.set) root->varmgr.Message(c.set);
        send("layer.delete game");
        game = create<CLayerGame>("game", "game");
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->m_score, c.score);
        posted.clear();
        frame(game);
        EXPECT_EQ(count_posted("varmgr.SCORE=" + std::to_string(c.score)), 1);
    }
}

TEST_F(GameRules, SecondsAndLinesLeftAreShown) {
    CLayerFloatingNumber* time = add<CLayerFloatingNumber>("time");
    CLayerFloatingNumber* left = add<CLayerFloatingNumber>("linesleft");
    send("layer.game.lines=7");
    frames(game, 49);  // 0.98 s
    EXPECT_EQ(game->m_seconds, 0);
    frames(game, 3);
    EXPECT_EQ(game->m_seconds, 1);
    EXPECT_EQ(time->m_value, 1);
    EXPECT_EQ(left->m_value, 7);
    // Layers of another class under those names are left alone.
    send("layer.delete time");
    add<RecordingLayer>("time");
    frames(game, 60);
    EXPECT_EQ(game->m_seconds, 2);
}

TEST_F(GameRules, HeldKeysRepeatAtTicks) {
    qxgame::pause = true;
    CBlock* z = spawn('Z');
    place(z, 8, 2);
    fake_keys[177] = fake_keys[65] = 1;  // a cursor key and its letter partner
    frame(game);
    EXPECT_EQ(z->m_col, 7);  // the press moves once
    int n = 0;
    while (z->m_col == 7 && n++ < 20) frame(game);
    EXPECT_EQ(z->m_col, 5);  // each tick moves twice
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 6);
    fake_keys[177] = fake_keys[65] = 0;
    frame(game);

    fake_keys[170] = 1;
    frames(game, 7);
    fake_keys[170] = 0;
    EXPECT_EQ(root->states, std::vector<std::string>{"levelinit"});
}

TEST_F(GameRules, DownKeyAccelerates) {
    CBlock* z = spawn('Z');
    fake_keys[179] = 1;
    frame(game);
    EXPECT_FLOAT_EQ(qxgame::speed, 4.0f + DT * 16.0f);
    EXPECT_FLOAT_EQ(z->m_pos.y, DT * 31.25f * qxgame::speed);
    frames(game, 10);
    EXPECT_GT(qxgame::speed, 8.0f);
    fake_keys[179] = 0;
    frame(game);
    EXPECT_EQ(qxgame::speed, 1.0f);
}

TEST_F(GameRules, MapRows) {
    struct Case {
        const char* msg;
        const char* row;
    } cases[] = {
        {"layer.game.map=\"ab#~*?.xyz\"", "AB#~*?.XYZ"},
        {"layer.game.map=XX", "XX        "},  // a short row is padded with empty cells
        {"layer.game.map=\"    tt    \"", "    TT    "},
        {"layer.game.map=OOOOOOOOOOOOOO", "OOOOOOOOOO"},
    };
    int r = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        send(c.msg);
        EXPECT_EQ(row(r), c.row);
        r++;
    }
    EXPECT_EQ(qxgame::linecount, 4);
    send("layer.game.map");  // no value: ignored
    EXPECT_EQ(qxgame::linecount, 4);
    for (int k = 4; k < 20; k++) send("layer.game.map=\"          \"");
    send("layer.game.map=ZZZZZZZZZZ");  // the 21st row is row 0 again
    EXPECT_EQ(row(0), "ZZZZZZZZZZ");
    EXPECT_EQ(qxgame::linecount, 21);
}

TEST_F(GameRules, BlockPicturesAndSettings) {
    int pic = picture(0x00FF00);
    ASSERT_EQ(qxgfx_WritePNG(pic, "block_fixture.png"), 0);
    qxgfx_ReleaseGfx(pic);
    send("layer.game.block3.gfx=block_fixture.png");
    EXPECT_GT(game->m_shapes[2]->m_gfx, 0);
    for (const char* bad : {"layer.game.block9.gfx=block_fixture.png", "layer.game.block0.gfx=block_fixture.png",
                            "layer.game.block2=block_fixture.png", "layer.game.blockX.gfx=block_fixture.png"}) {
        send(bad);
    }
    for (int i = 0; i < 8; i++)
        if (i != 2) {
            EXPECT_EQ(game->m_shapes[i]->m_gfx, 0) << i;
        }
    send("layer.game.paralax_factor=0.25");
    EXPECT_EQ(game->m_paralax, 0.25f);
    send("layer.game.move_speed=64");
    EXPECT_EQ(qxgame::move_speed, 64.0f);
    send("layer.game.lines=abc");
    EXPECT_EQ(game->m_linestarget, 20);
    send("layer.game.unknown=1");  // handled, no effect
    remove("block_fixture.png");
}

TEST_F(GameRules, DeleteLinesCollapsesTopmostFirst) {
    fill_row(5, "A         ");
    fill_row(10, "B         ");
    fill_row(12, "C         ");
    game->delete_line(11);
    game->delete_line(13);
    deletelines();
    EXPECT_EQ(row(12), "B         ");
    EXPECT_EQ(row(13), "C         ");
    EXPECT_EQ(row(7), "A         ");
    EXPECT_EQ(row(0), "          ");
    deletelines();  // the queue is empty now
    EXPECT_EQ(row(13), "C         ");
    // Row 0 itself can be removed.
    fill_row(0, "QQQQQQQQQQ");
    game->delete_line(0);
    deletelines();
    EXPECT_EQ(row(0), "          ");
}

}  // namespace

// Endless play: the line target never ends the level, the lines cleared are
// shown, and every `speedup` lines the speed grows up to `speedmax`, the
// section SpeedUp running with each rise.
TEST_F(GameRules, EndlessPlaySpeedsUpAndNeverRunsLinesDone) {
    FILE* f = fopen("state.cfg", "wb");
    ASSERT_NE(f, nullptr);
    fputs("@LinesDone\nlinesdone.marker\n@SpeedUp\nspeedup.marker\n", f);
    fclose(f);
    CLayerFloatingNumber* left = add<CLayerFloatingNumber>("linesleft");
    send("layer.game.lines=1");
    send("layer.game.move_speed=40");
    send("layer.game.endless=true");
    send("layer.game.speedup=2:10");
    send("layer.game.speedmax=55");
    // One line per single block dropped into the gap of the bottom row.
    auto clear_one = [&]() {
        fill_row(19, "XXXX XXXXX");
        CBlock* z = spawn('Z');
        place(z, 4, 0);
        tap(game, 32);
        frames(game, 90);  // lock delay and explosion pause
    };
    const struct { int lines; float speed; int rises; } steps[] = {
        {1, 40, 0}, {2, 50, 1}, {3, 50, 1}, {4, 55, 2}, {5, 55, 2}, {6, 55, 2}};
    for (const auto& s : steps) {
        clear_one();
        EXPECT_EQ(game->m_totallines, s.lines);
        EXPECT_EQ(left->m_value, s.lines);
        EXPECT_EQ(qxgame::move_speed, s.speed) << s.lines << " lines";
        EXPECT_EQ((int)std::count(root->received.begin(), root->received.end(), "speedup.marker"), s.rises);
    }
    EXPECT_LT(game->m_effecttimer, 100);  // never frozen for LinesDone
    EXPECT_EQ(std::count(root->received.begin(), root->received.end(), "linesdone.marker"), 0);
    EXPECT_FALSE(game->m_gameover);
    remove("state.cfg");
}

TEST_F(GameRules, EndlessKeysRefuseBadValues) {
    send("layer.game.speedup=3:12");
    send("layer.game.speedmax=200");
    for (const char* bad : {"layer.game.speedup=0:5", "layer.game.speedup=4", "layer.game.speedup=2:-1",
                            "layer.game.speedup=x", "layer.game.speedmax=-1", "layer.game.endless=maybe"}) {
        send(bad);
        EXPECT_EQ(game->m_speeduplines, 3) << bad;
        EXPECT_EQ(game->m_speedupstep, 12.0f) << bad;
        EXPECT_EQ(game->m_speedmax, 200.0f) << bad;
        EXPECT_FALSE(game->m_endless) << bad;
    }
}
