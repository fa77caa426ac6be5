// Random numbers (glibc's sequence, the formulas over one draw, ranges) and
// the time base (delta readings, reset, the fixed-delta test hook).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "sys/qxirq.h"

namespace {


// The generator against glibc's own draws, taken once and kept as data: an
// unseeded run (here: seeded with 1, which is where an unseeded run starts)
// draws glibc's sequence, the first draws and far ones alike; reseeding
// starts it again as srand does.
TEST(Random, DrawsGlibcSequence) {
    static const struct {
        long index;
        int draw;
    } unseeded[] = {
#include "tests/sys/glibc_rand_unseeded.inc"
    };
    qxirq_SeedRand(1);
    long i = 0;
    for (const auto& want : unseeded) {
        int got = 0;
        while (i <= want.index) {
            got = qxirq_GetRandI();
            i++;
        }
        ASSERT_EQ(got, want.draw) << "draw " << want.index;
    }

    static const struct {
        unsigned seed;
        int draws[8];
    } seeded[] = {
#include "tests/sys/glibc_rand_seeded.inc"
    };
    for (const auto& s : seeded) {
        qxirq_SeedRand(s.seed);
        for (int k = 0; k < 8; k++) EXPECT_EQ(qxirq_GetRandI(), s.draws[k]) << "seed " << s.seed << ", draw " << k;
    }
    qxirq_SeedRand(1);
}

TEST(Random, FormulasOverOneDraw) {
    for (unsigned seed = 1; seed < 200; seed++) {
        qxirq_SeedRand(seed);
        int r = qxirq_GetRandI();
        qxirq_SeedRand(seed);
        EXPECT_EQ(qxirq_GetRand(), r & 0x7FFFFFFF);
        qxirq_SeedRand(seed);
        EXPECT_EQ(qxirq_GetRandB(), r & 1);
        qxirq_SeedRand(seed);
        EXPECT_EQ(qxirq_GetRandP(), (int)((unsigned)r % 101u));
        float u = (float)std::abs(r % 10000) * 0.0001f;
        qxirq_SeedRand(seed);
        EXPECT_EQ(qxirq_GetRandF(3.0f, 7.0f), 3.0f + u * 4.0f);
        qxirq_SeedRand(seed);
        EXPECT_EQ(qxirq_GetRandD(-1.0, 1.0), -1.0 + (double)u * 2.0);
    }
    qxirq_SeedRand(1);
}

TEST(Random, Ranges) {
    qxirq_SeedRand(12345);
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
    qxirq_SeedRand(1);
}

#ifdef __GLIBC__
// Where the C library is glibc, its rand() and the engine's generator agree
// for any seed (the kept table covers the platforms without glibc).
TEST(Random, AgreesWithThisGlibc) {
    for (unsigned seed : {1u, 7u, 99u, 65536u, 2000000000u}) {
        srand(seed);
        qxirq_SeedRand(seed);
        for (int k = 0; k < 1000; k++) ASSERT_EQ(qxirq_GetRandI(), rand()) << "seed " << seed << ", draw " << k;
    }
    qxirq_SeedRand(1);
}
#endif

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
