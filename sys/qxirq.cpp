#include "sys/qxirq.h"

#include <cmath>
#include <cstdlib>

int secbase;
float qxirq_uptime;

static float fixed_delta = 0.0f;

void qxirq_Init(void* arg) { drv_irq_Init(arg); }
void qxirq_Exit() { drv_irq_Exit(); }
void qxirq_ResetTime() { drv_irq_ResetTime(); }
float qxirq_GetDeltaTime() {
    if (fixed_delta > 0.0f) return fixed_delta;
    return drv_irq_GetDeltaTime();
}
int qxirq_GetTime() { return drv_irq_GetTime(); }
void qxirq_Sleep(int units) { drv_irq_Sleep(units); }
void qxirq_SetFixedDelta(float seconds) { fixed_delta = seconds; }

int qxirq_GetRand() { return rand() & 0x7FFFFFFF; }
int qxirq_GetRandI() { return rand(); }
int qxirq_GetRandB() { return rand() & 1; }
int qxirq_GetRandP() { return (int)((unsigned)rand() % 101u); }

// m is |r mod 10000|, 0 to 9999, so the result never reaches b.
static int rand_10000() { return std::abs(rand() % 10000); }

float qxirq_GetRandF(float a, float b) {
    float u = (float)rand_10000() * 0.0001f;
    return a + u * (float)std::fabs((double)(b - a));
}

double qxirq_GetRandD(double a, double b) {
    double u = (double)((float)rand_10000() * 0.0001f);
    return a + u * std::fabs(b - a);
}
