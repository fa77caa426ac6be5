// The desktop build's platform half of the game's entry: there is no menu
// program to return to, so the program simply ends; after each frame the
// screenshots that KORVALIN_SHOTS asks for are taken (drv/drv_host_shots.cpp).
#include "drv/drv_host_input.h"
#include "game/os_main.h"

void drv_sys_StartMenu() {}

void drv_sys_AfterFrame(int frame) { drv_host_AfterFrame(frame); }
