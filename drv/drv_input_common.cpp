// The part of the input layer that every platform shares: the game's keys come
// from the console's button word, through the console's own mapping; typed
// characters are reported by no platform; the pointer is the one the
// platform's update stored (it stays at (0, 0, 0) with no button on the
// console, which has none).
#include <cstring>

#include "drv/drv_input_gpio.h"
#include "input/qxinput_drv.h"

int drv_input_pointer[3];
unsigned char drv_input_pointer_buttons[4];

void drv_input_keyboard_GetKeyStates(unsigned char* states, int n) {
    drv_input_MapButtons(drv_keyboard_joystick_read(), states, n);
}

void drv_input_keyboard_GetInput(unsigned char* text, int n) {
    if (text && n > 0) text[0] = 0;
}

void drv_input_mouse_GetPosition(int* xyz) { memcpy(xyz, drv_input_pointer, sizeof drv_input_pointer); }

void drv_input_mouse_GetButtonStates(unsigned char* states, int n) {
    if (!states || n <= 0) return;
    memset(states, 0, (size_t)n);
    memcpy(states, drv_input_pointer_buttons, n < 4 ? (size_t)n : 4);
}
