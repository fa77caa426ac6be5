// The keys layer: key bindings that post their message once per press.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_layerkeys.h"
#include "frm/qxfrm_root.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "tests/sys/trace_capture.h"

namespace {

// The keyboard as the driver reports it: a test marks the keys that are down and the next device
// update copies them.
unsigned char fake_keys[256];
// Copies without a check, so n may be at most the 256 bytes of fake_keys.
void get_keys(unsigned char* s, int n) { memcpy(s, fake_keys, (size_t)n); }
void get_text(unsigned char* t, int n) {
    if (n > 0) t[0] = 0;
}
void get_position(int* xyz) { xyz[0] = xyz[1] = xyz[2] = 0; }
void get_buttons(unsigned char* s, int n) { memset(s, 0, (size_t)n); }
const qxinput_sDRIVER fake_driver = {get_keys, get_text, get_position, get_buttons};

struct State : CRoot {
    CLayerFactory factory;
    int Message(const char* msg) override { return factory.Message(msg); }
};

class KeysLayer : public ::testing::Test {
protected:
    State state;
    CLayerKeys* keys = nullptr;
    std::optional<TraceCapture> capture;

    void SetUp() override {
        memset(fake_keys, 0, sizeof fake_keys);
        // Allocated here and put on the program-wide device list; TearDown deletes the devices it
        // finds there.
        st_input_devices.PutBack(new input_KeyboardDevice(&fake_driver));
        qxinput_UpdateDevices();
        CRoot::ResetClassState();
        // Both pointers lead to a member of this fixture, not to an allocated state, so TearDown
        // resets them and deletes nothing.
        CRoot::m_current_state = &state;
        CActor::gl_root = &state;
        clear_traces();
        state.SendMsg("layer.create pick class=keys z=0");
        keys = dynamic_cast<CLayerKeys*>(state.factory.FindLayer("pick"));
        ASSERT_NE(keys, nullptr);
    }
    void TearDown() override {
        capture.reset();
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
        while (input_Device* d = st_input_devices.GetBack()) delete d;
        // The key table is global, and a key still down at the end of one test would count as held
        // in the next.
        memset(qxinput_Keys, 0, sizeof qxinput_Keys);
    }
    const std::vector<std::string>& traces() const { return capture->Lines(); }
    // Replacing the capture destroys the old one before the new one is made. That order matters,
    // since the destructor removes the sink that the constructor installs.
    void clear_traces() { capture.emplace(); }
    // One frame with these keys down: the posted messages, oldest first.
    std::vector<std::string> frame(std::vector<int> down = {}) {
        // The list is the whole keyboard for this frame, so a key that is not named is released.
        memset(fake_keys, 0, sizeof fake_keys);
        for (int k : down) fake_keys[k] = 1;
        // The devices come first, because the layer acts on the key state that this call brings up
        // to date.
        qxinput_UpdateDevices();
        keys->Action(0.02f);
        std::vector<std::string> out;
        // Each message taken from the queue belongs to the taker, so it is copied into a string
        // before it is freed.
        while (char* m = CRoot::m_msg_queue.GetFront()) {
            out.push_back(m);
            free(m);
        }
        return out;
    }
};

using V = std::vector<std::string>;

TEST_F(KeysLayer, APressPostsTheBoundMessageOnce) {
    state.SendMsg("layer.pick.press=CursorLeft varmgr.IF LEVEL>1 THEN varmgr.LEVEL--");
    // A key can be given by number as well as by name. The quotes are dropped, while the two
    // blanks inside stay.
    state.SendMsg("layer.pick.press=178 \"out.right  two words\"");
    EXPECT_FALSE(keys->m_visible);
    EXPECT_EQ(frame(), V{});
    // CursorLeft is key 177. The layer is not visible, yet it still posts.
    EXPECT_EQ(frame({177}), V{"varmgr.IF LEVEL>1 THEN varmgr.LEVEL--"});
    EXPECT_EQ(frame({177}), V{});  // held: no new press
    EXPECT_EQ(frame(), V{});
    EXPECT_EQ(frame({177, 178}), (V{"varmgr.IF LEVEL>1 THEN varmgr.LEVEL--", "out.right  two words"}));
    EXPECT_EQ(frame({160}), V{});  // not bound
    EXPECT_TRUE(traces().empty());
}

TEST_F(KeysLayer, RebindingReplacesAndClearRemoves) {
    state.SendMsg("layer.pick.press=CursorRight out.a");
    state.SendMsg("layer.pick.press=CursorRight out.b");
    EXPECT_EQ(keys->m_count, 1);
    EXPECT_EQ(frame({178}), V{"out.b"});
    state.SendMsg("layer.pick.clear");
    // Besides showing that nothing is posted, this frame releases key 178. The next one is then a
    // new press and not a held key.
    EXPECT_EQ(frame(), V{});
    EXPECT_EQ(frame({178}), V{});
}

// The faults are an unknown key name, no message, a key number out of range, an empty value and an
// empty quoted message. Each must give one trace that repeats the key text from ".press" on, and
// bind nothing.
TEST_F(KeysLayer, UnreadableBindingsAreTracedAndIgnored) {
    const char* bad[] = {"layer.pick.press=NoSuchKey out.a", "layer.pick.press=CursorLeft",
                         "layer.pick.press=300 out.a", "layer.pick.press=", "layer.pick.press=12 \"\""};
    for (const char* m : bad) {
        clear_traces();
        state.SendMsg(m);
        ASSERT_EQ(traces().size(), 1u) << m;
        EXPECT_EQ(traces()[0], std::string("CLayerKeys(pick)\nError:\n") + strstr(m, ".press")) << m;
    }
    EXPECT_EQ(keys->m_count, 0);
    // A different key each time, since binding one key again would replace its entry and never
    // fill the table.
    for (int i = 0; i < CLayerKeys::MAX_BINDINGS; i++)
        state.SendMsg(("layer.pick.press=" + std::to_string(i) + " out.k").c_str());
    clear_traces();
    // This must be a key not bound in the loop above, so the test needs MAX_BINDINGS to be at most
    // 100.
    state.SendMsg("layer.pick.press=100 out.one_too_many");
    ASSERT_EQ(traces().size(), 1u);
    EXPECT_EQ(traces()[0], "CLayerKeys(pick)\nError:\n.press=100 out.one_too_many");
    EXPECT_EQ(keys->m_count, CLayerKeys::MAX_BINDINGS);
}

}  // namespace
