// The handheld's input layer: the keyboard device reads the console's buttons
// from "/dev/GPIO" (mapped onto key codes by drv_input_MapButtons in
// drv/drv_input_common.cpp); the console has no mouse and no typed characters,
// so the pointer stays at (0, 0, 0) with no buttons. Console build only: the
// host build has drv/host/drv_input_host.cpp.
#include <cstdint>

#include "drv/drv_input_gpio.h"
#include "input/qxinput_drv.h"
#include "sys/qxdebug.h"

void drv_input_Init(void* arg) { CDebug::__nil__("drv_input_Init(%x)", (unsigned)(uintptr_t)arg); }

void drv_input_Exit() {
    CDebug::__nil__("drv_input_Exit()");
    drv_input_gpio_Close();
}

void drv_input_Update() { qxinput_UpdateDevices(); }

unsigned drv_keyboard_joystick_read() { return drv_input_gpio_Read("/dev/GPIO"); }
