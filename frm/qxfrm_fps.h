// CFps: the frame counter. Every 16 frames it formats the frame rate; F12
// toggles whether it is drawn.
#pragma once

#include "frm/qxfrm_actor.h"

class CFps : public CActor {
public:
    CFps() : CActor(0) {}
    ~CFps() override {}
    void Action(float dt) override;
    void Draw(int dest) override;

    bool m_visible = false;
    char m_text[256] = {0};
    float m_time = 0;
    int m_frames = 0;
};
