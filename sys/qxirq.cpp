#include "sys/qxirq.h"

#include <cmath>
#include <cstdint>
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

// The random generator: an additive feedback generator over 31 words,
// r[i] = r[i - 31] + r[i - 3] (32-bit wrap), each draw being the newest word
// shifted right by one. Seeded by a Lehmer sequence (16807 modulo 2^31 - 1)
// and run 310 draws before the first one handed out. This is glibc's random()
// of type 3, so an unseeded run draws what the C library's rand() draws on
// Linux; being our own code, it draws the same with any C library.
namespace {

const int RAND_DEGREE = 31;
const int RAND_SEPARATION = 3;

struct RandState {
    int32_t words[RAND_DEGREE];
    int front, rear;  // indices of the two words added by the next draw
    bool seeded;
} rand_state;

int next_draw(RandState& st) {
    uint32_t v = (uint32_t)st.words[st.front] + (uint32_t)st.words[st.rear];
    st.words[st.front] = (int32_t)v;
    if (++st.front == RAND_DEGREE) st.front = 0;
    if (++st.rear == RAND_DEGREE) st.rear = 0;
    return (int)(v >> 1);
}

void seed(RandState& st, unsigned s) {
    if (s == 0) s = 1;
    st.words[0] = (int32_t)s;
    long long word = s;
    for (int i = 1; i < RAND_DEGREE; i++) {
        long long hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        st.words[i] = (int32_t)word;
    }
    st.front = RAND_SEPARATION;
    st.rear = 0;
    st.seeded = true;
    for (int i = 0; i < RAND_DEGREE * 10; i++) next_draw(st);
}

int draw() {
    if (!rand_state.seeded) seed(rand_state, 1);
    return next_draw(rand_state);
}

}  // namespace

void qxirq_SeedRand(unsigned s) { seed(rand_state, s); }

int qxirq_GetRand() { return draw() & 0x7FFFFFFF; }
int qxirq_GetRandI() { return draw(); }
int qxirq_GetRandB() { return draw() & 1; }
int qxirq_GetRandP() { return (int)((unsigned)draw() % 101u); }

// m is |r mod 10000|, 0 to 9999, so the result never reaches b.
static int rand_10000() { return std::abs(draw() % 10000); }

float qxirq_GetRandF(float a, float b) {
    float u = (float)rand_10000() * 0.0001f;
    return a + u * (float)std::fabs((double)(b - a));
}

double qxirq_GetRandD(double a, double b) {
    double u = (double)((float)rand_10000() * 0.0001f);
    return a + u * std::fabs(b - a);
}
