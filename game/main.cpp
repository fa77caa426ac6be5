// Process entry of the handheld (and host) program.
#include "game/os_main.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

// Runs os_main between driver start-up and shutdown, and returns its result after the start menu
// call.
int main(int argc, char** argv) {
    app_name = osmain_AppNameFrom(argc > 0 ? argv[0] : nullptr);
    drv_irq_Init(nullptr);
    qxgfx_Init(nullptr);
    qxsound_Init(nullptr);
    qxinput_Init(nullptr);

    int result = os_main(0, argv, nullptr);

    // The irq driver leaves first although it also started first; the other three close in reverse
    // order.
    drv_irq_Exit();
    qxinput_Exit();
    qxsound_Exit();
    qxgfx_Exit();
    drv_sys_StartMenu();
    return result;
}
