#include "frm/qxfrm_root.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "gfx/qxgfx.h"
#include "sys/qxdebug.h"
#include "util/util.h"

dequeue<char> CRoot::m_msg_queue;
queue<char> CRoot::m_state_next;
CRoot* CRoot::m_current_state = nullptr;
queue<CActor> CRoot::m_global_object_queue;
queue<sAliasGroup> CRoot::m_aliaslist;

namespace {
const int LINE_SIZE = 256;   // script lines and substitution buffers
const int WORD_MAX = 255;    // longest word of a root command
const int BLOCK_MAX = 1024;  // longest block message

// Frees the class-wide texts and aliases at exit. Defined after the
// containers, so it runs before they are destroyed.
struct ClassStateCleanup {
    ~ClassStateCleanup() { CRoot::ResetClassState(); }
} class_state_cleanup;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_space(char c) { return isspace((unsigned char)c) != 0; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Cuts the words (separated by blanks or tabs) of text into words[]. Returns
// the number of words found, or -1 when a word is longer than WORD_MAX.
int split_words(const char* text, char words[][WORD_MAX + 1], int max_words) {
    int n = 0;
    while (n < max_words) {
        while (is_blank(*text)) text++;
        if (!*text) break;
        int len = 0;
        while (text[len] && !is_blank(text[len])) len++;
        if (len > WORD_MAX) return -1;
        memcpy(words[n], text, len);
        words[n][len] = 0;
        n++;
        text += len;
    }
    return n;
}

// The argument of openurl, newstate and initstate: the quoted text or the
// whole rest of the message after the command word. Empty when there is none.
void command_argument(const char* msg, char* arg) {
    arg[0] = 0;
    char copy[BLOCK_MAX + 1];
    snprintf(copy, sizeof copy, "%s", msg);
    try {
        util::ParseArg2(copy, arg, WORD_MAX);
    } catch (const char*) {
        arg[0] = 0;
    }
}

int compare_alias(const void* a, const void* b) { return SortStringQueue(a, b); }
}  // namespace

void CRoot::ResetClassState() {
    while (char* m = m_msg_queue.GetFront()) free(m);
    while (char* s = m_state_next.GetBack()) free(s);
    while (sAliasGroup* g = m_aliaslist.GetBack()) {
        while (sAlias* a = g->aliases.GetBack()) {
            free(a->name);
            free(a->value);
            delete a;
        }
        delete g;
    }
    while (m_global_object_queue.GetBack()) {
    }
    m_current_state = nullptr;
}

bool IsBlockStart(const char* text) {
    for (; *text; text++) {
        if (*text == '"' || *text == '\'') return false;
        if (*text == '{') return true;
    }
    return false;
}

bool IsBlockEnd(const char* text) {
    for (; *text; text++) {
        if (*text == '"' || *text == '\'') return false;
        if (*text == '}') return true;
    }
    return false;
}

void stGotoUrl(const char*) {}

// ---------------------------------------------------------------- routing

int CRoot::SendMsg(const char* msg) {
    if (CRoot::Message(msg)) return 1;
    for (int i = 0; i < m_global_object_queue.Count(); i++) {
        CActor* obj = m_global_object_queue[i];
        if (!obj) break;
        if (obj->Message(msg)) return 1;
    }
    return Message(msg);
}

void CRoot::PostMsg(const char* msg) {
    if (!m_current_state || !msg) return;
    char* copy = strdup(msg);
    if (copy && !m_msg_queue.PutBack(copy)) free(copy);
}

void CRoot::HighPriMsg(const char* msg) {
    if (!m_current_state || !msg) return;
    try {
        m_current_state->SendMsg(msg);
    } catch (const char* e) {
        CDebug::__nil__("CRoot::HighPriMsg(%s): %s", msg, e);
    }
}

void CRoot::Action(float dt) {
    // Messages posted while draining are delivered in this same drain.
    while (char* msg = m_msg_queue.GetFront()) {
        try {
            SendMsg(msg);
        } catch (const char* e) {
            CDebug::__nil__("CRoot::Action(%s): %s", msg, e);
        }
        free(msg);
    }
    for (int i = 0; i < m_global_object_queue.Count(); i++) {
        CActor* obj = m_global_object_queue[i];
        if (!obj) break;
        obj->Action(dt);
    }
}

void CRoot::Draw(int dest) { DrawGlobals(dest, false); }

void CRoot::DrawGlobals(int dest, bool covered) {
    for (int i = 0; i < m_global_object_queue.Count(); i++) {
        CActor* obj = m_global_object_queue[i];
        if (!obj) break;
        if (covered && obj->OnlyPaints()) continue;
        obj->Draw(dest);
    }
}

// ---------------------------------------------------------------- states

void CRoot::SetNewState(const char* name) {
    if (!name) return;
    char* copy = strdup(name);
    if (copy) m_state_next.PutBack(copy);
}

CRoot* CRoot::GetStateObject() {
    char* name = m_state_next.GetBack();
    if (!name) return m_current_state;
    CRoot* state = CreateStateByName(name);
    if (state) {
        delete m_current_state;
        m_current_state = state;
        CActor::gl_root = state;
        state->InitState(name);
    }
    free(name);
    return m_current_state;
}

CActor* CRoot::FindActor(const char* name) {
    if (m_current_state && m_current_state != this) {
        if (CActor* found = m_current_state->FindActor(name)) return found;
    }
    for (int i = 0; i < m_global_object_queue.Count(); i++) {
        CActor* obj = m_global_object_queue[i];
        if (!obj) break;
        if (CActor* found = obj->IsActor(name)) return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------- root commands

int CRoot::Message(const char* msg) {
    if (!msg || strncmp(msg, "root.", 5) != 0) return 0;
    const char* cmd = msg + 5;
    char words[3][WORD_MAX + 1];
    char arg[WORD_MAX + 1];

    if (strstr(cmd, "alias")) {
        if (split_words(msg, words, 3) == 3) add_alias(words[1], words[2]);
    } else if (strstr(cmd, "openurl")) {
        command_argument(msg, arg);
        if (arg[0]) stGotoUrl(arg);
    } else if (strstr(cmd, "newstate")) {
        command_argument(msg, arg);
        if (arg[0]) SetNewState(arg);
    } else if (strstr(cmd, "initstate")) {
        command_argument(msg, arg);
        if (arg[0]) InitState(arg);
    } else if (strstr(cmd, "execute")) {
        int n = split_words(cmd, words, 3);
        if (n == 3) Execute(words[1], words[2]);
        else if (n == 2) Execute(words[1], nullptr);
    } else if (strstr(cmd, "loadtilemap")) {
        if (split_words(cmd, words, 2) == 2) qxgfx_LoadTileMap(words[1], 0);
    }
    // "bind " and "unbind " are accepted without effect, like every other
    // "root." text.
    return 1;
}

void CRoot::add_alias(const char* name, const char* value) {
    if (!name[0] || !value[0]) return;
    char* key = (char*)name;
    if (GetAlias(key) != key) return;  // the first definition stays
    int len = (int)strlen(name);
    sAliasGroup* group = nullptr;
    for (int i = 0; i < m_aliaslist.Count(); i++) {
        if (m_aliaslist[i]->len == len) group = m_aliaslist[i];
    }
    if (!group) {
        group = new sAliasGroup;
        group->len = len;
        group->aliases.ExpandQueue();  // room for 32 entries
        m_aliaslist.PutBack(group);
    }
    sAlias* a = new sAlias{len, strdup(name), strdup(value)};
    group->aliases.PutBack(a);
    group->aliases.Sort(compare_alias);
    m_aliaslist.Sort(SortLenQueue);
}

char* CRoot::GetAlias(char* name) {
    if (!name || !name[0]) return name;
    int len = (int)strlen(name);
    for (int i = 0; i < m_aliaslist.Count(); i++) {
        sAliasGroup* g = m_aliaslist[i];
        if (g->len != len) continue;
        for (int j = 0; j < g->aliases.Count(); j++) {
            sAlias* a = g->aliases[j];
            if (strcmp(a->name, name) == 0) return a->value;
        }
    }
    return name;
}

// ---------------------------------------------------------------- substitution

int CRoot::TranslateMsg(char* text, char delim) {
    char* p = text;
    for (;;) {
        char* open = strchr(p, delim);
        if (!open) return 1;
        char* close = strchr(open + 1, delim);
        if (!close) return 0;
        if (close == open + 1) {
            // "%%" stands for one literal delimiter
            memmove(close, close + 1, strlen(close + 1) + 1);
            p = open + 1;
            continue;
        }
        char name[LINE_SIZE];
        int nlen = (int)(close - open - 1);
        if (nlen > LINE_SIZE - 1) nlen = LINE_SIZE - 1;
        memcpy(name, open + 1, nlen);
        name[nlen] = 0;
        if (!TranslateVar(name)) return 0;
        name[LINE_SIZE - 1] = 0;
        int vlen = (int)strlen(name);
        int head = (int)(open - text);
        int tail = (int)strlen(close + 1);
        if (head + vlen + tail >= LINE_SIZE) return 0;  // would not fit: stop here
        memmove(open + vlen, close + 1, tail + 1);
        memcpy(open, name, vlen);
        p = open + vlen;
    }
}

// ---------------------------------------------------------------- scripts

// A script that executes itself (directly or through others) would recurse
// until the stack runs out; nesting deeper than this is refused.
static const int EXECUTE_DEPTH_MAX = 16;
static int execute_depth = 0;

void CRoot::Execute(const char* file, const char* label) {
    if (execute_depth >= EXECUTE_DEPTH_MAX) {
        CDebug::__nil__("CRoot::Execute(%s): scripts nested too deeply", file);
        return;
    }
    int size = 0;
    char* buf = qxfile_LoadToMem(file, &size);
    if (!buf) {
        CDebug::DisplayMsgBox("%s@%d\nfile not found:\n\"%s\"\n", "frm/qxfrm_root", 553,
                              qxfile_GetFullPath(file));
        return;
    }
    execute_depth++;
    ExecuteMemory(buf, buf + size, label);
    execute_depth--;
    free(buf);
}

// Turns the accumulated block text into one message: the opening line's text,
// '{' touching the first member, the members each followed by ';'.
void CRoot::send_block(char* block) {
    char* brace = strchr(block, '{');
    if (brace) {
        char* p = brace + 1;
        while (is_space(*p)) p++;
        if (*p == ';') {
            *p = ' ';
            p++;
        }
        *brace = ' ';
        p[-1] = '{';
    }
    int len = (int)strlen(block);
    if (len > BLOCK_MAX) throw "util::string too long";
    while (len > 0 && is_space(block[len - 1])) block[--len] = 0;
    SendMsg(block);
}

void CRoot::ExecuteMemory(char* begin, char* end, const char* label) {
    if (!begin || !end || end <= begin) return;
    char* pos = begin;
    if (label) {
        size_t llen = strlen(label);
        char* found = nullptr;
        for (char* p = begin; p < end; p++) {
            if (*p != '@') continue;
            if ((size_t)(end - (p + 1)) < llen) break;
            if (memcmp(p + 1, label, llen) == 0) {
                found = p;
                break;
            }
        }
        if (!found) return;
        pos = found + 1 + llen;
    }

    // The block buffer holds the section's text plus room for what the
    // substitutions add; a block that outgrows it ends the execution.
    size_t cap = (size_t)(end - pos) + BLOCK_MAX + 2 * LINE_SIZE;
    char* block = (char*)malloc(cap + 1);
    if (!block) return;
    bool open = false;
    block[0] = 0;
    size_t blen = 0;
    auto append = [&](const char* s) {
        size_t n = strlen(s);
        if (blen + n > cap) throw "util::string too long";
        memcpy(block + blen, s, n + 1);
        blen += n;
    };

    try {
        while (pos < end) {
            char* nl = (char*)memchr(pos, '\n', (size_t)(end - pos));
            if (!nl) break;  // text after the last line feed is never executed
            if (nl - pos > LINE_SIZE - 1) throw "util::string too long";
            char line[LINE_SIZE];
            memcpy(line, pos, (size_t)(nl - pos));
            line[nl - pos] = 0;
            pos = nl + 1;
            char* l = line;
            while (is_space(*l)) l++;
            // Substitution measures its room from the start of the text, so the
            // text starts at the start of the buffer.
            if (l != line) memmove(line, l, strlen(l) + 1);
            l = line;
            int len = (int)strlen(l);
            while (len > 0 && is_space(l[len - 1])) l[--len] = 0;

            if (l[0] == '@') break;
            if (l[0] == '}') {
                if (open) {
                    send_block(block);
                    open = false;
                }
                continue;
            }
            if (!is_letter(l[0])) continue;

            TranslateMsg(l, '%');
            if (strncmp(l, "root.", 5) == 0) {
                CRoot::Message(l);
                continue;
            }
            if (!open) {
                if (!IsBlockStart(l)) {
                    SendMsg(l);
                    continue;
                }
                open = true;
                blen = 0;
                block[0] = 0;
            }
            if (IsBlockEnd(l)) {
                *strchr(l, '}') = 0;
                append(l);
                send_block(block);
                open = false;
            } else {
                append(l);
                len = (int)strlen(l);
                if (len == 0 || l[len - 1] != ';') append(";");
            }
        }
        if (open) send_block(block);
    } catch (const char* e) {
        CDebug::__nil__("CRoot::ExecuteMemory: %s", e);
    }
    free(block);
}
