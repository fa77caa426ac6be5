// The boundary between the input library and a platform's input layer. Each
// platform (drv/handheld, drv/host, drv/desktop) implements Init, Exit, Update
// and the button word; the key states, typed characters and the pointer are
// the shared drv/drv_input_common.cpp. The library never asks which platform
// it runs on.
//
// A platform fills key states for the 256 key codes of input/qxinput.h (a
// desktop backend maps its keyboard straight onto them; the handheld and the
// host map a console button word), typed characters, and the mouse.
#pragma once

void drv_input_Init(void* arg);
void drv_input_Exit();
// Does the platform's per-update work (reading its devices, pumping window
// events, ...) and then calls qxinput_UpdateDevices().
void drv_input_Update();
// Clears n bytes and sets 1 for every key that is down.
void drv_input_keyboard_GetKeyStates(unsigned char* states, int n);
// The characters typed since the last call, zero-terminated, at most n - 1.
void drv_input_keyboard_GetInput(unsigned char* text, int n);
// Three ints: x, y, z of the pointer.
void drv_input_mouse_GetPosition(int* xyz);
// Clears n bytes and copies up to 4 button bytes (left, right, middle, fourth).
void drv_input_mouse_GetButtonStates(unsigned char* states, int n);
// The raw console button word (a set bit is a button held down).
unsigned drv_keyboard_joystick_read();

// Library side: Update() of every device, in list order.
void qxinput_UpdateDevices();
