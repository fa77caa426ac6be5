// Shared set-up of the playfield tests: the graphics library on SDL's dummy
// driver (320 x 240 x 16), a keyboard device fed from a table the test sets,
// and a root whose state is itself: it owns a layer factory that also knows
// the playfield classes, answers variables from a variable manager and
// records the states requested, the lines its scripts send and everything the
// layers post.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_root.h"
#include "frm/qxfrm_varmgr.h"
#include "game/layerchoose.h"
#include "game/layergame.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "sys/qxirq.h"
#include "tests/lib/display.h"

namespace pftest {

inline unsigned char fake_keys[256];
inline void get_keys(unsigned char* s, int n) { memcpy(s, fake_keys, (size_t)n); }
inline void get_text(unsigned char* t, int n) {
    if (n > 0) t[0] = 0;
}
inline void get_position(int* xyz) { xyz[0] = xyz[1] = xyz[2] = 0; }
inline void get_buttons(unsigned char* s, int n) { memset(s, 0, (size_t)n); }
inline const qxinput_sDRIVER fake_driver = {get_keys, get_text, get_position, get_buttons};

struct TestFactory : CLayerFactory {
    CLayer* CreateAddLayer(const char* cls) override {
        if (CLayer* l = CLayerFactory::CreateAddLayer(cls)) return l;
        if (strcmp(cls, "game") == 0) return new CLayerGame();
        if (strcmp(cls, "choose") == 0) return new CLayerChoose();
        return nullptr;
    }
};

struct TestRoot : CRoot {
    TestFactory factory;
    CVarMgr varmgr;
    std::vector<std::string> states;    // SetNewState requests
    std::vector<std::string> received;  // texts routed to the state, but layer messages

    CActor* FindActor(const char* name) override { return factory.FindLayer(name); }
    int TranslateVar(char* name) override { return varmgr.TranslateVar(name); }
    void SetNewState(const char* name) override { states.push_back(name); }
    int Message(const char* msg) override {
        if (CRoot::Message(msg)) return 1;
        if (strncmp(msg, "layer.", 6) != 0) received.push_back(msg);
        return factory.Message(msg);
    }
};

// A layer that records where it is drawn and how often it acts.
struct RecordingLayer : CLayer {
    std::vector<std::pair<int, int>> drawn;
    int actions = 0;
    void Action(float dt) override { actions++; }
    void Draw(int dest) override { drawn.push_back({(int)m_pos.x, (int)m_pos.y}); }
    int ParseMsg(const char*) override { return 1; }
};

class PlayfieldTest : public ::testing::Test {
protected:
    static constexpr float DT = 0.02f;

    void SetUp() override {
        ASSERT_EQ(qxtest::open_display(), 0);
        memset(fake_keys, 0, sizeof fake_keys);
        keyboard = new input_KeyboardDevice(&fake_driver);
        st_input_devices.PutBack(keyboard);
        qxinput_UpdateDevices();
        qxinput_UpdateDevices();

        CRoot::ResetClassState();
        root = new TestRoot();
        CRoot::m_current_state = root;
        CActor::gl_root = root;

        qxgame::move_speed = 31.25f;
        qxgame::speed = 1.0f;
        qxgame::pause = false;
        qxgame::linecount = 0;
        while (qxgame::delete_line_queue.GetBack()) {
        }
        qxgame::minimap_off = false;
        qxgame::minimap_fade = 1.0f;
        qxchoose::pause = false;
        qxchoose::drop = false;
        qxchoose::linecount = 0;
        qxirq_SeedRand(1);
    }

    void TearDown() override {
        delete root;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
        while (input_Device* d = st_input_devices.GetBack()) delete d;
        memset(qxinput_Keys, 0, sizeof qxinput_Keys);
        qxgfx_Exit();
    }

    // Sends a message through the root at once, as a script line would.
    void send(const char* msg) { root->SendMsg(msg); }

    template <class L>
    L* create(const char* name, const char* cls, int z = 10) {
        std::string m = std::string("layer.create ") + name + " class=" + cls + " z=" + std::to_string(z);
        send(m.c_str());
        return dynamic_cast<L*>(root->factory.FindLayer(name));
    }

    // A layer built here and handed to the factory under that name.
    template <class L>
    L* add(const char* name) {
        L* l = new L();
        l->SetName(name);
        root->factory.m_layers.PutBack(l);
        return l;
    }

    // One frame: the keyboard reads the table, the layer acts.
    void frame(CLayer* layer, float dt = DT) {
        qxinput_UpdateDevices();
        layer->Action(dt);
        drain();
    }
    void frames(CLayer* layer, int n, float dt = DT) {
        for (int i = 0; i < n; i++) frame(layer, dt);
    }
    // Key down for one frame, then up (the release is read by the next frame).
    void tap(CLayer* layer, int code) {
        fake_keys[code] = 1;
        frame(layer);
        fake_keys[code] = 0;
    }

    // Moves the posted messages into `posted`.
    void drain() {
        while (char* m = CRoot::m_msg_queue.GetFront()) {
            posted.push_back(m);
            free(m);
        }
    }
    int count_posted(const std::string& m) const {
        int n = 0;
        for (const std::string& p : posted) n += p == m;
        return n;
    }

    static char& cell(int c, int r) { return CBlock::m_arr[r * 10 + c]; }
    static std::string row(int r) { return std::string(CBlock::m_arr + r * 10, 10); }
    static void fill_row(int r, const char* ten) { memcpy(CBlock::m_arr + r * 10, ten, 10); }

    // A new picture of size w x h filled with one colour; the caller's reference.
    static int picture(uint32_t color, int w = 32, int h = 32) {
        int id = qxgfx_CreateGfx(w, h, nullptr);
        qxgfx_ClearGfx(id, color, nullptr);
        return id;
    }
    static uint32_t pixel(int x, int y) {
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(0, &s);
        return qxgfx_PixelToColor(*(uint16_t*)(p + y * s.pitch + x * 2), 16);
    }

    // The colour as a 16-bit buffer keeps it, each channel within 24 steps.
    static bool near(uint32_t got, uint32_t want) {
        for (int sh = 0; sh <= 16; sh += 8) {
            int a = (int)((got >> sh) & 0xFF), b = (int)((want >> sh) & 0xFF);
            if (a - b > 24 || b - a > 24) return false;
        }
        return true;
    }

    TestRoot* root = nullptr;
    input_KeyboardDevice* keyboard = nullptr;
    std::vector<std::string> posted;
};

}  // namespace pftest
