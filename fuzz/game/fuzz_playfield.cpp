// Plays both playfields with arbitrary script messages and key states: the
// layers "game" and "choose" are created in a state of their own, and every
// input line is either a message for the state's layers or a frame.
//
// Input lines:
//   "!<d><keys...>"  a frame: dt = (d % 8) * 0.03 s, the key codes that follow
//                    are held (a key held in one frame and not in the one
//                    before is a press); posted texts are dropped, the layers
//                    act and draw into the back buffer
//   "*"              the state is destroyed and a new one built
//   anything else    routed to the state (layer messages, creations, deletions)
// "/" and "\" are turned into "_", so file names stay inside the working folder.
// After each input every picture reference must have been given back, and no
// frame may use more than a second of processor time (a watchdog aborts the
// run, so a hang is kept as a crash).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_root.h"
#include "game/layerchoose.h"
#include "game/layergame.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"
#include "tests/frame_watchdog.h"
#include "tests/lib/display.h"

namespace {

unsigned char keys[256];
void get_keys(unsigned char* s, int n) { memcpy(s, keys, (size_t)n); }
void get_text(unsigned char* t, int n) {
    if (n > 0) t[0] = 0;
}
void get_position(int* xyz) { xyz[0] = xyz[1] = xyz[2] = 0; }
void get_buttons(unsigned char* s, int n) { memset(s, 0, (size_t)n); }
const qxinput_sDRIVER driver = {get_keys, get_text, get_position, get_buttons};

struct Factory : CLayerFactory {
    CLayer* CreateAddLayer(const char* cls) override {
        if (CLayer* l = CLayerFactory::CreateAddLayer(cls)) return l;
        if (strcmp(cls, "game") == 0) return new CLayerGame();
        if (strcmp(cls, "choose") == 0) return new CLayerChoose();
        return nullptr;
    }
};

struct State : CRoot {
    Factory factory;
    int Message(const char* msg) override { return factory.Message(msg); }
    CActor* FindActor(const char* name) override { return factory.FindLayer(name); }
};

int base_gfx = 0;
testenv::FrameWatchdog* watchdog = nullptr;

void init_once() {
    static bool done = false;
    if (done) return;
    done = true;
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "/nonexistent/qx_fuzz_playfield.log");
    if (qxtest::open_headless_display() != 0) abort();
    int id = qxgfx_CreateGfx(32, 32, nullptr);
    qxgfx_ClearGfx(id, 0x00FF00, nullptr);
    qxgfx_WritePNG(id, "fz_block.png");
    qxgfx_ReleaseGfx(id);
    static input_KeyboardDevice* keyboard = new input_KeyboardDevice(&driver);
    st_input_devices.PutBack(keyboard);
    atexit([] {
        st_input_devices.Remove(keyboard);
        delete keyboard;
    });
    base_gfx = qxgfx_GetNumGfx();
    watchdog = new testenv::FrameWatchdog("playfield fuzz: a frame that does not end");
}

State* new_state() {
    State* st = new State;
    CRoot::m_current_state = st;
    CActor::gl_root = st;
    return st;
}

void end_state(State* st) {
    delete st;
    while (char* m = CRoot::m_msg_queue.GetFront()) free(m);
    CRoot::m_current_state = nullptr;
    CActor::gl_root = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_once();
    if (size > 4096) return 0;
    memset(keys, 0, sizeof keys);
    qxinput_UpdateDevices();
    qxinput_UpdateDevices();
    qxgame::pause = false;
    qxchoose::pause = false;
    State* st = new_state();

    std::string text((const char*)data, size);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        for (char& c : line)
            if (c == '/' || c == '\\' || c == 0) c = '_';
        if (line.empty()) continue;
        if (line[0] == '!') {
            float dt = line.size() > 1 ? (float)((unsigned char)line[1] % 8) * 0.03f : 0.02f;
            memset(keys, 0, sizeof keys);
            for (size_t k = 2; k < line.size(); k++) keys[(unsigned char)line[k]] = 1;
            qxinput_UpdateDevices();
            while (char* m = CRoot::m_msg_queue.GetFront()) free(m);
            watchdog->Begin((long)pos);
            st->factory.Action(dt);
            st->factory.Draw(0);
            watchdog->End();
        } else if (line[0] == '*') {
            end_state(st);
            st = new_state();
        } else {
            st->SendMsg(line.c_str());
        }
    }
    end_state(st);
    CRoot::ResetClassState();

    // Every picture the layers loaded or shared has been given back.
    for (int id = 4; id < qxgfx_GetNumGfx(); id++)
        if (st_static_gfx[id].refcount > 0 && id >= base_gfx) abort();
    return 0;
}
