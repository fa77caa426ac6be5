// Desktop input: the PC keyboard mapped onto the handheld's button key codes
// (only while the window is active), and the mouse as the window procedure
// stored it. Typed characters are not reported: the mapped keys are buttons.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "drv/desktop/drv_win.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxosmain.h"

namespace {

struct KeyMap {
    int vk;
    int code;
};

// The console's buttons on the PC keyboard; no other key is reported.
const KeyMap kKeys[] = {
    {VK_UP, 176},       {VK_LEFT, 177},      {VK_DOWN, 179}, {VK_RIGHT, 178}, {VK_F1, 160},
    {VK_F2, 161},       {VK_LCONTROL, 209},  {VK_RCONTROL, 210}, {'A', 65}, {'B', 66},
    {'X', 88},          {'Y', 89},           {VK_PRIOR, 180}, {VK_NEXT, 181}, {VK_SPACE, 32},
};

// Keys that went down since the last reading; a tap shorter than a frame is
// still seen once.
unsigned char went_down[256];

}  // namespace

void drv_win_KeyWentDown(int vk, LPARAM lp) {
    // The two Ctrl keys arrive as VK_CONTROL, told apart by the extended bit.
    if (vk == VK_CONTROL) vk = (lp & (1 << 24)) ? VK_RCONTROL : VK_LCONTROL;
    if (vk >= 0 && vk < 256) went_down[vk] = 1;
}

void drv_input_Init(void* arg) { CDebug::__nil__("drv_input_Init(%x)", (unsigned)(uintptr_t)arg); }

void drv_input_Exit() { CDebug::__nil__("drv_input_Exit()"); }

void drv_win_PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void drv_input_Update() {
    drv_win_PumpMessages();
    qxinput_UpdateDevices();
}

unsigned drv_keyboard_joystick_read() { return 0; }

void drv_input_keyboard_GetKeyStates(unsigned char* states, int n) {
    if (!states || n <= 0) return;
    memset(states, 0, (size_t)n);
    if (osmain_bActive) {
        for (const KeyMap& k : kKeys)
            if (k.code < n && ((GetAsyncKeyState(k.vk) & 0x8000) || went_down[k.vk])) states[k.code] = 1;
    }
    memset(went_down, 0, sizeof went_down);
}

void drv_input_keyboard_GetInput(unsigned char* text, int n) {
    if (text && n > 0) text[0] = 0;
}

void drv_input_mouse_GetPosition(int* xyz) { memcpy(xyz, winmouse_dims, sizeof winmouse_dims); }

void drv_input_mouse_GetButtonStates(unsigned char* states, int n) {
    if (!states || n <= 0) return;
    memset(states, 0, (size_t)n);
    memcpy(states, winmouse_Buttons, n < 4 ? (size_t)n : 4);
}
