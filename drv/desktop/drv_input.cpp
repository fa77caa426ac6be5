// Desktop input: the PC keyboard mapped onto the handheld's button key codes
// (only while the window is active), and the mouse as the window procedure
// stored it, reported in game screen pixels. Typed characters are not
// reported: the mapped keys are buttons.
//
// The keys held make the console's button word (two arrow keys held together
// are the stick's diagonal contact, as the console reports it), which goes
// through the console's own mapping onto key codes: the game sees exactly the
// codes of the desktop key table, and the word is what recorded input files
// hold. As on the host build, such a file can stand in for the keyboard and
// the mouse (KORVALIN_REPLAY), the input of every update can be written to
// one (KORVALIN_RECORD), the game can advance by a fixed frame time
// (KORVALIN_FRAMETIME, or the file's "frametime" lines), and while a frame
// time is fixed each frame waits out its time (KORVALIN_PACE=0 runs the
// frames as fast as they go).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "drv/desktop/drv_win.h"
#include "drv/drv_input_gpio.h"
#include "drv/drv_host_input.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

namespace {

struct KeyMap {
    int vk;
    uint32_t bits;
};

// The console's buttons on the PC keyboard (Up → 176, Left → 177, Down → 179,
// Right → 178, F1 → 160, F2 → 161, Left Ctrl → 209, Right Ctrl → 210, A, B,
// X, Y → 65, 66, 88, 89, Page Up → 180, Page Down → 181, Space → 32 through
// the button mapping); no other key is reported.
const KeyMap kKeys[] = {
    {VK_UP, GP2X_UP},       {VK_LEFT, GP2X_LEFT},  {VK_DOWN, GP2X_DOWN},       {VK_RIGHT, GP2X_RIGHT},
    {VK_F1, GP2X_START},    {VK_F2, GP2X_SELECT},  {VK_LCONTROL, GP2X_L},      {VK_RCONTROL, GP2X_R},
    {'A', GP2X_A},          {'B', GP2X_B},         {'X', GP2X_X},              {'Y', GP2X_Y},
    {VK_PRIOR, GP2X_VOLUP}, {VK_NEXT, GP2X_VOLDOWN}, {VK_SPACE, GP2X_PUSH},
};

// Keys that went down since the last update; a tap shorter than a frame is
// still seen once.
unsigned char went_down[256];

// Mouse buttons that went down since the last update.
unsigned char button_went_down[4];

// The button word of the current update (the pointer of the update is kept
// in drv_input_pointer, in game screen pixels).
uint32_t current_word = 0;

uint32_t keyboard_word() {
    uint32_t w = 0;
    if (osmain_bActive) {
        for (const KeyMap& k : kKeys)
            if ((GetAsyncKeyState(k.vk) & 0x8000) || went_down[k.vk]) w |= k.bits;
    }
    memset(went_down, 0, sizeof went_down);
    return drv_input_StickContacts(w);
}

}  // namespace

void drv_win_KeyWentDown(int vk, LPARAM lp) {
    // The two Ctrl keys arrive as VK_CONTROL, told apart by the extended bit.
    if (vk == VK_CONTROL) vk = (lp & (1 << 24)) ? VK_RCONTROL : VK_LCONTROL;
    if (vk >= 0 && vk < 256) went_down[vk] = 1;
}

void drv_win_ButtonWentDown(int index) {
    if (index >= 0 && index < 4) button_went_down[index] = 1;
}

void drv_input_Init(void* arg) {
    CDebug::__nil__("drv_input_Init(%x)", (unsigned)(uintptr_t)arg);
    memset(went_down, 0, sizeof went_down);
    memset(button_went_down, 0, sizeof button_went_down);
    memset(drv_input_pointer_buttons, 0, sizeof drv_input_pointer_buttons);
    memset(drv_input_pointer, 0, sizeof drv_input_pointer);
    current_word = 0;
    drv_host_InitSession();
    drv_host_InitPacing(true);  // paced unless KORVALIN_PACE=0
}

void drv_input_Exit() {
    CDebug::__nil__("drv_input_Exit()");
    drv_host_ExitSession();
    current_word = 0;
}

void drv_win_PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void drv_input_Update() {
    // While the window is inactive (another window has the input, or it is
    // minimised) the loop runs no frame; such a pass only keeps the window
    // alive. It takes no input update either: a recording holds the updates
    // of the frames the game ran (each frame, and each step of a load bar,
    // shows a picture before its update), and a replay hands them to the
    // same frames, whenever the window was inactive.
    bool frame_ran = drv_win_frame_shown;
    drv_win_frame_shown = false;
    drv_win_PumpMessages();
    if (!frame_ran) return;
    // The pointer is recorded in game screen pixels, as the game reads it. A
    // replay drives the pointer and the mouse buttons too (a click steers the
    // game, the start-up screen's skip for one), as on the other builds.
    drv_host_sFRAME live = {keyboard_word(), winmouse_dims[0] - DRV_SCREEN_X0, winmouse_dims[1] - DRV_SCREEN_Y0, 0};
    for (int b = 0; b < 4; b++)
        if (winmouse_Buttons[b] || button_went_down[b]) live.mousebuttons |= 1u << b;
    memset(button_went_down, 0, sizeof button_went_down);
    drv_host_sFRAME now = drv_host_NextFrame(live);
    current_word = now.buttons;
    // The window procedure keeps the pointer in client coordinates; the game
    // reads it in game screen pixels, as on the other builds, so that what it
    // places on its screen is where the pointer meets it.
    drv_input_pointer[0] = now.x;
    drv_input_pointer[1] = now.y;
    drv_input_pointer[2] = winmouse_dims[2];
    for (int b = 0; b < 4; b++) drv_input_pointer_buttons[b] = (now.mousebuttons >> b) & 1;
    drv_host_PaceFrame();
    qxinput_UpdateDevices();
}

unsigned drv_keyboard_joystick_read() { return current_word; }
