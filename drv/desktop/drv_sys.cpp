// Time, sleep and log platform halves of the desktop: the multimedia timer in
// milliseconds, Sleep in milliseconds, and DisplayMsgBox as a modal message
// box titled "Warning" (nothing reaches the log from it).
#include <windows.h>
#include <direct.h>

#include "sys/qxdebug.h"
#include "sys/qxirq.h"

static DWORD last_count = 0;

void drv_irq_Init(void*) {
    timeBeginPeriod(1);
    drv_irq_ResetTime();
}

void drv_irq_Exit() { timeEndPeriod(1); }

void drv_irq_ResetTime() { last_count = timeGetTime(); }

float drv_irq_GetDeltaTime() {
    DWORD now = timeGetTime();
    float delta = (float)(now - last_count) * 0.001f;
    last_count = now;
    // Never 0: a pass within the same millisecond counts as one millisecond.
    return delta == 0.0f ? 0.001f : delta;
}

// 32-bit wrap-around is intended: only differences are meaningful.
int drv_irq_GetTime() { return (int)timeGetTime(); }

void drv_irq_Sleep(int milliseconds) {
    if (milliseconds > 0) Sleep((DWORD)milliseconds);
}

bool drv_debug_GetCwd(char* buf, int size) { return _getcwd(buf, size) != nullptr; }

void drv_debug_MsgBox(const char* text) { MessageBoxA(nullptr, text, "Warning", MB_OK | MB_ICONWARNING); }

void drv_debug_Sync() {}
