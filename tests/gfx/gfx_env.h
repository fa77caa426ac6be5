// Shared set-up of the graphics tests: the library started on SDL's dummy
// video driver with the game's 320 x 240 x 16 display.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/qxgfx.h"
#include "gfx/qxgfx_drv.h"
#include "tests/lib/display.h"

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qxtest::open_display(), 0);
    }
    void TearDown() override { qxgfx_Exit(); }

    static uint16_t px16(int id, int x, int y) {
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(id, &s);
        return p ? *(uint16_t*)(p + y * s.pitch + x * 2) : 0xDEAD;
    }
    static void set16(int id, int x, int y, uint16_t v) {
        _surface s;
        unsigned char* p = qxgfx_GetGFXptr(id, &s);
        *(uint16_t*)(p + y * s.pitch + x * 2) = v;
    }
    static unsigned char mask(int id, int x, int y) {
        _surface s;
        unsigned char* p = qxgfx_GetMaskPtr(id, &s);
        return p[y * s.pitch + x];
    }
};
