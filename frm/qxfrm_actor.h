// CActor: the base of every object that takes part in a frame (roots and
// states, managers, players, the pointer, layers). It carries a name, a
// position with a movement model, a view angle (0 = up, clockwise), parent and
// child links, a lifetime, blit flags and effect record, and the steps of its
// script, which the base Action runs every frame.
//
// Angles follow single-precision constants and reductions exactly, because
// scripts and the playfield depend on where an actor ends up to the bit.
#pragma once

#include "frm/qxfrm_stabaction.h"
#include "gfx/qxgfx.h"
#include "sys/qxfault.h"
#include "util/queue.h"
#include "util/rect.h"
#include "util/vec2.h"

namespace qxactor {
const float PI = 3.1415927f;
const float PI2 = 6.2831855f;
const float PI_HALF = 1.5707964f;
const float DEG2RAD = 0.017453292f;
const float RAD2DEG = 57.295776f;
// a reduced into 0 <= a < period (a negative multiple below -period gives period).
float Reduce(float a, float period);
}  // namespace qxactor

class CActor {
public:
    CActor();
    explicit CActor(int tag);  // the frame counter's defaults
    virtual ~CActor();

    virtual void Action(float dt);
    virtual void Draw(int dest) {}
    // Whether Draw changes nothing but the pixels it paints, so that it may be
    // left out where a later opaque draw covers all of them.
    virtual bool OnlyPaints() const { return false; }
    virtual void SetPos(float x, float y);
    virtual void SetPos(int x, int y);
    virtual void TestCollision(CActor*) {}
    virtual void Collision_Player(CActor*) {}
    virtual void Collision_Shot(CActor*, CActor*) {}
    virtual void AddScore(int n) { m_score += n; }
    virtual int Message(const char* msg) { return 0; }
    virtual int SendMsg(const char* msg) { return 0; }
    virtual CActor* IsActor(const char* name);
    virtual void SetDirectionD(float deg);
    virtual void SetDirectionR(float rad);
    virtual void InitTarget(float time, float x, float y);
    virtual void InitTarget(float time, qx3d::CVec2<float>& p);
    virtual void InitMove(float dx, float dy);
    virtual void InitMove(qx3d::CVec2<float>& p, float speed);
    virtual bool MoveToTarget(float dt);
    virtual bool MoveToTarget(float dt, qx3d::CVec2<float>& pos, qx3d::CVec2<float>& target,
                              qx3d::CVec2<float>& vel);
    virtual void Move(float dt);
    virtual void GetBoundingRect(_RECT* out);
    virtual void RotateModel(float) {}
    virtual void RotateLocal(float rad);
    virtual bool RotateToTargetAngle(float dt);
    virtual void ParseSkriptFile(const char* name);
    virtual void ParseLine(const char* line);

    // Links: a child's position is relative to its parent. Both take the
    // actor off its old parent's child list.
    void SetParent(CActor* p);
    void RemoveParent() { SetParent(nullptr); }
    void AddChild(CActor* c);
    void RemoveChild(CActor* c) { m_children.Remove(c); }

    void SetViewAngleD(float deg);
    void SetViewAngleR(float rad);
    float GetViewAngleD();
    float GetViewAngleR() { return m_viewangle; }
    void PlusViewAngleD(float deg);
    void MinusViewAngleD(float deg);
    void PlusViewAngleR(float rad);
    void MinusViewAngleR(float rad);
    void InitTargetAngleD(float time, float deg);
    void InitTargetAngleR(float time, float rad);
    float GetAngleToPoint(float x, float y);
    static float GetAngle(CActor* a, CActor* b);

    // Script operations (qxfrm_skript.cpp).
    void ClearScript();
    void ParseLabel(const char* line);
    void ParseCCmds(const char* line);
    void ParseFCmds(const char* line);
    void ParseJCmds(const char* line);
    void ParseKCmds(const char* line);
    void ParseMCmds(const char* line);
    void ParseOCmds(const char* line);
    void ParseRCmds(const char* line);
    void ParseSCmds(const char* line);
    void ParseWCmds(const char* line);
    // Runs the script sequence and the concurrent steps for one frame.
    void RunScript(float dt);
    // The next step of the sequence, or null at its end. Unlike a list
    // iteration, the end is not rewound: a finished script stays finished
    // until a jump moves the position back (JumpToLabel).
    CStabAction* NextStep();
    // Positions the sequence just after the label of that name; with no such
    // label, at the first step.
    void JumpToLabel(const char* name);

    queue<CStabAction> m_skript;
    int m_skriptpos = 0;  // index of the next step of the sequence
    qxfault_sORIGIN m_skript_from{};  // the script line that gave the steps (fault reports)
    CStabAction* m_curaction = nullptr;
    queue<CStabAction> m_parallel;
    queue<CActor> m_children;
    CActor* m_parent = nullptr;
    qx3d::CVec2<float> m_pos{0, 0};
    qx3d::CVec2<float> m_hotxy{0, 0};
    qx3d::CVec2<float> m_target{0, 0};
    qx3d::CVec2<float> m_dir{0, 0};
    qx3d::CVec2<float> m_scale{1, 1};
    float m_speed = 0;
    float m_speedadd = 1;
    float m_viewangle = 0;
    float m_viewcos = 0, m_viewsin = 0;
    float m_targetangle = 0;
    float m_anglespeed = 0;
    float m_angletime = 0;
    int m_score = 0;
    float m_lifetime = 99999;
    _RECT m_rect{0, 0, 0, 0};
    int m_blitflags = 0;
    qxgfx_sBLITFX m_blitfx;
    char m_name[64] = {0};
    int m_namelen = 0;

    static CActor* gl_root;

private:
    void set_view(float reduced_rad);
};
