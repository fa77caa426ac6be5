// Drawing of the level playfield: the scroll that follows the stone, the
// background and parallax layers, the cells and special cells, the mini map
// and its fade, and the explosion effects of removed lines.
#include "tests/game/playfield_env.h"

using namespace pftest;

namespace {

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF;

class GameDrawing : public PlayfieldTest {
protected:
    void SetUp() override {
        PlayfieldTest::SetUp();
        fall = add<RecordingLayer>("fall");  // before the game, to be found
        game = create<CLayerGame>("game", "game");
        ASSERT_NE(game, nullptr);
        qxgfx_ClearGfx(0, 0, nullptr);
    }
    // Gives shape n (1 to 8) a plain picture of that colour.
    void paint(int n, uint32_t color) {
        CBlock* b = game->m_shapes[n - 1];
        b->m_gfx = picture(color);
        b->m_ready = true;
    }
    // Makes shape n the current stone at that column and pixel height.
    CBlock* stone(int n, int col, float y) {
        CBlock* b = game->m_shapes[n - 1];
        b->m_col = col;
        b->m_row = (int)(y / 32);
        b->m_pos = qx3d::CVec2<float>((float)(col * 32), y);
        b->m_visible = b->m_ready = true;
        game->m_cur = b;
        return b;
    }
    CLayerGame* game = nullptr;
    RecordingLayer* fall = nullptr;
};

TEST(Scroll, FollowsTheReferenceHeight) {
    qxgfx_displayheight = 240;
    struct Case {
        float h;
        int yoff;
    } cases[] = {{0, 0}, {20, 0}, {32, 0}, {100, -68}, {400, -368}, {600, -400}, {1000, -400}};
    for (const Case& c : cases) EXPECT_EQ(qxplayfield::ScrollOffset(c.h), c.yoff) << c.h;
}

TEST_F(GameDrawing, BackgroundAndParallaxFollowTheScroll) {
    RecordingLayer* bkgnd = add<RecordingLayer>("bkgnd");
    RecordingLayer* paralax = add<RecordingLayer>("paralax_left");
    bkgnd->m_pos.x = 7;
    struct Case {
        float stone_y;
        float effect;
        float holdpos_y;
        const char* factor;
        float bkgnd_y, paralax_y;
    } cases[] = {
        {0, 0, 0, nullptr, 0, 0},
        {600, 0, 0, nullptr, -400, -200},
        {200, 0, 0, "layer.game.paralax_factor=0.25", -168, -42},
        {600, 0.5f, 100, nullptr, -68, -17},  // frozen: the scroll of the explosion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stone_y);
        if (c.factor) send(c.factor);
        stone(8, 5, c.stone_y);
        game->m_effecttimer = c.effect;
        qxgame::holdpos.y = c.holdpos_y;
        game->Draw(0);
        EXPECT_EQ(bkgnd->m_pos.y, c.bkgnd_y);
        EXPECT_EQ(paralax->m_pos.y, c.paralax_y);
        EXPECT_EQ(bkgnd->m_pos.x, 7);
    }
}

TEST_F(GameDrawing, CellsAndStoneAtTheScroll) {
    paint(8, RED);
    paint(2, GREEN);
    cell(2, 19) = 'X';
    CBlock* z = stone(8, 5, 0);
    game->Draw(0);
    EXPECT_PRED2(near, pixel(170, 10), RED);   // the stone at the top, scroll 0
    EXPECT_EQ(pixel(74, 218), 0u);    // the settled cell is below the view

    qxgfx_ClearGfx(0, 0, nullptr);
    z->m_pos.y = 600;
    game->Draw(0);
    EXPECT_PRED2(near, pixel(74, 218), GREEN);  // row 19 at 608 - 400
    EXPECT_PRED2(near, pixel(170, 210), RED);   // the stone at 600 - 400
    EXPECT_EQ(z->m_pos.y, 600.0f);     // restored after drawing
    EXPECT_EQ(z->m_pos.x, 160.0f);
}

// A shape whose picture was never set shows nothing, in the well, as the
// stone and in the mini map (its gfx 0 is the back buffer itself).
TEST_F(GameDrawing, ShapeWithoutPictureDrawsNothing) {
    for (int c = 0; c < 10; c++) cell(c, 5) = 'O';
    stone(1, 5, 100);
    game->Draw(0);
    for (int x = 0; x < 250; x += 10)
        for (int y = 0; y < 240; y += 10) ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
}

TEST_F(GameDrawing, SpecialCellsDrawTheirLayers) {
    cell(1, 0) = '#';
    cell(3, 2) = '#';
    cell(4, 2) = '*';  // no "fall_welle" layer: nothing
    cell(5, 2) = '~';  // no "water" layer: nothing
    stone(8, 5, 0);
    game->Draw(0);
    EXPECT_EQ(fall->drawn, (std::vector<std::pair<int, int>>{{32, 0}, {96, 64}}));
    frame(game);
    EXPECT_EQ(fall->actions, 1);  // animated by the playfield
    // Deleted by a script: the playfield no longer touches it.
    send("layer.delete fall");
    fall = nullptr;
    game->Draw(0);
    frame(game);
}

TEST_F(GameDrawing, MiniMapFadesWhileTheStackIsHigh) {
    paint(8, RED);
    stone(8, 5, 0);
    cell(0, 3) = 'Z';  // y = 96, in the upper half of 240
    game->Draw(0);
    EXPECT_TRUE(qxgame::minimap_off);
    EXPECT_PRED2(near, pixel(258, 24), RED);  // the cell in the mini map, full strength
    uint32_t panel = pixel(300, 110);
    EXPECT_NE(panel, 0u);                   // the white panel added at 0.3
    EXPECT_LT(panel & 0xFF, 0x60u);
    frame(game);
    EXPECT_FLOAT_EQ(qxgame::minimap_fade, 1.0f - DT * 4);
    for (int i = 0; i < 12; i++) {
        game->Draw(0);
        frame(game);
    }
    EXPECT_LT(qxgame::minimap_fade, 0.0f);
    qxgfx_ClearGfx(0, 0, nullptr);
    game->Draw(0);
    EXPECT_EQ(pixel(258, 24), 0u);  // faded out
    EXPECT_EQ(pixel(300, 110), 0u);

    cell(0, 3) = ' ';  // the stack leaves the upper half
    game->Draw(0);
    EXPECT_FALSE(qxgame::minimap_off);
    frame(game);
    EXPECT_EQ(qxgame::minimap_fade, 1.0f);
}

// The mini map gives way while the falling stone, or a cell beside or above
// or below it, lies under it; it is back as soon as the stone moves away.
TEST_F(GameDrawing, MiniMapGivesWayToTheFallingStone) {
    paint(8, RED);
    paint(2, GREEN);
    cell(0, 19) = 'X';  // shown in the mini map at (256, 118)
    struct Case {
        int col;
        float y;
        bool shown;
    } cases[] = {
        {8, 0, false},    // under the panel
        {9, 100, false},  // still under it (the view follows the stone)
        {7, 0, false},    // beside it: the cells around the stone stay clear
        {6, 0, true},     // two columns away
        {5, 600, true},   // at the bottom of the well, far below the panel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        stone(8, c.col, c.y);
        qxgfx_ClearGfx(0, 0, nullptr);
        game->Draw(0);
        EXPECT_EQ(pixel(300, 110) != 0u, c.shown);  // the panel
        EXPECT_EQ(pixel(257, 119) != 0u, c.shown);  // the settled cell's mark
    }
    // While the well is frozen for an explosion the stone is not drawn, and
    // the map is there.
    stone(8, 8, 0);
    game->m_effecttimer = 0.5f;
    qxgfx_ClearGfx(0, 0, nullptr);
    game->Draw(0);
    EXPECT_NE(pixel(300, 110), 0u);
}

// The numbers' panel "hud" moves to the bottom while the falling stone, or a
// cell next to it, lies under its own place, and goes back afterwards.
TEST_F(GameDrawing, NumbersPanelGivesWayToTheFallingStone) {
    RecordingLayer* hud = add<RecordingLayer>("hud");
    hud->m_pos = qx3d::CVec2<float>(2, 2);
    hud->m_rect = _RECT{0, 0, 106, 76};
    struct Case {
        int col;
        float y;
        float effect;
        float hud_y;
    } cases[] = {
        {0, 0, 0, 162},     // under it: to the bottom, as far from it as at home
        {4, 0, 0, 162},     // beside it (column 3 is next to the stone)
        {5, 0, 0, 2},       // far enough
        {0, 600, 0, 2},     // at the floor, far below the panel's place
        {0, 0, 0.5f, 2},    // frozen for an explosion: no stone is drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        stone(8, c.col, c.y);
        game->m_effecttimer = c.effect;
        game->Draw(0);
        EXPECT_EQ(hud->m_pos.y, c.hud_y);
        EXPECT_EQ(hud->m_pos.x, 2);
    }
}

TEST_F(GameDrawing, RemovedLineExplodes) {
    CLayerSprite* expl = add<CLayerSprite>("explosion");
    expl->m_gfx = picture(BLUE, 8, 8);
    expl->m_ready = true;
    paint(2, GREEN);
    int refs = st_static_gfx[game->m_shapes[1]->m_gfx].refcount;
    fill_row(19, "XXXXXXXX#?");
    stone(8, 5, 600);
    EXPECT_EQ(game->check_full_line(), 1);
    EXPECT_EQ(row(19), "          ");
    EXPECT_EQ(count_posted("waveplayer.play destroyline"), 0);
    drain();
    EXPECT_EQ(count_posted("waveplayer.play destroyline"), 1);
    EXPECT_FLOAT_EQ(game->m_effecttimer, 0.9f);
    EXPECT_EQ(qxgame::holdpos.y, 600.0f);
    ASSERT_EQ(game->m_effects.Count(), 20);
    for (int k = 0; k < 10; k++) {
        CLayerSprite* e = game->m_effects[k];  // explosions, columns 9 down to 0
        int c = 9 - k;
        EXPECT_EQ(e->m_gfx, expl->m_gfx);
        EXPECT_FLOAT_EQ(e->m_wait, c * 0.005f);
        EXPECT_EQ(e->m_pos.x, c * 32 + 16.0f);
        EXPECT_EQ(e->m_pos.y, 19 * 32 + 16.0f);
        EXPECT_FLOAT_EQ(e->m_lifetime, 0.6f);
        EXPECT_GE(e->m_frametime, 0.6f / 16);
        EXPECT_LT(e->m_frametime, 0.7f / 16);
        EXPECT_TRUE(e->m_visible);
    }
    for (int c = 0; c < 10; c++) {
        CLayerSprite* d = game->m_effects[10 + c];  // debris, columns 0 to 9
        EXPECT_EQ(d->m_pos.x, c * 32 + 16.0f);
        EXPECT_EQ(d->m_gfx, c < 8 ? game->m_shapes[1]->m_gfx : 0);
        EXPECT_EQ(d->m_lifetime, c < 8 ? 2.0f : 0.0f);
    }
    EXPECT_EQ(st_static_gfx[game->m_shapes[1]->m_gfx].refcount, refs + 8);

    // Drawn while frozen, at the scroll of the explosion (608 - 400).
    game->Draw(0);
    EXPECT_NE(pixel(18, 226), 0u);
    game->m_effecttimer = 0;
    qxgfx_ClearGfx(0, 0, nullptr);
    game->Draw(0);
    EXPECT_EQ(pixel(18, 226), 0u);
    game->m_effecttimer = 0.9f;

    // Debris without a picture goes at once; the rest bursts up, then falls.
    CLayerSprite* d0 = game->m_effects[10];
    frame(game);
    EXPECT_EQ(game->m_effects.Count(), 18);
    frames(game, 5);
    EXPECT_LT(d0->m_pos.y, 624.0f - 40);
    frames(game, 30);  // explosions gone after 0.6 s
    EXPECT_EQ(game->m_effects.Count(), 8);
    EXPECT_GT(d0->m_pos.y, 624.0f);
    frames(game, 70);
    EXPECT_EQ(game->m_effects.Count(), 0);
    EXPECT_EQ(st_static_gfx[game->m_shapes[1]->m_gfx].refcount, refs);
}

TEST_F(GameDrawing, OverlappedCellBursts) {
    paint(3, GREEN);
    cell(4, 7) = 'Y';
    game->drop_stone(4, 7);
    EXPECT_EQ(cell(4, 7), ' ');
    EXPECT_FLOAT_EQ(game->m_effecttimer, 0.9f);
    ASSERT_EQ(game->m_effects.Count(), 1);  // no "explosion" layer: debris only
    EXPECT_EQ(game->m_effects[0]->m_gfx, game->m_shapes[2]->m_gfx);
}

}  // namespace
