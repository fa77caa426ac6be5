// The script variables: message forms, conditions, random expressions and the
// substitution of %name% for the root. Every failure of a message is caught in
// Message and reported on the trace channel; the variables keep what the
// message changed before it failed.
#include "frm/qxfrm_varmgr.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frm/qxfrm_root.h"
#include "sys/qxdebug.h"
#include "sys/qxfault.h"
#include "sys/qxirq.h"
#include "util/util.h"

namespace {

// Failures travel as thrown C strings: Message catches them as const char* and prints the text in
// its report, so anything thrown here with another type loses its wording.
const char* const TOO_LONG = "util::string too long";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The copy comes from malloc and has to be released with free. The source needs no terminator
// after n characters, so a part of a longer text can be copied.
char* dup_text(const char* s, size_t n) {
    char* p = (char*)malloc(n + 1);
    if (!p) throw "out of memory";
    memcpy(p, s, n);
    p[n] = 0;
    return p;
}

// Copies n characters from src into dst (size bytes) or refuses.
void copy_part(char* dst, int size, const char* src, size_t n) {
    // One byte is kept for the terminator: a buffer of 256 takes 255 characters and refuses 256.
    // The check comes before the copy, so a refusal leaves dst untouched.
    if (n >= (size_t)size) throw TOO_LONG;
    memcpy(dst, src, n);
    dst[n] = 0;
}

void copy_text(char* dst, int size, const char* src) { copy_part(dst, size, src, strlen(src)); }

// Reads a leading number only, so "12abc" gives 12. If no number can be read, f keeps its value
// and the answer is false.
bool read_number(const char* s, float& f) { return sscanf(s, "%f", &f) == 1; }

// The integer part of a number, saturated to the int range (NaN gives 0).
int truncate_number(float f) {
    if (std::isnan(f)) return 0;
    // Casting a float outside the int range is undefined, so both ends are caught first. The
    // constant rounds to 2147483648 as a float, which is why >= is needed.
    if (f >= 2147483647.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return (int)f;
}

enum eOp { OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE };

}  // namespace

CVarItem::CVarItem(const char* name) : m_name(dup_text(name, strlen(name))), m_text(nullptr) {
    try {
        m_text = dup_text("", 0);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the name has to
        // be freed by hand here.
        free(m_name);
        throw;
    }
}

CVarItem::~CVarItem() {
    free(m_name);
    free(m_text);
}

void CVarItem::SetText(const char* text) {
    // The copy is made before the old text is freed, so text may point into m_text itself, and a
    // failed allocation leaves the old value in place.
    char* t = dup_text(text, strlen(text));
    free(m_text);
    m_text = t;
}

CVarMgr::CVarMgr() {}

CVarMgr::~CVarMgr() { MessageClear("clear"); }

// The answer 1 means the message was claimed, not that it succeeded: a failed message is reported
// and still answers 1.
int CVarMgr::Message(const char* msg) {
    if (!msg || strncmp(msg, "varmgr.", 7) != 0) return 0;
    // A variable whose message runs itself again (directly or through a
    // condition) would recurse until the stack is gone.
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { d++; }
        ~Depth() { d--; }
    } depth(m_depth);
    try {
        // Tested inside the try block so that the refusal is reported like other failures. The
        // guard object already exists by then, so its destructor lowers the count on this path
        // too.
        if (m_depth > MAX_DEPTH) throw "message nesting too deep";
        dispatch(msg + 7);
    } catch (const char* e) {
        qxfault_Report(qxfault_SYNTAX, "CVarMgr()\n%s\nMessage=%s", e, msg);
    } catch (...) {
        qxfault_Report(qxfault_SYNTAX, "CVarMgr()\nException raised\nMessage=%s", msg);
    }
    return 1;
}

// The order of the tests decides the meaning. IF must come before the search for '=', since "IF
// a=1 THEN ..." would otherwise be an assignment to "IF a". The '=' test precedes clear and ++, so
// "mode=clear" stores the word instead of clearing.
void CVarMgr::dispatch(const char* r) {
    if (strncmp(r, "IF ", 3) == 0) {
        MessageIF(r);
        return;
    }
    if (strncmp(r, "STORE ", 6) == 0) {
        MessageStore(r + 6);
        return;
    }
    if (strncmp(r, "RESTORE ", 8) == 0) {
        MessageRestore(r + 8);
        return;
    }
    if (const char* eq = strchr(r, '=')) {
        // The character before the first '=' selects the form. In "score+=5" eq[-1] is '+', so
        // add_sub gets a pointer to the '+', where the name ends, and finds its operand two
        // characters further on.
        if (eq > r && eq[-1] == '+') {
            add_sub(r, eq - 1, true);
        } else if (eq > r && eq[-1] == '-') {
            add_sub(r, eq - 1, false);
        } else {
            char name[NAME_BUF], value[TEXT_BUF];
            copy_part(name, NAME_BUF, r, (size_t)(eq - r));
            // The limit is NAME_BUF although the buffer has TEXT_BUF bytes: SetVar may replace the
            // value in place by another variable's text, which can be up to 1023 characters long.
            copy_part(value, NAME_BUF, eq + 1, strlen(eq + 1));
            SetVar(name, value);
        }
        return;
    }
    if (strstr(r, "clear")) {
        MessageClear(r);
        return;
    }
    if (strstr(r, "++") || strstr(r, "--")) {
        MessagePlusMinus(r);
        return;
    }
    // What is left must be the exact name of a variable, whose text is then routed as a message of
    // its own.
    CVarItem* v = FindVariable(r);
    if (!v) throw "Variable not found";
    std::string text(v->m_text);  // the message may clear the variables
    CRoot::HighPriMsg(text.c_str());
}

CVarItem* CVarMgr::FindVariable(const char* name) {
    for (int i = 0; i < m_vars.Count(); i++) {
        CVarItem* v = m_vars[i];
        if (v && strcmp(v->m_name, name) == 0) return v;
    }
    return nullptr;
}

CVarItem* CVarMgr::FindGetNewVariable(const char* name) {
    if (CVarItem* v = FindVariable(name)) return v;
    CVarItem* v = new CVarItem(name);
    // Growth of the count is the test for whether the queue took the item. If it did not, the item
    // still belongs to this method and is deleted before the throw.
    int n = m_vars.Count();
    m_vars.PutBack(v);
    if (m_vars.Count() == n) {
        delete v;
        throw "Expand queue failed";
    }
    return v;
}

int CVarMgr::TranslateVar(char* buf) {
    // Variables are looked up first, so a variable that is itself named "RAND_I" hides the random
    // expression.
    if (CVarItem* v = FindVariable(buf)) {
        size_t n = strlen(v->m_text);
        if (n >= (size_t)NAME_BUF) return 0;
        memcpy(buf, v->m_text, n + 1);
        return 1;
    }
    return TranslateRand(buf);
}

void CVarMgr::Translate(CVarItem* self, const char* name, char* value) {
    util::RemoveWhiteSpaceAtTail(value, TEXT_BUF - 1);
    CVarItem* other = FindVariable(value);
    // Only one level is replaced: the other variable's text is taken as it stands, even if it
    // names a further variable. A variable's own name counts as plain text, so "a=a" stores the
    // letter a.
    if (other && other != self) {
        copy_text(value, TEXT_BUF, other->m_text);
        return;
    }
    TranslateRand(value);
}

int CVarMgr::TranslateRand(char* buf) {
    if (strncmp(buf, "RAND_", 5) != 0) return 0;
    char word[NAME_BUF];
    int a = 0, b = 0;
    int n = sscanf(buf, "%255s%d%d", word, &a, &b);
    if (n < 1) throw "Syntax Error";
    // The sixth character alone picks the kind. For a bare "RAND_" it is the terminator, which
    // ends in the syntax error below.
    switch (word[5]) {
    case 'I': {
        long long draw = qxirq_GetRandI();
        long long r = draw;
        if (n == 2) {
            // With one bound the result is the remainder: "RAND_I 6" with a draw of 14 gives 2. A
            // bound below 1 gives 0, which also avoids a division by zero.
            r = a >= 1 ? draw % a : 0;
        } else if (n >= 3) {
            // The bounds may come in either order and the higher one is not reached. "RAND_I 9 5"
            // with a draw of 14 gives lo 5, hi 9, 14 % 4 = 2 and so 7. Equal bounds would divide
            // by zero and are answered directly; long long keeps hi - lo from overflowing for
            // far-apart bounds.
            long long lo = a < b ? a : b, hi = a < b ? b : a;
            r = lo == hi ? lo : lo + draw % (hi - lo);
        }
        sprintf(buf, "%d", (int)r);
        return 1;
    }
    case 'P':
        sprintf(buf, "%d", qxirq_GetRandP());
        return 1;
    case 'B':
        strcpy(buf, qxirq_GetRandB() ? "true" : "false");
        return 1;
    default:
        throw "Syntax Error";
    }
}

// The text of an assignment: a leading double quote opens a text that ends
// at the next one; a number that can be read from the value becomes the
// variable's number.
static void store_value(CVarItem* v, const char* value) {
    if (value[0] == '"') {
        const char* end = strchr(value + 1, '"');
        // Without a closing quote the text runs to the end; with one, whatever follows it is
        // dropped.
        size_t n = end ? (size_t)(end - value - 1) : strlen(value + 1);
        char* t = dup_text(value + 1, n);
        free(v->m_text);
        v->m_text = t;
    } else {
        v->SetText(value);
    }
    float f;
    // The number is read from the raw value, opening quote included, so a quoted text leaves
    // m_number as it was. The same holds for a text that does not start with a number.
    if (read_number(value, f)) v->m_number = f;
}

void CVarMgr::SetVar(const char* name, char* value) {
    // The variable is made before the value is translated, because Translate has to know which one
    // is being assigned. If Translate then throws, as for "x=RAND_Z", a new x remains with an
    // empty text and an existing x keeps its old one.
    CVarItem* v = FindGetNewVariable(name);
    Translate(v, name, value);
    store_value(v, value);
}

void CVarMgr::add_sub(const char* r, const char* op, bool add) {
    char name[NAME_BUF], operand[TEXT_BUF];
    copy_part(name, NAME_BUF, r, (size_t)(op - r));
    copy_text(operand, NAME_BUF, op + 2);
    CVarItem* v = FindGetNewVariable(name);
    Translate(v, name, operand);
    float f;
    // A numeric operand means arithmetic on m_number, whatever the text says. With a number of 10,
    // "score+=5" gives 15 and the text "15.000000". Any other operand edits the text instead.
    if (read_number(operand, f)) {
        v->m_number = add ? v->m_number + f : v->m_number - f;
        char text[TEXT_BUF];
        snprintf(text, sizeof text, "%f", v->m_number);
        v->SetText(text);
        return;
    }
    char text[TEXT_BUF];
    if (add) {
        size_t a = strlen(v->m_text), b = strlen(operand);
        // Both lengths are checked before anything is copied, so a refused append leaves the
        // variable's text and number alone.
        if (a + b >= (size_t)TEXT_BUF) throw TOO_LONG;
        memcpy(text, v->m_text, a);
        memcpy(text + a, operand, b + 1);
    } else {
        copy_text(text, TEXT_BUF, v->m_text);
        size_t b = strlen(operand);
        // Cuts the first occurrence only: "key,lamp" minus "key," leaves "lamp". The ranges
        // overlap, hence memmove, and the extra byte carries the terminator along. Without an
        // occurrence the text stays the same.
        if (char* at = b ? strstr(text, operand) : nullptr) memmove(at, at + b, strlen(at + b) + 1);
    }
    store_value(v, text);
}

void CVarMgr::count(const char* r, const char* at, int delta) {
    char name[NAME_BUF];
    copy_part(name, NAME_BUF, r, (size_t)(at - r));
    CVarItem* v = FindGetNewVariable(name);
    // Counting works on the integer part, so 2.7 counted up gives 3. The sum is formed in long
    // long so that a step beyond the int range can be clamped instead of overflowing. A variable
    // created by this message starts from 0.
    long long n = (long long)truncate_number(v->m_number) + delta;
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    v->m_number = (float)n;
    char text[16];
    snprintf(text, sizeof text, "%d", (int)n);
    v->SetText(text);
}

void CVarMgr::SetPersistent(CGamevars* vars, const char* path) {
    m_persistent = vars;
    m_persistent_path[0] = 0;
    // A null path, or one too long for the buffer, leaves the stored path empty; MessageStore then
    // changes the settings without writing a file.
    if (path && strlen(path) < sizeof m_persistent_path) strcpy(m_persistent_path, path);
}

// The name of a STORE or RESTORE form: blanks around it do not count.
static void persistent_name(const char* r, char* name) {
    while (is_blank(*r)) r++;
    copy_text(name, CVarMgr::NAME_BUF, r);
    util::RemoveWhiteSpaceAtTail(name, CVarMgr::NAME_BUF - 1);
    // The copy above only guarantees that the name fits the local buffer; a setting's name has its
    // own limit, which is checked here together with the empty name.
    if (!name[0] || strlen(name) >= (size_t)CVariable::NAME_LEN) throw "not storable";
    for (const char* p = name; *p; p++)
        if (isspace((unsigned char)*p)) throw "not storable";
}

// A text that is wholly a number of 0 or more (the settings file reads
// numbers only when they begin with a digit).
static bool plain_number(const char* text, float& f) {
    // A sign or a leading blank fails here, so "-5" is stored as a text.
    if (!isdigit((unsigned char)text[0])) return false;
    char* end;
    double d = strtod(text, &end);
    // Characters left over after the number, as in "12abc", make it a text. So does a value that
    // is not finite as a float, tested below.
    if (*end) return false;
    f = (float)d;
    return std::isfinite(f);
}

void CVarMgr::MessageStore(const char* r) {
    if (!m_persistent) throw "no persistent settings";
    char name[NAME_BUF];
    persistent_name(r, name);
    // The checks that refuse a value come before the first change to the settings, so a refused
    // STORE alters neither them nor the file.
    CVarItem* v = FindVariable(name);
    if (!v) throw "Variable not found";
    float f;
    if (plain_number(v->m_text, f)) {
        m_persistent->SetVarF(name, f);
        // A setting that was a text keeps its text when given a number.
        if (CVariable* p = m_persistent->Find(name)) {
            // MessageRestore looks at the state first, then the text, then the number. Both
            // earlier ones must be neutral, or an old boolean or text would win over the number
            // just stored.
            p->m_text[0] = 0;
            p->m_state = -1;
        }
    } else {
        size_t n = strlen(v->m_text);
        if (n == 0 || n >= (size_t)CVariable::TEXT_LEN) throw "not storable";
        for (const char* p = v->m_text; *p; p++)
            if (isspace((unsigned char)*p) || *p == '"') throw "not storable";
        m_persistent->SetVarS(name, v->m_text);
        if (CVariable* p = m_persistent->Find(name)) {
            // The state has to be -1 here too, or RESTORE would answer with true or false instead
            // of the text.
            p->m_number = 0;
            p->m_state = -1;
        }
    }
    if (m_persistent_path[0]) m_persistent->SaveVars(m_persistent_path);
}

void CVarMgr::MessageRestore(const char* r) {
    if (!m_persistent) throw "no persistent settings";
    char name[NAME_BUF];
    persistent_name(r, name);
    CVariable* p = m_persistent->Find(name);
    // Returning before the variable is looked up keeps a script's default, and no empty variable
    // is created.
    if (!p) return;
    char value[TEXT_BUF];
    if (p->m_state != -1) {
        strcpy(value, p->m_state ? "true" : "false");
    } else if (p->m_text[0]) {
        copy_text(value, TEXT_BUF, p->m_text);
    } else if (p->m_number == floorf(p->m_number) && fabsf(p->m_number) < 2147483520.0f) {
        snprintf(value, sizeof value, "%d", (int)p->m_number);
    } else {
        snprintf(value, sizeof value, "%f", p->m_number);
    }
    CVarItem* v = FindGetNewVariable(name);
    // Translate is bypassed on purpose of the value's meaning: a setting whose text equals a
    // variable's name, or begins with "RAND_", is restored literally.
    store_value(v, value);
}

void CVarMgr::MessagePlusMinus(const char* r) {
    // The name is everything before the sign, so "lives--" counts "lives" down; text after the
    // sign is ignored.
    if (const char* at = strstr(r, "--")) count(r, at, -1);
    if (const char* at = strstr(r, "++")) count(r, at, +1);
}

void CVarMgr::MessageClear(const char* r) {
    // The word "Stack" anywhere in the message turns the clear into nothing. Otherwise every
    // variable is deleted, and CVarItem pointers held by a caller become invalid.
    if (strstr(r, "Stack")) return;
    while (m_vars.Count() > 0) delete m_vars.GetBack();
}

// Routes the text from `text` (leading blanks skipped) at once: a THEN
// message up to the first "ELSE" with trailing white space cut, an ELSE
// message to the end.
void CVarMgr::run_condition_message(const char* text, bool then) {
    while (is_blank(*text)) text++;
    size_t n = strlen(text);
    if (then) {
        // The first "ELSE" always closes the THEN message, even behind a nested IF: in "IF a=1
        // THEN varmgr.IF b=2 THEN x ELSE y" the ELSE belongs to the outer condition. An ELSE
        // message runs to the end, so a further complete IF can be chained there.
        if (const char* stop = strstr(text, "ELSE")) n = (size_t)(stop - text);
        while (n > 0 && isspace((unsigned char)text[n - 1])) n--;
    }
    std::string msg(text, n);
    CRoot::HighPriMsg(msg.c_str());
}

bool CVarMgr::evaluate(const char* token) {
    char name[NAME_BUF], value[NAME_BUF];
    eOp op;
    const char* value_at;
    size_t name_len;
    // '=' is searched before '<' and '>', otherwise "hp>=10" would compare hp with "=10". Here
    // eq[-1] is '>', so the operator is OP_GE, the name is shortened by one to "hp" and the value
    // is "10".
    if (const char* eq = strchr(token, '=')) {
        char before = eq > token ? eq[-1] : 0;
        name_len = (size_t)(eq - token);
        value_at = eq + 1;
        if (before == '!' || before == '<' || before == '>') {
            op = before == '!' ? OP_NE : before == '<' ? OP_LE : OP_GE;
            name_len--;
        } else {
            op = OP_EQ;
            if (*value_at == '=') value_at++;  // "=="
        }
    } else if (const char* lt = strchr(token, '<')) {
        op = OP_LT;
        name_len = (size_t)(lt - token);
        value_at = lt + 1;
    } else if (const char* gt = strchr(token, '>')) {
        op = OP_GT;
        name_len = (size_t)(gt - token);
        value_at = gt + 1;
    } else {
        throw "Syntax error";
    }
    copy_part(name, NAME_BUF, token, name_len);
    copy_text(value, NAME_BUF, value_at);
    // The value may itself name a variable or be a random expression. The answer is ignored
    // because an untranslated value is simply compared as it stands. The name on the left is not
    // translated.
    TranslateVar(value);

    CVarItem* v = FindVariable(name);
    // A missing variable satisfies only "!="; every other comparison with it is false.
    if (!v) return op == OP_NE;
    // Equality means that the text contains the value: "key" matches "lamp,key" and "15" matches
    // "15.000000", but "1" also matches "10". An empty value is contained in every text.
    if (op == OP_EQ) return strstr(v->m_text, value) != nullptr;
    if (op == OP_NE) return strstr(v->m_text, value) == nullptr;
    float f;
    // Ordering uses m_number when the value starts with a number; otherwise the texts are compared
    // byte by byte, so upper case sorts before lower case.
    if (read_number(value, f)) {
        float x = v->m_number;
        switch (op) {
        case OP_LT: return x < f;
        case OP_LE: return x <= f;
        case OP_GT: return x > f;
        // Only OP_GE can arrive here, since equality and inequality have already returned.
        default: return x >= f;
        }
    }
    int c = strcmp(v->m_text, value);
    switch (op) {
    case OP_LT: return c < 0;
    case OP_LE: return c <= 0;
    case OP_GT: return c > 0;
    default: return c >= 0;
    }
}

// Reads blank-separated tokens from left to right, so a condition cannot contain blanks.
// Conditions are joined by "and" whether or not AND stands between them. If the text ends before
// THEN, nothing is run.
void CVarMgr::MessageIF(const char* r) {
    const char* p = strchr(r, ' ');
    if (!p) throw "syntax error";
    for (;;) {
        while (is_blank(*p)) p++;
        if (!*p) return;
        const char* start = p;
        while (*p && !is_blank(*p)) p++;
        char token[NAME_BUF];
        copy_part(token, NAME_BUF, start, (size_t)(p - start));
        if (strcmp(token, "AND") == 0) continue;
        if (strcmp(token, "THEN") == 0) {
            run_condition_message(p, true);
            return;
        }
        if (strcmp(token, "ELSE") == 0) {
            run_condition_message(p, false);
            return;
        }
        // The first false condition settles the matter: later ones are not evaluated, and the
        // search for "ELSE" starts behind the current token. Without an ELSE the message ends
        // quietly.
        if (!evaluate(token)) {
            if (const char* e = strstr(p, "ELSE")) run_condition_message(e + 4, false);
            return;
        }
    }
}
