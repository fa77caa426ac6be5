// The timed events of the scripts: the "eventmgr" commands and the frame pass.
#include "frm/qxfrm_eventmgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frm/qxfrm_root.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/getvalue.h"
#include "util/util.h"
#include "util/vec2.h"

namespace {

const int PIECE_MAX = 255;  // characters of one member of a block
const int ARG_BUF = 1024;   // text handed to the argument reader of "del"

// The message comes from strdup and the event from new, hence the two different ways of freeing.
void delete_event(sEvent* e) {
    if (!e) return;
    free(e->message);
    delete e;
}

// Keeps an event for the next list; one the list cannot take is deleted
// rather than leaked.
void keep_spare(queue<sEvent>& events, sEvent* e) {
    // An unchanged count after the put is the sign that the list refused the event.
    int n = events.SpareCount();
    events.PutSpare(e);
    if (events.SpareCount() == n) delete_event(e);
}

// The values of "wait=" and "msg=" shared by add and set.
void read_wait_msg(const char* r, float& wait, char* msg) {
    // A key that is absent leaves the caller's default in place; one with an unreadable value
    // throws, and command() reports the text.
    if (const char* p = strstr(r, "wait="))
        if (!GetValue_FLOAT(p, wait)) throw "wait=<value?>";
    if (const char* p = strstr(r, "msg="))
        if (!GetValue_STR(p, msg, CEventMgr::MSG_BUF - 1)) throw "msg=<value?>";
}

}  // namespace

CEventMgr::CEventMgr() {}

CEventMgr::~CEventMgr() {
    while (m_events.Count() > 0) delete_event(m_events.GetBack());
    while (m_outbox.Count() > 0) free(m_outbox.GetBack());
    m_outbox_from.clear();
}

// Returns 0 only for text not addressed to the event manager. Everything else counts as handled,
// even when it ends in an error report.
int CEventMgr::Message(const char* msg) {
    if (!msg || strncmp(msg, "eventmgr", 8) != 0) return 0;
    const char* r = msg + 8;
    if (*r == '.') {
        command(r, msg);
        return 1;
    }
    while (*r == ' ' || *r == '\t') r++;
    if (*r != '{') {
        qxfault_Report(qxfault_SYNTAX, "CEventMgr()\nSyntax Error:\n%s", msg);
        return 1;
    }
    // A block: every member between ';' is one command of its own.
    const char* p = r + 1;
    for (int member = 0;; member++) {
        // Set anew for each member, so that errors, and the origin stored with an added event,
        // point to that member of the block.
        qxfault_CKeepOrigin keep(qxfault_BlockMember(member));
        while (*p == ' ' || *p == '\t') p++;
        const char* end = p;
        while (*end && *end != ';') end++;
        size_t n = (size_t)(end - p);
        // An empty member or a closing brace ends the block.
        if (n == 0 || *p == '}') break;
        // The rest of the block is dropped here, but the members before this one have already
        // taken effect.
        if (n > (size_t)PIECE_MAX) {
            qxfault_Report(qxfault_SYNTAX, "CEventMgr()\nSyntax Error: %s\n%s", "util::no argument", msg);
            break;
        }
        // Two characters more than a member: the leading '.', which gives it the form of a single
        // command, and the final 0.
        char piece[PIECE_MAX + 2];
        piece[0] = '.';
        memcpy(piece + 1, p, n);
        piece[n + 1] = 0;
        command(piece, msg);
        if (!*end) break;
        p = end + 1;
    }
    return 1;
}

// The handlers throw plain strings for bad values. They are caught here, so one faulty member does
// not stop the ones after it.
void CEventMgr::command(const char* r, const char* msg) {
    try {
        if (strstr(r, ".add"))
            MessageAdd(r);
        else if (strstr(r, ".del"))
            MessageDelete(r);
        else if (strstr(r, ".clear"))
            MessageClear(r);
        else if (strstr(r, ".set"))
            MessageSet(r);
        else
            qxfault_Report(qxfault_SYNTAX, "CEventMgr()\nSyntax Error:\n%s", msg);
    } catch (const char* e) {
        qxfault_Report(qxfault_SYNTAX, "CEventMgr()\nSyntax Error: %s\n%s", e, msg);
    } catch (...) {
        qxfault_Report(qxfault_SYNTAX, "CEventMgr()\nSyntax Error: %s\n%s", "exception", msg);
    }
}

// All values are read before anything is allocated, so a throw for a bad one leaks nothing and
// adds no event.
void CEventMgr::MessageAdd(const char* r) {
    float wait = 0, time = 0;
    int repeat = 1;
    char msg[MSG_BUF] = "";
    bool toggle = false;
    qx3d::CVec2<float> fade(0, 0);
    if (const char* p = strstr(r, "wait="))
        if (!GetValue_FLOAT(p, wait)) throw "wait=<value?>";
    if (const char* p = strstr(r, "time="))
        if (!GetValue_FLOAT(p, time)) throw "time=<value?>";
    if (const char* p = strstr(r, "repeat="))
        if (!GetValue_INT(p, repeat)) throw "repeat=<value?>";
    if (const char* p = strstr(r, "msg="))
        if (!GetValue_STR(p, msg, MSG_BUF - 1)) throw "msg=<value?>";
    if (const char* p = strstr(r, "toggle="))
        if (!GetValue_BOOL(p, toggle)) throw "toggle=<value?>";
    if (const char* p = strstr(r, "fade="))
        if (!GetValue_Vec2f(p, fade)) throw "fade=<value?>";
    // Only a report: the event is still added, and a negative wait makes it due on the next pass.
    if (wait < 0 || time < 0) qxfault_Report(qxfault_RANGE, "CEventMgr()\nwait= and time= take 0 seconds or more: %s", r);
    if (repeat < 0) qxfault_Report(qxfault_RANGE, "CEventMgr()\nrepeat= takes 0 or more: %s", r);

    sEvent* e = new sEvent;
    e->message = strdup(msg);
    if (!e->message) {
        delete e;
        throw "out of memory";
    }
    e->period = time;
    e->countdown = wait;
    e->repeat = repeat;
    e->fadefrom = fade.x;
    e->fadeto = fade.y;
    // Starting on the end value means no fade is running. Action sets the start value when the
    // event falls due.
    e->fadevalue = fade.y;
    e->toggle = toggle;
    e->from = qxfault_origin;
    qxfault_Deferred(e->message);
    // Change per second: fade 0 to 10 over 2 seconds gives 5. A time of 0 leaves the step at 0, so
    // the event sends its plain message.
    e->fadestep = time > 0 ? (fade.y - fade.x) * (1.0f / time) : 0.0f;
    // Action swaps the ends each time the event falls due, the first time included, so they are
    // stored reversed. A fade of (0, 10) is kept as 10 to 0 and flipped back, runs 0 to 10 first
    // and 10 to 0 after that.
    if (toggle && time > 0) {
        // The first fade runs the other way; the value still equals the
        // fade-to field, so nothing fades before the event first falls due.
        e->fadefrom = fade.y;
        e->fadeto = fade.x;
        e->fadevalue = fade.x;
        e->fadestep = -e->fadestep;
    }
    int n = m_events.Count();
    m_events.PutBack(e);
    if (m_events.Count() == n) delete_event(e);
}

// Deletes each event whose message contains the argument anywhere, so "score" also matches
// "score.add". The others move to the spare list, which becomes the current one at the end.
void CEventMgr::MessageDelete(const char* r) {
    char src[ARG_BUF + 1], arg[MSG_BUF];
    snprintf(src, sizeof src, "%s", r);
    util::ParseArg2(src, arg, MSG_BUF - 1);
    while (m_events.Count() > 0) {
        sEvent* e = m_events.GetBack();
        if (!e) continue;
        if (strstr(e->message, arg))
            delete_event(e);
        else
            keep_spare(m_events, e);
    }
    m_events.Swap();
}

// Restarts the countdown of each event whose message contains the text. Period, repeat count and
// fade values stay as they are.
void CEventMgr::MessageSet(const char* r) {
    float wait = 0;
    char msg[MSG_BUF] = "";
    read_wait_msg(r, wait, msg);
    for (int i = 0; i < m_events.Count(); i++) {
        sEvent* e = m_events[i];
        if (e && strstr(e->message, msg)) e->countdown = wait;
    }
}

void CEventMgr::MessageClear(const char* r) {
    while (m_events.Count() > 0) delete_event(m_events.GetBack());
}

// Takes over text, which may be null after a failed allocation. The origin is added only when the
// outbox accepted the text, so the two lists stay the same length.
void CEventMgr::collect(char* text, const qxfault_sORIGIN& from) {
    if (!text) return;
    int n = m_outbox.Count();
    m_outbox.PutBack(text);
    if (m_outbox.Count() == n)
        free(text);
    else
        m_outbox_from.push_back(from);
}

// Each event is taken out, advanced, and then kept or deleted. The fade step comes before the due
// test, so a fade sends its end value before the next one starts.
void CEventMgr::Action(float dt) {
    while (m_events.Count() > 0) {
        sEvent* e = m_events.GetBack();
        if (!e) continue;
        e->countdown -= dt;
        if (e->fadevalue != e->fadeto) {
            e->fadevalue += dt * e->fadestep;
            if ((e->fadestep > 0 && e->fadevalue > e->fadeto) ||
                (e->fadestep < 0 && e->fadevalue < e->fadeto))
                e->fadevalue = e->fadeto;
            // A fade whose period has run out ends on its end value, so the
            // last message of every fade carries that value exactly even when
            // the frames do not add up to the period.
            if (e->countdown <= 0) e->fadevalue = e->fadeto;
            // Formatted once: a float through printf is dear on the console.
            char small[256];
            // The return value is the full length even when small was too short, so it gives the
            // size to allocate; a longer text is formatted again.
            int len = snprintf(small, sizeof small, "%s=%f", e->message, e->fadevalue);
            if (len >= 0) {
                char* text = (char*)malloc((size_t)len + 1);
                if (text && (size_t)len < sizeof small)
                    memcpy(text, small, (size_t)len + 1);
                else if (text)
                    snprintf(text, (size_t)len + 1, "%s=%f", e->message, e->fadevalue);
                collect(text, e->from);
            }
        }
        bool keep = true;
        if (e->countdown <= 0) {
            // An event that fades has sent its value above, so only one without a fade sends its
            // bare message.
            if (e->fadestep == 0) collect(strdup(e->message), e->from);
            if (e->period > 0) {
                // Added rather than assigned, so lateness does not build up: due at -0.02 with a
                // period of 1 leaves 0.98.
                e->countdown += e->period;
                if (e->toggle) {
                    float f = e->fadefrom;
                    e->fadefrom = e->fadeto;
                    e->fadeto = f;
                    e->fadestep = -e->fadestep;
                }
                e->fadevalue = e->fadefrom;
                // Counting down stops at the event's end, so the count never
                // runs below the smallest integer.
                keep = e->repeat > 0;
                // The count is of further rounds. With wait 1, time 2 and repeat 1 a plain message
                // goes out at 1 and 3 seconds; a fade starts at 1 and ends at 3.
                if (keep) e->repeat--;
            } else {
                keep = false;
            }
        }
        if (keep)
            keep_spare(m_events, e);
        else
            delete_event(e);
    }
    // The kept events become the current list before any message is posted.
    m_events.Swap();
    while (m_outbox.Count() > 0) {
        char* text = m_outbox.GetBack();
        qxfault_sORIGIN from = {nullptr, 0};
        if (!m_outbox_from.empty()) {
            // Taken off before the null test, so that text and origin stay paired for the entries
            // that follow.
            from = m_outbox_from.back();
            m_outbox_from.pop_back();
        }
        if (!text) continue;
        CRoot::PostMsg(text, from);
        free(text);
    }
}
