// Surface layers and the screen background.
#include "frm/qxfrm_background.h"
#include "frm/qxfrm_layersurface.h"
#include "tests/picture/picture_env.h"

namespace picture {
namespace {

using V = std::vector<uint32_t>;

TEST_F(PictureTest, SurfaceFillsItsRectangleAtItsPosition) {
    send("layer.create s class=surface z=0");
    CLayerSurface* s = as<CLayerSurface>("s");
    EXPECT_EQ(s->m_rect.right, 320);
    EXPECT_EQ(s->m_rect.bottom, 240);
    send("layer.s.visible=true");  // no picture needed: black display-sized area
    draw(BLUE);
    EXPECT_EQ(screen(319, 239), BLACK);
    send("layer.s {xysize=100:20;color=0x00ff00;xypos=10:30;");
    draw(BLUE);
    EXPECT_EQ(screen(10, 30), c16(GREEN));
    EXPECT_EQ(screen(109, 49), c16(GREEN));
    EXPECT_EQ(screen(110, 30), c16(BLUE));
    EXPECT_EQ(screen(10, 50), c16(BLUE));
    EXPECT_EQ(screen(9, 30), c16(BLUE));
    // Clipped like any layer.
    send("layer.s.cliprect=50:0,60:240");
    draw(BLUE);
    EXPECT_EQ(screen(49, 35), c16(BLUE));
    EXPECT_EQ(screen(55, 35), c16(GREEN));
    EXPECT_EQ(screen(60, 35), c16(BLUE));
    send("layer.s.xysize=oops");
    send("layer.s.nothing=1");
    EXPECT_EQ(s->m_rect.right, 100);
    EXPECT_TRUE(traced("CLayerSurface(s)\nError:\n.nothing=1"));
}

// A plain surface over the whole display covers it: whatever lies under it
// may be left undrawn. Anything else (an effect, a clip, a scale, a gap at an
// edge) lets the layers under it show.
TEST_F(PictureTest, OnlyAPlainFillOfTheWholeDisplayCoversIt) {
    struct Case {
        const char* keys;
        bool covers;
    };
    const Case cases[] = {
        {"", true},
        {"color=0x123456", true},
        {"xypos=-5:-7;xysize=330:250", true},
        {"visible=false", false},
        {"blitflag=BLIT_FXBLEND;blitfx.fixalpha=1", true},  // black at full strength: opaque
        {"color=0x123456;blitflag=BLIT_FXBLEND;blitfx.fixalpha=1", false},
        {"blitflag=BLIT_FXADD", false},
        {"xypos=1:0", false},
        {"xypos=0:1", false},
        {"xysize=319:240", false},
        {"xysize=320:239", false},
        {"cliprect=0:0,320:240", false},
        {"blitfx.scale_x=2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        send("layer.create cover class=surface z=1");
        send(std::string("layer.cover {visible=true;") + c.keys + ";");
        EXPECT_EQ(as<CLayerSurface>("cover")->CoversFrame(0), c.covers);
        EXPECT_FALSE(as<CLayerSurface>("cover")->CoversFrame(1));  // the front buffer is never drawn into
        EXPECT_EQ(state->factory.CoveringLayer(0) != nullptr, c.covers);
        send("layer.delete cover");
    }
}

// A picture covers the display when it is copied whole and opaque over all
// of it: with a colour key, a hot spot or a position that leaves an edge, or
// as a strip of frames, it does not.
TEST_F(PictureTest, OnlyAnOpaqueCopyOfAWholePictureCoversTheDisplay) {
    const std::string big = solid("big.png", 330, 250, RED);
    struct Case {
        std::string keys;
        bool covers;
    };
    const Case cases[] = {
        {"", true},
        {"xypos=-10:-10", true},
        {"hotxy=10:10", true},
        {"hotxy=-1:0", false},
        {"xypos=1:0", false},
        {"colorkey=0xff00ff", false},
        {"blitflag=BLIT_FXADD", false},
        {"cliprect=0:0,320:240", false},
        {"visible=false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        send("layer.create pic class=image z=1");
        send("layer.pic {gfx=" + big + ";visible=true;" + c.keys + ";");
        EXPECT_EQ(layer("pic")->CoversFrame(0), c.covers);
        send("layer.delete pic");
    }
    send("layer.create small class=image z=1");
    send("layer.small {gfx=" + solid("small.png", 320, 239, RED) + ";visible=true;");
    EXPECT_FALSE(layer("small")->CoversFrame(0));
}

// Under a cover, the frame is the same as with every layer drawn: the layers
// above it still draw, and a layer whose draw does more than paint (here, it
// deletes another layer) still runs.
TEST_F(PictureTest, LayersUnderACoverLeaveTheFrameAsItWas) {
    send("layer.create under class=image z=0");
    send("layer.under {gfx=" + solid("u.png", 40, 40, RED) + ";visible=true;");
    send("layer.create spare class=surface z=0");
    send("layer.create del class=deleter z=0");
    static_cast<Deleter*>(layer("del"))->on_draw = "layer.delete spare";
    send("layer.create cover class=surface z=5");
    send("layer.cover {color=0x00ff00;visible=true;");
    send("layer.create over class=image z=9");
    send("layer.over {gfx=" + solid("o.png", 10, 10, WHITE) + ";xypos=100:100;visible=true;");
    draw(BLUE);
    EXPECT_EQ(screen(0, 0), c16(GREEN));
    EXPECT_EQ(screen(319, 239), c16(GREEN));
    EXPECT_EQ(screen(105, 105), c16(WHITE));
    EXPECT_EQ(layer("spare"), nullptr);
    // The cover half-transparent: the picture under it shows again.
    send("layer.cover {blitflag=BLIT_FXBLEND;blitfx.fixalpha=0.5;");
    draw(BLUE);
    EXPECT_NE(screen(0, 0), c16(GREEN));
    EXPECT_NE(screen(0, 0), screen(100, 50));  // red under the left corner, blue elsewhere
}

// Black blended at full strength leaves black whatever lies under it, so it
// covers like a plain fill; weaker, in another colour or another effect, it
// does not. Either way the frame is the one every layer drawn would give.
TEST_F(PictureTest, BlackBlendedAtFullStrengthCovers) {
    send("layer.create under class=image z=0");
    send("layer.under {gfx=" + solid("u.png", 200, 200, RED) + ";visible=true;");
    send("layer.create over class=image z=9");
    send("layer.over {gfx=" + solid("o.png", 10, 10, WHITE) + ";xypos=100:100;visible=true;");
    struct Case {
        std::string keys;
        bool covers;
    };
    const Case cases[] = {
        {"color=0x000000;blitflag=BLIT_FXBLEND;blitfx.fixalpha=1", true},
        {"color=0x000000;blitflag=BLIT_FXBLEND;blitfx.fixalpha=0.99", false},
        {"color=0x010000;blitflag=BLIT_FXBLEND;blitfx.fixalpha=1", false},
        {"color=0x000000;blitflag=BLIT_FXSUB;blitfx.fixalpha=1", false},
        {"color=0x000000;blitflag=BLIT_FXBLEND;blitfx.fixalpha=1;xysize=320:239", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        send("layer.create cover class=surface z=5");
        send("layer.cover {visible=true;" + c.keys + ";");
        EXPECT_EQ(state->factory.CoveringLayer(0) != nullptr, c.covers);
        draw(BLUE);
        EXPECT_EQ(screen(105, 105), c16(WHITE));
        if (c.covers) {
            EXPECT_EQ(screen(0, 0), BLACK);  // over the picture
            EXPECT_EQ(screen(319, 239), BLACK);  // over the clear
        }
        send("layer.delete cover");
    }
}

class BackgroundTest : public PictureTest {
protected:
    CBackground bg;
    void SetUp() override {
        PictureTest::SetUp();
        CRoot::AddGlobalObject(&bg);
    }
    // One frame of a state: the background first, then the layers.
    void show() {
        state->Draw(0);
    }
    // A 64 x 64 tile: white top-left pixel, red elsewhere.
    std::string tile() {
        V p(64 * 64, RED);
        p[0] = WHITE;
        return png("tile.png", 64, 64, p);
    }
};

TEST_F(BackgroundTest, StartsClearingBlueAndTakesMessagesByName) {
    EXPECT_STREQ(bg.m_name, "background");
    EXPECT_EQ(bg.m_mode, 1);
    fill(0, RED);
    show();
    EXPECT_EQ(screen(0, 0), c16(BLUE));
    EXPECT_EQ(screen(319, 239), c16(BLUE));
    EXPECT_EQ(root.SendMsg("background.color=0x00ff00"), 1);
    show();
    EXPECT_EQ(screen(160, 120), c16(GREEN));
    root.SendMsg("background.mode=NONE");
    fill(0, RED);
    show();
    EXPECT_EQ(screen(160, 120), c16(RED));
    // Visibility does not matter to the background.
    root.SendMsg("background.visible=false");
    root.SendMsg("background.mode=1");
    show();
    EXPECT_EQ(screen(160, 120), c16(GREEN));
}

TEST_F(BackgroundTest, TileCenteredPutsATileInTheMiddle) {
    root.SendMsg(("background.gfx=" + tile()).c_str());
    root.SendMsg("background.mode=TILE_CENTERED");
    show();
    // (320 >> 1) - 32 = 128, (240 >> 1) - 32 = 88.
    EXPECT_EQ(screen(128, 88), c16(WHITE));
    EXPECT_EQ(screen(127, 87), c16(RED));
    EXPECT_EQ(screen(192, 88), c16(WHITE));
    EXPECT_EQ(screen(64, 24), c16(WHITE));
    EXPECT_EQ(screen(0, 0), c16(RED));  // tiles cover everything
    root.SendMsg("background.xypos=10.9:-3.9");
    show();
    EXPECT_EQ(screen(138, 85), c16(WHITE));  // positions are truncated
}

TEST_F(BackgroundTest, TileFromThePosition) {
    root.SendMsg(("background.gfx=" + tile()).c_str());
    root.SendMsg("background.mode=TILE");
    root.SendMsg("background.xypos=10:5");
    show();
    EXPECT_EQ(screen(10, 5), c16(WHITE));
    EXPECT_EQ(screen(74, 69), c16(WHITE));
    EXPECT_EQ(screen(9, 4), c16(RED));
    EXPECT_EQ(screen(0, 0), c16(RED));
}

TEST_F(BackgroundTest, StretchScalesOnce) {
    // 2 x 2 picture: each quarter of the display one colour.
    std::string file = png("four.png", 2, 2, {RED, GREEN, BLUE, WHITE});
    root.SendMsg(("background.gfx=" + file).c_str());
    root.SendMsg("background.mode=STRETCH");
    ASSERT_GT(bg.m_stretchgfx, 3);
    int copy = bg.m_stretchgfx;
    show();
    EXPECT_EQ(screen(0, 0), c16(RED));
    EXPECT_EQ(screen(159, 119), c16(RED));
    EXPECT_EQ(screen(160, 0), c16(GREEN));
    EXPECT_EQ(screen(0, 120), c16(BLUE));
    EXPECT_EQ(screen(319, 239), c16(WHITE));
    // A new picture in this mode rebuilds the same copy.
    root.SendMsg(("background.gfx=" + solid("y.png", 3, 3, YELLOW)).c_str());
    EXPECT_EQ(bg.m_stretchgfx, copy);
    show();
    EXPECT_EQ(screen(0, 0), c16(YELLOW));
    EXPECT_EQ(screen(319, 239), c16(YELLOW));
}

TEST_F(BackgroundTest, PictureModesClearWithoutAPicture) {
    for (const char* mode : {"TILE", "TILE_CENTERED", "STRETCH"}) {
        root.SendMsg((std::string("background.mode=") + mode).c_str());
        fill(0, RED);
        show();
        EXPECT_EQ(screen(5, 5), c16(BLUE)) << mode;
    }
    EXPECT_EQ(bg.m_stretchgfx, 0);  // nothing to scale, nothing made
    // A picture that fails to load: reported, and the background clears.
    root.SendMsg(("background.gfx=" + tile()).c_str());
    std::string missing = prefix + "missing.png";
    root.SendMsg(("background.gfx=" + missing).c_str());
    std::string expect = std::string("frm/qxfrm_background@144\nfile not found:\n\"") +
                         qxfile_GetFullPath(missing.c_str()) + "\"\n";
    EXPECT_NE(log().find(expect), std::string::npos) << log();
    EXPECT_EQ(bg.m_gfx, 0);
    EXPECT_EQ(qxgfx_GetGfxIdx((prefix + "tile.png").c_str()), 0);  // the old one was released
    fill(0, RED);
    show();
    EXPECT_EQ(screen(5, 5), c16(BLUE));
}

TEST_F(BackgroundTest, SnapshotFreezesTheBackBuffer) {
    fill(0, GREEN);
    plot(0, 33, 44, WHITE);
    root.SendMsg("background.mode=SNAPSHOT");
    EXPECT_EQ(px(1, 33, 44), c16(WHITE));
    fill(0, RED);
    show();
    EXPECT_EQ(screen(33, 44), c16(WHITE));
    EXPECT_EQ(screen(0, 0), c16(GREEN));
    // Later frames do not change it.
    fill(0, BLUE);
    qxgfx_FlipScreen(0);
    show();
    EXPECT_EQ(screen(0, 0), c16(GREEN));
}

TEST_F(BackgroundTest, ModeValuesAndBlur) {
    struct Case {
        const char* value;
        int mode;
    } cases[] = {
        {"NONE", 0}, {"CLEAR", 1}, {"TILE", 2}, {"TILE_CENTERED", 3}, {"STRETCH", 4},
        {"SNAPSHOT", 5}, {"2", 2}, {"7", 7}, {"BOGUS", 7}, {"", 7}, {"tile", 7},
    };
    for (const Case& c : cases) {
        root.SendMsg((std::string("background.mode=") + c.value).c_str());
        EXPECT_EQ(bg.m_mode, c.mode) << c.value;
    }
    EXPECT_TRUE(traced("CBackground\nError:\n.mode=BOGUS"));
    fill(0, RED);
    show();  // mode 7 draws nothing
    EXPECT_EQ(screen(5, 5), c16(RED));

    root.SendMsg("background.blitflag=BLIT_FXADD|BLIT_MIRROR_X");
    root.SendMsg("background.blur=0.5");
    EXPECT_EQ(bg.m_blitflags, BLIT_FXBLEND);
    EXPECT_FLOAT_EQ(bg.m_blitfx.fixalpha, 0.5f);
    root.SendMsg("background.blur=1");
    EXPECT_EQ(bg.m_blitflags, 0);
    EXPECT_FLOAT_EQ(bg.m_blitfx.fixalpha, 1.0f);
    root.SendMsg("background.blur=x");
    EXPECT_FLOAT_EQ(bg.m_blitfx.fixalpha, 1.0f);

    // Blurred snapshot: the frozen picture blends over what is there.
    fill(0, WHITE);
    root.SendMsg("background.mode=SNAPSHOT");
    root.SendMsg("background.blur=0.5");
    fill(0, BLACK);
    show();
    uint32_t mid = screen(10, 10);
    EXPECT_NE(mid, BLACK);
    EXPECT_NE(mid, c16(WHITE));
}

// A backdrop partly off the display (the choose screen's, scrolled up): the
// clear is left out where the first layer paints, and the frame is the same
// as with the whole display cleared first, whatever it held before.
TEST_F(BackgroundTest, AClearLeavesOutWhatTheFirstLayerPaints) {
    const std::string pic = solid("back.png", 200, 100, RED);
    struct Case {
        std::string keys;
        bool known;
        _RECT area;
    };
    const Case cases[] = {
        {"xypos=0:-60", true, {0, 0, 200, 40}},
        {"xypos=30:50", true, {30, 50, 230, 150}},
        {"xypos=150:170", true, {150, 170, 320, 240}},
        {"xypos=-10:20;hotxy=5:3", true, {0, 17, 185, 117}},
        {"xypos=400:0", true, {320, 0, 320, 100}},  // off the display: nothing painted
        {"xypos=30:50;colorkey=0xff00ff", false, {}},
        {"xypos=30:50;blitflag=BLIT_FXADD", false, {}},
        {"xypos=30:50;visible=false", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        send("layer.create back class=image z=0");
        send("layer.back {gfx=" + pic + ";visible=true;" + c.keys + ";");
        send("layer.create over class=surface z=1");
        send("layer.over {xysize=8:8;xypos=4:236;color=0x00ff00;visible=true;");
        _RECT area{};
        ASSERT_EQ(state->factory.FirstPaintedArea(0, area), c.known);
        if (c.known) {
            EXPECT_EQ(area.left, c.area.left);
            EXPECT_EQ(area.top, c.area.top);
            EXPECT_EQ(area.right, c.area.right);
            EXPECT_EQ(area.bottom, c.area.bottom);
        }
        fill(0, WHITE);
        bg.Draw(0);
        state->factory.Draw(0);
        std::vector<uint32_t> whole;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) whole.push_back(screen(x, y));
        fill(0, WHITE);
        if (c.known)
            bg.DrawAround(0, area);
        else
            bg.Draw(0);
        state->factory.Draw(0);
        int differ = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) differ += screen(x, y) != whole[y * 320 + x];
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(screen(0, 239), c16(BLUE));
        send("layer.delete back");
        send("layer.delete over");
    }
    // Only the first layer counts: a surface under the picture hides it.
    send("layer.create first class=surface z=-1");
    send("layer.create back class=image z=0");
    send("layer.back {gfx=" + pic + ";visible=true;");
    _RECT area{};
    EXPECT_FALSE(state->factory.FirstPaintedArea(0, area));
}

TEST_F(BackgroundTest, BackgroundDrawsUnderTheLayers) {
    send("layer.create s class=surface z=-5");
    send("layer.s {xysize=10:10;color=0xff0000;visible=true;");
    show();
    EXPECT_EQ(screen(5, 5), c16(RED));
    EXPECT_EQ(screen(15, 15), c16(BLUE));
}

}  // namespace
}  // namespace picture
