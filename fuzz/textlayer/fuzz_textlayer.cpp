// Feeds arbitrary message lines to the text, number, animation and button
// layers (through a layer factory), to the mouse pointer and to the script
// variables, with keyboard and mouse input and frames of action and drawing
// in between. Every input starts from a fresh state with one layer of each
// class; an input text has a small buffer so that typing hits its end.
//
// Input lines:
//   "!<c>"       a frame: posted messages delivered, layers and pointer act
//                (dt = (c % 8) * 0.05 s) and draw into the back buffer
//   "~<x><y><b><text>"  an input update: mouse at x, y, button 1 down when b
//                is odd, the rest typed ("\n" is not available: "|" types
//                Return, "<" Backspace)
//   "mouse." ... to the pointer, "varmgr." ... to the variables,
//   anything else to the layer factory as "layer.<line>"
// "/" and "\" are turned into "_", so names stay inside the working folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_mousepointer.h"
#include "frm/qxfrm_root.h"
#include "frm/qxfrm_varmgr.h"
#include "gfx/qxgfx.h"
#include "gfx/qxgfx_font.h"
#include "input/qxinput.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"
#include "tests/lib/display.h"

namespace {

struct Fake {
    std::string text;
    int pos[3] = {0, 0, 0};
    unsigned char buttons[16] = {0};
} fake;

void fk_keys(unsigned char* s, int n) { memset(s, 0, (size_t)n); }
void fk_text(unsigned char* t, int n) {
    snprintf((char*)t, (size_t)n, "%s", fake.text.c_str());
    fake.text.clear();
}
void fk_pos(int* xyz) { memcpy(xyz, fake.pos, sizeof fake.pos); }
void fk_buttons(unsigned char* s, int n) { memcpy(s, fake.buttons, (size_t)n); }
const qxinput_sDRIVER fk_driver = {fk_keys, fk_text, fk_pos, fk_buttons};

CVarMgr* vars = nullptr;
CMousePointer* pointer = nullptr;

// Routes only to the factory, the pointer and the variables: root commands
// would load and run other files.
struct FuzzState : CRoot {
    CLayerFactory factory;
    int SendMsg(const char* msg) override {
        if (strncmp(msg, "mouse.", 6) == 0) return pointer->Message(msg);
        if (strncmp(msg, "varmgr.", 7) == 0) return vars->Message(msg);
        return factory.Message(msg);
    }
    int Message(const char* msg) override { return factory.Message(msg); }
    CActor* FindActor(const char* name) override { return factory.IsActor(name); }
    int TranslateVar(char* name) override { return vars->TranslateVar(name); }
};

struct FuzzRoot : CRoot {
    CRoot* CreateStateByName(const char*) override { return new FuzzState; }
};

void write_strip(const char* name, int w, int h, int frames) {
    int id = qxgfx_CreateGfx(w, h * frames, nullptr);
    if (!id) return;
    for (int f = 0; f < frames; f++) {
        _RECT r{0, f * h, w, (f + 1) * h};
        qxgfx_ClearGfx(id, 0x102030u * (uint32_t)(f + 1), &r);
    }
    qxgfx_WritePNG(id, name);
    qxgfx_ReleaseGfx(id);
}

void init_once() {
    static bool done = false;
    if (done) return;
    done = true;
    snprintf(CDebug::m_filename, sizeof CDebug::m_filename, "/dev/null");
    if (qxtest::open_headless_display() != 0) abort();
    write_strip("fz_digits.png", 4, 4, 10);
    write_strip("fz_strip.png", 8, 8, 4);
    write_strip("fz_s01.png", 6, 6, 1);
    write_strip("fz_s02.png", 6, 6, 1);
    // Kept here too: the device list does not own them.
    static input_Device* devices[2] = {new input_KeyboardDevice(&fk_driver),
                                       new input_MouseDevice(&fk_driver)};
    for (input_Device* d : devices) st_input_devices.PutBack(d);
    vars = new CVarMgr;
    pointer = new CMousePointer;
}

void deliver_posted(FuzzState* st) {
    int budget = 256;
    while (char* m = CRoot::m_msg_queue.GetFront()) {
        if (budget-- > 0) st->SendMsg(m);
        free(m);
    }
}

void frame(FuzzState* st, float dt) {
    deliver_posted(st);
    st->factory.Action(dt);
    pointer->Action(dt);
    qxgfx_ClearScreen(0, nullptr);
    st->factory.Draw(0);
    pointer->Draw(0);
}

const char* const setup[] = {
    "layer.create t class=floatingtext z=1",
    "layer.t {visible=true;text=\"Hi there\";xsize=60;}",
    "layer.create i class=inputtext z=2",
    "layer.i {visible=true;max_chars=4;enableInput=true;entermsg=\"varmgr.done=1\";}",
    "layer.create n class=floatingnumber z=3",
    "layer.n {visible=true;frame_cnt=10;gfx=fz_digits.png;number=%i%;}",
    "layer.create a class=anim z=4",
    "layer.a {visible=true;filetype=HYBRID_FILE;gfx=fz_strip.png;frame_cnt=4;loop=true;Play;}",
    "layer.create s class=anim z=5",
    "layer.s {visible=true;gfx=fz_s01.png;Play;}",
    "layer.create b class=button z=6",
    "layer.b {visible=true;anim.filetype=HYBRID_FILE;anim.gfx=fz_strip.png;anim.frame_cnt=4;}",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_once();
    FuzzRoot root;
    root.SetNewState("s");
    FuzzState* st = static_cast<FuzzState*>(root.GetStateObject());
    for (const char* m : setup) st->SendMsg(m);

    std::string text((const char*)data, size);
    for (char& c : text)
        if (c == '/' || c == '\\') c = '_';
    size_t pos = 0;
    int lines = 0;
    while (pos <= text.size() && lines++ < 512) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        if (line[0] == '!') {
            float dt = line.size() > 1 ? (float)((unsigned char)line[1] % 8) * 0.05f : 0.02f;
            frame(st, dt);
        } else if (line[0] == '~') {
            fake.pos[0] = line.size() > 1 ? (unsigned char)line[1] : 0;
            fake.pos[1] = line.size() > 2 ? (unsigned char)line[2] : 0;
            fake.buttons[0] = line.size() > 3 ? (line[3] & 1) : 0;
            fake.text = line.size() > 4 ? line.substr(4) : "";
            for (char& c : fake.text) {
                if (c == '|') c = '\n';
                if (c == '<') c = 8;
            }
            qxinput_UpdateDevices();
        } else if (line.compare(0, 6, "mouse.") == 0 || line.compare(0, 7, "varmgr.") == 0) {
            st->SendMsg(line.c_str());
        } else {
            st->SendMsg(("layer." + line).c_str());
        }
    }
    frame(st, 0.05f);

    delete CRoot::m_current_state;
    CRoot::ResetClassState();
    CActor::gl_root = nullptr;
    vars->Message("varmgr.clear");
    qxgfx_cur_font = nullptr;
    return 0;
}
