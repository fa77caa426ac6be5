/*
 * Moves, turns and scripts an actor by time steps. The Init calls turn a target or a speed into a
 * direction or turning rate, and the matching Move or Rotate call, made once per step, advances by
 * dt and returns true on arrival. Movement scales m_dir by m_speed plus m_speedadd. Script steps
 * run one at a time from m_skript, while concurrent ones run beside them in m_parallel. Angles are
 * kept in radians, with 0 pointing toward negative y, and parent and child links are kept in step
 * on both sides.
 */
#include "frm/qxfrm_actor.h"

#include <cmath>
#include <cstring>

#include "sys/qxdebug.h"
#include "sys/qxfault.h"

using qx3d::CVec2;
using namespace qxactor;

CActor* CActor::gl_root = nullptr;

// Brings an angle of either sign into one period. With period 360, -450 becomes -90 by fmod, which
// keeps the sign, and then 270; 725 becomes 5.
float qxactor::Reduce(float a, float period) {
    if (a < 0) {
        if (a < -period) a = (float)fmod((double)a, (double)period);
        return a + period;
    }
    if (a >= period) a = (float)fmod((double)a, (double)period);
    return a;
}

CActor::CActor() {
    memset(&m_blitfx, 0, sizeof m_blitfx);
    m_blitfx.fixalpha = 1.0f;
}

CActor::CActor(int) : CActor() {
    m_speed = 1;
    m_speedadd = 0;
    m_lifetime = 999999;
}

// Links are detached on destruction, so neither a parent nor a child is left
// pointing at a destroyed actor.
CActor::~CActor() {
    while (CStabAction* step = m_skript.GetBack()) delete step;
    if (m_parent) m_parent->RemoveChild(this);
    for (int i = 0; i < m_children.Count(); i++) {
        CActor* c = m_children[i];
        if (c && c->m_parent == this) c->m_parent = nullptr;
    }
}

void CActor::Action(float dt) {
    m_lifetime -= dt;
    RunScript(dt);
}

// The pointer a step's Action returns is the current step of the next frame, and null means
// finished. Steps that finish at once are followed by the next in the same frame; one that
// finishes in a later frame hands over a frame after that.
void CActor::RunScript(float dt) {
    if (m_skript.Count() > 0) {
        if (!m_curaction) {
            // A script whose steps all finish at once and jump back (a label
            // followed by a jump to it) would never leave this loop: no frame
            // fetches more than twice the steps the script holds, which lets a
            // jump revisit every step once.
            int budget = 2 * (m_skript.Count() + 1);
            for (;;) {
                // A script of 3 steps has a budget of 8, so the ninth pass reports and leaves.
                // m_curaction is null then, and the next frame fetches on from m_skriptpos.
                if (budget-- <= 0) {
                    qxfault_ReportAt(m_skript_from, qxfault_SYNTAX, "CActor(%s): script loops without waiting", m_name);
                    break;
                }
                CStabAction* step = NextStep();
                if (!step) break;
                step->Init();
                if (step->m_concurrent) {
                    m_parallel.PutBack(step);
                    continue;
                }
                m_curaction = step->Action(dt);
                if (m_curaction) break;
            }
        } else {
            m_curaction = m_curaction->Action(dt);
        }
    }
    // A concurrent step started above gets its first Action here, in the same frame. Those still
    // running are put aside and become the live list with the swap.
    while (CStabAction* step = m_parallel.GetBack()) {
        if (step->Action(dt)) m_parallel.PutSpare(step);
    }
    m_parallel.Swap();
}

CStabAction* CActor::NextStep() {
    if (m_skriptpos < 0 || m_skriptpos >= m_skript.Count()) return nullptr;
    // The position advances before the step runs, so a jump made by that step is not overwritten.
    return m_skript[m_skriptpos++];
}

// The first matching label wins, and fetching resumes behind it. The current action is not
// cancelled.
void CActor::JumpToLabel(const char* name) {
    m_skriptpos = 0;
    for (int i = 0; i < m_skript.Count(); i++) {
        CStabAction* step = m_skript[i];
        if (step && step->GetType() == 5 && step->LabelIs(name)) {
            m_skriptpos = i + 1;
            return;
        }
    }
    qxfault_ReportAt(m_skript_from, qxfault_UNKNOWN, "CActor(%s): script has no label @%s: it goes on from its first step",
                     m_name, name);
}

void CActor::SetPos(float x, float y) { m_pos = CVec2<float>(x, y); }
void CActor::SetPos(int x, int y) { m_pos = CVec2<float>((float)x, (float)y); }

CActor* CActor::IsActor(const char* name) {
    return name && strcmp(name, m_name) == 0 ? this : nullptr;
}

void CActor::SetDirectionR(float rad) {
    rad = Reduce(rad, PI2);
    m_dir = CVec2<float>((float)sin(rad), (float)-cos(rad));
}

void CActor::SetDirectionD(float deg) {
    float rad = Reduce(deg, 360.0f) * DEG2RAD;
    m_dir = CVec2<float>((float)sin(rad), (float)-cos(rad));
}

// Makes m_dir the distance per unit of time, not a unit vector: (0,0) to (100,50) in 20 gives (5,
// 2.5). The actor arrives on time only if m_speed + m_speedadd is 1.
void CActor::InitTarget(float time, float x, float y) {
    m_target = CVec2<float>(x, y);
    if (time <= 0) time = 1;
    float inv = 1.0f / time;
    m_dir = CVec2<float>((x - m_pos.x) * inv, (y - m_pos.y) * inv);
}

void CActor::InitTarget(float time, CVec2<float>& p) { InitTarget(time, p.x, p.y); }

void CActor::InitMove(float dx, float dy) { m_dir = CVec2<float>(dx, dy); }

// A target on the current position leaves no direction: the actor then stays.
void CActor::InitMove(CVec2<float>& p, float speed) {
    m_target = p;
    float dx = p.x - m_pos.x, dy = p.y - m_pos.y;
    float len = (float)sqrt((double)(dx * dx + dy * dy));
    if (len > 0) {
        float inv = 1.0f / len;
        m_dir = CVec2<float>(dx * inv, dy * inv);
    } else {
        m_dir = CVec2<float>(0, 0);
    }
    m_speed = speed;
}

void CActor::Move(float dt) {
    float s = m_speed + m_speedadd;
    m_pos.y = m_pos.y + (s * m_dir.y) * dt;
    m_pos.x = m_pos.x + (s * m_dir.x) * dt;
}

// Clamps one coordinate to the target once it has been passed in the
// direction of travel.
static void clamp_passed(float& v, float target, float dir) {
    // A zero dir never clamps, so that coordinate must already be on the target for the move to
    // end.
    if (v < target && dir < 0) v = target;
    if (v > target && dir > 0) v = target;
}

// The exact comparison works because clamping stores the target itself: x 98 with a step of 5
// toward 100 becomes 103, then 100.
bool CActor::MoveToTarget(float dt) {
    if (m_pos.x == m_target.x && m_pos.y == m_target.y) return true;
    Move(dt);
    clamp_passed(m_pos.x, m_target.x, m_dir.x);
    clamp_passed(m_pos.y, m_target.y, m_dir.y);
    return m_pos.x == m_target.x && m_pos.y == m_target.y;
}

// Works on the caller's values alone; vel is used as it is, without m_speed.
bool CActor::MoveToTarget(float dt, CVec2<float>& pos, CVec2<float>& target, CVec2<float>& vel) {
    if (pos.x == target.x && pos.y == target.y) return true;
    pos.y = pos.y + dt * vel.y;
    pos.x = pos.x + dt * vel.x;
    clamp_passed(pos.x, target.x, vel.x);
    clamp_passed(pos.y, target.y, vel.y);
    return pos.x == target.x && pos.y == target.y;
}

void CActor::GetBoundingRect(_RECT* out) {
    if (out) *out = m_rect;
}

void CActor::RotateLocal(float rad) {
    float c = (float)cos(rad), s = (float)sin(rad);
    // Both old coordinates are needed for the new y, after m_pos.x has been overwritten.
    float x = m_pos.x, y = m_pos.y;
    m_pos.x = c * x - s * y;
    m_pos.y = s * x + c * y;
}

// A new parent takes the actor off the old one's child list, so no list keeps
// an actor that may be destroyed without telling it.
void CActor::SetParent(CActor* p) {
    if (m_parent && m_parent != p) m_parent->RemoveChild(this);
    m_parent = p;
    if (p) p->AddChild(this);
}

void CActor::AddChild(CActor* c) {
    // Removing first keeps a child from being listed twice. The child's m_parent is set by
    // SetParent, not here.
    m_children.Remove(c);
    m_children.PutBack(c);
}

// Angle, cosine and sine must change together, so the setters go through here.
void CActor::set_view(float reduced_rad) {
    m_viewangle = reduced_rad;
    m_viewcos = (float)cos(m_viewangle);
    m_viewsin = (float)sin(m_viewangle);
}

void CActor::SetViewAngleR(float rad) { set_view(Reduce(rad, PI2)); }
void CActor::SetViewAngleD(float deg) { set_view(Reduce(deg, 360.0f) * DEG2RAD); }
float CActor::GetViewAngleD() { return Reduce(m_viewangle, PI2) * RAD2DEG; }
void CActor::PlusViewAngleR(float rad) { set_view(Reduce(m_viewangle + rad, PI2)); }
void CActor::MinusViewAngleR(float rad) { set_view(Reduce(m_viewangle - rad, PI2)); }
void CActor::PlusViewAngleD(float deg) { PlusViewAngleR(deg * DEG2RAD); }
void CActor::MinusViewAngleD(float deg) { MinusViewAngleR(deg * DEG2RAD); }

void CActor::InitTargetAngleR(float time, float rad) {
    if (time <= 0) {
        m_anglespeed = 0;
        return;
    }
    float cur = m_viewangle;
    float diff = rad - cur;
    // Takes the shorter way round: from 6.0 to 0.2 the difference of -5.8 becomes about 0.48. One
    // turn at most is corrected.
    if (rad < cur && fabsf(diff) > PI) diff += PI2;
    if (rad >= cur && diff > PI) diff -= PI2;
    m_targetangle = rad;
    m_anglespeed = diff * (1.0f / time);
    m_angletime = time;
}

void CActor::InitTargetAngleD(float time, float deg) {
    if (time <= 0) {
        m_anglespeed = 0;
        return;
    }
    float cur = Reduce(m_viewangle, PI2) * RAD2DEG;
    float diff = deg - cur;
    if (deg < cur && fabsf(diff) > 180.0f) diff += 360.0f;
    if (deg >= cur && diff > 180.0f) diff -= 360.0f;
    // Reduced only after the difference is taken: 370 from 350 turns by 20 and stores 10 degrees
    // as the target.
    deg = Reduce(deg, 360.0f);
    m_targetangle = deg * DEG2RAD;
    m_anglespeed = diff * (1.0f / time) * DEG2RAD;
    m_angletime = time;
}

bool CActor::RotateToTargetAngle(float dt) {
    if (m_targetangle == m_viewangle || m_anglespeed == 0) return true;
    m_angletime -= dt;
    if (m_angletime > 0) {
        set_view(Reduce(m_viewangle + dt * m_anglespeed, PI2));
        return false;
    }
    // Elapsed time ends the turn, not the angle reached. Setting the target itself removes
    // rounding error and overshoot.
    m_angletime = 0;
    m_anglespeed = 0;
    set_view(Reduce(m_targetangle, PI2));
    return true;
}

float CActor::GetAngleToPoint(float x, float y) {
    float dx = x - m_pos.x, dy = y - m_pos.y;
    if (dx == 0 && dy == 0) return 0;
    // atan2 counts from positive x; the quarter turn added matches SetDirectionR, so a point
    // straight toward negative y gives 0.
    float t = (float)atan2((double)dy, (double)dx) + PI_HALF;
    return Reduce(t, PI2);
}

float CActor::GetAngle(CActor* a, CActor* b) {
    float dx = b->m_pos.x - a->m_pos.x, dy = b->m_pos.y - a->m_pos.y;
    if (dx == 0 && dy == 0) return 90.0f;
    float t = (float)atan2((double)dy, (double)dx);
    float f = t * 0.15915494f;
    float deg = f < 0 ? (f + 1) * 360.0f : t * RAD2DEG;
    // The result is in degrees and is not reduced: b at (1,-1) from a gives 315 + 90 = 405.
    return deg + 90.0f;
}
