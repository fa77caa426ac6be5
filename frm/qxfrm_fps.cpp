#include "frm/qxfrm_fps.h"

#include <cstdio>

#include "gfx/qxgfx.h"
#include "gfx/qxgfx_font.h"
#include "input/qxinput.h"

static const int KEY_F12 = 172;

void CFps::Action(float dt) {
    m_time += dt;
    m_frames++;
    if (m_frames >= 16) {
        if (m_time > 0) snprintf(m_text, sizeof m_text, "Fps: %03.1f\n", (double)(16.0f / m_time));
        m_frames = 0;
        m_time = 0;
    }
    // The key entry is cleared, so the next input update sets it again while
    // the key stays down: held, the figure toggles every frame.
    if (qxinput_Keys[KEY_F12]) {
        qxinput_Keys[KEY_F12] = 0;
        m_visible = !m_visible;
    }
}

void CFps::Draw(int dest) {
    if (!m_visible) return;
    qxgfx_text_xpos = (int)m_pos.x;
    qxgfx_text_ypos = (int)m_pos.y;
    qxgfx_DrawText(dest, m_text, 0, nullptr);
}
