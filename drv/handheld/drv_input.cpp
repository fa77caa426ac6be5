// The handheld's input layer: the keyboard device reads the console's buttons
// from "/dev/GPIO" (mapped onto key codes by drv_input_MapButtons); the console
// has no mouse and no typed characters, so the pointer stays at (0, 0, 0) with
// no buttons. Console build only: the host build has drv/host/drv_input_host.cpp.
#include <cstdint>
#include <cstring>

#include "drv/handheld/drv_input_gpio.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"

// Pointer position and buttons of the platform; nothing on the console sets them.
int winmouse_dims[3];
unsigned char winmouse_Buttons[4];

void drv_input_Init(void* arg) { CDebug::__nil__("drv_input_Init(%x)", (unsigned)(uintptr_t)arg); }

void drv_input_Exit() {
    CDebug::__nil__("drv_input_Exit()");
    drv_input_gpio_Close();
}

void drv_input_Update() { qxinput_UpdateDevices(); }

unsigned drv_keyboard_joystick_read() { return drv_input_gpio_Read("/dev/GPIO"); }

void drv_input_keyboard_GetKeyStates(unsigned char* states, int n) {
    drv_input_MapButtons(drv_keyboard_joystick_read(), states, n);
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
