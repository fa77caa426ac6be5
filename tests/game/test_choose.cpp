// The choose screen's demonstration playfield.
#include "tests/game/playfield_env.h"

using namespace pftest;

namespace {

class ChooseField : public PlayfieldTest {
protected:
    CLayerChoose* make() {
        choose = create<CLayerChoose>("choose", "choose");
        return choose;
    }
    CLayerChoose* choose = nullptr;
};

TEST_F(ChooseField, ConstructionClearsTheGridAndStonesStartTopLeft) {
    // Filling the grid with 'X' first shows that the constructor itself clears it.
    memset(CBlock::m_arr, 'X', sizeof CBlock::m_arr);
    ASSERT_NE(make(), nullptr);
    for (int r = 0; r < 20; r++) EXPECT_EQ(row(r), "          ");
    // Thirty new stones are drawn so that the start position is checked for more than one shape.
    for (int i = 0; i < 30; i++) {
        choose->SetNewBlock();
        EXPECT_EQ(choose->m_cur->m_col, 0);
        EXPECT_EQ(choose->m_cur->m_row, 0);
        EXPECT_EQ(choose->m_cur->m_pos.x, 0.0f);
        EXPECT_EQ(choose->m_cur->m_pos.y, 0.0f);
    }
    send("layer.choose.map=\"x x x x x \"");
    EXPECT_EQ(row(0), "X X X X X ");
    EXPECT_EQ(qxchoose::linecount, 1);
    // Lines are counted in the choose screen's own counter; the level's counter stays untouched.
    EXPECT_EQ(qxgame::linecount, 0);
}

TEST_F(ChooseField, OnlyTurningActsAndNothingIsPosted) {
    make();
    CBlock* b = choose->m_cur;
    // Shapes 'Z' and 'P' are passed over because the check below needs a stone whose pattern
    // changes when it turns.
    while (b->m_letter == 'Z' || b->m_letter == 'P') {
        choose->SetNewBlock();
        b = choose->m_cur;
    }
    for (int key : {177, 178, 65, 66, 32, 88}) tap(choose, key);
    EXPECT_EQ(b->m_col, 0);
    EXPECT_GT(b->m_pos.y, 0.0f);
    // At 31.25 px/s a frame of 0.02 s moves the stone 0.625 px, so eight frames give 5 px. The six
    // taps stay below that, while a hard drop would go far beyond.
    EXPECT_LT(b->m_pos.y, 8 * DT * 31.25f);  // no hard drop
    std::string before = b->m_pattern;
    tap(choose, 176);
    EXPECT_NE(before, b->m_pattern);
    frames(choose, 10);
    EXPECT_TRUE(posted.empty());
    tap(choose, 180);  // pause
    // Read after the tap, since the frame that handles the key may still move the stone.
    float y = b->m_pos.y;
    frames(choose, 20);
    EXPECT_EQ(b->m_pos.y, y);
    tap(choose, 180);
}

TEST_F(ChooseField, LandingStoneBurstsAndTheNextStartsAfterThePause) {
    CLayerSprite* expl = add<CLayerSprite>("explosion");
    expl->m_gfx = picture(0x0000FF, 4, 4);
    expl->m_ready = true;
    make();
    for (int k = 0; k < 8; k++) {
        choose->m_shapes[k]->m_gfx = picture(0xFF0000);
        choose->m_shapes[k]->m_ready = true;
    }
    while (choose->m_cur->m_letter != 'P') choose->SetNewBlock();
    CBlock* p = choose->m_cur;
    // The 'P' stone is two cells high, so it comes to rest in rows 2 and 3 with its top at 2 * 32
    // = 64. The 'X' in column 5 is out of its way and shows that other cells survive the landing.
    cell(0, 4) = '?';
    cell(5, 5) = 'X';
    qxgfx_ClearGfx(0, 0, nullptr);
    choose->Draw(0);
    EXPECT_PRED2(near, pixel(2, 2), 0xFF0000u);  // the falling stone is drawn
    // The limit keeps a stone that fails to land from hanging the test. Falling 64 px at 0.625 px
    // a frame takes about 103 frames, well below 600.
    int n = 0;
    while (choose->m_effecttimer <= 0 && n++ < 600) frame(choose);
    ASSERT_GT(choose->m_effecttimer, 0.0f);
    EXPECT_EQ(p->m_pos.y, 64.0f);  // rested on the block in row 4
    EXPECT_EQ(choose->m_effects.Count(), 8);  // four cells: explosion and debris each
    EXPECT_TRUE(qxchoose::drop);
    EXPECT_EQ(cell(0, 2), ' ');  // the grid is not changed
    EXPECT_EQ(cell(0, 4), '?');
    EXPECT_EQ(cell(5, 5), 'X');
    // Explosion and debris alternate in the list, so index 1 is the first cell's debris and index
    // 2 the second cell's explosion, delayed by 0.005 s. Positions are cell centres, 16 px in from
    // the corner.
    CLayerSprite* d = choose->m_effects[1];
    EXPECT_EQ(d->m_gfx, p->m_gfx);
    EXPECT_EQ(d->m_pos.x, 16.0f);
    EXPECT_EQ(d->m_pos.y, 64 + 16.0f);
    EXPECT_FLOAT_EQ(choose->m_effects[2]->m_wait, 0.005f);

    qxgfx_ClearGfx(0, 0, nullptr);
    choose->Draw(0);
    EXPECT_EQ(pixel(2, 66), 0u);  // the landed stone is no longer drawn
    EXPECT_NE(pixel(18, 82), 0u);  // its debris is

    // 44 frames make 0.88 s and two more 0.92 s, so the pause has to end between these times.
    frames(choose, 44);
    EXPECT_TRUE(qxchoose::drop);
    frames(choose, 2);
    EXPECT_FALSE(qxchoose::drop);
    EXPECT_EQ(choose->m_cur->m_col, 0);
    EXPECT_LT(choose->m_cur->m_pos.y, 2.0f);
    EXPECT_TRUE(posted.empty());
}

TEST_F(ChooseField, WithoutExplosionTheStoneStaysWhereItLanded) {
    make();
    cell(0, 3) = '?';
    while (choose->m_cur->m_letter != 'Z') choose->SetNewBlock();
    CBlock* z = choose->m_cur;
    // 250 frames are 5 s, enough for about 156 px, while the single cell needs 64 px to rest on
    // row 3. The spare time shows that no new stone follows.
    frames(choose, 250);
    EXPECT_EQ(z->m_pos.y, 64.0f);
    EXPECT_EQ(choose->m_cur, z);
    EXPECT_EQ(choose->m_effecttimer, 0.0f);
    EXPECT_EQ(choose->m_effects.Count(), 0);
}

TEST_F(ChooseField, DigitsShowZeroAndNoMiniMap) {
    CLayerSprite* digits[5];
    const char* names[5] = {"score_z1", "score_z2", "score_z3", "score_z4", "score_z5"};
    for (int k = 0; k < 5; k++) {
        digits[k] = add<CLayerSprite>(names[k]);
        digits[k]->m_frame = 7;
    }
    make();
    for (int f = 0; f < 3; f++) {
        frame(choose);
        for (int k = 0; k < 5; k++) EXPECT_EQ(digits[k]->m_frame, 0) << names[k];
        // Spoiling one digit after the first frame proves that zero is written again in later
        // frames, not just once at the start.
        digits[2]->m_frame = 4;
    }
    choose->m_shapes[7]->m_gfx = picture(0xFF0000);
    cell(0, 1) = 'Z';
    qxgfx_ClearGfx(0, 0, nullptr);
    choose->Draw(0);
    // The flag still reacts to a cell high in the well, although no map is drawn here. The second
    // pixel below is where the mark of this cell would lie: x 256 + 2, y 4 + 6 + 2.
    EXPECT_TRUE(qxchoose::minimap_off);
    EXPECT_EQ(pixel(300, 110), 0u);  // no mini-map panel
    EXPECT_EQ(pixel(258, 12), 0u);
    EXPECT_PRED2(near, pixel(2, 34), 0xFF0000u);  // the cell itself
}

// In the level a '#' cell draws and animates the "fall" layer; on this screen the layer gets
// neither call, although it exists before the playfield is made.
TEST_F(ChooseField, SpecialCellsDrawNothing) {
    RecordingLayer* fall = add<RecordingLayer>("fall");
    make();
    cell(0, 0) = '#';
    choose->Draw(0);
    frame(choose);
    EXPECT_TRUE(fall->drawn.empty());
    EXPECT_EQ(fall->actions, 0);
}

}  // namespace

// The title screen's placing keys: stones start at `startrow` (the first one
// too, as long as it has not moved), and with `floor` the well stands still
// with its floor at that display line, wherever the stone is.
TEST_F(ChooseField, StartRowAndFixedFloor) {
    RecordingLayer* bkgnd = add<RecordingLayer>("bkgnd");
    make();
    send("layer.choose.startrow=13");
    EXPECT_EQ(choose->m_cur->m_row, 13);
    EXPECT_EQ(choose->m_cur->m_pos.y, 416.0f);
    // 20 is one past the last row, 19. A rejected value leaves the earlier 13 in force instead of
    // falling back to 0.
    for (const char* bad : {"layer.choose.startrow=20", "layer.choose.startrow=-1", "layer.choose.startrow=x"}) {
        send(bad);
        EXPECT_EQ(choose->m_startrow, 13) << bad;
    }
    frames(choose, 10);
    float y = choose->m_cur->m_pos.y;
    EXPECT_GT(y, 416.0f);
    send("layer.choose.startrow=12");  // the falling stone keeps its place
    EXPECT_EQ(choose->m_cur->m_pos.y, y);
    choose->SetNewBlock();
    EXPECT_EQ(choose->m_cur->m_row, 12);
    EXPECT_EQ(choose->m_cur->m_pos.y, 384.0f);

    // Without the key the view follows the stone.
    choose->Draw(0);
    // The view keeps 32 px above the stone: 32 - 384 = -352.
    EXPECT_EQ(bkgnd->m_pos.y, -352.0f);
    send("layer.choose.floor=212");
    for (float at : {384.0f, 0.0f, 560.0f}) {
        choose->m_cur->m_pos.y = at;
        choose->Draw(0);
        EXPECT_EQ(bkgnd->m_pos.y, -428.0f) << at;
    }
}
