// CGamevars: the persistent settings of the game (booleans, texts, numbers by
// name) and their settings file. The file is a text: the header line
// "##GV-ascii-1.0.0", then one setting per line sorted by name, the name padded
// to 34 characters, a tab and the value (true/false, a text in double quotes,
// or a number with six decimals). The file is read line by line: a name, white
// space and one value word, or a quoted text that runs to the end of the line
// (so texts may hold blanks; names may not). A line that does not read (no
// value, extra words, a value of no kind, control or binary bytes, a line over
// 4096 bytes, a name too long) is skipped and named in debug.log with its line
// number; every other line still loads.
//
// Saving never leaves a half-written file behind: the settings go into a
// temporary file beside the target, which is flushed to storage and then
// renamed over it (the handheld is switched off at will).
//
// Field limits: a CVariable cuts names at 63 and texts at 127 characters.
// CGamevars refuses names that do not fit (getters answer the default, setters
// store nothing, such lines are dropped on loading) so that two long names can
// never collapse into one setting; texts are cut.
#pragma once

#include <cstdio>

#include "util/queue.h"

class CVariable {
public:
    static const int NAME_LEN = 64;
    static const int TEXT_LEN = 128;

    CVariable() { Init(); }
    CVariable(const char* name, bool b);
    CVariable(const char* name, float f);
    CVariable(const char* name, int i);
    CVariable(const char* name, const char* text);

    void Init();
    void SetName(const char* name);
    const char* GetName() const { return m_name; }
    void SetVar(bool b) { m_state = b ? 1 : 0; }
    void SetVar(float f) { m_number = f; }
    void SetVar(int i) { m_number = (float)i; }
    void SetVar(const char* text);
    bool GetVarB() const { return m_state != 0; }
    float GetVarF() const { return m_number; }
    int GetVarI() const;
    const char* GetVarS() const { return m_text; }

    // Writes the record's line; true when something was written.
    bool Save(FILE* f);
    // Reads one record (one line); false when it cannot be read or its value
    // is neither a boolean, a number beginning with a digit nor a quoted text.
    bool Load(FILE* f);
    // Reads a record from one line of len bytes (without its end). False for
    // an empty line (*why null) or a damaged one (*why says why; why may be
    // null). The record is left empty when false.
    bool Parse(const char* line, int len, const char** why);
    static int CompareNames(const void* a, const void* b);

    char m_name[NAME_LEN];
    char m_text[TEXT_LEN];
    float m_number;
    int m_state;  // -1 not a boolean, 0 false, 1 true
};

class CGamevars {
public:
    CGamevars();
    explicit CGamevars(const char* path);
    virtual ~CGamevars();
    CGamevars(const CGamevars&) = delete;
    CGamevars& operator=(const CGamevars&) = delete;

    void LoadVars(const char* path);
    void SaveVars(const char* path);
    void Clear();

    bool GetVarB(const char* name, bool def);
    float GetVarF(const char* name, float def);
    int GetVarI(const char* name, int def);
    const char* GetVarS(const char* name, const char* def);

    void SetVar(const char* name, float f) { SetVarF(name, f); }
    void SetVarF(const char* name, float f);
    void SetVarI(const char* name, int i);
    void SetVar(const char* name, const char* text) { SetVarS(name, text); }
    void SetVarS(const char* name, const char* text);
    void SetVar(const char* name, bool b) { SetVarB(name, b); }
    void SetVarB(const char* name, bool b);

    // The record of that exact name, or null.
    CVariable* Find(const char* name);

    queue<CVariable> m_vars;
    char m_path[128];
    bool m_dirty;

private:
    // Names a skipped line of a settings file in the trace and the log.
    static void report(const char* path, int lineno, const char* what);
    // The record of that name, appended as made by make() when missing; null
    // for a name that does not fit a record.
    template <class F>
    CVariable* find_or_add(const char* name, F make);
};
