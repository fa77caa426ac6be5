// The mouse pointer: hidden at start, "mouse." keys, the fallback cross drawn
// with the primitives, the picture with its hot spot and the button frame,
// the report of a missing picture.
#include <gtest/gtest.h>

#include "frm/qxfrm_mousepointer.h"
#include "tests/textlayer/layer_env.h"

namespace {

const uint32_t GREY = 0x808080;

class Mouse : public lt::LayerTest {
protected:
    void mouse(int x, int y, bool down) {
        lt::fake.pos[0] = x;
        lt::fake.pos[1] = y;
        lt::fake.buttons[0] = down ? 1 : 0;
        input();
    }
    void draw_pointer(CMousePointer& p) {
        qxgfx_ClearScreen(GREY, nullptr);
        p.Draw(0);
    }
};

TEST_F(Mouse, StartsHiddenInTheMiddleOfTheDisplay) {
    CMousePointer p;
    EXPECT_EQ(qxinput_MouseX, 160);
    EXPECT_EQ(qxinput_MouseY, 120);
    EXPECT_FLOAT_EQ(p.m_pos.x, 160);
    draw_pointer(p);
    EXPECT_EQ(screen(160, 120), c16(GREY));

    // Before a display exists the virtual display is 0 x 0.
    int w = qxgfx_VD_w, h = qxgfx_VD_h;
    qxgfx_VD_w = qxgfx_VD_h = 0;
    CMousePointer q;
    EXPECT_EQ(qxinput_MouseX, 0);
    EXPECT_EQ(qxinput_MouseY, 0);
    qxgfx_VD_w = w;
    qxgfx_VD_h = h;
}

TEST_F(Mouse, CrossWithAWhiteBorderAtTheMousePosition) {
    CMousePointer p;
    EXPECT_EQ(p.Message("mouse.xypos=100:80"), 1);
    EXPECT_EQ(qxinput_MouseX, 100);
    EXPECT_EQ(qxinput_MouseY, 80);
    EXPECT_EQ(p.Message("mouse.state=true"), 1);
    EXPECT_FLOAT_EQ(p.m_pos.x, 100);
    EXPECT_FLOAT_EQ(p.m_pos.y, 80);
    draw_pointer(p);
    const int x = 100, y = 80;
    const uint32_t W = c16(lt::WHITE), B = 0, G = c16(GREY);
    // Lines leave out their end point: the black bars are 16 pixels long.
    struct Px {
        int dx, dy;
        uint32_t want;
    } pixels[] = {
        {0, 0, B},   {-8, 0, B},  {7, 0, B},   {0, -8, B},  {0, 7, B},  {-4, 0, B}, {0, 5, B},
        {8, 0, G},   {0, 8, G},
        {-9, 0, W},  {9, 0, W},   {0, -9, W},  {0, 9, W},   {-5, -1, W}, {5, 1, W}, {-1, -5, W},
        {1, 5, W},   {-9, -1, W},   {-10, 0, G}, {10, 0, G}, {0, -10, G}, {0, 10, G},
        {-2, -2, G}, {2, 2, G},
    };
    for (const Px& q : pixels) EXPECT_EQ(screen(x + q.dx, y + q.dy), q.want) << q.dx << "," << q.dy;

    // The mouse moves the pointer through its events.
    mouse(40, 50, false);
    p.Action(0.01f);
    draw_pointer(p);
    EXPECT_EQ(screen(40, 50), B);
    EXPECT_EQ(screen(31, 50), W);
    EXPECT_EQ(screen(100, 80), G);

    p.Message("mouse.state=false");
    draw_pointer(p);
    EXPECT_EQ(screen(40, 50), G);
}

TEST_F(Mouse, PictureWithHotSpotAndTheButtonFrame) {
    // Two 6 x 4 frames: red (normal) and blue (button down).
    std::string file = strip("pointer.png", 6, 4, {lt::RED, lt::BLUE});
    CMousePointer p;
    p.Message(("mouse.anim.gfx=" + file).c_str());
    EXPECT_TRUE(p.m_pointer->m_hasgfx);
    p.Message("mouse.anim.frame_cnt=2");
    p.Message("mouse.hotx=5");
    p.Message("mouse.hoty=3");
    p.Message("mouse.xypos=50:60");
    p.Message("mouse.state=true");
    for (int i = 0; i < 10; i++) p.Action(0.05f);  // the run plays through and holds frame 1
    draw_pointer(p);
    EXPECT_EQ(screen(45, 57), c16(lt::RED));  // top-left at (x - 5, y - 3)
    EXPECT_EQ(screen(50, 60), c16(lt::RED));
    EXPECT_EQ(screen(44, 57), c16(GREY));
    EXPECT_EQ(screen(45, 56), c16(GREY));
    EXPECT_EQ(screen(51, 61), c16(GREY));

    mouse(50, 60, true);
    p.Action(0.01f);
    draw_pointer(p);
    EXPECT_EQ(screen(47, 58), c16(lt::BLUE));
    mouse(50, 60, false);
    p.Action(0.01f);
    draw_pointer(p);
    EXPECT_EQ(screen(47, 58), c16(lt::RED));
}

TEST_F(Mouse, MissingPictureIsReportedAndTheCrossStays) {
    CMousePointer p;
    p.Message(("mouse.anim.gfx=" + prefix + "nothing.png").c_str());
    EXPECT_FALSE(p.m_pointer->m_hasgfx);
    EXPECT_NE(log().find("frm/qxfrm_mousepointer@95\nfile not found:\n\""), std::string::npos);
    p.Message("mouse.state=true");
    draw_pointer(p);
    EXPECT_EQ(screen(160, 120), 0u);
    EXPECT_EQ(screen(151, 120), c16(lt::WHITE));
}

TEST_F(Mouse, OtherTextsAndBadValues) {
    CMousePointer p;
    EXPECT_EQ(p.Message("layer.x.visible=true"), 0);
    EXPECT_EQ(p.Message("mouse.blink=1"), 1);
    EXPECT_TRUE(traced("CMousePointer\nError:\nmouse.blink=1"));
    EXPECT_EQ(p.Message("mouse.xypos=abc"), 1);
    EXPECT_EQ(qxinput_MouseX, 160);
    EXPECT_FLOAT_EQ(p.m_pos.x, 160);
    EXPECT_EQ(p.Message("mouse.hotx=oops"), 1);
    EXPECT_EQ(p.m_pointer->m_hotx, 0);
    EXPECT_EQ(p.Message("mouse.anim.loop=true"), 1);
    EXPECT_TRUE(p.m_pointer->m_anim.IsLoop());
}

}  // namespace
