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
// The mini map stands in the top right corner unless the stone's columns lie
// under it; then in the top left corner.
TEST_F(GameDrawing, MiniMapMovesAsideForTheAim) {
    paint(8, RED);
    paint(2, GREEN);
    cell(0, 19) = 'X';  // shown in the mini map 114 px below its top
    struct Case {
        int col;
        float y;
        int x0;  // where the map stands
    } cases[] = {
        {8, 0, 4},      // under the map's place
        {9, 100, 4},    // still (the columns count down to the bottom)
        {7, 0, 256},    // beside it
        {0, 0, 256},    // in the left corner: the map stays
        {9, 600, 256},  // at the floor, below the map's place
        {9, 400, 4},    // the view follows: from 32 px down to the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        stone(8, c.col, c.y);
        qxgfx_ClearGfx(0, 0, nullptr);
        game->Draw(0);
        int other = c.x0 == 4 ? 256 : 4;
        EXPECT_NE(pixel(c.x0 + 44, 110), 0u);  // the panel
        EXPECT_PRED2(near, pixel(c.x0 + 1, 119), GREEN);  // the settled cell's mark
        EXPECT_EQ(pixel(other + 44, 110), 0u);
    }
    // While the well is frozen for an explosion the stone is not drawn, and
    // the map stays where it was.
    stone(8, 8, 0);
    game->Draw(0);
    game->m_effecttimer = 0.5f;
    stone(8, 0, 0);
    qxgfx_ClearGfx(0, 0, nullptr);
    game->Draw(0);
    EXPECT_NE(pixel(48, 110), 0u);
    EXPECT_EQ(pixel(300, 110), 0u);
}

// The numbers' panel "hud" and the banner stand at their own place, at the
// mirrored place on the other side while the stone's columns lie under it,
// and out of sight when both lie over the aim; they go back afterwards.
TEST_F(GameDrawing, PanelsGiveWayToTheAim) {
    RecordingLayer* hud = add<RecordingLayer>("hud");
    hud->m_pos = qx3d::CVec2<float>(2, 2);
    hud->m_rect = _RECT{0, 0, 92, 90};
    RecordingLayer* banner = add<RecordingLayer>("banner");
    banner->m_pos = qx3d::CVec2<float>(2, 96);
    banner->m_rect = _RECT{0, 0, 200, 40};
    struct Case {
        int col;
        float y;
        float effect;
        float hud_x, banner_x, banner_y;
    } cases[] = {
        {0, 0, 0, 226, 118, 96},       // both move to the other side
        {2, 0, 0, 226, 118, 96},       // columns 64 to 96: both still have room
        {3, 0, 0, 2, -1, -4096},       // the hud is clear of column 3
        {3, 400, 0, 2, -1, -4096},     // the view follows the stone: the same
        {0, 600, 0, 2, 2, 96},         // at the floor, below both (the view ends at 640)
        {0, 0, 0.5f, 2, 2, 96},        // frozen for an explosion: as they were
        {7, 0, 0, 2, 2, 96},           // far enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << " " << c.y);
        stone(8, c.col, c.y);
        game->m_effecttimer = c.effect;
        game->Draw(0);
        EXPECT_EQ(hud->m_pos.x, c.hud_x);
        EXPECT_EQ(hud->m_pos.y, 2);
        if (c.banner_x >= 0) EXPECT_EQ(banner->m_pos.x, c.banner_x);
        EXPECT_EQ(banner->m_pos.y, c.banner_y);
    }
}

// The landing shadow: the stone's cells, faint and framed, where it comes to
// rest; only with the key on.
TEST_F(GameDrawing, ShadowShowsWhereTheStoneLands) {
    paint(8, RED);
    paint(2, GREEN);
    cell(5, 5) = 'X';
    stone(8, 5, 0);
    EXPECT_EQ(game->landing_row(), 4);
    game->Draw(0);
    EXPECT_EQ(pixel(176, 144), 0u);  // off by default
    send("layer.game.shadow=true");
    EXPECT_TRUE(game->m_shadow);
    game->Draw(0);
    uint32_t faint = pixel(176, 144);
    EXPECT_GT(faint >> 16, 0x30u);  // red at about a third
    EXPECT_LT(faint >> 16, 0x80u);
    EXPECT_EQ(faint & 0xFFFF, 0u);
    EXPECT_PRED2(near, pixel(161, 129), 0xE0E0E0);  // its frame
    EXPECT_PRED2(near, pixel(170, 10), RED);        // the stone itself
    // In the mini map too (x0 256, 6 px a cell): the shadow's cell faint.
    uint32_t map = pixel(256 + 5 * 6 + 2, 4 + 4 * 6 + 2);
    EXPECT_GT(map >> 16, 0x60u);  // over the panel's grey of about 0x4C
    EXPECT_LT(map >> 16, 0xC0u);
    send("layer.game.shadow=false");
    qxgfx_ClearGfx(0, 0, nullptr);
    game->Draw(0);
    EXPECT_EQ(pixel(176, 144), 0u);
    send("layer.game.shadow=maybe");  // not a truth value: unchanged
    EXPECT_FALSE(game->m_shadow);
}

// While the landing place lies below the view, a marker stands at the bottom
// edge over the stone's columns.
TEST_F(GameDrawing, MarkerShowsALandingBelowTheView) {
    paint(8, RED);
    send("layer.game.shadow=true");
    stone(8, 5, 0);  // lands on the floor, row 19
    EXPECT_EQ(game->landing_row(), 19);
    game->Draw(0);
    uint32_t bar = pixel(170, 238);
    EXPECT_GT(bar >> 16, 0x80u);  // yellow
    EXPECT_GT((bar >> 8) & 0xFF, 0x80u);
    EXPECT_LT(bar & 0xFF, 0x80u);
    EXPECT_EQ(pixel(130, 238), 0u);  // only over the stone's column
    EXPECT_NE(pixel(167, 228), 0u);  // the arrow on its plate, with the number
    // Once the landing place is in view, no marker.
    cell(5, 6) = 'Z';
    qxgfx_ClearGfx(0, 0, nullptr);
    game->Draw(0);
    EXPECT_EQ(pixel(170, 238), 0u);
}

// A fall's last step may carry the stone up to a step into a settled cell;
// it is drawn at its resting place, and the view follows that place.
TEST_F(GameDrawing, StoneIsNeverDrawnInsideTheStack) {
    paint(8, RED);
    paint(2, GREEN);
    cell(5, 5) = 'X';
    struct Case {
        float y;
        int drawn;
    } cases[] = {{100, 100}, {128, 128}, {132, 128}, {150, 128}, {159, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        CBlock* z = stone(8, 5, c.y);
        EXPECT_EQ(game->drawn_stone_y(), c.drawn);
        qxgfx_ClearGfx(0, 0, nullptr);
        game->Draw(0);
        int yoff = game->scroll_offset();
        EXPECT_EQ(yoff, -(c.drawn - 32));
        EXPECT_PRED2(near, pixel(176, 160 + yoff + 1), GREEN);  // the settled cell's top row
        EXPECT_PRED2(near, pixel(176, c.drawn + yoff + 31), RED);
        EXPECT_EQ(z->m_pos.y, c.y);  // the rules' position is untouched
    }
    // At the floor likewise.
    cell(5, 5) = ' ';
    stone(8, 5, 620);
    EXPECT_EQ(game->drawn_stone_y(), 608);
    // Slid under a ledge, the stone may stand up to 4 px into the ledge's row
    // (the blocks' margin): it is drawn at its own row's top. In the open it
    // is drawn where it is.
    cell(5, 4) = 'X';
    struct Ledge {
        float y;
        int drawn;
    } ledge[] = {{157, 160}, {156, 160}, {163, 163}, {170, 170}};
    for (const Ledge& c : ledge) {
        stone(8, 5, c.y);
        EXPECT_EQ(game->drawn_stone_y(), c.drawn) << c.y;
    }
    cell(5, 4) = ' ';
    stone(8, 5, 157);
    EXPECT_EQ(game->drawn_stone_y(), 157);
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
