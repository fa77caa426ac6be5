// Frame animations (sequence files and strips, timing, loop and toggle, hold
// modes and messages), the animated layer and the multiple-choice button,
// driven by script messages and fake mouse input.
#include <gtest/gtest.h>

#include "frm/qxfrm_anim.h"
#include "frm/qxfrm_button.h"
#include "tests/textlayer/layer_env.h"

using lt::BLACK;

namespace {

// Frame n (1-based) of the test strips is filled with colour(n).
uint32_t colour(int n) { return ((uint32_t)(n * 30 + 20) << 16) | 0x0040FF; }

// Fixture for driving CAnim directly or through layer scripts. Tests tell frames apart by colour:
// make_strip paints cell n with colour(n), and shown_at turns a back-buffer pixel back into n.
class Anim : public lt::LayerTest {
protected:
    // Texts posted since the last call, in order.
    std::vector<std::string> posted() {
        std::vector<std::string> v;
        // GetFront takes the text off the queue, and the taker owns it, so it is copied into the
        // vector before free().
        while (char* m = CRoot::m_msg_queue.GetFront()) {
            v.push_back(m);
            free(m);
        }
        return v;
    }
    std::string make_strip(const char* name, int frames, int w = 8, int h = 8) {
        std::vector<uint32_t> cs;
        for (int n = 1; n <= frames; n++) cs.push_back(colour(n));
        return strip(name, w, h, cs);
    }
    // The frame number whose colour the back buffer shows at (x, y); 0 for none.
    int shown_at(int x, int y) {
        uint32_t c = screen(x, y);
        for (int n = 1; n <= 20; n++)
            if (c == c16(colour(n))) return n;
        return 0;
    }
};

// The files run from x01.png to x10.png without an x00.png, so the list is one virtual entry plus
// ten files, 11 in all. m_frames counts from 0 while SetFrame counts from 1.
TEST_F(Anim, SequenceCountsExistingFilesBehindAVirtualFirstFrame) {
    std::vector<std::string> files;
    for (int i = 1; i <= 10; i++) {
        char name[32];
        snprintf(name, sizeof name, "x%02d.png", i);
        files.push_back(solid(name, 4, 4, colour(i)));
    }
    CAnim a;
    a.SetFile((prefix + "x00.png").c_str());
    ASSERT_EQ(a.GetFrameCount(), 11);
    EXPECT_EQ(std::string(a.m_frames[0]->name), prefix + "x00.png");
    EXPECT_EQ(std::string(a.m_frames[10]->name), prefix + "x10.png");
    EXPECT_EQ(a.GetSequenceFile(0), nullptr);  // the virtual frame shows nothing
    // Number 1 belongs to the virtual frame, so frame 2 shows x01.png with colour(1) and frame 11
    // shows x10.png with colour(10).
    for (int n = 2; n <= 11; n++) {
        a.SetFrame(n);
        a.Update();
        // Without this clear, a frame that drew nothing would leave the previous frame's pixels to
        // be read.
        qxgfx_ClearScreen(BLACK, nullptr);
        a.Draw(0);
        EXPECT_EQ(shown_at(1, 1), n - 1) << "frame " << n;
    }
    EXPECT_EQ(log().find("file not found"), std::string::npos);

    // Without the virtual frame the missing first file ends the list at once.
    CAnim b;
    b.SetVirtualFrame1(false);
    b.SetFile((prefix + "x00.png").c_str());
    EXPECT_EQ(b.GetFrameCount(), 0);
    // A given frame count is taken as it is.
    CAnim c;
    c.SetFrameCount(3);
    c.SetFile((prefix + "x01.png").c_str());
    EXPECT_EQ(c.GetFrameCount(), 3);
    EXPECT_EQ(c.m_frames.Count(), 3);
}

TEST_F(Anim, AtMostOneFramePerCallAndTheTimeKeys) {
    CAnim a;
    a.SetFrameCount(10);
    a.SetAnimTime(1.0f);
    EXPECT_FLOAT_EQ(a.GetFrameTime(), 0.1f);
    a.EnableLoop(true);
    a.Play();
    a.Action(0.0f);  // looping: the first change comes with the next call
    EXPECT_EQ(a.GetFrame(), 1);
    // A frame lasts 1.0 / 10 = 0.1 s. 0.25 s spans two of them, but the call moves one frame and
    // keeps just the 0.05 s remainder; the next calls bring it to 0.09 and then 0.11, which
    // crosses 0.1.
    a.Action(0.25f);
    EXPECT_EQ(a.GetFrame(), 2);
    a.Action(0.04f);  // 0.09 of 0.1 s
    EXPECT_EQ(a.GetFrame(), 2);
    a.Action(0.02f);
    EXPECT_EQ(a.GetFrame(), 3);

    CAnim b;
    b.SetFrameCount(5);
    EXPECT_EQ(b.Message("AnimTime=0.05"), 1);
    // The two getters differ for this short time: the animation time reads back as 0.1, while the
    // frame time still comes from the given value, 0.05 / 5 = 0.01.
    EXPECT_FLOAT_EQ(b.GetAnimTime(), 0.1f);
    EXPECT_FLOAT_EQ(b.GetFrameTime(), 0.01f);
    EXPECT_EQ(b.Message("PlayTime=3"), 1);  // "Play" is found first
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_FLOAT_EQ(b.GetAnimTime(), 0.1f);

    // An animation time of 0 gives frame time 0: a frame per call, no hang.
    CAnim c;
    c.SetFrameCount(3);
    c.SetAnimTime(0);
    c.EnableLoop(true);
    c.Play();
    c.Action(0.01f);
    c.Action(0.01f);
    EXPECT_EQ(c.GetFrame(), 2);
}

// Frame time is 0.4 / 4 = 0.1 s, so each pass after the first moves one frame. The run turns round
// at 4 and at 1 without showing either twice in a row.
TEST_F(Anim, LoopingToggleRunsBackAndForthOnScreen) {
    std::string file = make_strip("strip.png", 4);
    send("layer.create a class=anim z=1");
    send("layer.a.visible=true");
    send("layer.a.xypos=20:30");
    send("layer.a.filetype=HYBRID_FILE");
    send("layer.a.virtFrame1=false");
    send("layer.a.gfx=" + file);
    send("layer.a.frame_cnt=4");
    send("layer.a.loop=true");
    send("layer.a.toggle=true");
    send("layer.a.AnimTime=0.4");
    send("layer.a.Play");
    std::vector<int> seen;
    for (int i = 0; i < 9; i++) {
        frame(0.1f);
        seen.push_back(shown_at(21, 31));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 2, 3}));
    EXPECT_EQ(shown_at(19, 31), 0);  // drawn at the layer's position
}

TEST_F(Anim, EndOfARunHoldsTheLastFrameAndPostsItsMessagesOnce) {
    std::string file = make_strip("strip.png", 3);
    CAnim a;
    a.SetFileType(CAnim::HYBRID_FILE);
    a.SetFile(file.c_str());
    a.SetFrameCount(3);
    a.SetAnimTime(0.3f);
    a.SetHoldMode(CAnim::HOLD_LAST);
    a.SetVirtualFrame1(false);
    ASSERT_EQ(a.Message("StartMsg=varmgr.s=1"), 1);
    ASSERT_EQ(a.Message("EndMsg=varmgr.e=1"), 1);
    ASSERT_EQ(a.Message("FrXMsg=varmgr.x=1"), 1);
    // Fr1Msg appears in neither list below: the run begins on frame 1, moves on to 3 and holds
    // there, so it does not come back to frame 1.
    ASSERT_EQ(a.Message("Fr1Msg=varmgr.f=1"), 1);
    ASSERT_EQ(a.Message("ON 2 DO varmgr.two=1"), 1);
    a.Play();
    // Play posts the start message at once, before any Action; reading it here also keeps it out
    // of the list gathered below.
    EXPECT_EQ(posted(), (std::vector<std::string>{"varmgr.s=1"}));
    std::vector<std::string> all;
    // Eight calls of 0.1 s go well past the 0.3 s run, so a message posted again after the end
    // would show up.
    for (int i = 0; i < 8; i++) {
        a.Action(0.1f);
        for (auto& m : posted()) all.push_back(m);
    }
    EXPECT_EQ(all, (std::vector<std::string>{"varmgr.two=1", "varmgr.e=1", "varmgr.x=1"}));
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(a.GetFrame(), 3);
    a.SetXPos(5);
    a.SetYPos(6);
    qxgfx_ClearScreen(BLACK, nullptr);
    a.Draw(0);
    EXPECT_EQ(shown_at(6, 7), 3);
}

// Starting on frame 2 of 4 keeps the outcomes apart: first is 1, start is 2, current is 3, last is
// 4. HOLD_NONE returns to the start frame but shows nothing, and the bare value 1 leaves the frame
// alone and shows nothing.
TEST_F(Anim, HoldModesAtStop) {
    struct Case {
        int mode;
        int from;  // frame when stopped
        int want;  // frame afterwards
        bool shown;
    } cases[] = {
        {CAnim::HOLD_NONE, 3, 2, false},  {CAnim::HOLD_FIRST, 3, 1, true},
        {CAnim::HOLD_LAST, 2, 4, true},   {CAnim::HOLD_STARTFRAME, 3, 2, true},
        {CAnim::HOLD_ENDFRAME, 3, 3, true}, {CAnim::HOLD_CURRENT, 3, 3, true},
        {1, 3, 3, false},
    };
    std::string file = make_strip("strip.png", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CAnim a;
        a.SetFileType(CAnim::HYBRID_FILE);
        a.SetVirtualFrame1(false);
        a.SetFile(file.c_str());
        a.SetFrameCount(4);
        a.SetFrame(2);
        a.SetHoldMode(c.mode);
        a.Play();  // start frame 2
        // Moved by hand after Play, so the start frame stays 2 while the current frame becomes
        // c.from.
        a.SetFrame(c.from);
        a.Stop();
        EXPECT_EQ(a.GetFrame(), c.want);
        EXPECT_EQ(a.m_current != nullptr, c.shown);
        EXPECT_TRUE(posted().empty());  // no messages on Stop
    }
}

// Step only arms the move. The next Action makes it however little time has passed, here 0.001 s,
// and ends the run, so a full second afterwards changes nothing.
TEST_F(Anim, StepAdvancesOneFrameAndStops) {
    CAnim a;
    a.SetFrameCount(4);
    a.Step();
    EXPECT_EQ(a.GetFrame(), 1);
    a.Action(0.001f);
    EXPECT_EQ(a.GetFrame(), 2);
    EXPECT_FALSE(a.IsPlaying());
    a.Action(1.0f);
    EXPECT_EQ(a.GetFrame(), 2);
}

TEST_F(Anim, KeysInTheirSearchOrderAndBadKeys) {
    CAnim a;
    EXPECT_EQ(a.Message("holdmode=HOLD_LAST"), 1);
    EXPECT_EQ(a.GetHoldMode(), CAnim::HOLD_LAST);
    EXPECT_EQ(a.Message("direction=DIRECTION_DOWN"), 1);
    EXPECT_EQ(a.GetDirection(), CAnim::DIRECTION_DOWN);
    // Fractions are cut toward zero: -3.2 becomes -3, where rounding down would give -4.
    EXPECT_EQ(a.Message("xypos=12.7:-3.2"), 1);
    EXPECT_EQ(a.GetXPos(), 12);
    EXPECT_EQ(a.GetYPos(), -3);
    EXPECT_EQ(a.Message("buffertype=SINGLE_BUFFER"), 1);
    a.SetFrame(0);  // only under UNI_BUFFER
    EXPECT_EQ(a.GetBufferType(), CAnim::SINGLE_BUFFER);
    EXPECT_EQ(a.Message("blitflag=BLIT_SRC_CKEY|BLIT_MIRROR_X"), 1);
    EXPECT_EQ(a.m_blitflags, BLIT_SRC_CKEY | BLIT_MIRROR_X);
    EXPECT_EQ(a.Message("ON 3 DO first"), 1);
    EXPECT_EQ(a.Message("ON 3 DO second"), 1);
    EXPECT_STREQ(a.GetOnMsg(3), "second");
    EXPECT_EQ(a.GetOnMsg(2), nullptr);
    EXPECT_EQ(a.Message("ON 4 DO"), 1);  // nothing to post
    EXPECT_EQ(a.GetOnMsg(4), nullptr);
    EXPECT_EQ(a.Message("nonsense=1"), 0);
    EXPECT_TRUE(traced("CAnim::Message()\nError: invalid params: nonsense=1"));
    a.SetDirection(99);
    EXPECT_TRUE(traced("CAnim::SetDirection()\nError:invalid argument"));
    a.SetFileType(3);
    EXPECT_EQ(a.GetFileType(), CAnim::SEQUENCE_FILE);

    send("layer.create a class=anim z=1");
    send("layer.a.Stop");
    EXPECT_TRUE(layer("a")->m_ready);
    // An unknown key sent through the layer clears m_ready, which the valid Stop had left true;
    // the trace names the layer and keeps the rest of the text from the dot on.
    send("layer.a.bogus");
    EXPECT_FALSE(layer("a")->m_ready);
    EXPECT_TRUE(traced("CLayerAnim(a)\nError:\n.bogus"));
}

TEST_F(Anim, MissingFilesAreReported) {
    CAnim a;
    a.SetFileType(CAnim::HYBRID_FILE);
    a.SetFile((prefix + "none.png").c_str());
    EXPECT_EQ(a.GetFrameCount(), 0);
    EXPECT_NE(log().find("frm/qxfrm_anim@580\nfile not found:\n"), std::string::npos);
    CAnim b;
    b.SetFile((prefix + "plain.png").c_str());  // no number: taken as a strip
    EXPECT_EQ(b.GetFileType(), CAnim::HYBRID_FILE);
    EXPECT_NE(log().find("frm/qxfrm_anim@644"), std::string::npos);
    CAnim c;
    c.SetFrameCount(2);
    c.SetVirtualFrame1(false);
    c.SetFile((prefix + "gone01.png").c_str());
    // With the virtual frame off, entry 0 is gone01.png itself, so the null result comes with a
    // log entry, unlike the silent virtual entry.
    EXPECT_EQ(c.GetSequenceFile(0), nullptr);
    EXPECT_NE(log().find("frm/qxfrm_anim@1011"), std::string::npos);
}

// ---------------------------------------------------------------- button

class Button : public Anim {
protected:
    // Each choice takes two frames, plain then highlighted: choice c uses 2c + 1 and 2c + 2, so
    // six frames make three choices and choice 2 rests on frame 5. The layer's name b is also the
    // variable that holds the choice.
    void make(int frames) {
        std::string file = make_strip("button.png", frames, 20, 10);
        send("layer.create b class=button z=1");
        send("layer.b.visible=true");
        send("layer.b.xypos=100:100");
        send("layer.b.anim.filetype=HYBRID_FILE");
        send("layer.b.anim.gfx=" + file);
        send("layer.b.anim.frame_cnt=" + std::to_string(frames));
        send("layer.b.selectmsg=varmgr.clicked=yes");
    }
    void mouse(int x, int y, bool down) {
        lt::fake.pos[0] = x;
        lt::fake.pos[1] = y;
        lt::fake.buttons[0] = down ? 1 : 0;
        input();
    }
    int frame_now() { return as<CLayerButton>("b")->m_anim.GetFrame(); }
};

TEST_F(Button, ThreeChoicesWrapToTheFirstOnAClick) {
    make(6);
    send("varmgr.b=2");
    mouse(0, 0, false);
    frame(0.01f);
    EXPECT_EQ(frame_now(), 5);
    EXPECT_EQ(shown_at(105, 105), 5);
    mouse(105, 105, false);  // hover: highlighted
    frame(0.01f);
    EXPECT_EQ(frame_now(), 6);
    EXPECT_EQ(shown_at(105, 105), 6);
    mouse(105, 105, true);  // click
    frame(0.01f);
    EXPECT_EQ(frame_now(), 1);  // choice 0
    frame(0.01f);               // posted messages arrive
    EXPECT_EQ(frame_now(), 2);  // highlighted again under the pointer
    EXPECT_EQ(var("b"), "0");
    EXPECT_EQ(var("clicked"), "yes");
    mouse(105, 105, true);  // held: no second step
    frame(0.01f);
    EXPECT_EQ(frame_now(), 2);
    // The button must be seen released before another press counts as a click. This one moves to
    // choice 1, whose highlighted frame is 4 and plain frame is 3.
    mouse(105, 105, false);
    frame(0.01f);
    mouse(105, 105, true);
    frame(0.01f);
    frame(0.01f);
    EXPECT_EQ(var("b"), "1");
    EXPECT_EQ(frame_now(), 4);
    mouse(300, 5, false);  // away: highlight off
    frame(0.01f);
    EXPECT_EQ(frame_now(), 3);
}

TEST_F(Button, WithoutTheVariableItStartsAtChoiceZeroAndSetsIt) {
    make(4);
    mouse(0, 0, false);
    frame(0.01f);
    EXPECT_EQ(frame_now(), 1);
    // The second pass lets the posted start value reach the variable before it is read.
    frame(0.01f);
    EXPECT_EQ(var("b"), "0");
    send("layer.b.whatever=1");
    EXPECT_TRUE(traced("CLayerButton(b)\nError:\n.whatever=1"));
}

}  // namespace
