// The real game in a test process: the libraries started as the program
// starts them, with the archive beside the test (where the program finds it)
// and no settings file but the one a test puts there; and the playfield of
// the state that is running.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "frm/qxfrm_root.h"
#include "game/layergame.h"
#include "game/zq58_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

namespace realgame {

// Before the libraries start: the archive linked in, the old zq58.cfg gone.
inline void PlaceArchive() {
    remove("zq58.cfg");
    remove("korvalin.daz");
    ASSERT_EQ(symlink(QX_ARCHIVE, "korvalin.daz"), 0);
}

inline void StartLibraries() {
    drv_irq_Init(nullptr);
    qxgfx_Init(nullptr);
    qxsound_Init(nullptr);
    qxinput_Init(nullptr);
    osmain_endgame = 0;
    osmain_bActive = 1;
}

inline void StopLibraries() {
    drv_irq_Exit();
    qxinput_Exit();
    qxsound_Exit();
    qxgfx_Exit();
}

// The playfield of the current level screen, or null.
inline CLayerGame* CurrentWell() {
    CRoot_ZQ58* state = dynamic_cast<CRoot_ZQ58*>(CRoot::m_current_state);
    if (!state) return nullptr;
    for (int i = 0; i < state->m_factory.m_layers.Count(); i++)
        if (CLayerGame* g = dynamic_cast<CLayerGame*>(state->m_factory.m_layers[i])) return g;
    return nullptr;
}

}  // namespace realgame
