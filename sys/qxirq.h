// Time base and random numbers. Every qxirq_ time function forwards to its
// drv_irq_ namesake. The random numbers come from the engine's own generator,
// which draws glibc's unseeded rand() sequence on every platform; the game
// never seeds it, so every run draws the same sequence.
#pragma once

extern int secbase;
extern float qxirq_uptime;

void qxirq_Init(void* arg);
void qxirq_Exit();
void qxirq_ResetTime();
float qxirq_GetDeltaTime();
int qxirq_GetTime();
void qxirq_Sleep(int units);  // microseconds on the handheld, milliseconds on the desktop

int qxirq_GetRand();
int qxirq_GetRandI();
int qxirq_GetRandB();
int qxirq_GetRandP();
float qxirq_GetRandF(float a, float b);
double qxirq_GetRandD(double a, double b);
// Restarts the sequence as glibc's srand(seed) does (0 counts as 1; the
// unseeded start is seed 1; seeds of 2^31 and more as on 64-bit glibc). For
// tests: the game itself never seeds.
void qxirq_SeedRand(unsigned seed);

// Test hook: while set (non-zero), GetDeltaTime returns this fixed frame time
// instead of reading the clock, so replays run the same on any machine.
void qxirq_SetFixedDelta(float seconds);

void drv_irq_Init(void* arg);
void drv_irq_Exit();
void drv_irq_ResetTime();
float drv_irq_GetDeltaTime();
int drv_irq_GetTime();
void drv_irq_Sleep(int units);
