// The main of every test program: tests run headless, with SDL's dummy video
// and audio drivers unless the environment asks for others.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QX_SOURCE_DIR", QX_SOURCE_DIR, 0);
#ifdef QX_TEST_EMULATED
    // A cross build's tests run under user-mode emulation, where a death
    // test's child cannot execute this (foreign) program again: it forks only.
    GTEST_FLAG_SET(death_test_style, "fast");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
