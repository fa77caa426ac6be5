// Process entry of the SDL programs (handheld and host).
#include "game/os_main.h"
#include "sys/qxosmain.h"

int main(int argc, char** argv) {
    app_name = osmain_AppNameFrom(argc > 0 ? argv[0] : nullptr);
    int result = os_RunGame(argv);
    drv_sys_StartMenu();
    return result;
}
