#include "frm/qxfrm_mainloop.h"

#include "frm/qxfrm_root.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxirq.h"
#include "sys/qxosmain.h"

static const float MAX_FRAME_TIME = 0.05f;

bool osmain_Pass(osmain_sLOOP& loop) {
    if (osmain_endgame) return false;

    float dt = qxirq_GetDeltaTime();
    if (dt > MAX_FRAME_TIME) {
        qxirq_ResetTime();
        dt = MAX_FRAME_TIME;
    }

    if (osmain_bActive == 1) {
        CRoot* root = static_cast<CRoot*>(CActor::gl_root);
        CRoot* state = root ? root->GetStateObject() : nullptr;
        if (state)
            state->Action(dt);
        else
            osmain_EndGame();  // no state left to run
    } else {
        // 100 in the platform's own unit (microseconds on the handheld and
        // host, milliseconds on the desktop), as each platform has always slept.
        qxirq_Sleep(100);
        qxirq_ResetTime();
    }

    qxinput_Update();
    qxsound_Update(0.0f);

    if (qxinput_Keys[216] && qxinput_Keys[10]) {
        qxgfx_ToggleFullscreen();
        qxinput_ClearEvent();
    }
    if (qxinput_Keys[209] && qxinput_Keys[210] && !loop.exit_requested) {
        CRoot* root = static_cast<CRoot*>(CActor::gl_root);
        if (root) root->SetNewState("exit");
        loop.exit_requested = true;
    }
    return true;
}

void osmain_Run(osmain_sLOOP& loop) {
    while (osmain_Pass(loop)) {
    }
}
