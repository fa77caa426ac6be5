// Shared by the layer test fixtures (tests/picture, tests/textlayer and those
// built on them): the 320 x 240 x 16 display on SDL's dummy driver, a root that
// enters a state "s" whose `factory` takes the "layer." messages, files named
// after the running test, PNG fixtures, pixels read back as colours, and the
// trace and the message-box log captured per test.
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

#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_root.h"
#include "gfx/qxgfx.h"
#include "tests/gfx/png_fixture.h"
#include "tests/lib/display.h"
#include "tests/lib/trace.h"

namespace testenv {

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF, BLACK = 0,
               MAGENTA = 0xFF00FF, YELLOW = 0xFFFF00;

// RootT creates StateT for every state name; StateT has a `factory`.
template <class RootT, class StateT>
class DisplayTest : public ::testing::Test {
public:
    // The pixel of a buffer as 0x00RRGGBB of the 16-bit display (0xDEADBEEF
    // outside it); colours are compared after the same conversion.
    static uint32_t px(int id, int x, int y) {
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(id, &s);
        if (!p || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xDEADBEEF;
        return qxgfx_PixelToColor(*(uint16_t*)(p + y * s.pitch + x * 2), 16);
    }

protected:
    RootT root;
    StateT* state = nullptr;
    std::vector<std::string>& trace = qxtest::trace_lines();
    std::string prefix;  // of this test's files

    // The first step of SetUp: the log and files named after the test, the
    // trace captured, the display open, the roots' class state reset.
    void OpenDisplay() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        prefix = std::string(info->test_suite_name()) + "_" + info->name() + "_";
        snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "%slog.txt", prefix.c_str());
        remove(CDebug::m_filename);
        qxtest::start_trace();
        ASSERT_EQ(qxtest::open_display(), 0);
        CRoot::ResetClassState();
    }
    // The last step of SetUp: the state "s" entered on a black back buffer.
    void EnterState() {
        root.SetNewState("s");
        state = static_cast<StateT*>(root.GetStateObject());
        CLayer::last_position = qx3d::CVec2<float>(0, 0);
        qxgfx_ClearScreen(BLACK, nullptr);
    }
    void CloseDisplay() {
        delete CRoot::m_current_state;
        CRoot::ResetClassState();
        CActor::gl_root = nullptr;
        qxgfx_Exit();
        qxtest::stop_trace();
    }

    void send(const std::string& msg) { state->SendMsg(msg.c_str()); }
    CLayer* layer(const char* name) { return state->factory.FindLayer(name); }
    template <class T>
    T* as(const char* name) {
        return dynamic_cast<T*>(layer(name));
    }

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

    // A picture file of this test; returns its name.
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

    static uint32_t c16(uint32_t c) { return qxgfx_PixelToColor(qxgfx_ColorToPixel(c, 16), 16); }
    static uint32_t screen(int x, int y) { return px(0, x, y); }

    std::string log() {
        std::ifstream f(CDebug::m_filename);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool traced(const std::string& text) { return qxtest::traced(text); }
};

}  // namespace testenv
