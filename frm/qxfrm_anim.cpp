// CAnim and CLayerAnim. Frame pictures are taken from the gfx table by name
// (one reference per loaded frame record) and given back when the frame is
// unloaded, the file changes or the animation goes. Nothing here blocks or
// loads ahead: a frame is loaded when it is first shown.
#include "frm/qxfrm_anim.h"
#include "frm/qxfrm_layer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "frm/qxfrm_root.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"

namespace {

const char* SOURCE = "frm/qxfrm_anim";
const int NAME_BUF = 256;
// Most frame records a numbered sequence lists. A frame count far beyond any
// real animation would otherwise build names (and records) without end; the
// frames past the bound show nothing.
const int SEQUENCE_MAX = 65536;
// Highest frame number an "ON n DO" message may name. Frame lists are far
// shorter; the bound keeps a mistyped number from growing the list without end.
const int ONMSG_MAX = 65535;

// Matches the key anywhere in the text and is case-sensitive, so the order of the tests in Message
// decides which key wins.
bool has(const char* text, const char* key) { return strstr(text, key) != nullptr; }

// A picture already in the gfx table counts even without a file of that name, so pictures made or
// loaded elsewhere can serve as frames.
bool known(const char* name) { return qxgfx_GetGfxIdx(name) > 0 || qxfile_IsFileExisting(name); }

void report_missing(int line, const char* name) {
    CDebug::DisplayMsgBox("%s@%d\nfile not found:\n\"%s\"\n", SOURCE, line,
                          qxfile_GetFullPath(name ? name : ""));
}

}  // namespace

// ---------------------------------------------------------------- life

CAnim::CAnim() {
    // m_blitfx has no initializer in the class, so all its fields are cleared here. The scales
    // then need 1, since a zero scale would not mean natural size.
    memset(&m_blitfx, 0, sizeof m_blitfx);
    m_blitfx.scale_x = m_blitfx.scale_y = 1.0f;
}

// Owns the texts as well as the frames. Entries of m_onmsgs may be null for frames without a
// message, which free accepts.
CAnim::~CAnim() {
    clear_frames();
    free(m_startmsg);
    free(m_endmsg);
    free(m_fr1msg);
    free(m_frxmsg);
    free(m_file);
    free(m_poslist);
    for (int i = 0; i < m_onmsgs.Count(); i++) free(m_onmsgs[i]);
}

// m_current points into the list, so it is dropped before the records are deleted. A record holds
// a gfx reference only while its gfx is nonzero, and exactly that one is given back.
void CAnim::clear_frames() {
    m_current = nullptr;
    while (CFrame* f = m_frames.GetBack()) {
        if (f->gfx) qxgfx_ReleaseGfx(f->gfx);
        free(f->name);
        delete f;
    }
}

void CAnim::add_frame(const char* name) {
    CFrame* f = new CFrame;
    f->name = strdup(name);
    m_frames.PutBack(f);
    // A record the list could not take would otherwise be lost.
    if (m_frames.Count() == 0 || m_frames[m_frames.Count() - 1] != f) {
        free(f->name);
        delete f;
    }
}

// Gives back only the picture. The record keeps its name, so GetSequenceFile can load it again
// when the frame comes round. A null record, as when nothing is on show, is accepted.
void CAnim::unload(CFrame* f) {
    if (f && f->gfx) {
        qxgfx_ReleaseGfx(f->gfx);
        f->gfx = 0;
    }
}

// Replaces an owned text with the value in the key line. When the line has no value the old text
// stays. The origin is stored beside it so that a later post can be traced to the script line that
// set it.
void CAnim::set_text(char** dst, const char* text, qxfault_sORIGIN& from) {
    char* v = nullptr;
    if (!GetValue_LINE(text, &v)) return;
    free(*dst);
    *dst = v;
    from = qxfault_origin;
    qxfault_Deferred(v);
}

// ---------------------------------------------------------------- files

void CAnim::set_hybrid(const char* name, int line) {
    // The name is checked before the old list is cleared, so a missing file leaves the old records
    // and the frame count as they were.
    if (!known(name)) {
        report_missing(line, name);
        return;
    }
    clear_frames();
    add_frame(name);
    m_current = m_frames[0];
    m_framecount = m_frames.Count();
}

void CAnim::SetFile(const char* name) {
    if (!name) return;
    // The copy is made before the old name is freed, so a caller may pass the pointer it got from
    // GetFile.
    char* copy = strdup(name);
    free(m_file);
    m_file = copy;
    m_current = nullptr;

    // A strip has a single record, so the frame count becomes 1 here. A frame_cnt key for a strip
    // therefore has to come after the gfx key, or it is overwritten.
    if (m_filetype == HYBRID_FILE) {
        if (!known(m_file)) {
            report_missing(580, m_file);
            return;
        }
        clear_frames();
        add_frame(m_file);
        m_framecount = m_frames.Count();
        return;
    }

    size_t len = strlen(m_file);
    char* prefix = (char*)malloc(len + 1);
    char* suffix = (char*)malloc(len + 1);
    int number = 0, digits = 0;
    // A name that does not split into prefix, number and suffix is taken as one picture. The file
    // type stays HYBRID_FILE afterwards, so later names are also read as strips until the type is
    // set again.
    if (!prefix || !suffix || !qxfile_SplitSequence(m_file, &number, &digits, prefix, suffix)) {
        free(prefix);
        free(suffix);
        m_filetype = HYBRID_FILE;
        set_hybrid(m_file, 644);
        return;
    }
    clear_frames();
    // With no count set, files are probed from the first number until one is missing, at most
    // 1024. With a count set, that many names are listed unchecked, and a missing file only shows
    // up when its frame is loaded. For a sequence, frame_cnt therefore belongs before gfx.
    const bool counting = m_framecount == 0;
    const int limit = counting ? 1024 : (m_framecount > SEQUENCE_MAX ? SEQUENCE_MAX : m_framecount);
    // prefix, up to 11 characters of number, suffix, terminator
    char* frame = (char*)malloc(len + 16);
    for (int i = 0; frame && i < limit; i++) {
        // The sum is made in 64 bits, so a start number near the int limit ends the list instead
        // of overflowing.
        long long n = (long long)number + i;
        if (n > INT32_MAX) break;
        // The number is padded with zeros to its original width: number 9 with 2 digits gives 09,
        // then 10, 11 and so on.
        snprintf(frame, len + 16, "%s%0*d%s", prefix, digits, (int)n, suffix);
        // While counting, the first file may be missing if frame 1 is virtual, because
        // GetSequenceFile never loads index 0 then.
        if (counting && !known(frame) && !(i == 0 && m_virtframe1)) break;
        add_frame(frame);
    }
    free(frame);
    free(prefix);
    free(suffix);
    if (counting) m_framecount = m_frames.Count();
}

// Sets the count and derives the time per frame: an animation time of 1 with 4 frames gives 0.25.
// A strip that is already loaded is cut anew, and width and height are read after the cut. One not
// yet loaded is cut by GetSequenceFile, which calls back here.
void CAnim::SetFrameCount(int n) {
    m_framecount = n;
    if (m_filetype == HYBRID_FILE) {
        CFrame* f = m_frames[0];
        if (f && f->gfx) {
            qxgfx_SetFrameCount(f->gfx, 0, n);
            m_width = qxgfx_GetGfxWidth(f->gfx);
            m_height = qxgfx_GetGfxHeight(f->gfx);
        }
    }
    if (m_animtime < 0.1f) m_animtime = 0.1f;
    m_frametime = n == 0 ? 0.2f : m_animtime * (1.0f / (float)n);
}

// The stored time is held to at least 0.1, but the frame time comes from t as given. With 10
// frames, t = 0.05 gives a frame time of 0.005, while a later SetFrameCount(10) works from the
// stored 0.1 and gives 0.01.
void CAnim::SetAnimTime(float t) {
    m_animtime = t < 0.1f ? 0.1f : t;
    m_frametime = m_framecount == 0 ? 0.2f : t * (1.0f / (float)m_framecount);
}

// Frame 0 is allowed and stands before the first frame. m_current is not touched: a sequence goes
// on drawing its old picture until Update or the next frame change, while a loaded strip follows
// m_curframe at the next Draw.
void CAnim::SetFrame(int n) {
    if (m_buffertype != UNI_BUFFER) return;
    if (n < 0 || n > m_framecount) return;
    m_curframe = n;
}

// Callers store the result in m_current, so on entry m_current is still the frame shown before.
// Without the cache, a sequence uses this to give back the old picture when another record is to
// be shown. A strip keeps its one record loaded, whichever frame is asked for.
CAnim::CFrame* CAnim::GetSequenceFile(int i) {
    if (i < 0 || i >= m_framecount || (i == 0 && m_virtframe1)) return nullptr;
    CFrame* f = nullptr;
    bool fresh = false;
    if (m_filetype == HYBRID_FILE) {
        f = m_frames[0];
        if (f && !f->gfx && f->name) {
            f->gfx = qxgfx_LoadGfx(f->name, 0);
            fresh = f->gfx != 0;
        }
    } else {
        // The record can be absent although i is below the frame count, since the list may have
        // stopped at SEQUENCE_MAX or at the highest int.
        f = m_frames[i];
        if (!f) {
            if (!m_cache) unload(m_current);
            return nullptr;
        }
        if (!f->gfx) {
            // The old picture goes before the new one is loaded, so without the cache the two are
            // not held together.
            if (!m_cache && m_current != f) unload(m_current);
            if (f->name) {
                f->gfx = qxgfx_LoadGfx(f->name, 0);
                fresh = f->gfx != 0;
            }
        } else if (f != m_current && !m_cache) {
            unload(m_current);
        }
    }
    if (!f || !f->name || !f->gfx) {
        if (f && f->name) qxgfx_ReportLoadFault(SOURCE, 1011, f->name);
        else report_missing(1011, nullptr);
        return nullptr;
    }
    // Runs only for a picture loaded in this call. Changing the colour key or its switches later
    // has no effect on a picture that stays loaded. Index 0 obeys m_ckframe1, the others
    // m_ckenable.
    if (fresh) {
        if (i == 0 ? m_ckframe1 : m_ckenable) qxgfx_SetColorKey(f->gfx, m_colorkey);
        // A width or height given by key is kept; only an unset one is taken from the picture.
        if (m_width < 1) m_width = qxgfx_GetGfxWidth(f->gfx);
        if (m_height < 1) m_height = qxgfx_GetGfxHeight(f->gfx);
        // The strip can be cut only now that its picture exists. This also replaces width and
        // height with those of one frame.
        if (m_filetype == HYBRID_FILE && m_framecount > 0) SetFrameCount(m_framecount);
    }
    return f;
}

// ---------------------------------------------------------------- running

void CAnim::show(int n) { m_current = GetSequenceFile(n - 1); }

// Chooses what stays on show after a run ends or is stopped. It may change m_curframe, and Action
// tests that number afterwards.
void CAnim::apply_hold() {
    switch (m_holdmode) {
    case HOLD_NONE:
        if (!m_cache) unload(m_current);
        m_current = nullptr;
        m_curframe = m_startframe;
        break;
    case HOLD_FIRST:
        m_curframe = 1;
        show(m_curframe);
        break;
    case HOLD_LAST:
        m_curframe = m_framecount;
        show(m_curframe);
        break;
    case HOLD_STARTFRAME:
        m_curframe = m_startframe;
        // The upper bound is applied first, so an empty animation ends at 1 rather than 0, and
        // show then finds no record. The lower bound matters when Play was called at frame 0.
        if (m_curframe > m_framecount) m_curframe = m_framecount;
        if (m_curframe < 1) m_curframe = 1;
        show(m_curframe);
        break;
    case HOLD_ENDFRAME:
        if (m_curframe > m_framecount) m_curframe = m_framecount;
        if (m_curframe < 1) m_curframe = 1;
        show(m_curframe);
        break;
    case HOLD_CURRENT:
        show(m_curframe);
        break;
    default:
        break;
    }
}

void CAnim::Action(float dt) {
    if (!m_playing) return;
    m_time += dt;
    if (!(m_time >= m_frametime)) return;
    // A frame time of 0 or below (an animation time of 0 given with frames)
    // would never be used up: such an animation changes frame on every call.
    if (m_frametime > 0) {
        // After a very long gap, repeated subtraction would be slow, and a float large enough
        // would no longer shrink at all. fmodf gives the rest in one step; a rest of 0 becomes a
        // full frame time, as the loop below would leave it.
        if (m_time > m_frametime * 1024.0f) {
            float r = fmodf(m_time, m_frametime);
            m_time = r > 0 ? r : m_frametime;
        }
        while (m_time > m_frametime) m_time -= m_frametime;
    }

    bool ended = false;
    if (!m_backward) {
        m_curframe++;
        // With 4 frames, loop and toggle, the run is 1 2 3 4 3 2 1 2, so the turning frames are
        // not shown twice. Toggle without loop ends on frame 4 with the direction reversed, and
        // the next Play runs back.
        if (m_curframe > m_framecount) {
            m_curframe = m_framecount;
            if (m_toggle) m_backward = true;
            if (m_loop)
                m_curframe = m_toggle ? m_framecount - 1 : 1;
            else
                ended = true;
        }
    } else {
        m_curframe--;
        if (m_curframe < 1) {
            if (m_toggle) m_backward = false;
            m_curframe = 1;
            if (m_loop)
                m_curframe = m_toggle ? 2 : m_framecount;
            else
                ended = true;
        }
    }

    if (!ended) {
        // The list is indexed by the frame number itself, not by number minus 1, so entry 5
        // belongs to frame 5.
        if (m_curframe >= 0 && m_curframe < m_onmsgs.Count()) {
            if (const char* msg = m_onmsgs[m_curframe])
                CRoot::PostMsg(msg, m_curframe < (int)m_onmsgs_from.size() ? m_onmsgs_from[m_curframe]
                                                                          : qxfault_sORIGIN{nullptr, 0});
        }
        // The flag has to be cleared before Update, which calls Action again while it is set.
        if (m_step) {
            m_step = false;
            m_playing = false;
        }
        Update();
        return;
    }
    // The hold mode is applied before the messages are chosen, so m_fr1msg and m_frxmsg depend on
    // the frame it leaves. A forward run over 8 frames with HOLD_FIRST posts m_fr1msg, not
    // m_frxmsg.
    apply_hold();
    if (m_endmsg) CRoot::PostMsg(m_endmsg, m_endmsg_from);
    if (m_frxmsg && m_curframe == m_framecount) CRoot::PostMsg(m_frxmsg, m_frxmsg_from);
    if (m_fr1msg && m_curframe == 1) CRoot::PostMsg(m_fr1msg, m_fr1msg_from);
    m_step = false;
    m_playing = false;
}

// Does nothing while already running, so the start message is not posted twice.
void CAnim::Play() {
    if (m_playing) return;
    m_playing = true;
    // A full frame time makes the next Action change frame at once instead of waiting.
    if (m_virtframe1 || m_loop) m_time = m_frametime;
    // Remembered for HOLD_NONE and HOLD_STARTFRAME, which return to it.
    m_startframe = m_curframe;
    if (m_startmsg) CRoot::PostMsg(m_startmsg, m_startmsg_from);
}

// Only arms the step: the next Action or Update moves one frame and stops again. From frame 0 it
// starts at 1, so a forward step shows frame 2. No start message is posted and m_startframe is
// left alone.
void CAnim::Step() {
    m_time = m_frametime;
    m_step = true;
    m_playing = true;
    if (m_curframe == 0) m_curframe = 1;
}

// Applies the hold mode but posts none of the end messages; those belong to a run that ends by
// itself in Action.
void CAnim::Stop() {
    if (!m_playing) return;
    m_playing = false;
    apply_hold();
}

void CAnim::Update() {
    if (m_filetype != HYBRID_FILE && m_filetype != SEQUENCE_FILE) return;
    // An armed step is carried out here by handing Action exactly one frame time. If the animation
    // is not playing, Action returns at once and the flag stays set.
    if (m_step) {
        m_time = 0;
        Action(m_frametime);
    }
    m_current = GetSequenceFile(m_curframe - 1);
}

void CAnim::Draw(int dest) {
    if (!m_current || !m_current->gfx) return;
    _RECT* r = nullptr;
    if (m_filetype == HYBRID_FILE) {
        // The frame index travels in the rectangle pointer; it must name a
        // frame of the strip (or the whole picture when it is not cut).
        int idx = m_curframe - 1;
        int g = m_current->gfx;
        int strip = g > 0 && g < num_static_gfx ? st_static_gfx[g].framecount : 0;
        if (strip > 0) {
            if (idx < 0 || idx >= strip) return;
            // This is an index in pointer form and must not be dereferenced. Index 0 gives the
            // same null value that an uncut picture passes.
            r = (_RECT*)(intptr_t)idx;
        } else if (idx != 0) {
            return;
        }
    }
    qxgfx_BLIT(dest, m_current->gfx, m_xpos, m_ypos, r, m_blitflags, &m_blitfx);
}

// Uses the picture's own rectangle moved to the position. With no picture on show it falls back on
// m_width and m_height, which are 0 until a key or a first load sets them.
void CAnim::GetBoundingRect(_RECT* r) {
    if (!r) return;
    if (m_current && m_current->gfx) {
        qxgfx_GetBoundingRect(m_current->gfx, r);
        r->left += m_xpos;
        r->right += m_xpos;
        r->top += m_ypos;
        r->bottom += m_ypos;
        return;
    }
    r->left = m_xpos;
    r->top = m_ypos;
    r->right = m_xpos + m_width;
    r->bottom = m_ypos + m_height;
}

void CAnim::SetDirection(int dir) {
    if (dir == DIRECTION_UP)
        m_backward = false;
    else if (dir == DIRECTION_DOWN)
        m_backward = true;
    else
        qxfault_Report(qxfault_VALUE, "CAnim::SetDirection()\nError:invalid argument");
}

void CAnim::SetBufferType(int type) {
    if (type >= SINGLE_BUFFER && type <= UNI_BUFFER)
        m_buffertype = type;
    else
        qxfault_Report(qxfault_VALUE, "CAnim::SetBufferType()\nError:invalid argument");
}

void CAnim::SetFileType(int type) {
    if (type == HYBRID_FILE || type == SEQUENCE_FILE)
        m_filetype = type;
    else
        qxfault_Report(qxfault_VALUE, "CAnim::SetFileType()\nError:invalid argument");
}

// ---------------------------------------------------------------- keys

void CAnim::set_on_message(const char* text) {
    // Takes "ON 5 DO open" apart: the first word is skipped, 5 is read as the frame, and "open"
    // becomes the message. The search for DO takes its first occurrence in capitals.
    int n;
    if (sscanf(text, "%*s%d", &n) != 1) return;
    const char* d = strstr(text, "DO");
    if (!d) return;
    if (n < 0 || n > ONMSG_MAX) {
        qxfault_Report(qxfault_RANGE, "CAnim::Message()\nError: invalid params: %s", text);
        return;
    }
    // The message starts after "DO" and one blank; "DO" at the very end
    // leaves nothing to post.
    if (strlen(d) < 3) return;
    char* msg = strdup(d + 3);
    if (!msg) return;
    // Kept parallel to m_onmsgs, with an empty origin for frames that have no message.
    if ((int)m_onmsgs_from.size() <= n) m_onmsgs_from.resize((size_t)n + 1, qxfault_sORIGIN{nullptr, 0});
    m_onmsgs_from[n] = qxfault_origin;
    qxfault_Deferred(msg);
    while (m_onmsgs.Count() <= n) {
        // An unchanged count means the list could not grow; without this test the loop would never
        // end.
        int before = m_onmsgs.Count();
        m_onmsgs.PutBack(nullptr);
        if (m_onmsgs.Count() == before) {
            free(msg);
            return;
        }
    }
    // The list has no store by index: rebuild it through the spare array.
    for (int i = 0; i < m_onmsgs.Count(); i++) {
        char* e = m_onmsgs[i];
        if (i == n) {
            free(e);
            e = msg;
        }
        m_onmsgs.PutSpare(e);
    }
    // The old array becomes the spare one; empty it (its texts now live in
    // the new array) so that the next rebuild starts from nothing.
    m_onmsgs.Swap();
    // Entries can be null, so the loop below tests the count and not the returned pointer. It
    // drops pointers only, and the last swap makes the rebuilt array the active one again.
    m_onmsgs.Swap();
    while (m_onmsgs.Count() > 0) m_onmsgs.GetBack();
    m_onmsgs.Swap();
}

void CAnim::parse_blitflag(const char* text) {
    int v;
    // A number is taken as it stands; other text is looked up as a flag name. A result of 0 is
    // stored as well as reported.
    if (GetValue_INT(text, v)) {
        m_blitflags = v;
    } else {
        m_blitflags = qxfrm_BlitFlagsByName(text);
    }
    if (m_blitflags == 0) qxfault_Report(qxfault_VALUE, "CAnim::Message()\nInvalid blitflag: %s", text);
}

// Tests the keys in order and acts on the first one found anywhere in the text, values included. A
// key contained in another must come later: "xypos" contains "ypos", so it is tested first. The
// result 1 means that the key was known, even when its value could not be read.
int CAnim::Message(const char* text) {
    if (!text) return 0;
    char buf[NAME_BUF];
    int iv;
    float fv;
    unsigned int cv;

    if (has(text, "Play")) {
        Play();
    } else if (has(text, "Step")) {
        Step();
    } else if (has(text, "Stop")) {
        Stop();
    } else if (has(text, "Update")) {
        Update();
    } else if (has(text, "gfx")) {
        if (GetValue_STR(text, buf, NAME_BUF - 1)) SetFile(buf);
    } else if (has(text, "poslist")) {
        char* v = nullptr;
        if (GetValue_STR(text, &v)) {
            free(m_poslist);
            m_poslist = v;
        }
    } else if (has(text, "colorkey")) {
        if (GetValue_COLOR(text, cv)) m_colorkey = cv;
    } else if (has(text, "ckEnable")) {
        GetValue_BOOL(text, m_ckenable);
    } else if (has(text, "ckFrame1Enable")) {
        GetValue_BOOL(text, m_ckframe1);
    } else if (has(text, "virtFrame1")) {
        GetValue_BOOL(text, m_virtframe1);
    } else if (has(text, "buffertype=SINGLE_BUFFER")) {
        m_buffertype = SINGLE_BUFFER;
    } else if (has(text, "buffertype=DOUBLE_BUFFER")) {
        m_buffertype = DOUBLE_BUFFER;
    } else if (has(text, "buffertype=UNI_BUFFER")) {
        m_buffertype = UNI_BUFFER;
    } else if (has(text, "filetype=SEQUENCE_FILE")) {
        // Set the type before the gfx key, because SetFile builds the frame list according to it.
        m_filetype = SEQUENCE_FILE;
    } else if (has(text, "filetype=HYBRID_FILE")) {
        m_filetype = HYBRID_FILE;
    } else if (has(text, "xypos")) {
        qx3d::CVec2<float> p(0, 0);
        if (GetValue_Vec2f(text, p)) {
            m_xpos = qxfrm_ClampCoord(p.x);
            m_ypos = qxfrm_ClampCoord(p.y);
        }
    } else if (has(text, "xpos")) {
        GetValue_INT(text, m_xpos);
    } else if (has(text, "ypos")) {
        GetValue_INT(text, m_ypos);
    } else if (has(text, "hotxy")) {
        GetValue_Vec2f(text, m_hotxy);
    } else if (has(text, "frame_width")) {
        GetValue_INT(text, m_width);
    } else if (has(text, "frame_height")) {
        GetValue_INT(text, m_height);
    } else if (has(text, "frame_cnt")) {
        if (GetValue_INT(text, iv)) SetFrameCount(iv);
    } else if (has(text, "cur_frame")) {
        if (GetValue_INT(text, iv)) {
            // The bound is the count known at this moment, so the key has to follow those that set
            // the count; with a count of 0, any number becomes 0.
            if (iv > m_framecount) iv = m_framecount;
            if (iv < 0) iv = 0;
            m_curframe = iv;
        }
    } else if (has(text, "direction=DIRECTION_DOWN")) {
        m_backward = true;
    } else if (has(text, "direction=DIRECTION_UP")) {
        m_backward = false;
    } else if (has(text, "cache")) {
        GetValue_BOOL(text, m_cache);
    } else if (has(text, "stepflag")) {
        GetValue_BOOL(text, m_step);
    } else if (has(text, "loop")) {
        GetValue_BOOL(text, m_loop);
    } else if (has(text, "toggle")) {
        GetValue_BOOL(text, m_toggle);
    } else if (has(text, "state")) {
        // Switches running on or off directly, without the start frame, messages or hold mode that
        // Play and Stop deal with.
        GetValue_BOOL(text, m_playing);
    } else if (has(text, "AnimTime") || has(text, "PlayTime")) {
        if (GetValue_FLOAT(text, fv)) SetAnimTime(fv);
    } else if (has(text, "holdmode=HOLD_STARTFRAME")) {
        m_holdmode = HOLD_STARTFRAME;
    } else if (has(text, "holdmode=HOLD_ENDFRAME")) {
        m_holdmode = HOLD_ENDFRAME;
    } else if (has(text, "holdmode=HOLD_FIRST")) {
        m_holdmode = HOLD_FIRST;
    } else if (has(text, "holdmode=HOLD_LAST")) {
        m_holdmode = HOLD_LAST;
    } else if (has(text, "holdmode=HOLD_NONE")) {
        m_holdmode = HOLD_NONE;
    } else if (has(text, "holdmode=HOLD_CURRENT")) {
        m_holdmode = HOLD_CURRENT;
    } else if (has(text, "StartMsg")) {
        set_text(&m_startmsg, text, m_startmsg_from);
    } else if (has(text, "EndMsg")) {
        set_text(&m_endmsg, text, m_endmsg_from);
    } else if (has(text, "Fr1Msg")) {
        set_text(&m_fr1msg, text, m_fr1msg_from);
    } else if (has(text, "FrXMsg")) {
        set_text(&m_frxmsg, text, m_frxmsg_from);
    } else if (has(text, "ON")) {
        set_on_message(text);
    } else if (has(text, "blitfx.angle")) {
        // Skips 12 characters, the length of "blitfx.angle", and so expects the key at the start
        // of the text. The longer blitfx keys leave their last letters in front of the value.
        GetValue_FLOAT(text + 12, m_blitfx.angle);
    } else if (has(text, "blitfx.scale_x")) {
        GetValue_FLOAT(text + 12, m_blitfx.scale_x);
    } else if (has(text, "blitfx.scale_y")) {
        GetValue_FLOAT(text + 12, m_blitfx.scale_y);
    } else if (has(text, "blitfx.fixalpha")) {
        if (GetValue_FLOAT(text + 12, m_blitfx.fixalpha) && (m_blitfx.fixalpha < 0 || m_blitfx.fixalpha > 1))
            qxfault_Report(qxfault_RANGE, "CAnim::Message()\nblitfx.fixalpha takes 0 to 1: %s", text);
    } else if (has(text, "blitfx.color")) {
        if (GetValue_COLOR(text + 12, cv)) m_blitfx.color = cv;
    } else if (has(text, "blitflag")) {
        parse_blitflag(text);
    } else {
        qxfault_Report(qxfault_UNKNOWN, "CAnim::Message()\nError: invalid params: %s", text);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- layer

int CLayerAnim::ParseMsg(const char* key) {
    int r = m_anim.Message(key);
    // Follows the latest key alone: an unknown key hides the layer until another key is accepted.
    m_ready = r != 0;
    if (!r) qxfault_Report(qxfault_VALUE, "CLayerAnim(%s)\nError:\n%s", m_name, key);
    return r;
}

void CLayerAnim::Action(float dt) {
    // The base runs first because script steps and movement may change m_pos, which is then handed
    // to the animation.
    CActor::Action(dt);
    m_anim.SetXPos(qxfrm_ClampCoord(m_pos.x));
    m_anim.SetYPos(qxfrm_ClampCoord(m_pos.y));
    m_anim.Action(dt);
}

void CLayerAnim::Draw(int dest) {
    if (!m_ready || !m_visible) return;
    // The position is worked out again at drawing time, so a parent that moved after this layer's
    // Action is still followed in the same frame.
    if (m_parent) {
        float x, y;
        PositionOnParent(x, y);
        m_anim.SetXPos(qxfrm_ClampCoord(x));
        m_anim.SetYPos(qxfrm_ClampCoord(y));
    }
    m_anim.Draw(dest);
}
