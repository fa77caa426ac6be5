// CRoot: the switchboard of the engine. It routes every text message to the
// object that claims it (root commands, then the global objects in
// registration order, then the routing object itself), queues posted messages
// for the next frame, runs script files line by line with %variable%
// substitution, labelled sections and blocks in braces, keeps the alias table
// and switches between states.
//
// All routing state is class-wide, so it survives state switches. Everything
// runs on the main thread; routing is re-entrant (a receiver may post, send at
// once, request states or execute scripts while it handles a message).
#pragma once

#include "frm/qxfrm_actor.h"
#include <utility>
#include <vector>

#include "sys/qxfault.h"
#include "util/queue.h"

struct sAlias {
    int len;
    char* name;
    char* value;
};

struct sAliasGroup {
    int len;
    queue<sAlias> aliases;
};

class CRoot : public CActor {
public:
    CRoot() {}
    virtual ~CRoot() {}

    virtual void Action(float dt) override;
    virtual void Draw(int dest) override;
    // The global objects' draws; with covered (a later draw paints over the
    // whole display) those that only paint are left out.
    void DrawGlobals(int dest, bool covered);
    virtual int Message(const char* msg) override;
    virtual int SendMsg(const char* msg) override;

    virtual int InitPlayfield() { return 112; }
    virtual void SetNewState(const char* name);
    virtual CRoot* CreateStateByName(const char* name) { return nullptr; }
    virtual CActor* FindActor(const char* name);
    virtual void InitState(const char* name) {}
    // False for a name that CreateStateByName does not make; the base knows
    // no states and takes every name. Asked when a script requests a state.
    virtual bool KnowsState(const char* name) { return true; }
    // Substitutes the variables between two delim characters in place. The
    // text's buffer holds 256 bytes: a substitution that would not fit stops
    // there and leaves that and every later reference as written (result 0).
    virtual int TranslateMsg(char* text, char delim);
    // Replaces a variable name (in a 256-byte buffer) by its value; 0 when the
    // name is unknown. The base knows no variables.
    virtual int TranslateVar(char* name) { return 0; }

    static void PostMsg(const char* msg);
    // The same for a message that a script line defined earlier (a timed
    // event, a key binding ...): from is that line, for the fault reports.
    static void PostMsg(const char* msg, const qxfault_sORIGIN& from);
    // Frees every queued message undelivered.
    static void DropQueuedMessages();
    static void HighPriMsg(const char* msg);
    CRoot* GetStateObject();

    void Execute(const char* file, const char* label);
    void ExecuteMemory(char* begin, char* end, const char* label);
    static char* GetAlias(char* name);

    // Registers a global object (the game root does so once at start-up).
    static void AddGlobalObject(CActor* obj) { m_global_object_queue.PutBack(obj); }
    // Frees every queued message, pending state name and alias and forgets
    // the global objects and the current state pointer (program exit, tests).
    static void ResetClassState();

    static dequeue<char> m_msg_queue;
    static queue<char> m_state_next;
    static CRoot* m_current_state;
    static queue<CActor> m_global_object_queue;
    static queue<sAliasGroup> m_aliaslist;

private:
    void add_alias(const char* name, const char* value);
    void send_block(char* block);
    void send_block_from(char* block, const std::vector<std::pair<size_t, int>>& chunks);
    // Execute with a report when the label is not in the file (root.execute).
    void execute_file(const char* file, const char* label, bool label_wanted);
    // ExecuteMemory; false when the label is not found.
    bool execute_text(char* begin, char* end, const char* label);
};

bool IsBlockStart(const char* text);
bool IsBlockEnd(const char* text);
void stGotoUrl(const char* address);
