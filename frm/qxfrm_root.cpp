#include "frm/qxfrm_root.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "gfx/qxgfx.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "util/util.h"

#include <deque>

dequeue<char> CRoot::m_msg_queue;
queue<char> CRoot::m_state_next;
CRoot* CRoot::m_current_state = nullptr;
queue<CActor> CRoot::m_global_object_queue;
queue<sAliasGroup> CRoot::m_aliaslist;

// The origins of the queued messages, oldest first, kept only while a fault
// sink listens. Messages queued before that have none: they are the oldest.
static std::deque<qxfault_sORIGIN>& queued_origins() {
    static std::deque<qxfault_sORIGIN>* q = new std::deque<qxfault_sORIGIN>;
    return *q;
}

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

void CRoot::DropQueuedMessages() {
    while (char* m = m_msg_queue.GetFront()) free(m);
    queued_origins().clear();
}

void CRoot::ResetClassState() {
    DropQueuedMessages();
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

void CRoot::PostMsg(const char* msg) { PostMsg(msg, qxfault_origin); }

void CRoot::PostMsg(const char* msg, const qxfault_sORIGIN& from) {
    if (!m_current_state || !msg) return;
    char* copy = strdup(msg);
    if (!copy) return;
    if (!m_msg_queue.PutBack(copy)) {
        free(copy);
        return;
    }
    if (qxfault_listening) queued_origins().push_back(from);
}

void CRoot::HighPriMsg(const char* msg) {
    if (!m_current_state || !msg) return;
    try {
        m_current_state->SendMsg(msg);
    } catch (const char* e) {
        qxfault_Report(qxfault_SYNTAX, "CRoot::HighPriMsg(%s): %s", msg, e);
    }
}

void CRoot::Action(float dt) {
    // Messages posted while draining are delivered in this same drain.
    for (;;) {
        std::deque<qxfault_sORIGIN>& origins = queued_origins();
        qxfault_sORIGIN from = {nullptr, 0};
        if (!origins.empty() && (int)origins.size() >= m_msg_queue.Count()) {
            from = origins.front();
            origins.pop_front();
        }
        char* msg = m_msg_queue.GetFront();
        if (!msg) break;
        qxfault_CKeepOrigin keep(from);
        try {
            SendMsg(msg);
        } catch (const char* e) {
            qxfault_Report(qxfault_SYNTAX, "the message cannot be handled (%s): %s", e, msg);
        }
        free(msg);
    }
    qxfault_origin = {nullptr, 0};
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
        if (arg[0] && !KnowsState(arg)) qxfault_Report(qxfault_UNKNOWN, "unknown state \"%s\"", arg);
        if (arg[0]) SetNewState(arg);
    } else if (strstr(cmd, "initstate")) {
        command_argument(msg, arg);
        if (arg[0] && !KnowsState(arg)) qxfault_Report(qxfault_UNKNOWN, "unknown state \"%s\"", arg);
        if (arg[0]) InitState(arg);
    } else if (strstr(cmd, "execute")) {
        int n = split_words(cmd, words, 3);
        if (n == 3) execute_file(words[1], words[2], true);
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

// The name of a script file as the reports give it: its path from the base,
// without the leading '/'.
static const char* script_name(const char* file) {
    const char* path = qxfile_GetRelBasePath(file);
    while (*path == '/') path++;
    return qxfault_Intern(path);
}

void CRoot::Execute(const char* file, const char* label) { execute_file(file, label, false); }

void CRoot::execute_file(const char* file, const char* label, bool label_wanted) {
    if (execute_depth >= EXECUTE_DEPTH_MAX) {
        qxfault_Report(qxfault_SYNTAX, "scripts nested more than %d deep: %s is not run", EXECUTE_DEPTH_MAX, file);
        return;
    }
    int size = 0;
    char* buf = qxfile_LoadToMem(file, &size);
    if (!buf) {
        // Module and line are the fixed text of this message box, not a place
        // in this file: keep them as they are when the file changes.
        CDebug::DisplayMsgBox("%s@%d\nfile not found:\n\"%s\"\n", "frm/qxfrm_root", 553,
                              qxfile_GetFullPath(file));
        qxfault_Report(qxfault_NO_SCRIPT, "file not found: %s", qxfile_GetFullPath(file));
        return;
    }
    qxfault_CKeepOrigin keep({script_name(file), 0});
    execute_depth++;
    if (!execute_text(buf, buf + size, label) && label_wanted)
        qxfault_ReportAt(keep.saved, qxfault_UNKNOWN, "no label @%s in %s", label, qxfault_origin.file);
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

// The same, while the lines its members came from are known to the receivers
// (chunks: the block text's offsets where each script line's text begins).
void CRoot::send_block_from(char* block, const std::vector<std::pair<size_t, int>>& chunks) {
    if (!qxfault_listening || chunks.empty()) {
        send_block(block);
        return;
    }
    // The members start after the '{' and end at each ';' (offsets do not
    // move when the block is sent).
    std::vector<int> lines;
    const char* brace = strchr(block, '{');
    if (brace) {
        size_t at = (size_t)(brace - block) + 1, len = strlen(block);
        size_t c = 0;
        bool first = true;
        while (at < len) {
            // The separator after the opening line is no member of its own.
            while (at < len && is_space(block[at])) at++;
            if (first && at < len && block[at] == ';') at++;
            first = false;
            while (at < len && is_space(block[at])) at++;
            while (c + 1 < chunks.size() && chunks[c + 1].first <= at) c++;
            lines.push_back(chunks[c].second);
            const char* semi = strchr(block + at, ';');
            if (!semi) break;
            at = (size_t)(semi - block) + 1;
        }
    }
    const int* saved_lines = nullptr;
    int saved_count = 0;
    qxfault_SaveBlockLines(&saved_lines, &saved_count);
    qxfault_SetBlockLines(lines.data(), (int)lines.size());
    try {
        send_block(block);
    } catch (...) {
        qxfault_SetBlockLines(saved_lines, saved_count);
        throw;
    }
    qxfault_SetBlockLines(saved_lines, saved_count);
}

void CRoot::ExecuteMemory(char* begin, char* end, const char* label) { execute_text(begin, end, label); }

// The reports of the script reader, with the file and line they are about.
// A line the reader drops with the rest of its file also goes to the log.
namespace {
// The log's name for script text that comes from no file.
const char NO_FILE[] = "script text";
const char NOT_CLOSED[] = "block not closed: the '{' of this line has no '}'";

void line_too_long(const qxfault_sORIGIN& at) {
    CDebug::WriteLn("%s:%d: line longer than %d characters: this line and the rest of the file are not run",
                    at.file ? at.file : NO_FILE, at.line, LINE_SIZE - 1);
    qxfault_Report(qxfault_SYNTAX,
                   "line longer than the engine's limit of %d characters: this line and the rest of the file are not run",
                   LINE_SIZE - 1);
}

// Why an open block is reported: another block begins, it outgrows the
// engine's limit, or the section ends.
enum { NEXT_BLOCK, TOO_LONG, SECTION_END, LINE_DROPPED };
void block_not_closed(int line, int why) {
    const qxfault_sORIGIN at = {qxfault_origin.file, line};
    const char* what = NOT_CLOSED;
    switch (why) {
    case NEXT_BLOCK:
        qxfault_ReportAt(at, qxfault_SYNTAX, "%s before the next block begins", what);
        break;
    case TOO_LONG:
        qxfault_ReportAt(at, qxfault_SYNTAX, "%s (the block is longer than the engine takes)", what);
        break;
    case SECTION_END:
        qxfault_ReportAt(at, qxfault_SYNTAX, "%s before the end of the section", what);
        break;
    default:
        qxfault_ReportAt(at, qxfault_SYNTAX, "%s", what);
        break;
    }
}
}  // namespace

bool CRoot::execute_text(char* begin, char* end, const char* label) {
    if (!begin || !end || end <= begin) return false;
    char* pos = begin;
    int line_no = 1;  // of the line at pos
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
        if (!found) return false;
        for (char* p = begin; p < found; p++)
            if (*p == '\n') line_no++;
        pos = found + 1 + llen;
    }

    // The block buffer holds the section's text plus room for what the
    // substitutions add; a block that outgrows it ends the execution.
    size_t cap = (size_t)(end - pos) + BLOCK_MAX + 2 * LINE_SIZE;
    char* block = (char*)malloc(cap + 1);
    if (!block) return true;
    bool open = false;
    int open_line = 0;       // the line of the open block's '{'
    bool open_told = false;  // the open block is reported already
    block[0] = 0;
    size_t blen = 0;
    std::vector<std::pair<size_t, int>> chunks;  // where each line's text begins in the block
    auto append = [&](const char* s) {
        size_t n = strlen(s);
        if (blen + n > cap) throw "util::string too long";
        if (qxfault_listening && (chunks.empty() || chunks.back().second != line_no)) chunks.emplace_back(blen, line_no);
        memcpy(block + blen, s, n + 1);
        blen += n;
    };
    // Sends the open block; one longer than the engine takes ends the text.
    auto send_open_block = [&]() {
        if (strlen(block) > (size_t)BLOCK_MAX) {
            if (open_told) throw "";
            qxfault_ReportAt({qxfault_origin.file, open_line}, qxfault_SYNTAX,
                             "block longer than the engine's limit of %d characters: the rest of the file is not run",
                             BLOCK_MAX);
            throw "";
        }
        send_block_from(block, chunks);
    };

    try {
        for (; pos < end; line_no++) {
            qxfault_origin.line = line_no;
            char* nl = (char*)memchr(pos, '\n', (size_t)(end - pos));
            if (!nl) {
                // Text after the last line feed is never executed.
                const char* p = pos;
                while (p < end && is_space(*p)) p++;
                if (p < end && *p)
                    qxfault_Report(qxfault_SYNTAX, "the last line has no line feed: the engine does not run it");
                break;
            }
            if (nl - pos > LINE_SIZE - 1) {
                line_too_long(qxfault_origin);
                if (open && !open_told) block_not_closed(open_line, LINE_DROPPED);
                throw "";
            }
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
                    send_open_block();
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
                open_line = line_no;
                open_told = false;
                blen = 0;
                block[0] = 0;
                chunks.clear();
            } else if (IsBlockStart(l) && !open_told) {
                // A second '{' before the first one's '}': the engine takes it
                // as a member of the open block.
                block_not_closed(open_line, NEXT_BLOCK);
                open_told = true;
            }
            if (IsBlockEnd(l)) {
                *strchr(l, '}') = 0;
                append(l);
                send_open_block();
                open = false;
            } else {
                append(l);
                len = (int)strlen(l);
                if (len == 0 || l[len - 1] != ';') append(";");
                if (blen > (size_t)BLOCK_MAX && !open_told) {
                    block_not_closed(open_line, TOO_LONG);
                    open_told = true;
                }
            }
        }
        if (open) {
            if (!open_told) block_not_closed(open_line, SECTION_END);
            open_told = true;
            send_open_block();
        }
    } catch (const char* e) {
        if (*e) qxfault_Report(qxfault_SYNTAX, "the rest of the file is not run: %s", e);
    }
    free(block);
    return true;
}
