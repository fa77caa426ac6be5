// Random numbers (formulas against the C library's draws, ranges) and the
// time base (delta readings, reset, the fixed-delta test hook).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "sys/qxirq.h"

namespace {


TEST(Random, FormulasOverOneDraw) {
    for (unsigned seed = 1; seed < 200; seed++) {
        srand(seed);
        int r = rand();
        srand(seed);
        EXPECT_EQ(qxirq_GetRandI(), r);
        srand(seed);
        EXPECT_EQ(qxirq_GetRand(), r & 0x7FFFFFFF);
        srand(seed);
        EXPECT_EQ(qxirq_GetRandB(), r & 1);
        srand(seed);
        EXPECT_EQ(qxirq_GetRandP(), (int)((unsigned)r % 101u));
        float u = (float)std::abs(r % 10000) * 0.0001f;
        srand(seed);
        EXPECT_EQ(qxirq_GetRandF(3.0f, 7.0f), 3.0f + u * 4.0f);
        srand(seed);
        EXPECT_EQ(qxirq_GetRandD(-1.0, 1.0), -1.0 + (double)u * 2.0);
    }
    srand(1);
}

TEST(Random, Ranges) {
    srand(12345);
    for (int i = 0; i < 100000; i++) {
        int p = qxirq_GetRandP();
        ASSERT_GE(p, 0);
        ASSERT_LE(p, 100);
        float f = qxirq_GetRandF(2.0f, 1.0f);  // above a also when b < a
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 2.9999f + 1e-6f);
        double d = qxirq_GetRandD(5.0, 5.0);
        ASSERT_EQ(d, 5.0);
        int b = qxirq_GetRandB();
        ASSERT_TRUE(b == 0 || b == 1);
        ASSERT_GE(qxirq_GetRand(), 0);
    }
    srand(1);
}

TEST(Random, UnseededSequenceIsTheLibraryDefault) {
    srand(1);  // the C library's default seed
    int first = rand();
    srand(1);
    EXPECT_EQ(qxirq_GetRandI(), first);
}

TEST(Time, DeltaMeasuresTheTimeBetweenReadings) {
    qxirq_Init(nullptr);
    float right_after_reset = qxirq_GetDeltaTime();
    EXPECT_GE(right_after_reset, 0.0f);
    EXPECT_LT(right_after_reset, 0.5f);
    int t0 = qxirq_GetTime();
    qxirq_Sleep(30000);  // microseconds on this platform
    float d = qxirq_GetDeltaTime();
    int t1 = qxirq_GetTime();
    EXPECT_GE(d, 0.029f);
    EXPECT_GE(t1 - t0, 29);
    qxirq_ResetTime();
    EXPECT_LT(qxirq_GetDeltaTime(), 0.5f);
    qxirq_Exit();
}

TEST(Time, FixedDeltaHook) {
    qxirq_SetFixedDelta(0.02f);
    EXPECT_EQ(qxirq_GetDeltaTime(), 0.02f);
    EXPECT_EQ(qxirq_GetDeltaTime(), 0.02f);
    qxirq_SetFixedDelta(0.0f);
    qxirq_ResetTime();
    EXPECT_LT(qxirq_GetDeltaTime(), 0.5f);
}

}  // namespace
