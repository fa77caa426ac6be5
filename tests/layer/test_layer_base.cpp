/*
 * Sends text messages to a game state and checks what they do to its layers: order, position,
 * clipping, blit settings, parents, names and deletion. A message passes from TestState to its
 * TestFactory, which makes a TestLayer for the class "test"; the TestLayer then records the keys,
 * draws and actions that reach it. The list of drawn names, the last position and the current
 * state are shared by the whole program, so the fixture resets them around each test. A state must
 * be in place before a message is sent, and a layer must be created before it is addressed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_root.h"

namespace {

// Global because the factory makes the layers and they have no way back to the fixture. SetUp
// empties it.
std::vector<std::string> drawn;  // names of the layers drawn, in order

struct TestLayer : CLayer {
    std::vector<std::string> keys;  // class keys received
    // This class has nothing to load, so it declares itself ready at once.
    TestLayer() { m_ready = true; }
    // Receives the keys that CLayer does not handle itself, still with their leading dot. Each is
    // stored as a string of its own, so the caller's buffer need not outlive the call.
    int ParseMsg(const char* key) override {
        keys.push_back(key);
        return 1;
    }
    void Draw(int) override {
        float x, y;
        // An entry is made only if PrepareDraw agrees to draw, so a hidden layer leaves no trace
        // in the list.
        if (PrepareDraw(x, y)) drawn.push_back(m_name);
    }
    void Action(float dt) override {
        CActor::Action(dt);
        // Counted before the message goes out, because that message may delete this very layer. No
        // member may be touched after it.
        acted++;
        if (delete_on_action) CRoot::HighPriMsg(delete_on_action);
    }
    int acted = 0;
    const char* delete_on_action = nullptr;
};

struct TestFactory : CLayerFactory {
    // Other class names go on to the real factory, so "nosuch" fails just as it would in the game.
    CLayer* CreateAddLayer(const char* cls) override {
        if (strcmp(cls, "test") == 0) return new TestLayer;
        return CLayerFactory::CreateAddLayer(cls);
    }
};

// Messages and actor lookups both go to the factory, a plain member that is destroyed together
// with the state.
struct TestState : CRoot {
    TestFactory factory;
    int Message(const char* msg) override { return factory.Message(msg); }
    CActor* FindActor(const char* name) override { return factory.IsActor(name); }
};

// Whatever name is asked for, the result is a TestState. The static_cast in the fixture's SetUp
// depends on that.
struct Root : CRoot {
    CRoot* CreateStateByName(const char*) override { return new TestState; }
};

class LayerTest : public ::testing::Test {
protected:
    Root root;
    TestState* state = nullptr;
    void SetUp() override {
        CRoot::ResetClassState();
        drawn.clear();
        root.SetNewState("s");
        state = static_cast<TestState*>(root.GetStateObject());
        // Offsets count from this static value, so a position left by an earlier test would shift
        // the expected results.
        CLayer::last_position = qx3d::CVec2<float>(0, 0);
    }
    void TearDown() override {
        // The state was made with new in CreateStateByName and is deleted here by the fixture. The
        // steps after it keep the next test from starting with pointers to this test's objects.
        delete CRoot::m_current_state;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
    }
    void send(const char* msg) { state->SendMsg(msg); }
    // Gives null for an unknown name. The cast holds only for layers created with class=test.
    TestLayer* layer(const char* name) { return static_cast<TestLayer*>(state->factory.FindLayer(name)); }
    std::vector<std::string> names() {
        std::vector<std::string> v;
        for (int i = 0; i < state->factory.m_layers.Count(); i++) v.push_back(state->factory.m_layers[i]->m_name);
        return v;
    }
};

using V = std::vector<std::string>;

// Created with z 0, 5 and 2, the layers have to stand as 0, 2, 5, so a new layer is placed by its
// z and not at the end. Drawing follows the same order once they are made visible.
TEST_F(LayerTest, CreatedLayersAreSortedByZAndInvisibleAtFirst) {
    send("layer.create bg class=test z=0");
    send("layer.create fg class=test z=5");
    send("layer.create mid class=test z=2");
    EXPECT_EQ(names(), (V{"bg", "mid", "fg"}));
    state->factory.Draw(0);
    EXPECT_TRUE(drawn.empty());
    send("layer.*.visible=true");
    state->factory.Draw(0);
    EXPECT_EQ(drawn, (V{"bg", "mid", "fg"}));
}

// One fault in each message: an unknown class, no z, an empty z, nothing at all, an empty class.
// The list must stay empty, so no half-made layer may be left in it.
TEST_F(LayerTest, CreationErrorsCreateNothing) {
    const char* bad[] = {
        "layer.create x class=nosuch z=1",
        "layer.create x class=test",
        "layer.create x class=test z=",
        "layer.create",
        "layer.create x class= z=1",
    };
    for (const char* m : bad) {
        send(m);
        EXPECT_EQ(state->factory.m_layers.Count(), 0) << m;
    }
}

// An offset counts from the position set last, whichever layer it was for. From 10:20, y moves by
// 0:30 to 10:50, and z by 5:0 from there to 15:50.
TEST_F(LayerTest, PositionsAndOffsetsChain) {
    send("layer.create x class=test z=0");
    send("layer.create y class=test z=0");
    send("layer.create z class=test z=0");
    send("layer.x.xypos=10:20");
    send("layer.y.offset=0:30");
    send("layer.z.offset=5:0");
    EXPECT_EQ(layer("y")->m_pos.x, 10);
    EXPECT_EQ(layer("y")->m_pos.y, 50);
    EXPECT_EQ(layer("z")->m_pos.x, 15);
    EXPECT_EQ(layer("z")->m_pos.y, 50);
    // Sets x alone. The shared position then takes 20 from this layer's own y, not the 50 that z
    // left there.
    send("layer.x.xpos=3");
    EXPECT_EQ(CLayer::last_position.x, 3);
    EXPECT_EQ(CLayer::last_position.y, 20);
}

TEST_F(LayerTest, ClipRectangleAndBlitKeys) {
    send("layer.create x class=test z=0");
    TestLayer* x = layer("x");
    send("layer.x.cliprect=10:10,50:60");
    EXPECT_TRUE(x->m_clip);
    EXPECT_EQ(x->m_cliprect.right, 50);
    // A rectangle of four zeros switches clipping off.
    send("layer.x.cliprect=0:0,0:0");
    EXPECT_FALSE(x->m_clip);

    struct Case {
        const char* msg;
        int flags;
    } cases[] = {
        {"layer.x.blitflag=BLIT_SRC_CKEY|BLIT_FXADD", 0x1001},
        {"layer.x.blitflag=17", 17},
        {"layer.x.blitflag=BLIT_COPY", 0},
        {"layer.x.blitflag=BLIT_SRC_CENTERED", (int)0x40000000},
    };
    for (const Case& c : cases) {
        send(c.msg);
        // Each message replaces the flags and adds nothing to the old ones: 17 after 0x1001 gives
        // 17, where merging would give 0x1011.
        EXPECT_EQ(x->m_blitflags, c.flags) << c.msg;
    }
    send("layer.x.blitfx.fixalpha=0.5");
    send("layer.x.blitfx.angle=45");
    send("layer.x.blitfx.scale_x=2");
    send("layer.x.blitfx.color=0xff00ff");
    EXPECT_FLOAT_EQ(x->m_blitfx.fixalpha, 0.5f);
    EXPECT_FLOAT_EQ(x->m_blitfx.angle, 45);
    // The scale is kept in m_scale, not in m_blitfx; PrepareDraw carries it over when the layer is
    // drawn.
    EXPECT_FLOAT_EQ(x->m_scale.x, 2);
    EXPECT_EQ(x->m_blitfx.color, 0xFF00FFu);
}

TEST_F(LayerTest, AddressingByNameAndWildcards) {
    for (const char* n : {"btn1", "btn10", "bg", "b", "other"}) {
        std::string m = std::string("layer.create ") + n + " class=test z=0";
        send(m.c_str());
    }
    send("layer.btn1.visible=true");
    EXPECT_TRUE(layer("btn1")->m_visible);
    EXPECT_FALSE(layer("btn10")->m_visible);
    // The star may stand for nothing at all, so "b*" reaches the layer "b" as well as "bg" and
    // "btn10".
    send("layer.b*.visible=true");
    EXPECT_TRUE(layer("btn10")->m_visible);
    EXPECT_TRUE(layer("bg")->m_visible);
    EXPECT_TRUE(layer("b")->m_visible);
    EXPECT_FALSE(layer("other")->m_visible);
    send("layer.*.visible=toggle");
    EXPECT_FALSE(layer("bg")->m_visible);
    EXPECT_TRUE(layer("other")->m_visible);
    send("layer.btn1 .visible=true");  // blanks between name and key
    EXPECT_TRUE(layer("btn1")->m_visible);
}

TEST_F(LayerTest, BlockAppliesMembersInOrder) {
    send("layer.create x class=test z=0");
    // The missing closing brace is part of the test. Each member gets a dot put in front, so
    // "mine=2" arrives as ".mine=2" and ".custom=1" as "..custom=1". CLayer handles xypos and
    // visible itself, so they do not show up among the class keys.
    send("layer.x  {xypos=1:2;.custom=1;mine=2;visible=true;");
    TestLayer* x = layer("x");
    EXPECT_EQ(x->m_pos.x, 1);
    EXPECT_TRUE(x->m_visible);
    EXPECT_EQ(x->keys, (V{"..custom=1", ".mine=2"}));
}

TEST_F(LayerTest, UnknownKeysGoToTheClass) {
    send("layer.create x class=test z=0");
    send("layer.x.gfx=title.png");
    EXPECT_EQ(layer("x")->keys, (V{".gfx=title.png"}));
}

TEST_F(LayerTest, DeleteByPrefixEvenDuringAPass) {
    for (const char* n : {"a", "b1", "b2", "c"}) {
        std::string m = std::string("layer.create ") + n + " class=test z=0";
        send(m.c_str());
    }
    // Layer a acts first and removes b1 and b2 from the list being walked. The pass must still
    // reach c, and exactly once.
    layer("a")->delete_on_action = "layer.delete b*";
    state->factory.Action(0.1f);
    EXPECT_EQ(names(), (V{"a", "c"}));
    EXPECT_EQ(layer("c")->acted, 1);

    // A layer that deletes itself while acting.
    layer("c")->delete_on_action = "layer.delete c";
    // Layer a still sends its "b*" message in this pass, which now matches nothing.
    state->factory.Action(0.1f);
    EXPECT_EQ(names(), (V{"a"}));
}

TEST_F(LayerTest, SetParentAndDrawingPosition) {
    send("layer.create p class=test z=0");
    send("layer.create k class=test z=1");
    send("layer.p.xypos=100:100");
    send("layer.k.xypos=10:0");
    send("layer.k.setparent=p");
    send("layer.k.setparent=nobody");
    TestLayer* k = layer("k");
    // The unknown name "nobody" leaves the parent set before it in place.
    ASSERT_EQ(k->m_parent, layer("p"));
    layer("p")->SetViewAngleD(90);
    k->m_visible = true;
    float x, y;
    ASSERT_TRUE(k->PrepareDraw(x, y));
    EXPECT_NEAR(x, 100, 1e-4);
    // The child lies 10 to the right of its parent. Turned by 90 degrees that becomes 10
    // downwards, so 100:100 gives 100:110.
    EXPECT_NEAR(y, 110, 1e-4);
    k->SetViewAngleD(30);
    k->m_scale = qx3d::CVec2<float>(2, 2);
    k->PrepareDraw(x, y);
    EXPECT_EQ(k->m_blitflags & (BLIT_ROTATE | BLIT_STRETCH), BLIT_ROTATE | BLIT_STRETCH);
    // The child's own 30 degrees; the parent's 90 turns its position but is not added to this
    // angle.
    EXPECT_NEAR(k->m_blitfx.angle, 30, 1e-3);
    EXPECT_FLOAT_EQ(k->m_blitfx.scale_x, 2);
}

// A parent change takes the layer off its old parent: deleting it and then
// the old parent (or the whole screen) reads no freed memory (the sanitizer
// build checks the reads). Chains are left as they are when a link goes.
TEST_F(LayerTest, ReparentingLeavesNoStaleChild) {
    for (const char* n : {"a", "b", "c", "d"}) send((std::string("layer.create ") + n + " class=test z=0").c_str());
    TestLayer *a = layer("a"), *b = layer("b"), *c = layer("c");
    send("layer.c.setparent=a");
    send("layer.c.setparent=b");
    EXPECT_EQ(c->m_parent, b);
    EXPECT_EQ(a->m_children.Count(), 0);
    ASSERT_EQ(b->m_children.Count(), 1);
    EXPECT_EQ(b->m_children[0], c);
    send("layer.c.setparent=b");  // the same parent again: listed once
    EXPECT_EQ(b->m_children.Count(), 1);
    send("layer.delete c");
    EXPECT_EQ(b->m_children.Count(), 0);
    // By now c is gone, so a reference to it left in a would be read here.
    send("layer.delete a");

    // A chain d -> b -> d and a layer that is its own parent: deleting one
    // link of the chain leaves the other without a parent.
    send("layer.b.setparent=d");
    send("layer.d.setparent=b");
    send("layer.d.setparent=d");
    TestLayer* d = layer("d");
    // Making d its own parent takes it out of b's list. Layer d is now the parent of b and of
    // itself when it is deleted.
    EXPECT_EQ(b->m_children.Count(), 0);
    EXPECT_EQ(d->m_parent, d);
    send("layer.delete d");
    EXPECT_EQ(b->m_parent, nullptr);
    send("layer.delete b");
    EXPECT_EQ(names(), (V{}));
}

TEST_F(LayerTest, LongNamesAreCut) {
    std::string name(100, 'n');
    std::string m = "layer.create " + name + " class=test z=0";
    send(m.c_str());
    ASSERT_EQ(state->factory.m_layers.Count(), 1);
    // 63 of the 100 characters are kept.
    EXPECT_EQ(strlen(state->factory.m_layers[0]->m_name), 63u);
    std::string key = "layer." + name + ".visible=true";
    send(key.c_str());  // the cut name still addresses it by prefix
}

// FindLayer accepts wildcards, but an empty name finds nothing. FindActor goes through IsActor,
// which takes the name literally, so "ti*" matches no actor.
TEST_F(LayerTest, FindLayerAndIsActor) {
    send("layer.create title class=test z=0");
    EXPECT_EQ(state->factory.FindLayer("*"), layer("title"));
    EXPECT_EQ(state->factory.FindLayer("ti*"), layer("title"));
    EXPECT_EQ(state->factory.FindLayer(""), nullptr);
    EXPECT_EQ(state->factory.FindLayer("tx*"), nullptr);
    EXPECT_EQ(state->FindActor("title"), layer("title"));
    EXPECT_EQ(state->FindActor("ti*"), nullptr);
}

}  // namespace

namespace {
// Values beyond the limit stop at it, and 0/0, which is not a number, becomes 0. Fractions are cut
// towards zero: -3.7 gives -3, not -4.
TEST(LayerCoords, ExtremeValuesAreKeptInRange) {
    EXPECT_EQ(qxfrm_ClampCoord(1e10f), 16777216);
    EXPECT_EQ(qxfrm_ClampCoord(-1e10f), -16777216);
    EXPECT_EQ(qxfrm_ClampCoord(0.0f / 0.0f), 0);
    EXPECT_EQ(qxfrm_ClampCoord(-3.7f), -3);
    CLayer l;
    // Sent straight to the layer, without a factory, so the key starts at its dot. The left edge
    // stops at the limit, and the rectangle still counts as set.
    l.Message(".cliprect=-2147483647:0,5:5");
    EXPECT_EQ(l.m_cliprect.left, -16777216);
    EXPECT_TRUE(l.m_clip);
}
}  // namespace
