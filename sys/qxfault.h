// Faults in the game's data: a script line, value, name or file the engine
// cannot use as written. The engine keeps running as before (it drops the
// line, keeps the old value, shows nothing); a fault is reported here as a
// record, so that a tool (the script checker) learns what went wrong and
// where without reading trace texts. The record also goes to the trace
// channel, so a trace sink sees it as before.
//
// Where: the script reader keeps the file and line it is running in
// qxfault_origin; messages that are stored and sent later (timed events, key
// bindings, animation messages, buttons) keep the origin of the line that
// defined them and bring it back while they are delivered.
#pragma once

enum qxfault_eKIND {
    qxfault_SYNTAX = 1,   // a script line or block the reader cannot take as written
    qxfault_UNKNOWN,      // a name nothing has: object, key, class, layer, state, label, variable
    qxfault_VALUE,        // a value that cannot be read, or with characters after the number
    qxfault_RANGE,        // a number outside the values its key takes
    qxfault_MISSING,      // a file that is not there
    qxfault_NO_SCRIPT,    // a script file that is not there
    qxfault_UNDECODABLE,  // a file that is there but is not what its loader reads
    qxfault_PARTIAL,      // a name taken by a part of it only (a warning)
    qxfault_CHECK,        // a rule of the game's data a checker adds (layers a screen needs ...)
};

// A script file (a lasting text, see qxfault_Intern) and a line counted from 1;
// file null: no script line (the engine acting on its own).
struct qxfault_sORIGIN {
    const char* file;
    int line;
};

struct qxfault_sFAULT {
    qxfault_eKIND kind;
    bool warning;  // the engine does something sensible with it; only a strict check fails
    qxfault_sORIGIN where;
    const char* text;
};

typedef void (*qxfault_Sink)(const qxfault_sFAULT* fault);
// A message stored to be sent later, with the line that defined it.
typedef void (*qxfault_DeferredSink)(const char* msg, qxfault_sORIGIN where);

// The script line now being run or delivered.
extern qxfault_sORIGIN qxfault_origin;
// True while a sink listens: the engine then carries origins through its
// message queue (nothing of that is done in the game).
extern bool qxfault_listening;

void qxfault_SetSink(qxfault_Sink sink, qxfault_DeferredSink deferred);
// Reports a fault at the current origin (printf form).
void qxfault_Report(qxfault_eKIND kind, const char* fmt, ...);
// The same at a given origin.
void qxfault_ReportAt(qxfault_sORIGIN where, qxfault_eKIND kind, const char* fmt, ...);
// The script lines of the members of the block now being sent (member 0 is
// the first after the '{'), set by the script reader while it sends a block;
// receivers that split a block ask for the origin of each member.
void qxfault_SetBlockLines(const int* lines, int count);
qxfault_sORIGIN qxfault_BlockMember(int index);
void qxfault_SaveBlockLines(const int** lines, int* count);
// Tells the listener about a message stored to be sent later.
void qxfault_Deferred(const char* msg);
// A lasting copy of a file name (the same pointer for the same name).
const char* qxfault_Intern(const char* file);
bool qxfault_IsWarning(qxfault_eKIND kind);

// Keeps the origin of a piece of work and brings it back at the end of it.
struct qxfault_CKeepOrigin {
    qxfault_sORIGIN saved;
    qxfault_CKeepOrigin() : saved(qxfault_origin) {}
    explicit qxfault_CKeepOrigin(qxfault_sORIGIN now) : saved(qxfault_origin) { qxfault_origin = now; }
    ~qxfault_CKeepOrigin() { qxfault_origin = saved; }
};
