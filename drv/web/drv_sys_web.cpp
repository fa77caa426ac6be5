// Time, sleep and log platform halves of the web build: the browser's
// high-resolution clock (performance.now, in milliseconds with fractions)
// measured from the last reset; no sleeping, since the page's main thread
// must never block (the browser's refresh paces the frames); the log needs no
// flush (its file lives in the page's memory).
#include <emscripten.h>
#include <unistd.h>

#include "sys/qxdebug.h"
#include "sys/qxirq.h"

static double last_ms = 0.0;

void drv_irq_Init(void*) { drv_irq_ResetTime(); }
void drv_irq_Exit() {}

void drv_irq_ResetTime() {
    last_ms = emscripten_get_now();
    secbase = 0;
    qxirq_uptime = (float)(last_ms * 0.001);
}

float drv_irq_GetDeltaTime() {
    double now = emscripten_get_now();
    float delta = (float)((now - last_ms) * 0.001);
    last_ms = now;
    qxirq_uptime = (float)(now * 0.001);
    return delta;
}

int drv_irq_GetTime() {
    // 32-bit wrap-around is intended: only differences are meaningful.
    return (int)(unsigned)(long long)emscripten_get_now();
}

void drv_irq_Sleep(int) {}

bool drv_debug_GetCwd(char* buf, int size) { return getcwd(buf, (size_t)size) != nullptr; }
void drv_debug_MsgBox(const char* text) { CDebug::WriteLn("%s", text); }
void drv_debug_Sync() {}
