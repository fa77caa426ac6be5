// CVarMgr: the script variables of the running game. A variable is a named
// text with a numeric reading, created on first use and shared by every
// script, layer and state; the manager claims the messages that begin with
// "varmgr." (assign, add/append, subtract/cut, count, clear, conditions, run a
// stored message) and resolves %name% references for the root (TranslateVar),
// including the random expressions "RAND_I", "RAND_P" and "RAND_B".
//
// Limits, applied the same way every time so no buffer can overflow:
//  - a name has at most 255 characters; a longer one is refused;
//  - a value or operand taken from a message has at most 255 characters, a
//    condition token likewise; longer ones are refused;
//  - a text built by appending has at most 1023 characters; an append that
//    would make it longer is refused and the text stays;
//  - TranslateVar writes into the root's 256-byte buffer: a variable whose text
//    has 256 or more characters is not substituted (answer 0).
// A refusal is reported like every other failure of a message:
// "CVarMgr()\nutil::string too long\nMessage=..." on the trace channel.
//
// Two forms link the variables with the persistent settings (CGamevars),
// once the game has handed the manager its settings with SetPersistent:
//  - "varmgr.STORE name" keeps the variable's value as the persistent setting
//    of the same name and writes the settings file at once (the game re-reads
//    that file at every state switch, so a value kept only in memory would be
//    lost). A text that reads wholly as a number of 0 or more is kept as a
//    number, any other text as a text; a text with white space (the file
//    keeps words) or of 128 characters or more is refused ("not storable").
//  - "varmgr.RESTORE name" gives the variable the setting's value: a whole
//    number as "%d", another number as "%f", a text as it is, a boolean as
//    true or false. Without such a setting the variable stays as it is (so a
//    script assigns the default first); a missing variable is created then.
// Without settings both report "no persistent settings".
//
// Messages of conditions and runs are routed at once (CRoot::HighPriMsg) and
// may come back here re-entrantly; they are sent from private copies so that a
// message that clears the variables never pulls a text from under the router,
// and nesting deeper than 32 messages is refused ("message nesting too deep"),
// so a variable that runs itself cannot exhaust the stack.
#pragma once

#include "frm/qxfrm_actor.h"
#include "frm/qxfrm_gamevars.h"
#include "util/queue.h"

class CVarItem {
public:
    CVarItem(const char* name);
    ~CVarItem();
    CVarItem(const CVarItem&) = delete;
    CVarItem& operator=(const CVarItem&) = delete;
    // Replaces the text by a copy of text.
    void SetText(const char* text);

    char* m_name;  // heap, never null
    char* m_text;  // heap, never null; "" until a value is given
    float m_number = 0;
};

class CVarMgr : public CActor {
public:
    // Buffer sizes of the message handling.
    static const int NAME_BUF = 256;  // names, single values, condition tokens
    static const int TEXT_BUF = 1024; // texts built by appending

    CVarMgr();
    virtual ~CVarMgr();

    virtual void Action(float dt) override {}
    virtual void Draw(int dest) override {}
    virtual int Message(const char* msg) override;

    // buf (256 bytes): the exact name of a variable is replaced by its text
    // (1); otherwise TranslateRand(buf). Throws "Syntax Error" for a bad random
    // expression.
    int TranslateVar(char* buf);
    // value (TEXT_BUF bytes): trailing white space is cut; the exact name of
    // another variable than self is replaced by that variable's text; else a
    // "RAND_" expression by its value.
    void Translate(CVarItem* self, const char* name, char* value);
    // buf (at least 12 bytes when it begins with "RAND_"): 0 when buf does not
    // begin with "RAND_"; otherwise replaced by a random value, 1.
    int TranslateRand(char* buf);
    // The variable of that name, created empty when missing.
    CVarItem* FindGetNewVariable(const char* name);
    // The variable of that name, or null.
    CVarItem* FindVariable(const char* name);
    // name = value (value: TEXT_BUF bytes, changed in place by Translate).
    void SetVar(const char* name, char* value);

    // The settings that STORE and RESTORE use and the file STORE writes them
    // to (null: kept in memory only). The manager does not own them.
    void SetPersistent(CGamevars* vars, const char* path);
    void MessageStore(const char* name);
    void MessageRestore(const char* name);

    void MessageIF(const char* r);
    void MessagePlusMinus(const char* r);
    void MessageClear(const char* r);

    queue<CVarItem> m_vars;

private:
    // Messages routed from inside a message may come back here; this many
    // nested messages are carried out, deeper ones are refused.
    static const int MAX_DEPTH = 32;
    int m_depth = 0;
    CGamevars* m_persistent = nullptr;
    char m_persistent_path[CVariable::TEXT_LEN] = "";

    void dispatch(const char* r);
    void add_sub(const char* r, const char* op, bool add);
    void run_condition_message(const char* text, bool then);
    bool evaluate(const char* token);
    void count(const char* r, const char* at, int delta);
};
