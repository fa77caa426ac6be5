// The console build's platform half of the game's entry: at exit the program
// replaces itself by the console's menu program.
#include <unistd.h>

#include "game/os_main.h"

void drv_sys_StartMenu() {
    if (chdir("/usr/gp2x") == 0) execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", (char*)nullptr);
    // Only when the menu program cannot be started does main return.
}

void drv_sys_AfterFrame(int) {}
