// The console build's input layer on a machine without the console's button
// device: the first update finds no "/dev/GPIO" and ends the game.
#include <gtest/gtest.h>

#include <unistd.h>

#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sys/qxosmain.h"

TEST(Handheld, MissingButtonDeviceEndsTheGame) {
    if (access("/dev/GPIO", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/GPIO";
    qxgfx_displaywidth = 320;
    qxgfx_displayheight = 240;
    osmain_endgame = 0;
    qxinput_Init(nullptr);
    qxinput_Update();
    EXPECT_EQ(osmain_endgame, 1);
    EXPECT_EQ(qxinput_GetEvent(), nullptr);  // no buttons, and the pointer stays at (0, 0, 0)
    for (int c = 0; c < 256; c++) EXPECT_EQ(qxinput_Keys[c], 0) << c;
    EXPECT_EQ(qxinput_MouseX, 0);
    EXPECT_EQ(qxinput_MouseY, 0);
    qxinput_Exit();
    osmain_endgame = 0;
}
