// CLayerButton: reads the pointer position and the first mouse button once
// per frame, highlights the choice under the pointer and steps the choice on
// a click. The variable is written through posted "varmgr." messages, so the
// script sees a new choice from the next frame on.
#include "frm/qxfrm_button.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "input/qxinput.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

namespace {
const int MSG_BUF = 256 + 64;  // a layer name of 63 characters and a number fit
}

// The frame number carries the choice, so the animation must not advance by itself: it holds the
// current frame, does not loop, and is moved by Action and step_up.
CLayerButton::CLayerButton() {
    m_anim.EnableToggle(true);
    m_anim.SetVirtualFrame1(false);
    m_anim.SetHoldMode(CAnim::HOLD_CURRENT);
    m_anim.EnableLoop(false);
    m_anim.SetAnimTime(0.1f);
}

CLayerButton::~CLayerButton() { free(m_selectmsg); }

int CLayerButton::ParseMsg(const char* key) {
    if (strncmp(key, ".anim", 5) == 0) {
        int r = m_anim.Message(key);
        m_ready = r != 0;
        if (!r) qxfault_Report(qxfault_VALUE, "CLayerButton(%s)\nError:\n%s", m_name, key);
    } else if (strstr(key, ".selectmsg")) {
        char* v = nullptr;
        if (GetValue_STR(key, &v)) {
            // The new string is heap memory that the button now owns. The old one is freed only
            // after a successful read, so a bad value keeps the previous message.
            free(m_selectmsg);
            m_selectmsg = v;
            m_selectmsg_from = qxfault_origin;
            qxfault_Deferred(v);
        }
    } else {
        qxfault_Report(qxfault_VALUE, "CLayerButton(%s)\nError:\n%s", m_name, key);
    }
    return 1;
}

// Moves on by one pair and keeps the highlight. With 6 frames, frame 2 (choice 0) goes to frame 4
// and (2 + 1) / 2 = 1; frame 6 would go to 8, so it wraps to frame 1 and choice 0.
void CLayerButton::step_up() {
    int count = m_anim.GetFrameCount();
    if (count < 2) return;
    int f = m_anim.GetFrame();
    int next = f + 2;
    int choice = (f + 1) / 2;
    if (next > count) {
        next = 1;
        choice = 0;
    }
    m_anim.SetFrame(next);
    m_anim.Update();
    char msg[MSG_BUF];
    snprintf(msg, sizeof msg, "varmgr.%s=%d", m_name, choice);
    CRoot::PostMsg(msg);
}

void CLayerButton::Action(float dt) {
    CLayerAnim::Action(dt);

    // Done on the first frame pass rather than in the constructor, because it needs the button's
    // name, its frames and the script variable.
    if (!m_started) {
        m_started = true;
        int frame = 1;
        char buf[256];
        snprintf(buf, sizeof buf, "%s", m_name);
        CRoot* root = static_cast<CRoot*>(CActor::gl_root);
        int known = 0;
        try {
            // The name in buf is replaced by the variable's value. A throw counts as an unknown
            // variable, which is then created with 0.
            known = root ? root->TranslateVar(buf) : 0;
        } catch (const char*) {
            known = 0;
        }
        int k = 0;
        if (known && sscanf(buf, "%d", &k) == 1) {
            frame = 2 * k + 1;
        } else if (!known) {
            char msg[MSG_BUF];
            snprintf(msg, sizeof msg, "varmgr.%s=%d", m_name, 0);
            CRoot::PostMsg(msg);
        }
        // A stored choice the animation has no frame for leaves the frame alone: 2 needs frame 5.
        if (frame >= 0 && frame <= m_anim.GetFrameCount()) {
            m_anim.SetFrame(frame);
            m_anim.Update();
        }
    }

    _RECT r;
    m_anim.GetBoundingRect(&r);
    if (m_parent) {
        int px = (int)m_parent->m_pos.x, py = (int)m_parent->m_pos.y;
        r.left += px;
        r.right += px;
        r.top += py;
        r.bottom += py;
    }

    qxinput_sEVENT* e = qxinput_GetState(QXINPUT_MOUSE_BUTTON1, "Mouse");
    uint32_t history = e ? e->state : 0;
    int x = qxinput_MouseX, y = qxinput_MouseY;
    int f = m_anim.GetFrame();
    int count = m_anim.GetFrameCount();

    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) {
        if (f % 2 == 0 && f >= 2) {
            m_anim.SetFrame(f - 1);
            m_anim.Update();
        }
    } else {
        // An odd last frame has no highlighted partner, so it stays as it is.
        if (count > 1 && f % 2 == 1 && f != count) {
            m_anim.SetFrame(f + 1);
            m_anim.Update();
        }
        // A low bit pattern of 1 counts as a new press and 2 as the release. m_pressed lets one
        // press step only once, however long it is held.
        if (!m_pressed && (history & 3) == 1) {
            m_pressed = true;
            step_up();
            if (m_selectmsg) CRoot::PostMsg(m_selectmsg, m_selectmsg_from);
        }
    }
    // Outside the rectangle test, so letting go elsewhere also arms the button again.
    if (m_pressed && (history & 3) == 2) m_pressed = false;
}
