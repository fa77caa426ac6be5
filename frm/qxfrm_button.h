// CLayerButton: a multiple-choice button. Its animation's frames come in
// pairs: choice k is frame 2k + 1, highlighted (pointer over it) frame 2k + 2.
// The choice is kept in the script variable named like the button; a click
// with the first mouse button steps to the next choice (wrapping to 0) and
// posts the select message.
#pragma once

#include "frm/qxfrm_anim.h"

class CLayerButton : public CLayerAnim {
public:
    CLayerButton();
    ~CLayerButton() override;

    void Action(float dt) override;
    void Draw(int dest) override { CLayerAnim::Draw(dest); }
    int ParseMsg(const char* key) override;

    char* m_selectmsg = nullptr;
    qxfault_sORIGIN m_selectmsg_from{};  // the script line that set it
    bool m_started = false;
    bool m_pressed = false;

private:
    void step_up();
};
