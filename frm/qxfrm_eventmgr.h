// CEventMgr: the scripts' timer. It keeps a list of timed events, counts them
// down every frame, posts their messages when they fall due, repeats them, and
// drives fades (a value running between two numbers over a period, sent every
// frame as "key=value"). Scripts add, delay and delete events with "eventmgr"
// messages, singly or in a block in braces.
//
// Nothing is routed inside the frame pass: the messages of one pass are
// collected and posted through the root's queue afterwards, so a message that
// adds or deletes events finds the list in a consistent state.
#pragma once

#include <vector>

#include "frm/qxfrm_actor.h"
#include "sys/qxfault.h"
#include "util/queue.h"

struct sEvent {
    float period = 0;     // "time": interval of repetitions, length of one fade
    float countdown = 0;  // seconds until due; starts at "wait"
    char* message = nullptr;  // heap; the message, or the key of a fade
    int repeat = 1;
    float fadefrom = 0;
    float fadeto = 0;
    float fadestep = 0;   // per second; 0 when the event does not fade
    float fadevalue = 0;  // the value sent; fadeto while no fade runs
    bool toggle = false;
    qxfault_sORIGIN from = {nullptr, 0};  // the script line that added it
};

class CEventMgr : public CActor {
public:
    static const int MSG_BUF = 256;

    CEventMgr();
    virtual ~CEventMgr();

    virtual void Action(float dt) override;
    virtual void Draw(int dest) override {}
    virtual int Message(const char* msg) override;

    // The commands; each takes the text after "eventmgr" (".add ...").
    void MessageAdd(const char* r);
    void MessageDelete(const char* r);
    void MessageSet(const char* r);
    void MessageClear(const char* r);

    queue<sEvent> m_events;
    queue<char> m_outbox;
    std::vector<qxfault_sORIGIN> m_outbox_from;  // beside m_outbox, entry for entry

private:
    void command(const char* r, const char* msg);
    void collect(char* text, const qxfault_sORIGIN& from);
};
