// Image and sprite layers driven by messages through the root, checked by the
// pixels they leave in the back buffer.
#include "frm/qxfrm_layerimage.h"
#include "frm/qxfrm_layersprite.h"
#include "tests/picture/picture_env.h"

namespace picture {
namespace {

using V = std::vector<uint32_t>;

// The layers are created in the order 0, 5, 2 so that creation order and z order differ. The 8 x 8
// squares start at 0, 4 and 6: (5, 5) lies in red and green and must show green, (6, 6) lies in
// all three and must show blue, the highest z.
TEST_F(PictureTest, LayersDrawInZOrderOnlyWhenVisible) {
    std::string r = solid("r.png", 8, 8, RED), g = solid("g.png", 8, 8, GREEN), b = solid("b.png", 8, 8, BLUE);
    send("layer.create bg class=image z=0");
    send("layer.create fg class=image z=5");
    send("layer.create mid class=image z=2");
    send("layer.bg.gfx=" + r);
    // The brace form applies several keys, split by semicolons, to one layer in a single message.
    send("layer.mid {gfx=" + g + ";xypos=4:4;");
    send("layer.fg.gfx=" + b);
    send("layer.fg.xypos=6:6");
    draw();
    EXPECT_EQ(screen(1, 1), BLACK);  // not visible yet
    // The star addresses every layer at once, here all three of them.
    send("layer.*.visible=true");
    draw();
    EXPECT_EQ(screen(1, 1), c16(RED));
    EXPECT_EQ(screen(5, 5), c16(GREEN));
    EXPECT_EQ(screen(6, 6), c16(BLUE));
    EXPECT_EQ(screen(13, 13), c16(BLUE));
    // Blue starts at 6 and is 8 wide, so 13 is its last pixel and 14 is outside.
    EXPECT_EQ(screen(14, 14), BLACK);
}

// Giving a .colorkey also switches keying on, while .ckEnable=true without a colour keys out
// magenta. A later .ckEnable=false wins over an earlier .colorkey, and loading the picture
// afterwards does not switch it on again. The order of picture and key must make no difference.
TEST_F(PictureTest, ColourKeyIsOffUnlessAskedFor) {
    // Magenta picture with a green pixel at (2, 2); drawn at (10, 10) on blue.
    V pic(16, MAGENTA);
    pic[2 * 4 + 2] = GREEN;
    std::string file = png("key.png", 4, 4, pic);
    struct Case {
        std::vector<std::string> keys;  // in order; "GFX" stands for the picture key
        uint32_t at_magenta, at_green;
    } cases[] = {
        {{"GFX"}, MAGENTA, GREEN},
        {{"GFX", ".ckEnable=true"}, BLUE, GREEN},
        {{".ckEnable=true", "GFX"}, BLUE, GREEN},
        {{".colorkey=0xff00ff", "GFX"}, BLUE, GREEN},
        {{"GFX", ".colorkey=0xff00ff"}, BLUE, GREEN},
        {{"GFX", ".colorkey=0x00ff00"}, MAGENTA, BLUE},
        {{".colorkey=0x00ff00", ".ckEnable=false", "GFX"}, MAGENTA, GREEN},
        {{"GFX", ".colorkey=0xff00ff", ".ckEnable=false"}, MAGENTA, GREEN},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "k" + std::to_string(n++);
        send("layer.create " + name + " class=image z=0");
        send("layer." + name + ".xypos=10:10");
        for (const std::string& k : c.keys)
            send("layer." + name + (k == "GFX" ? ".gfx=" + file : k));
        send("layer." + name + ".visible=true");
        // The display is cleared to blue, so a keyed-out pixel reads as BLUE in the table's
        // expectations.
        draw(BLUE);
        EXPECT_EQ(screen(10, 10), c16(c.at_magenta)) << name;
        EXPECT_EQ(screen(12, 12), c16(c.at_green)) << name;
        // Every case draws at the same place with the same z, so a layer left behind could spoil
        // the next result.
        send("layer.delete " + name);
    }
}

// The hot spot is the picture pixel that lands on the layer's position. With 16:16 at 100:100 the
// top-left corner falls on 100 - 16 = 84 and the last of 32 pixels on 84 + 31 = 115. The white
// pixel at index 16 * 32 + 16 is the hot spot itself.
TEST_F(PictureTest, HotSpotBeforeOrAfterThePicture) {
    V pic(32 * 32, RED);
    pic[16 * 32 + 16] = WHITE;
    std::string file = png("hot.png", 32, 32, pic);
    for (bool before : {true, false}) {
        send("layer.create h class=image z=0");
        if (before) send("layer.h.hotxy=16:16");
        send("layer.h.gfx=" + file);
        if (!before) send("layer.h.hotxy=16:16");
        send("layer.h {xypos=100:100;visible=true;");
        draw();
        EXPECT_EQ(screen(100, 100), c16(WHITE)) << before;
        EXPECT_EQ(screen(84, 84), c16(RED)) << before;
        EXPECT_EQ(screen(83, 83), BLACK) << before;
        EXPECT_EQ(screen(115, 115), c16(RED)) << before;
        EXPECT_EQ(screen(116, 116), BLACK) << before;
        send("layer.delete h");
    }
}

// The clip rectangle is left:top,right:bottom in display pixels, with right and bottom left out.
// 5:6,10:12 therefore keeps columns 5 to 9 and rows 6 to 11 of the 20 x 20 picture.
TEST_F(PictureTest, ClipRectangleCutsThePicture) {
    send("layer.create c class=image z=0");
    send("layer.c {gfx=" + solid("c.png", 20, 20, RED) + ";cliprect=5:6,10:12;visible=true;");
    draw();
    EXPECT_EQ(screen(4, 8), BLACK);
    EXPECT_EQ(screen(5, 6), c16(RED));
    EXPECT_EQ(screen(9, 11), c16(RED));
    EXPECT_EQ(screen(10, 8), BLACK);
    EXPECT_EQ(screen(7, 12), BLACK);
    EXPECT_EQ(screen(7, 5), BLACK);
}

// A gfx value of 0 or 1 copies that buffer instead of loading a file. Each buffer gets its own
// fill and one odd pixel, so a copy from the wrong buffer or with shifted coordinates is noticed.
TEST_F(PictureTest, SnapshotsCopyTheBackOrFrontBuffer) {
    fill(0, GREEN);
    plot(0, 300, 200, RED);
    fill(1, BLUE);
    plot(1, 7, 9, WHITE);
    send("layer.create s0 class=image z=0");
    send("layer.create s1 class=image z=1");
    send("layer.s0.gfx=0");
    send("layer.s1.gfx=1");
    CLayerImage* s0 = as<CLayerImage>("s0");
    CLayerImage* s1 = as<CLayerImage>("s1");
    ASSERT_GT(s0->m_gfx, 3);
    ASSERT_GT(s1->m_gfx, 3);
    EXPECT_NE(s0->m_gfx, s1->m_gfx);
    EXPECT_EQ(qxgfx_GetGfxWidth(s0->m_gfx), 320);
    EXPECT_EQ(qxgfx_GetGfxHeight(s0->m_gfx), 240);
    EXPECT_EQ(px(s0->m_gfx, 300, 200), c16(RED));
    EXPECT_EQ(px(s0->m_gfx, 0, 0), c16(GREEN));
    EXPECT_EQ(px(s1->m_gfx, 7, 9), c16(WHITE));
    send("layer.s0.visible=true");
    // The redraw clears the back buffer first, so the red pixel at (300, 200) can only come from
    // the snapshot.
    draw();
    EXPECT_EQ(screen(300, 200), c16(RED));
    EXPECT_EQ(screen(10, 10), c16(GREEN));
    // Each snapshot is a buffer of its own: taking another keeps the first.
    send("layer.s1.gfx=0");
    EXPECT_NE(as<CLayerImage>("s1")->m_gfx, s0->m_gfx);
}

// A good picture is loaded before the missing one: the failed load must not leave the old picture
// showing, nor keep its reference.
TEST_F(PictureTest, MissingPicturesAreReportedAndDrawNothing) {
    struct Case {
        const char* cls;
        const char* report;
    } cases[] = {
        {"image", "frm/qxfrm_layerimage@214\nfile not found:\n\""},
        {"sprite", "frm/qxfrm_layersprite@248\nfile not found:\n\""},
    };
    for (const Case& c : cases) {
        // The log file is deleted for each class, so the text found below belongs to this pass.
        remove(CDebug::m_filename);
        send(std::string("layer.create m class=") + c.cls + " z=0");
        send("layer.m.gfx=" + solid("ok.png", 4, 4, RED));
        send("layer.m.visible=true");
        send("layer.m.gfx=" + prefix + "nosuch.png");
        // The report names the full path, not the relative name that was sent in the message.
        std::string expect = std::string(c.report) + qxfile_GetFullPath((prefix + "nosuch.png").c_str()) + "\"\n";
        EXPECT_NE(log().find(expect), std::string::npos) << c.cls << "\n" << log();
        EXPECT_FALSE(layer("m")->m_ready) << c.cls;
        draw();
        EXPECT_EQ(screen(0, 0), BLACK) << c.cls;
        // The good picture's reference went back: no layer holds it now.
        EXPECT_EQ(qxgfx_GetGfxIdx((prefix + "ok.png").c_str()), 0) << c.cls;
        send("layer.delete m");
    }
}

// A file that is there but is no PNG picture (a JPEG, a text renamed .png)
// is not reported as missing: the log says what it is.
TEST_F(PictureTest, FilesThatAreNoPicturesAreReportedAsSuch) {
    std::string fake = prefix + "fake.png";
    ASSERT_TRUE(fixture::write_file(fake, std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 'J', 'F', 'I', 'F', 0}));
    for (const char* cls : {"image", "sprite"}) {
        // An emptied log matters here too, because the test also checks that a text is absent.
        remove(CDebug::m_filename);
        send(std::string("layer.create m class=") + cls + " z=0");
        send("layer.m.gfx=" + fake);
        std::string text = log();
        EXPECT_NE(text.find("\nnot a PNG picture:\n\"" + std::string(qxfile_GetFullPath(fake.c_str())) + "\"\n"),
                  std::string::npos)
            << cls << "\n" << text;
        EXPECT_EQ(text.find("file not found"), std::string::npos) << cls << "\n" << text;
        EXPECT_FALSE(layer("m")->m_ready) << cls;
        send("layer.delete m");
    }
}

// Image and sprite layers share one buffer per file, counted by reference. The count of a.png goes
// 2, 2 (the same file again), 1 (i1 changes to b.png), 0 (i2 deleted). Once i1 is gone as well,
// the number of buffers is back where the test began.
TEST_F(PictureTest, PicturesAreSharedAndReleased) {
    std::string a = solid("a.png", 4, 4, RED), b = solid("b.png", 4, 4, GREEN);
    send("layer.create i1 class=image z=0");
    send("layer.create i2 class=sprite z=0");
    send("layer.i1.gfx=" + a);
    send("layer.i2.gfx=" + a);
    int id = as<CLayerImage>("i1")->m_gfx;
    ASSERT_GT(id, 3);
    EXPECT_EQ(as<CLayerSprite>("i2")->m_gfx, id);
    EXPECT_EQ(st_static_gfx[id].refcount, 2);
    send("layer.i1.gfx=" + a);  // the same file again: still one reference per layer
    EXPECT_EQ(st_static_gfx[id].refcount, 2);
    send("layer.i1.gfx=" + b);
    EXPECT_EQ(st_static_gfx[id].refcount, 1);
    send("layer.delete i2");
    EXPECT_EQ(st_static_gfx[id].refcount, 0);
    send("layer.delete i1");
    EXPECT_EQ(qxgfx_GetNumGfx(), base_gfx);
}

// Each bad key goes to both classes, including the frame keys that matter to the sprite. The good
// pictures are loaded first so that the empty .gfx= has something it could wrongly drop.
TEST_F(PictureTest, BadValuesAndUnknownKeysChangeNothing) {
    std::string file = solid("p.png", 4, 4, RED);
    send("layer.create i class=image z=0");
    send("layer.create s class=sprite z=0");
    send("layer.i.gfx=" + file);
    send("layer.s.gfx=" + file);
    const char* keys[] = {".hotxy=12", ".ckEnable=maybe", ".colorkey", ".gfx=", ".nosuchkey=1",
                          ".frame_cnt=x", ".wait=", ".frame_time=soon"};
    for (const char* k : keys) {
        send(std::string("layer.i") + k);
        send(std::string("layer.s") + k);
    }
    CLayerImage* i = as<CLayerImage>("i");
    CLayerSprite* s = as<CLayerSprite>("s");
    EXPECT_EQ(i->m_hotxy.x, 0);
    EXPECT_FALSE(i->m_ckenable);
    EXPECT_FALSE(i->m_haskey);
    EXPECT_GT(i->m_gfx, 3);
    EXPECT_EQ(s->m_framecnt, 0);
    // The sprite was never given a valid frame time, so 0.2 is the value it starts with.
    EXPECT_FLOAT_EQ(s->m_frametime, 0.2f);
    EXPECT_EQ(s->m_wait, 0);
    EXPECT_TRUE(traced("CLayerImage(i)\nError:\n.nosuchkey=1"));
    EXPECT_TRUE(traced("CLayerSprite(s)\nError:\n.frame_time=soon"));
}

// A strip of four 8 x 8 frames: red, green, blue, white.
class SpriteTest : public PictureTest {
protected:
    std::string strip() {
        V p;
        // Each colour fills 64 pixels, which is 8 full rows of 8, so the frames lie one below the
        // other in an 8 x 32 picture.
        for (uint32_t c : {RED, GREEN, BLUE, WHITE}) p.insert(p.end(), 64, c);
        return png("strip.png", 8, 32, p);
    }
    // The colour of the sprite's frame as drawn this frame at (20, 20).
    uint32_t shown(float dt) {
        frame(dt);
        return screen(20, 20);
    }
};

TEST_F(SpriteTest, FramesAdvanceAtMostOncePerFrame) {
    send("layer.create s class=sprite z=0");
    send("layer.s {gfx=" + strip() + ";frame_cnt=4;frame_time=0.1;xypos=20:20;visible=true;");
    // A plain draw passes no time, so the sprite is still on its first frame.
    draw();
    EXPECT_EQ(screen(20, 20), c16(RED));
    EXPECT_EQ(screen(20, 28), BLACK);  // one frame high
    std::vector<uint32_t> seen;
    for (int i = 0; i < 5; i++) seen.push_back(shown(0.1f));
    EXPECT_EQ(seen, (V{c16(GREEN), c16(BLUE), c16(WHITE), c16(RED), c16(GREEN)}));
    // A long frame still steps once; the rest of the time is kept for later.
    seen.clear();
    for (int i = 0; i < 3; i++) seen.push_back(shown(0.25f));
    EXPECT_EQ(seen, (V{c16(BLUE), c16(WHITE), c16(RED)}));
    // Each step adds 0.25 and takes off one frame time of 0.1, so the timer holds 0.15, 0.30 and
    // then 0.45.
    EXPECT_NEAR(as<CLayerSprite>("s")->m_frametimer, 0.45f, 1e-5);
}

// Three frames of 0.5 make 1.5 of the 2 seconds, so the sprite stays hidden, unmoved and on frame
// 0. The fourth reaches 2.0 and ends the wait.
TEST_F(SpriteTest, WaitHidesTheSpriteAndHoldsItsScript) {
    send("layer.create s class=sprite z=0");
    send("layer.s {wait=2;gfx=" + strip() + ";frame_cnt=4;frame_time=0.1;xypos=20:20;visible=true;");
    send("layer.s.script=parse=\"set position=40:40\"");
    CLayerSprite* s = as<CLayerSprite>("s");
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(shown(0.5f), BLACK) << i;
        EXPECT_EQ(s->m_pos.x, 20) << i;
        EXPECT_EQ(s->m_frame, 0) << i;
    }
    // The wait ends in this frame: shown at its current frame, nothing else yet.
    EXPECT_EQ(shown(0.5f), c16(RED));
    EXPECT_EQ(s->m_pos.x, 20);
    // Only now do the script and the frame timer run: 0.1 is one full frame time, so the sprite
    // goes from red to green and jumps to 40:40. Time spent waiting does not count towards the
    // animation.
    frame(0.1f);
    EXPECT_EQ(s->m_pos.x, 40);
    EXPECT_EQ(screen(40, 40), c16(GREEN));
}

TEST_F(SpriteTest, SpriteIsNeverStretchedAndCutsOnlyStrips) {
    // A plain picture (no frame count) keeps drawing whole while the timer runs.
    send("layer.create p class=sprite z=0");
    send("layer.p {gfx=" + solid("plain.png", 8, 16, YELLOW) + ";xypos=0:0;visible=true;");
    // These 1.5 seconds are well over the default frame time, yet with a frame count of 0 the
    // frame must not move.
    for (int i = 0; i < 5; i++) frame(0.3f);
    EXPECT_EQ(as<CLayerSprite>("p")->m_frame, 0);
    // Row 15 is the last of the 16, so the picture was not cut into frames.
    EXPECT_EQ(screen(0, 15), c16(YELLOW));
    // Scale is ignored; hot spot, colour key and clipping work as for images.
    send("layer.create s class=sprite z=1");
    // One 8 x 8 frame with its hot spot at 4:4 covers 96 to 103. If the scale of 3 set below took
    // effect, it would reach beyond 104.
    send("layer.s {gfx=" + strip() + ";frame_cnt=4;hotxy=4:4;xypos=100:100;visible=true;");
    send("layer.s.blitfx.scale_x=3");
    send("layer.s.blitfx.scale_y=3");
    draw();
    EXPECT_EQ(screen(96, 96), c16(RED));
    EXPECT_EQ(screen(103, 103), c16(RED));
    EXPECT_EQ(screen(104, 104), BLACK);
    EXPECT_EQ(as<CLayerSprite>("s")->m_blitflags & BLIT_STRETCH, 0);
}

TEST_F(SpriteTest, CloneCopiesEverythingButScriptAndLinks) {
    send("layer.create p class=image z=0");
    send("layer.create s class=sprite z=7");
    send("layer.s {gfx=" + strip() + ";frame_cnt=4;frame_time=0.1;xypos=20:20;visible=true;colorkey=0xffffff;");
    send("layer.s.script=parse=\"set position=60:60\"");
    send("layer.s.setparent=p");
    send("layer.s.blitflag=BLIT_FXADD");
    frame(0.1f);  // frame 1; the script has moved it
    CLayerSprite* s = as<CLayerSprite>("s");
    // The script moved the sprite to 60:60; it is put back so that the clone's position and the
    // draw below use known coordinates.
    s->m_pos = qx3d::CVec2<float>(20, 20);
    CLayerSprite* c = s->CreateClone();
    EXPECT_EQ(c->m_gfx, s->m_gfx);
    // The clone holds a reference of its own to the shared picture, so either sprite may be
    // deleted first.
    EXPECT_EQ(st_static_gfx[s->m_gfx].refcount, 2);
    EXPECT_STREQ(c->m_name, "s");
    EXPECT_EQ(c->m_namelen, 1);
    EXPECT_EQ(c->m_zorder, 7);
    EXPECT_EQ(c->m_frame, 1);
    EXPECT_EQ(c->m_framecnt, 4);
    EXPECT_FLOAT_EQ(c->m_frametime, 0.1f);
    EXPECT_EQ(c->m_blitflags, BLIT_FXADD);
    EXPECT_TRUE(c->m_visible && c->m_ready && c->m_haskey);
    EXPECT_EQ(c->m_colorkey, WHITE);
    EXPECT_EQ(c->m_parent, nullptr);
    EXPECT_EQ(c->m_skript.Count(), 0);
    EXPECT_EQ(c->m_curaction, nullptr);
    EXPECT_EQ(c->m_pos.x, 20);
    // The id is kept because s is gone after the delete message.
    int id = s->m_gfx;
    send("layer.delete s");
    // The clone has the same name but is not in the factory's list, so the message deletes the
    // original alone.
    EXPECT_EQ(st_static_gfx[id].refcount, 1);
    qxgfx_ClearScreen(BLACK, nullptr);
    // Without the copied additive flag the frame is drawn as a plain copy.
    c->m_blitflags = 0;
    c->Draw(0);
    EXPECT_EQ(screen(20, 20), c16(GREEN));
    // The caller owns the clone and must delete it, which gives back the last reference to the
    // strip.
    delete c;
    EXPECT_EQ(qxgfx_GetNumGfx(), base_gfx);
}

// Layers may be removed while the factory walks its list. The deleter k has z=1, so its draw comes
// after a and before b2 and c: the pass must cope with losing b2, which it has not reached yet,
// and still go on to c.
TEST_F(PictureTest, ScriptedSceneWithDeletionDuringPasses) {
    std::string r = solid("r.png", 10, 10, RED), g = solid("g.png", 10, 10, GREEN);
    std::string script =
        "layer.create a class=image z=0\n"
        "layer.create b1 class=image z=1\n"
        "layer.create b2 class=sprite z=2\n"
        "layer.create c class=image z=3\n"
        "layer.create k class=deleter z=1\n"
        "layer.a.gfx=" + r + "\n"
        "layer.b*.gfx=" + g + "\n"
        "layer.b*.xpos=20\n"
        "layer.c.gfx=" + r + "\n"
        "layer.c.xpos=40\n"
        "layer.*.visible=true\n";
    std::vector<char> text(script.begin(), script.end());
    // The script buffer ends in a zero, but the end pointer passed below points at that zero, not
    // past it.
    text.push_back(0);
    state->ExecuteMemory(text.data(), text.data() + script.size(), nullptr);
    ASSERT_EQ(state->factory.m_layers.Count(), 5);
    frame(0.1f);
    EXPECT_EQ(screen(25, 5), c16(GREEN));
    int gid = qxgfx_GetGfxIdx(g.c_str());
    EXPECT_EQ(st_static_gfx[gid].refcount, 2);

    // The deleter removes every b* layer in the middle of the drawing pass.
    static_cast<Deleter*>(layer("k"))->on_draw = "layer.delete b*";
    frame(0.1f);
    // a, c and k are left.
    EXPECT_EQ(state->factory.m_layers.Count(), 3);
    EXPECT_EQ(screen(5, 5), c16(RED));
    // c comes after the deleted layers in z order, so its red shows that the pass ran to the end.
    EXPECT_EQ(screen(45, 5), c16(RED));
    EXPECT_EQ(qxgfx_GetGfxIdx(g.c_str()), 0);  // both references given back
    static_cast<Deleter*>(layer("k"))->on_draw = nullptr;

    // And during the action pass.
    static_cast<Deleter*>(layer("k"))->on_action = "layer.delete c";
    frame(0.1f);
    EXPECT_EQ(state->factory.m_layers.Count(), 2);
    // The action pass runs before the drawing, so c is already missing from this same frame.
    EXPECT_EQ(screen(45, 5), BLACK);
}

}  // namespace
}  // namespace picture
