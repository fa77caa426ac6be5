// Shared set-up of the text, number, animation, button and pointer tests: the
// 320 x 240 x 16 display on SDL's dummy driver, a state whose factory takes
// the "layer." messages and whose variables live in a CVarMgr (a global
// object, as in the game), keyboard and mouse devices fed by a fake driver,
// PNG fixtures written per test, and the trace and the log captured per test.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file/qxfile.h"
#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_root.h"
#include "frm/qxfrm_varmgr.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_font.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "tests/gfx/png_fixture.h"

namespace lt {

// What the fake input driver reports at the next update.
struct FakeInput {
    unsigned char keys[256];
    std::string text;
    int pos[3];
    unsigned char buttons[16];
};
inline FakeInput fake;

inline void fake_keys(unsigned char* s, int n) { memcpy(s, fake.keys, (size_t)n); }
inline void fake_text(unsigned char* t, int n) {
    snprintf((char*)t, (size_t)n, "%s", fake.text.c_str());
    fake.text.clear();
}
inline void fake_position(int* xyz) { memcpy(xyz, fake.pos, sizeof fake.pos); }
inline void fake_buttons(unsigned char* s, int n) { memcpy(s, fake.buttons, (size_t)n); }
inline const qxinput_sDRIVER fake_driver = {fake_keys, fake_text, fake_position, fake_buttons};

struct State : CRoot {
    CLayerFactory factory;
    CVarMgr* vars = nullptr;
    int Message(const char* msg) override { return factory.Message(msg); }
    CActor* FindActor(const char* name) override { return factory.IsActor(name); }
    int TranslateVar(char* name) override { return vars ? vars->TranslateVar(name) : 0; }
    void Action(float dt) override {
        CRoot::Action(dt);
        factory.Action(dt);
    }
    void Draw(int dest) override {
        factory.Draw(dest);
        CRoot::Draw(dest);
    }
};

struct Root : CRoot {
    CVarMgr* vars = nullptr;
    CRoot* CreateStateByName(const char*) override {
        State* s = new State;
        s->vars = vars;
        return s;
    }
};

inline std::vector<std::string>* trace_lines = nullptr;
inline void trace_sink(const char* fmt, va_list args) {
    char buf[2048];
    vsnprintf(buf, sizeof buf, fmt, args);
    if (trace_lines) trace_lines->push_back(buf);
}

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF, BLACK = 0,
               MAGENTA = 0xFF00FF, YELLOW = 0xFFFF00;

class LayerTest : public ::testing::Test {
protected:
    Root root;
    CVarMgr vars;
    State* state = nullptr;
    std::vector<std::string> trace;
    std::string prefix;  // of this test's files

    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        prefix = std::string(info->test_suite_name()) + "_" + info->name() + "_";
        snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%slog.txt", prefix.c_str());
        remove(CDebug::m_filename);
        trace_lines = &trace;
        CDebug::SetTraceSink(trace_sink);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        qxgfx_Init(nullptr);
        ASSERT_EQ(qxgfx_SetDisplayMode(320, 240, 16, false, 0), 0);
        memset(fake.keys, 0, sizeof fake.keys);
        fake.text.clear();
        memset(fake.pos, 0, sizeof fake.pos);
        memset(fake.buttons, 0, sizeof fake.buttons);
        memset(qxinput_Keys, 0, sizeof qxinput_Keys);
        st_input_devices.PutBack(new input_KeyboardDevice(&fake_driver));
        st_input_devices.PutBack(new input_MouseDevice(&fake_driver));
        CRoot::ResetClassState();
        CRoot::AddGlobalObject(&vars);
        root.vars = &vars;
        root.SetNewState("s");
        state = static_cast<State*>(root.GetStateObject());
        CLayer::last_position = qx3d::CVec2<float>(0, 0);
        qxgfx_ClearScreen(BLACK, nullptr);
    }
    void TearDown() override {
        delete CRoot::m_current_state;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
        while (input_Device* d = st_input_devices.GetBack()) delete d;
        qxgfx_cur_font = nullptr;
        qxgfx_Exit();
        CDebug::SetTraceSink(nullptr);
        trace_lines = nullptr;
    }

    void send(const std::string& msg) { state->SendMsg(msg.c_str()); }
    CLayer* layer(const char* name) { return state->factory.FindLayer(name); }
    template <class T>
    T* as(const char* name) {
        return dynamic_cast<T*>(layer(name));
    }
    // The text of a script variable, "" when it has none.
    std::string var(const char* name) {
        char buf[256];
        snprintf(buf, sizeof buf, "%s", name);
        return vars.TranslateVar(buf) ? std::string(buf) : std::string();
    }

    // One input update from the fake driver.
    void input() { qxinput_UpdateDevices(); }
    // One frame as a state runs it: messages, actions, then the back buffer
    // cleared to bg and every layer drawn.
    void frame(float dt, uint32_t bg = BLACK) {
        state->Action(dt);
        draw(bg);
    }
    void draw(uint32_t bg = BLACK) {
        qxgfx_ClearScreen(bg, nullptr);
        state->factory.Draw(0);
    }

    std::string png(const char* name, int w, int h, const std::vector<uint32_t>& px) {
        std::string file = prefix + name;
        EXPECT_TRUE(fixture::write_file(file, fixture::encode(fixture::rgb(w, h, px))));
        return file;
    }
    std::string solid(const char* name, int w, int h, uint32_t c) {
        return png(name, w, h, std::vector<uint32_t>((size_t)w * h, c));
    }
    // A vertical strip of frames w x h, frame i filled with colours[i].
    std::string strip(const char* name, int w, int h, const std::vector<uint32_t>& colours) {
        std::vector<uint32_t> px;
        for (uint32_t c : colours)
            for (int i = 0; i < w * h; i++) px.push_back(c);
        return png(name, w, h * (int)colours.size(), px);
    }

public:
    static uint32_t px(int id, int x, int y) {
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(id, &s);
        if (!p || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xDEADBEEF;
        return qxgfx_PixelToColor(*(uint16_t*)(p + y * s.pitch + x * 2), 16);
    }
protected:
    static uint32_t c16(uint32_t c) { return qxgfx_PixelToColor(qxgfx_ColorToPixel(c, 16), 16); }
    static uint32_t screen(int x, int y) { return px(0, x, y); }

    std::string log() {
        std::ifstream f(CDebug::m_filename);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool traced(const std::string& text) {
        for (const std::string& t : trace)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace lt
