// Time, sleep and log platform halves of the handheld (and the host, which
// runs the same Linux code): the wall clock by gettimeofday, sleeping by usleep,
// and a storage flush after each log write.
#include <sys/time.h>
#include <unistd.h>

#include "sys/qxdebug.h"
#include "sys/qxirq.h"

void drv_irq_Init(void*) { drv_irq_ResetTime(); }
void drv_irq_Exit() {}

void drv_irq_ResetTime() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    secbase = (int)tv.tv_sec;
    qxirq_uptime = (float)(tv.tv_usec * 1e-6);
}

float drv_irq_GetDeltaTime() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    float now = (float)((double)((int)tv.tv_sec - secbase) + (double)tv.tv_usec * 1e-6);
    float delta = now - qxirq_uptime;
    qxirq_uptime = now;
    return delta;
}

int drv_irq_GetTime() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // 32-bit wrap-around is intended: only differences are meaningful.
    return (int)((unsigned)tv.tv_sec * 1000u + (unsigned)(tv.tv_usec / 1000));
}

void drv_irq_Sleep(int microseconds) {
    if (microseconds > 0) usleep((useconds_t)microseconds);
}

bool drv_debug_GetCwd(char* buf, int size) { return getcwd(buf, (size_t)size) != nullptr; }
void drv_debug_MsgBox(const char* text) { CDebug::WriteLn("%s", text); }
void drv_debug_Sync() { sync(); }
