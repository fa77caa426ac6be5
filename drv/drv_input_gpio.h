// The console's buttons: the button word read from its GPIO device and the
// mapping of that word onto key codes. Used by the handheld's input layer and,
// for the mapping, by the host stand-in and the desktop, which build the same
// word from the PC keyboard or a recorded input file.
#pragma once
#include <cstdint>

// Button bits of the word (a set bit is a button held down). The stick has
// eight contacts; a diagonal is one contact of its own.
enum {
    GP2X_UP = 0x01,
    GP2X_UPLEFT = 0x02,
    GP2X_LEFT = 0x04,
    GP2X_DOWNLEFT = 0x08,
    GP2X_DOWN = 0x10,
    GP2X_DOWNRIGHT = 0x20,
    GP2X_RIGHT = 0x40,
    GP2X_UPRIGHT = 0x80,
    GP2X_START = 0x100,
    GP2X_SELECT = 0x200,
    GP2X_L = 0x400,
    GP2X_R = 0x800,
    GP2X_A = 0x1000,
    GP2X_B = 0x2000,
    GP2X_X = 0x4000,
    GP2X_Y = 0x8000,
    GP2X_VOLUP = 0x10000,
    GP2X_VOLDOWN = 0x20000,
    GP2X_PUSH = 0x40000,
};

// Clears n bytes of key states and sets 1 for every key code the word holds
// down (codes at or beyond n are left out).
void drv_input_MapButtons(uint32_t word, unsigned char* states, int n);

// A word made from separate direction keys as the stick reports it: two
// neighbouring directions held together become their diagonal's own contact.
uint32_t drv_input_StickContacts(uint32_t word);

// The descriptor of the button device, -1 while it is not open.
extern int stickfd;

// One 4-byte read of the button word. The device is opened at the first call
// (read and write, non-blocking) and kept open; if it cannot be opened, the
// failure is traced, the game is told to end (osmain_EndGame) and the open is
// not tried again. A read that does not deliver a whole word reports no
// buttons, so a button never sticks down on a failing device.
uint32_t drv_input_gpio_Read(const char* device = "/dev/GPIO");
// Closes the device and forgets a failed open, so the next read opens again.
void drv_input_gpio_Close();

// The rest of the input layer, shared by every platform (drv_input_common.cpp):
// the key states are drv_keyboard_joystick_read()'s button word through
// drv_input_MapButtons, no platform reports typed characters, and the pointer
// the game reads is the one the platform's drv_input_Update stored here, in
// game screen pixels (x, y, z and the left, right, middle and fourth button).
extern int drv_input_pointer[3];
extern unsigned char drv_input_pointer_buttons[4];
