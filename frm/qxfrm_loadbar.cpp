// The load bar. Its hook callback runs from inside a stream read: it draws and
// flips, but it must not read through the hooked stream itself or send
// messages, since whatever is reading (a state's script loading pictures) is
// halfway through its work.
#include "frm/qxfrm_loadbar.h"

#include <cstring>

#include "gfx/qxgfx.h"
#include "input/qxinput.h"
#include "sound/qxsound.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

CLayerLoadBar::~CLayerLoadBar() { RemoveHook(); }

void CLayerLoadBar::RemoveHook() {
    if (!m_hook) return;
    // Closing a stream deletes its modules, the hook included. Only a hook
    // still in its stream's chain is ours to delete; one whose stream has gone
    // was deleted with it.
    CStream* s = qxfile_GetStream(m_hookstream);
    for (CStreamModule* m = s ? s->Top() : nullptr; m; m = m->Next()) {
        if (m == m_hook) {
            delete m_hook;  // unlinks it
            break;
        }
    }
    m_hook = nullptr;
}

void CLayerLoadBar::Action(float dt) {
    CLayerImage::Action(dt);
    if (m_visible && !m_hook) {
        m_hook = new CReadHookModule(m_blocksize, LoadbarHook, this);
        m_hookstream = qxfile_current_stream;
        if (qxfile_PushModule(qxfile_current_stream, m_hook, 0) != 0) {
            // No stream to hook (yet): try again next frame.
            delete m_hook;
            m_hook = nullptr;
        }
    } else if (!m_visible && m_hook) {
        RemoveHook();
    }
}

int CLayerLoadBar::ParseMsg(const char* key) {
    if (strstr(key, ".totalfiles")) {
        if (GetValue_INT(key, m_totalfiles))
            m_byfiles = true;
        else
            qxfault_Report(qxfault_VALUE, "CLayerImage(%s)\nError:\n%s", m_name, key);
    } else if (strstr(key, ".totalbytes")) {
        if (!GetValue_INT(key, m_totalbytes)) qxfault_Report(qxfault_VALUE, "CLayerImage(%s)\nError:\n%s", m_name, key);
    } else if (strstr(key, ".blocksize")) {
        if (!GetValue_INT(key, m_blocksize)) {
            qxfault_Report(qxfault_VALUE, "CLayerImage(%s)\nError:\n%s", m_name, key);
            return 1;
        }
        if (m_hook) m_hook->SetBlockSize(m_blocksize);
    } else if (strstr(key, ".Start")) {
        // Lets a bar made visible by the script hook the stream before the
        // script goes on to load pictures in this same frame.
        Action(0.1f);
    } else {
        return CLayerImage::ParseMsg(key);
    }
    return 1;
}

int CLayerLoadBar::LoadbarHook(char* file, int bytes, int files, int percent, void* layer) {
    CLayerLoadBar* bar = (CLayerLoadBar*)layer;
    if (!bar) return 0;
    bar->m_clip = true;

    // The whole bar on the screen: where the blitter puts the picture. A
    // centred bar sits in the middle of the display; any other bar at its
    // drawing position (parent included), moved back by half its size when
    // centred on that position; the origin (hot spot) applies to both.
    int w = qxgfx_GetGfxWidth(bar->m_gfx), h = qxgfx_GetGfxHeight(bar->m_gfx);
    int ox = 0, oy = 0;
    qxgfx_GetOrigin(bar->m_gfx, ox, oy);
    _RECT r;
    if (bar->m_blitflags & BLIT_DST_CENTERED) {
        r.left = (qxgfx_displaywidth - w) >> 1;
        r.top = (qxgfx_displayheight - h) >> 1;
    } else {
        float x = bar->m_pos.x, y = bar->m_pos.y;
        bar->PrepareDraw(x, y, false);
        r.left = qxfrm_picture::ToPixel(x);
        r.top = qxfrm_picture::ToPixel(y);
        if (bar->m_blitflags & BLIT_SRC_CENTERED) {
            r.left -= w >> 1;
            r.top -= h >> 1;
        }
    }
    r.left += ox;
    r.top += oy;
    r.right = r.left + w;
    r.bottom = r.top + h;

    // Share done; no total means nothing to wait for: a full bar. A negative
    // total or count shows an empty bar rather than a reversed rectangle.
    float p = 1.0f;
    if (bar->m_byfiles) {
        if (bar->m_totalfiles != 0) p = (float)files * (1.0f / (float)bar->m_totalfiles);
    } else if (bar->m_totalbytes != 0) {
        p = (float)bytes * (1.0f / (float)bar->m_totalbytes);
    }
    if (p > 1.0f) p = 1.0f;
    if (!(p >= 0.0f)) p = 0.0f;
    bar->m_cliprect = _RECT{r.left, r.top, r.left + (int)(p * (float)(r.right - r.left)), r.bottom};

    if (bar->m_parent) bar->m_parent->Draw(0);
    bar->Draw(0);
    qxgfx_FlipScreen(0);
    qxinput_Update();
    qxsound_Update(0);
    return 0;
}
