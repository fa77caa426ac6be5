// One step of an actor's script. A step acts on its actor for as many frames
// as it needs: Action returns the step itself while it is still running and
// null once it has finished. Concurrent steps (a script line ending in "&") run
// alongside the sequence. The step classes and the script language live in
// qxfrm_skript.h.
#pragma once

class CActor;

class CStabAction {
public:
    explicit CStabAction(CActor* actor) : m_actor(actor) {}
    virtual ~CStabAction() {}
    virtual void Init() {}
    virtual CStabAction* Action(float dt) = 0;
    virtual int GetType() = 0;
    // Labels answer whether they carry this name; other steps never do.
    virtual bool LabelIs(const char* name) { return false; }

    CActor* m_actor;
    bool m_concurrent = false;
};
