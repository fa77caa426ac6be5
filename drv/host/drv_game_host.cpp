// Host stand-in for the console's side of the game's entry. There is no menu
// program on a PC, so the program simply ends; after each frame the
// screenshots that KORVALIN_SHOTS asks for are taken (drv_host_shots.cpp).
#include "drv/drv_host_input.h"
#include "game/os_main.h"

void drv_sys_StartMenu() {}

void drv_sys_AfterFrame(int frame) { drv_host_AfterFrame(frame); }
