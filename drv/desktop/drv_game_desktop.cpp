// The desktop build's platform half of the game's entry: there is no menu
// program to return to, so the program simply ends, and frames need no hook.
#include "game/os_main.h"

void drv_sys_StartMenu() {}

void drv_sys_AfterFrame(int) {}
