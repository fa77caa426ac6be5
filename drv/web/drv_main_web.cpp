// Entry of the web build. The page prepares the file system before main runs
// (page.js): the working folder /game holds korvalin.daz, and zq58.cfg there
// is a link to /save/zq58.cfg in the browser's IndexedDB storage, so the
// settings the game saves through the link outlive the page. main starts the
// libraries and the game and returns; from then on the browser's refresh runs
// one pass of the frame loop per frame (no loop of our own may block the
// page), and the picture is shown once after it. When the game ends (L + R,
// the goodbye screen) it is ended as on the other platforms: settings saved,
// states destroyed, libraries shut, and the page is told. (A saved settings
// file reaches IndexedDB by the save itself: drv/drv_filesave_posix.cpp.)
//
// KORVALIN_FAST=1 in the environment (the page's ?fast=1) runs as many passes
// as fit into 12 ms of each browser frame instead of one: a replay with a
// fixed frame time then runs several times faster than it was played.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "drv/web/drv_web.h"
#include "frm/qxfrm_mainloop.h"
#include "game/os_main.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

namespace {

const double kFastBudgetMs = 12.0;

osmain_sLOOP loop;
CRoot_ZQ58* root = nullptr;
int frame = 0;
bool fast = false;
// Time spent in passes and presents, for the page's frame time figure.
double busy_ms = 0.0;
int busy_frames = 0;

void finish() {
    emscripten_cancel_main_loop();
    drv_web_Present();
    os_EndGame(root);
    root = nullptr;
    drv_irq_Exit();
    qxinput_Exit();
    qxsound_Exit();
    qxgfx_Exit();
    EM_ASM({ if (Module.korvalinEnded) Module.korvalinEnded(0); });
}

void browser_frame() {
    double start = emscripten_get_now();
    do {
        if (!osmain_Pass(loop)) {
            finish();
            return;
        }
        drv_sys_AfterFrame(++frame);
    } while (fast && emscripten_get_now() - start < kFastBudgetMs);
    drv_web_Present();
    busy_ms += emscripten_get_now() - start;
    if (++busy_frames == 60) {
        EM_ASM({ if (Module.korvalinFrameTime) Module.korvalinFrameTime($0, $1); }, busy_ms / busy_frames, frame);
        busy_ms = 0.0;
        busy_frames = 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    app_name = "korvalin";
    const char* f = getenv("KORVALIN_FAST");
    fast = f && strcmp(f, "1") == 0;
    drv_irq_Init(nullptr);
    qxgfx_Init(nullptr);
    qxsound_Init(nullptr);
    qxinput_Init(nullptr);
    root = os_StartGame();
    if (!root) {
        EM_ASM({ if (Module.korvalinEnded) Module.korvalinEnded(42); });
        return 42;
    }
    emscripten_set_main_loop(browser_frame, 0, 0);
    return 0;
}
