// CMousePointer and CMouse. The pointer reads the mouse's events of the
// latest update in its own Action (after rewinding them, so other readers of
// the same update are not disturbed) and keeps the input library's mouse
// position globals in step with scripted moves.
#include "frm/qxfrm_mousepointer.h"

#include <cstring>

#include "file/qxfile.h"
#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

namespace {
const char* SOURCE = "frm/qxfrm_mousepointer";
const int NAME_BUF = 256;
}  // namespace

// ---------------------------------------------------------------- CMouse

CMouse::CMouse(const char*) {}

// If the file yields no frames, m_hasgfx keeps its value, so a pointer that never had a picture
// goes on drawing the cross.
void CMouse::SetFile(const char* file) {
    m_anim.SetVirtualFrame1(false);
    m_anim.EnableColorKey(true);
    m_anim.SetFile(file);
    m_anim.SetCache(true);
    if (m_anim.GetFrameCount() <= 0) {
        CDebug::DisplayMsgBox("%s@%d\nfile not found:\n\"%s\"\n", SOURCE, 95, qxfile_GetFullPath(file));
        return;
    }
    m_hasgfx = true;
    m_anim.SetHoldMode(CAnim::HOLD_STARTFRAME);
    m_anim.SetAnimTime(0.15f);
}

void CMouse::Draw(int dst, int x, int y) {
    if (m_hasgfx) {
        // Puts the hot spot on the pointer: with the pointer at (100, 80) and a hot spot of (4,
        // 2), the picture goes to (96, 78).
        m_anim.SetXPos(x - m_hotx);
        m_anim.SetYPos(y - m_hoty);
        m_anim.Draw(dst);
    } else {
        DrawAlternate(dst, x, y);
    }
}

void CMouse::DrawAlternate(int dst, int x, int y) {
    // White goes down first and black over it; in the reverse order the white would cover the
    // cross.
    qxgfx_DrawRect(dst, x - 9, y - 1, x + 9, y + 1, 0x00FFFFFF);
    qxgfx_DrawRect(dst, x - 1, y - 9, x + 1, y + 9, 0x00FFFFFF);
    qxgfx_DrawLine(dst, x - 8, y, x + 8, y, 0);
    qxgfx_DrawLine(dst, x, y - 8, x, y + 8, 0);
}

// ---------------------------------------------------------------- CMousePointer

CMousePointer::CMousePointer() {
    // The input library's position and m_pos must start on the same point; a 640 by 480 display
    // gives (320, 240).
    qxinput_MouseX = qxgfx_VD_w >> 1;
    qxinput_MouseY = qxgfx_VD_h >> 1;
    m_pos.x = (float)qxinput_MouseX;
    m_pos.y = (float)qxinput_MouseY;
    m_shown = false;
    m_pointer = new CMouse("");
}

CMousePointer::~CMousePointer() { delete m_pointer; }

// Returns 1 for any text that begins "mouse.", even an unknown one, so CRoot::SendMsg offers it to
// no further object.
int CMousePointer::Message(const char* msg) {
    if (!msg || strncmp(msg, "mouse.", 6) != 0) return 0;
    // Must be tested before "mouse.anim.", which this text also contains; otherwise the file name
    // would go to m_anim.Message instead of SetFile.
    if (strstr(msg, "mouse.anim.gfx")) {
        char name[NAME_BUF];
        if (GetValue_STR(msg, name, NAME_BUF - 1)) m_pointer->SetFile(name);
    } else if (strstr(msg, "mouse.xypos")) {
        qx3d::CVec2<float> p(0, 0);
        if (GetValue_Vec2f(msg, p)) {
            qxinput_MouseX = qxfrm_ClampCoord(p.x);
            qxinput_MouseY = qxfrm_ClampCoord(p.y);
            SetPos(qxinput_MouseX, qxinput_MouseY);
        }
    } else if (strstr(msg, "mouse.anim.")) {
        m_pointer->m_anim.Message(msg);
    } else if (strstr(msg, "mouse.state")) {
        GetValue_BOOL(msg, m_shown);
        // Takes over the input library's position, so the pointer appears where the mouse is now.
        m_pos.x = (float)qxinput_MouseX;
        m_pos.y = (float)qxinput_MouseY;
        if (m_shown) m_pointer->m_anim.Play();
    } else if (strstr(msg, "mouse.hotx")) {
        GetValue_INT(msg, m_pointer->m_hotx);
    } else if (strstr(msg, "mouse.hoty")) {
        GetValue_INT(msg, m_pointer->m_hoty);
    } else {
        qxfault_Report(qxfault_VALUE, "CMousePointer\nError:\n%s", msg);
    }
    return 1;
}

// Events are followed while the pointer is hidden too. CRoot::Action delivers queued messages
// first, so a mouse move read here overrides a "mouse.xypos" from that queue.
void CMousePointer::Action(float dt) {
    qxinput_ResetEvent();
    while (qxinput_sEVENT* e = qxinput_GetEvent("Mouse")) {
        if (e->id == QXINPUT_MOUSE_COORDS) {
            SetPos(e->x, e->y);
        } else if (e->id == QXINPUT_MOUSE_BUTTON1) {
            // Bit 0 of the state means pressed: 1 selects frame 2, 0 selects frame 1.
            m_pointer->m_anim.SetFrame((e->state & 1) ? 2 : 1);
        }
    }
    m_pointer->Action(dt);
}

void CMousePointer::Draw(int dst) {
    if (!m_shown) return;
    m_pointer->Draw(dst, qxfrm_ClampCoord(m_pos.x), qxfrm_ClampCoord(m_pos.y));
}
