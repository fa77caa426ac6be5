// Shared set-up of the text, number, animation, button and pointer tests
// (tests/display_env.h), whose state's variables live in a CVarMgr (a global
// object, as in the game), with keyboard and mouse devices fed by a fake
// driver.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file/qxfile.h"
#include "frm/qxfrm_varmgr.h"
#include "gfx/qxgfx_font.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "tests/display_env.h"

namespace lt {

using namespace testenv;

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

class LayerTest : public testenv::DisplayTest<Root, State> {
protected:
    CVarMgr vars;

    void SetUp() override {
        OpenDisplay();
        if (HasFatalFailure()) return;
        memset(fake.keys, 0, sizeof fake.keys);
        fake.text.clear();
        memset(fake.pos, 0, sizeof fake.pos);
        memset(fake.buttons, 0, sizeof fake.buttons);
        memset(qxinput_Keys, 0, sizeof qxinput_Keys);
        st_input_devices.PutBack(new input_KeyboardDevice(&fake_driver));
        st_input_devices.PutBack(new input_MouseDevice(&fake_driver));
        CRoot::AddGlobalObject(&vars);
        root.vars = &vars;
        EnterState();
    }
    void TearDown() override {
        while (input_Device* d = st_input_devices.GetBack()) delete d;
        qxgfx_cur_font = nullptr;
        CloseDisplay();
    }

    // The text of a script variable, "" when it has none.
    std::string var(const char* name) {
        char buf[256];
        snprintf(buf, sizeof buf, "%s", name);
        return vars.TranslateVar(buf) ? std::string(buf) : std::string();
    }

    // One input update from the fake driver.
    void input() { qxinput_UpdateDevices(); }
};

}  // namespace lt
