// The persistent settings and their settings file. Files are opened with the C
// library by path, relative to the working directory (not through the archive
// streams).
#include "frm/qxfrm_gamevars.h"

#include "file/qxfile_drv.h"
#include "sys/qxdebug.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const HEADER = "##GV-ascii-1.0.0";

// Copies at most size - 1 characters and terminates.
void copy_cut(char* dst, int size, const char* src) {
    size_t n = src ? strlen(src) : 0;
    if (n > (size_t)size - 1) n = (size_t)size - 1;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

bool fits_name(const char* name) { return name && strlen(name) < (size_t)CVariable::NAME_LEN; }

// Lines longer than this are no settings file's: skipped whole.
const size_t MAX_LINE = 4096;

// Reads one line without its end (a line feed, and a carriage return before
// it). At most MAX_LINE bytes are kept; *cut tells whether the line was
// longer. False at the end of the file before a line starts.
bool read_line(FILE* f, std::string& line, bool* cut) {
    line.clear();
    *cut = false;
    int c = fgetc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (line.size() < MAX_LINE)
            line.push_back((char)c);
        else
            *cut = true;
        c = fgetc(f);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---- CVariable ---------------------------------------------------------------

void CVariable::Init() {
    memset(m_name, 0, sizeof m_name);
    memset(m_text, 0, sizeof m_text);
    m_number = 0;
    m_state = -1;
}

CVariable::CVariable(const char* name, bool b) {
    Init();
    SetName(name);
    SetVar(b);
}

CVariable::CVariable(const char* name, float f) {
    Init();
    SetName(name);
    SetVar(f);
}

CVariable::CVariable(const char* name, int i) {
    Init();
    SetName(name);
    SetVar(i);
}

CVariable::CVariable(const char* name, const char* text) {
    Init();
    SetName(name);
    SetVar(text);
}

void CVariable::SetName(const char* name) { copy_cut(m_name, NAME_LEN, name); }

void CVariable::SetVar(const char* text) { copy_cut(m_text, TEXT_LEN, text); }

// Saturated, so a number out of the int range (or NaN) never converts
// undefinedly.
int CVariable::GetVarI() const {
    if (std::isnan(m_number)) return 0;
    if (m_number >= 2147483647.0f) return INT_MAX;
    if (m_number <= -2147483648.0f) return INT_MIN;
    return (int)m_number;
}

bool CVariable::Save(FILE* f) {
    int n;
    if (m_state != -1)
        n = fprintf(f, "%-34s\t%s\n", m_name, m_state ? "true" : "false");
    else if (m_text[0])
        n = fprintf(f, "%-34s\t\"%s\"\n", m_name, m_text);
    else
        n = fprintf(f, "%-34s\t%f\n", m_name, m_number);
    return n > 0;
}

bool CVariable::Load(FILE* f) {
    std::string line;
    bool cut = false;
    if (!read_line(f, line, &cut) || cut) return false;
    return Parse(line.data(), (int)line.size(), nullptr);
}

bool CVariable::Parse(const char* line, int len, const char** why) {
    const char* dummy;
    if (!why) why = &dummy;
    *why = nullptr;
    for (int i = 0; i < len; i++) {
        unsigned char c = (unsigned char)line[i];
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            *why = "control or binary bytes";
            return false;
        }
    }
    const char* p = line;
    const char* end = line + len;
    while (p < end && blank(*p)) p++;
    if (p == end) return false;  // an empty line: nothing to read, nothing lost
    const char* name = p;
    while (p < end && !blank(*p)) p++;
    size_t namelen = (size_t)(p - name);
    while (p < end && blank(*p)) p++;
    while (end > p && blank(end[-1])) end--;
    if (p == end) {
        *why = "no value";
        return false;
    }
    if (namelen >= (size_t)NAME_LEN) {
        *why = "name too long";
        return false;
    }
    // The value: a quoted text runs to its closing quote, which ends the line
    // (so a text may hold blanks); any other value is one word.
    const char* value = p;
    std::string text;
    bool quoted = *value == '"';
    if (quoted) {
        const char* close = end - 1;
        if (close > value && *close == '"') {
            text.assign(value + 1, close);
        } else {
            for (const char* q = value; q < end; q++)
                if (blank(*q)) {
                    *why = "extra words after the value";
                    return false;
                }
            text.assign(value + 1, end);  // one word without its closing quote
        }
    } else {
        for (const char* q = value; q < end; q++)
            if (blank(*q)) {
                *why = "extra words after the value";
                return false;
            }
    }
    std::string word(value, end);
    Init();
    memcpy(m_name, name, namelen);
    m_name[namelen] = 0;
    if (quoted) {
        SetVar(text.c_str());
        return true;
    }
    if (word == "true" || word == "false") {
        m_state = word == "true" ? 1 : 0;
        return true;
    }
    if (word[0] >= '0' && word[0] <= '9') {
        float x = 0;
        if (sscanf(word.c_str(), "%f", &x) == 1) {
            m_number = x;
            return true;
        }
    }
    Init();
    *why = "the value is no boolean, number or quoted text";
    return false;
}

int CVariable::CompareNames(const void* a, const void* b) {
    const CVariable* x = *(const CVariable* const*)a;
    const CVariable* y = *(const CVariable* const*)b;
    return strcmp(x->m_name, y->m_name);
}

// ---- CGamevars ---------------------------------------------------------------

CGamevars::CGamevars() : m_dirty(false) { m_path[0] = 0; }

CGamevars::CGamevars(const char* path) : m_dirty(false) {
    m_path[0] = 0;
    // A path that does not fit is not kept: a cut path would save elsewhere.
    if (path && strlen(path) < sizeof m_path) strcpy(m_path, path);
    LoadVars(path);
    m_dirty = false;
}

CGamevars::~CGamevars() {
    if (m_dirty && m_path[0]) SaveVars(m_path);
    Clear();
}

void CGamevars::Clear() {
    while (m_vars.Count() > 0) delete m_vars.GetBack();
}

void CGamevars::LoadVars(const char* path) {
    if (!path) return;
    FILE* f = fopen(path, "rb");
    if (!f) return;
    // Line by line: a damaged line costs its own setting only, and is named in
    // the log. The first line is the header, whatever it holds.
    std::string line;
    bool cut = false;
    if (read_line(f, line, &cut) && (cut || line != HEADER))
        report(path, 1, "not the header \"##GV-ascii-1.0.0\", line ignored");
    Clear();
    for (int lineno = 2; read_line(f, line, &cut); lineno++) {
        if (cut) {
            report(path, lineno, "setting skipped (line too long)");
            continue;
        }
        CVariable* v = new CVariable();
        const char* why = nullptr;
        if (v->Parse(line.data(), (int)line.size(), &why)) {
            int n = m_vars.Count();
            m_vars.PutBack(v);
            if (m_vars.Count() == n) delete v;
        } else {
            delete v;
            if (why) {
                std::string text = std::string("setting skipped (") + why + ")";
                report(path, lineno, text.c_str());
            }
        }
    }
    fclose(f);
}

void CGamevars::report(const char* path, int lineno, const char* what) {
    CDebug::__nil__("%s:%d: %s", path, lineno, what);
    CDebug::WriteLn("%s:%d: %s", path, lineno, what);
}

void CGamevars::SaveVars(const char* path) {
    if (!path || !*path) return;
    // A settings file that is a symbolic link is written through the link:
    // the new file replaces the link's target, so the link stays.
    std::string target = drv_file_LinkTarget(path);
    path = target.c_str();
    std::string tmp = target + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return;
    m_vars.Sort(CVariable::CompareNames);
    bool ok = fprintf(f, "%s\n", HEADER) > 0;
    for (int i = 0; ok && i < m_vars.Count(); i++) {
        CVariable* v = m_vars[i];
        if (v) ok = v->Save(f);
    }
    ok = ok && drv_file_Sync(f);
    ok = (fclose(f) == 0) && ok;
    // A failed write keeps the previous file as it was.
    if (!ok || !drv_file_Replace(tmp.c_str(), path)) remove(tmp.c_str());
}

CVariable* CGamevars::Find(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < m_vars.Count(); i++) {
        CVariable* v = m_vars[i];
        if (v && strcmp(v->m_name, name) == 0) return v;
    }
    return nullptr;
}

// An empty record of that name, for the setters to fill.
static CVariable* named(const char* name) {
    CVariable* v = new CVariable();
    v->SetName(name);
    return v;
}

template <class F>
CVariable* CGamevars::find_or_add(const char* name, F make) {
    if (!fits_name(name)) return nullptr;
    if (CVariable* v = Find(name)) return v;
    CVariable* v = make();
    int n = m_vars.Count();
    m_vars.PutBack(v);
    if (m_vars.Count() == n) {
        delete v;
        return nullptr;
    }
    m_dirty = true;
    return v;
}

bool CGamevars::GetVarB(const char* name, bool def) {
    CVariable* v = find_or_add(name, [&] { return new CVariable(name, def); });
    return v ? v->GetVarB() : def;
}

float CGamevars::GetVarF(const char* name, float def) {
    CVariable* v = find_or_add(name, [&] { return new CVariable(name, def); });
    return v ? v->GetVarF() : def;
}

int CGamevars::GetVarI(const char* name, int def) {
    CVariable* v = find_or_add(name, [&] { return new CVariable(name, def); });
    return v ? v->GetVarI() : def;
}

const char* CGamevars::GetVarS(const char* name, const char* def) {
    CVariable* v = find_or_add(name, [&] { return new CVariable(name, def); });
    return v ? v->GetVarS() : def;
}

void CGamevars::SetVarF(const char* name, float f) {
    CVariable* v = find_or_add(name, [&] { return named(name); });
    if (!v) return;
    v->SetVar(f);
    m_dirty = true;
}

void CGamevars::SetVarI(const char* name, int i) {
    CVariable* v = find_or_add(name, [&] { return named(name); });
    if (!v) return;
    v->SetVar(i);
    m_dirty = true;
}

void CGamevars::SetVarS(const char* name, const char* text) {
    CVariable* v = find_or_add(name, [&] { return named(name); });
    if (!v) return;
    v->SetVar(text);
    m_dirty = true;
}

void CGamevars::SetVarB(const char* name, bool b) {
    CVariable* v = find_or_add(name, [&] { return named(name); });
    if (!v) return;
    v->SetVar(b);
    m_dirty = true;
}
