// The steps of an actor's script. Each step acts on its actor for as many
// frames as it needs (Action answers the step itself while it runs, null once
// it has finished); the actor's script runner (CActor::RunScript) fetches them
// in order and runs concurrent ones alongside. Scripts are parsed from text by
// the CActor script operations in qxfrm_skript.cpp; the playfields build their
// debris steps directly with the constructors below.
//
// Steps never own their actor. Steps that carry a text (labels, jumps,
// messages) own a heap copy of it.
#pragma once

#include "frm/qxfrm_actor.h"
#include "frm/qxfrm_stabaction.h"
#include "util/vec2.h"

// Moves the actor onto a target in a given time: the timed movement of the
// actor (InitTarget) with its speed term set to 1. With the default second
// speed term of 1 the actor arrives after half the duration.
class CStabAction_MoveTimed : public CStabAction {
public:
    CStabAction_MoveTimed(CActor* actor, float duration, float x, float y)
        : CStabAction(actor), m_time(duration), m_target(x, y) {}
    void Init() override;
    CStabAction* Action(float dt) override;
    int GetType() override { return 0; }

    float m_time;                  // duration, or speed for the speed-based moves
    qx3d::CVec2<float> m_target;   // target, offset or direction
};

// Moves towards a target at speed + the actor's second speed term.
class CStabAction_MoveTarget : public CStabAction_MoveTimed {
public:
    CStabAction_MoveTarget(CActor* actor, float speed, float x, float y)
        : CStabAction_MoveTimed(actor, speed, x, y) {}
    void Init() override;
    int GetType() override { return 1; }
};

// Moves along a vector for ever.
class CStabAction_MoveDirection : public CStabAction_MoveTimed {
public:
    CStabAction_MoveDirection(CActor* actor, float speed, float x, float y)
        : CStabAction_MoveTimed(actor, speed, x, y) {}
    void Init() override;
    CStabAction* Action(float dt) override;
    int GetType() override { return 2; }
};

// A timed move onto the actor's position at Init plus an offset.
class CStabAction_OffsetTimed : public CStabAction_MoveTimed {
public:
    CStabAction_OffsetTimed(CActor* actor, float duration, float ox, float oy)
        : CStabAction_MoveTimed(actor, duration, ox, oy), m_offset(ox, oy) {}
    void Init() override;
    int GetType() override { return 3; }

    qx3d::CVec2<float> m_offset;
};

// A speed-based move onto the actor's position at Init plus an offset.
class CStabAction_OffsetTarget : public CStabAction_MoveTimed {
public:
    CStabAction_OffsetTarget(CActor* actor, float speed, float ox, float oy)
        : CStabAction_MoveTimed(actor, speed, ox, oy), m_offset(ox, oy) {}
    void Init() override;
    int GetType() override { return 4; }

    qx3d::CVec2<float> m_offset;
};

// A jump target; finishes at once.
class CStabAction_Label : public CStabAction {
public:
    CStabAction_Label(CActor* actor, const char* name);
    ~CStabAction_Label() override;
    CStabAction* Action(float dt) override { return nullptr; }
    int GetType() override { return 5; }
    bool LabelIs(const char* name) override;

    char* m_name;  // owned heap copy, never null
};

class CStabAction_Wait : public CStabAction {
public:
    CStabAction_Wait(CActor* actor, float duration) : CStabAction(actor), m_time(duration) {}
    void Init() override { m_left = m_time; }
    CStabAction* Action(float dt) override;
    int GetType() override { return 6; }

    float m_time;
    float m_left = 0;
};

// Sends a message through the actor (a layer posts it to the root).
class CStabAction_MSG : public CStabAction {
public:
    CStabAction_MSG(CActor* actor, const char* msg);
    ~CStabAction_MSG() override;
    CStabAction* Action(float dt) override;
    int GetType() override { return 7; }

    char* m_msg;  // owned heap copy, never null
};

// Turns the view angle onto an angle (degrees) in a given time.
class CStabAction_RotateTo : public CStabAction {
public:
    CStabAction_RotateTo(CActor* actor, float duration, float angle)
        : CStabAction(actor), m_time(duration), m_angle(angle) {}
    void Init() override;
    CStabAction* Action(float dt) override;
    int GetType() override { return 8; }

    float m_time;
    float m_angle;  // degrees; the rate (degrees per second) for CStabAction_RotateDir
};

// Turns the view angle at a rate (degrees per second) for a given time.
class CStabAction_RotateDir : public CStabAction_RotateTo {
public:
    CStabAction_RotateDir(CActor* actor, float duration, float rate)
        : CStabAction_RotateTo(actor, duration, rate) {}
    void Init() override { m_left = m_time; }
    CStabAction* Action(float dt) override;
    int GetType() override { return 9; }

    float m_left = 0;
};

class CStabAction_SetPosition : public CStabAction {
public:
    CStabAction_SetPosition(CActor* actor, float x, float y) : CStabAction(actor), m_pos(x, y) {}
    void Init() override;
    CStabAction* Action(float dt) override { return nullptr; }
    int GetType() override { return 10; }

    qx3d::CVec2<float> m_pos;
};

// A pull towards a point that grows with the square of the time: the debris
// fall of the playfields. Never finishes.
class CStabAction_SetGravity : public CStabAction {
public:
    CStabAction_SetGravity(CActor* actor, float x, float y, float strength)
        : CStabAction(actor), m_target(x, y), m_strength(strength) {}
    void Init() override { m_t = 0; }
    CStabAction* Action(float dt) override;
    int GetType() override { return 11; }

    qx3d::CVec2<float> m_target;
    float m_t = 0;
    float m_strength;
};

class CStabAction_SetViewAngle : public CStabAction {
public:
    CStabAction_SetViewAngle(CActor* actor, float angle) : CStabAction(actor), m_angle(angle) {}
    void Init() override;
    CStabAction* Action(float dt) override { return nullptr; }
    int GetType() override { return 12; }

    float m_angle;  // degrees
};

// Scales the actor onto a target scale in a given time.
class CStabAction_ScaleTimed : public CStabAction {
public:
    CStabAction_ScaleTimed(CActor* actor, float duration, float x, float y)
        : CStabAction(actor), m_time(duration), m_target(x, y) {}
    void Init() override;
    CStabAction* Action(float dt) override;
    int GetType() override { return 13; }

    float m_time;
    qx3d::CVec2<float> m_target;
    qx3d::CVec2<float> m_vel{0, 0};
};

// Fades a float member of the actor (its fixed alpha) from one value to
// another, once, several times or for ever, optionally back and forth.
class CStabAction_FadeTimed : public CStabAction {
public:
    // passes: the number of passes of a looping fade; 0 or less loops for ever.
    CStabAction_FadeTimed(CActor* actor, float* member, float duration, float from, float to,
                          bool toggle, bool loop, int passes)
        : CStabAction(actor), m_time(duration), m_from(from), m_to(to), m_member(member),
          m_toggle(toggle), m_loop(loop), m_passes(passes) {}
    void Init() override;
    CStabAction* Action(float dt) override;
    int GetType() override { return 14; }

    float m_time;
    float m_from;
    float m_to;
    float m_current = 0;
    float m_rate = 0;
    float* m_member;  // inside the actor
    bool m_toggle;
    bool m_loop;
    int m_passesleft = 0;
    int m_passes;
};

// Moves the script position just after the label of that name (or to the
// first step when there is none); finishes at once.
class CStabAction_JMP : public CStabAction_Label {
public:
    CStabAction_JMP(CActor* actor, const char* name) : CStabAction_Label(actor, name) {}
    CStabAction* Action(float dt) override;
    int GetType() override { return 16; }
    // A jump is not a place to jump to.
    bool LabelIs(const char* name) override { return false; }
};

// Ends the actor's life; its owner removes it.
class CStabAction_Kill : public CStabAction {
public:
    explicit CStabAction_Kill(CActor* actor) : CStabAction(actor) {}
    CStabAction* Action(float dt) override;
    int GetType() override { return 17; }
};
