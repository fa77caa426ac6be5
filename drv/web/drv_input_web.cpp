// The web build's input layer: the page hands over the keys of the PC
// keyboard by their physical codes (the same keys as the host build, wherever
// a layout puts their letters), the on-screen buttons of touch screens as the
// same keys, and the pointer. Each update makes the console's button word of
// them, which goes through the recorded-input session (a replay the page asks
// for, drv/drv_host_session.cpp) and, as on every platform, the console's own
// button mapping (drv/drv_input_common.cpp), so the game sees exactly the key
// codes the handheld would give.
#include <emscripten.h>

#include <cstring>

#include "drv/drv_host_input.h"
#include "drv/drv_input_gpio.h"
#include "drv/web/drv_web.h"
#include "input/qxinput_drv.h"

namespace {

struct web_key {
    const char* code;
    uint32_t bits;
};

const web_key web_keys[] = {
    {"ArrowUp", GP2X_UP},         {"ArrowDown", GP2X_DOWN},       {"ArrowLeft", GP2X_LEFT},
    {"ArrowRight", GP2X_RIGHT},   {"Numpad8", GP2X_UP},           {"Numpad2", GP2X_DOWN},
    {"Numpad4", GP2X_LEFT},       {"Numpad6", GP2X_RIGHT},        {"Numpad7", GP2X_UPLEFT},
    {"Numpad9", GP2X_UPRIGHT},    {"Numpad1", GP2X_DOWNLEFT},     {"Numpad3", GP2X_DOWNRIGHT},
    {"Numpad5", GP2X_PUSH},       {"Space", GP2X_PUSH},           {"Enter", GP2X_START},
    {"NumpadEnter", GP2X_START},  {"F1", GP2X_START},             {"Backspace", GP2X_SELECT},
    {"F2", GP2X_SELECT},          {"ControlLeft", GP2X_L},        {"ControlRight", GP2X_R},
    {"KeyA", GP2X_A},             {"KeyB", GP2X_B},               {"KeyX", GP2X_X},
    {"KeyY", GP2X_Y},             {"PageUp", GP2X_VOLUP},         {"PageDown", GP2X_VOLDOWN},
};
const int key_count = sizeof web_keys / sizeof web_keys[0];

// Keys held, and keys that went down since the last update: a tap that is
// over before the update still counts as held in that one update.
unsigned char held[key_count];
unsigned char went_down[key_count];
int live_x = 0, live_y = 0;
unsigned live_buttons = 0, buttons_went_down = 0;

drv_host_sFRAME current = {0, 0, 0, 0};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int drv_web_Key(const char* code, int down) {
    if (!code) return 0;
    int found = 0;
    for (int i = 0; i < key_count; i++) {
        if (strcmp(web_keys[i].code, code) != 0) continue;
        held[i] = down ? 1 : 0;
        if (down) went_down[i] = 1;
        found = 1;
    }
    return found;
}

extern "C" EMSCRIPTEN_KEEPALIVE void drv_web_Pointer(int x, int y, int buttons) {
    live_x = x;
    live_y = y;
    buttons_went_down |= (unsigned)buttons & ~live_buttons;
    live_buttons = (unsigned)buttons & 7u;
}

extern "C" EMSCRIPTEN_KEEPALIVE void drv_web_ReleaseAll() {
    memset(held, 0, sizeof held);
    live_buttons = 0;
}

void drv_input_Init(void*) {
    memset(held, 0, sizeof held);
    memset(went_down, 0, sizeof went_down);
    live_x = live_y = 0;
    live_buttons = buttons_went_down = 0;
    current = drv_host_sFRAME{0, 0, 0, 0};
    drv_host_InitSession();
}

void drv_input_Exit() { drv_host_ExitSession(); }

void drv_input_Update() {
    uint32_t word = 0;
    for (int i = 0; i < key_count; i++)
        if (held[i] || went_down[i]) word |= web_keys[i].bits;
    memset(went_down, 0, sizeof went_down);
    drv_host_sFRAME live = {drv_input_StickContacts(word), live_x, live_y, live_buttons | buttons_went_down};
    buttons_went_down = 0;
    current = drv_host_NextFrame(live);

    drv_input_pointer[0] = current.x;
    drv_input_pointer[1] = current.y;
    drv_input_pointer[2] = 0;
    for (int b = 0; b < 4; b++) drv_input_pointer_buttons[b] = (current.mousebuttons >> b) & 1;
    qxinput_UpdateDevices();
}

unsigned drv_keyboard_joystick_read() { return current.buttons; }
