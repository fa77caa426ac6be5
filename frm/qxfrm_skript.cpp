// The actor-script language: the step classes and the CActor operations that
// turn script files and lines into steps. One command per line; the first
// character selects the command family, the words after the command word carry
// its values (key=value, only the value counts).
//
// Parse errors are thrown as a `const char*`: the offending line (a copy in a
// static buffer, because the caller's line buffer is gone once the exception
// has left the parser), "script file not found", or a word-cutting error of
// util. Steps added before an error stay in the script.
#include "frm/qxfrm_skript.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/qxfile.h"
#include "util/getvalue.h"
#include "util/util.h"

using qx3d::CVec2;

namespace {

// A line one character longer makes ParseSkriptFile throw. The count is taken before trailing
// white space is stripped, so blanks at the end use up room too.
const int LINE_MAX_LEN = 256;   // characters per line of a script file
const int WORD_LEN = 255;       // characters per word
const int PARSE_MAX_LEN = 1024; // characters of one line given to ParseLine

// One buffer serves all actors, so a caught line is valid only until the next failing line
// overwrites it. Longer text is cut at PARSE_MAX_LEN characters.
char s_errline[PARSE_MAX_LEN + 1];

[[noreturn]] void fail_line(const char* line) {
    snprintf(s_errline, sizeof s_errline, "%s", line);
    throw (const char*)s_errline;
}

// The cast is needed because isspace is undefined for negative values, which a plain char can hold
// for characters above 127.
bool is_white(char c) { return isspace((unsigned char)c) != 0; }

// Copies line (already without leading white space) into buf, refusing lines
// that do not fit.
void copy_line(char* buf, const char* line) {
    size_t n = strlen(line);
    if (n > (size_t)PARSE_MAX_LEN) throw "util::string too long";
    // The n + 1 takes the terminator along, so buf must hold PARSE_MAX_LEN + 1 bytes, as the
    // buffers of the parsers below do.
    memcpy(buf, line, n + 1);
}

// The first and second word after the command word.
void two_words(char* line, char* w1, char* w2) {
    char* p = util::GetSubstring(line, w1, ' ', WORD_LEN);
    util::GetSubstring(p, w2, ' ', WORD_LEN);
}

// Looks at the very last character only. Lines from a file arrive with their tail stripped; a
// direct caller of ParseLine must leave no blank after the ampersand.
bool ends_concurrent(const char* line) {
    size_t n = strlen(line);
    return n > 0 && line[n - 1] == '&';
}

// Appends a step; a step the list could not take is not leaked.
void add_step(queue<CStabAction>& script, CStabAction* step) {
    // The count before and after PutBack tells whether the list took the step. From then on the
    // list owns it, and ClearScript deletes it.
    int n = script.Count();
    script.PutBack(step);
    if (script.Count() == n) delete step;
}

// A null text becomes an empty string, so the steps can compare and send their text without a null
// check. The copy comes from strdup and must be released with free, not delete.
char* dup_text(const char* s) {
    char* p = strdup(s ? s : "");
    if (!p) throw "out of memory";
    return p;
}

}  // namespace

// ---- steps ----------------------------------------------------------------

void CStabAction_MoveTimed::Init() {
    m_actor->InitTarget(m_time, m_target);
    m_actor->m_speed = 1.0f;
}

CStabAction* CStabAction_MoveTimed::Action(float dt) {
    return m_actor->MoveToTarget(dt) ? nullptr : this;
}

// Here m_time carries a speed. The end of the move is detected by the inherited
// CStabAction_MoveTimed::Action.
void CStabAction_MoveTarget::Init() { m_actor->InitMove(m_target, m_time); }

void CStabAction_MoveDirection::Init() {
    // InitMove wants a point, so the vector is added to the current position: from (10, 20) with
    // direction (0, -5) the actor is aimed at (10, 15).
    CVec2<float> p = m_actor->m_pos + m_target;
    m_actor->InitMove(p, m_time);
}

CStabAction* CStabAction_MoveDirection::Action(float dt) {
    m_actor->Move(dt);
    // The step answers itself whatever Move does, so it runs on past the point that Init aimed at.
    return this;
}

void CStabAction_OffsetTimed::Init() {
    // The offset is kept apart from m_target so that each Init starts from where the actor is
    // then. An offset of 10 in y run twice from y = 5 leads to 15 and then to 25. The target must
    // be set before the base Init, which reads it.
    m_target = m_actor->m_pos + m_offset;
    CStabAction_MoveTimed::Init();
}

void CStabAction_OffsetTarget::Init() {
    m_target = m_actor->m_pos + m_offset;
    m_actor->InitMove(m_target, m_time);
}

CStabAction_Label::CStabAction_Label(CActor* actor, const char* name)
    : CStabAction(actor), m_name(dup_text(name)) {}

CStabAction_Label::~CStabAction_Label() { free(m_name); }

// The comparison is exact and case-sensitive, and a null name matches no label.
bool CStabAction_Label::LabelIs(const char* name) { return name && strcmp(m_name, name) == 0; }

CStabAction* CStabAction_Wait::Action(float dt) {
    m_left -= dt;
    // The wait ends only below zero: a wait of 1 at dt 0.5 leaves 0.5, then 0, then -0.5, and so
    // finishes on the third call.
    return m_left < 0 ? nullptr : this;
}

CStabAction_MSG::CStabAction_MSG(CActor* actor, const char* msg)
    : CStabAction(actor), m_msg(dup_text(msg)) {}

CStabAction_MSG::~CStabAction_MSG() { free(m_msg); }

CStabAction* CStabAction_MSG::Action(float dt) {
    m_actor->SendMsg(m_msg);
    return nullptr;
}

void CStabAction_RotateTo::Init() { m_actor->InitTargetAngleD(m_time, m_angle); }

CStabAction* CStabAction_RotateTo::Action(float dt) {
    return m_actor->RotateToTargetAngle(dt) ? nullptr : this;
}

CStabAction* CStabAction_RotateDir::Action(float dt) {
    m_left -= dt;
    // The test comes before the turn, so the frame that uses up the time turns nothing. With a
    // rate of 90 for 1 second at dt 0.25, four frames turn 22.5 degrees each and the fifth ends
    // the step.
    if (m_left < 0) return nullptr;
    m_actor->PlusViewAngleR(dt * m_angle * qxactor::PI / 180.0f);
    return this;
}

void CStabAction_SetPosition::Init() { m_actor->m_pos = m_pos; }

CStabAction* CStabAction_SetGravity::Action(float dt) {
    // The sum of dt * dt makes v a distance for this frame, not a speed. At dt 0.1 and strength 1,
    // m_t goes 0.01, 0.02, 0.03 and the actor moves about 0.049, 0.098, 0.147, so the way covered
    // grows roughly with the square of the time.
    m_t += dt * dt;
    float v = m_t * 4.905f * m_strength;
    // The direction is taken anew each frame, so the pull turns round once the actor has passed
    // the target.
    CVec2<float> d = (m_target - m_actor->m_pos).GetNormalized();
    m_actor->m_pos.x += v * d.x;
    m_actor->m_pos.y += v * d.y;
    return this;
}

void CStabAction_SetViewAngle::Init() { m_actor->SetViewAngleD(m_angle); }

void CStabAction_ScaleTimed::Init() {
    // A missing or negative time becomes one second, which also keeps the division below away from
    // zero.
    if (m_time <= 0) m_time = 1;
    // The speed is measured from the scale at Init: from (1, 1) to (3, 1) in 2 seconds it is (1,
    // 0) per second.
    m_vel = (m_target - m_actor->m_scale) * (1.0f / m_time);
}

CStabAction* CStabAction_ScaleTimed::Action(float dt) {
    // This overload of MoveToTarget is handed the scale, target and velocity, in place of the
    // actor's own movement values that the timed move uses.
    return m_actor->MoveToTarget(dt, m_actor->m_scale, m_target, m_vel) ? nullptr : this;
}

void CStabAction_FadeTimed::Init() {
    if (m_time <= 0) m_time = 1;
    m_current = m_from;
    // The sign of the rate gives the direction of the fade: 1 to 0 in half a second gives -2 per
    // second. Equal ends give a rate of 0.
    m_rate = (m_to - m_from) * (1.0f / m_time);
    m_passesleft = m_passes;
}

CStabAction* CStabAction_FadeTimed::Action(float dt) {
    m_current += m_rate * dt;
    // Clamping onto m_to exactly is what lets the plain comparison below detect the end of a pass.
    // With equal ends the comparison holds at once and a pass lasts one frame.
    if ((m_rate > 0 && m_current > m_to) || (m_rate < 0 && m_current < m_to)) m_current = m_to;
    if (m_member) *m_member = m_current;
    if (m_current != m_to) return this;
    if (!m_loop) return nullptr;
    // Swapping the ends makes the next pass start at the value just reached: after 0 to 1 comes 1
    // to 0 with the rate negated. Without toggle the value jumps back to the old start in the next
    // frame.
    if (m_toggle) {
        float f = m_from;
        m_from = m_to;
        m_to = f;
        m_rate = -m_rate;
    }
    m_current = m_from;
    // A count of 0 or less is never decremented and so never ends the fade. With 2 passes the
    // count drops to 1 after the first and to 0 after the second, which finishes the step.
    if (m_passesleft <= 0) return this;
    m_passesleft--;
    return m_passesleft == 0 ? nullptr : this;
}

CStabAction* CStabAction_JMP::Action(float dt) {
    m_actor->JumpToLabel(m_name);
    return nullptr;
}

CStabAction* CStabAction_Kill::Action(float dt) {
    m_actor->m_lifetime = 0;
    return nullptr;
}

// ---- the script operations of CActor --------------------------------------

void CActor::ClearScript() {
    while (m_skript.Count() > 0) delete m_skript.GetBack();
    while (m_parallel.Count() > 0) m_parallel.GetBack();
    // The steps are owned by m_skript, which is why m_parallel is emptied without deleting. The
    // current step pointer must be dropped as well, since its step has just been freed.
    m_curaction = nullptr;
    m_skriptpos = 0;
}

void CActor::ParseSkriptFile(const char* name) {
    int size = 0;
    char* text = qxfile_LoadToMem(name, &size);
    // The old script is gone even when the file could not be loaded, because the null check comes
    // after this call.
    ClearScript();
    if (!text) throw "script file not found";
    if (size < 0) size = 0;
    const char* end = text + size;
    try {
        char line[LINE_MAX_LEN + 1];
        const char* p = text;
        while (p < end) {
            // The search is bounded by the loaded size, so the text needs no terminator.
            const char* nl = (const char*)memchr(p, '\n', (size_t)(end - p));
            if (!nl) break;  // text after the last line feed is not executed
            size_t n = (size_t)(nl - p);
            if (n > (size_t)LINE_MAX_LEN) throw "util::no argument";
            memcpy(line, p, n);
            line[n] = 0;
            // The length passed includes the terminator. Stripping the tail matters to ParseCCmds,
            // which compares the whole line, and to ends_concurrent.
            util::RemoveWhiteSpaceAtTail(line, (int)n + 1);
            ParseLine(line);
            p = nl + 1;
        }
    } catch (...) {
        // The file text is freed on the error path too. The rethrown pointer stays valid because
        // the message does not lie in this text.
        free(text);
        throw;
    }
    free(text);
}

void CActor::ParseLine(const char* line) {
    if (!line) return;
    while (is_white(*line)) line++;
    // The first letter decides how strict the parser is: "# note" is skipped, while "start" goes
    // to ParseSCmds and throws, as it is none of its commands.
    switch (*line) {
    case '@': ParseLabel(line); break;
    case 'c': ParseCCmds(line); break;
    case 'f': ParseFCmds(line); break;
    case 'j': ParseJCmds(line); break;
    case 'k': ParseKCmds(line); break;
    case 'm': ParseMCmds(line); break;
    case 'o': ParseOCmds(line); break;
    case 'r': ParseRCmds(line); break;
    case 's': ParseSCmds(line); break;
    case 'w': ParseWCmds(line); break;
    default: break;  // comments and empty lines
    }
}

void CActor::ParseLabel(const char* line) {
    if (strlen(line) < 2) fail_line(line);
    // The label name is the whole rest of the line, spaces included, whereas jmp takes a single
    // word.
    add_step(m_skript, new CStabAction_Label(this, line + 1));
}

void CActor::ParseCCmds(const char* line) {
    if (strcmp(line, "clear") != 0) fail_line(line);
    // This acts while parsing and is not a step: it drops what the lines before it have added.
    ClearScript();
}

void CActor::ParseFCmds(const char* line) {
    if (strncmp(line, "fade", 4) != 0) fail_line(line);
    CVec2<float> fromto(0, 0);
    if (!GetValue_Vec2f(line, fromto)) fail_line(line);
    if (!strstr(line, "blitfx.fixalpha")) fail_line(line);
    // Without a readable time the fade takes the default second.
    float duration = 0;
    // Reading starts at the key itself, so the from and to values earlier in the line are not
    // taken for the time. The repeat count is read the same way.
    if (const char* t = strstr(line, "time")) GetValue_FLOAT(t, duration);
    int repeat = 0;
    if (const char* r = strstr(line, "repeat")) GetValue_INT(r, repeat);
    bool toggle = strstr(line, "toggle") != nullptr;
    bool loop = repeat > 0 || strstr(line, "loop") != nullptr;
    // n repeats are n + 1 passes; the count saturates instead of overflowing.
    int passes = repeat < 0x7fffffff ? repeat + 1 : repeat;
    // The step keeps a pointer into this actor, so it must not outlive the actor.
    CStabAction* step = new CStabAction_FadeTimed(this, &m_blitfx.fixalpha, duration, fromto.x,
                                                  fromto.y, toggle, loop, passes);
    step->m_concurrent = ends_concurrent(line);
    add_step(m_skript, step);
}

void CActor::ParseJCmds(const char* line) {
    if (strncmp(line, "jmp", 3) != 0) fail_line(line);
    char buf[PARSE_MAX_LEN + 1], w1[WORD_LEN + 1];
    copy_line(buf, line);
    util::GetSubstring(buf, w1, ' ', WORD_LEN);
    if (!w1[0]) fail_line(line);
    CStabAction* step = new CStabAction_JMP(this, w1);
    step->m_concurrent = ends_concurrent(line);
    add_step(m_skript, step);
}

void CActor::ParseKCmds(const char* line) {
    // Other words beginning with "k" are comments.
    if (strncmp(line, "kill", 4) != 0) return;
    add_step(m_skript, new CStabAction_Kill(this));
}

void CActor::ParseMCmds(const char* line) {
    if (strncmp(line, "move", 4) != 0) fail_line(line);
    char buf[PARSE_MAX_LEN + 1], w1[WORD_LEN + 1], w2[WORD_LEN + 1];
    copy_line(buf, line);
    two_words(buf, w1, w2);
    CVec2<float> v(0, 0);
    float f = 0;
    if (!GetValue_Vec2f(w1, v) || !GetValue_FLOAT(w2, f)) fail_line(line);
    CStabAction* step;
    // The words are looked for in the whole line, and "time" wins over "dir". A second word time=2
    // makes f a duration of 2 seconds, while speed=50 makes it a speed.
    if (strstr(line, "time"))
        step = new CStabAction_MoveTimed(this, f, v.x, v.y);
    else if (strstr(line, "dir"))
        step = new CStabAction_MoveDirection(this, f, v.x, v.y);
    else
        step = new CStabAction_MoveTarget(this, f, v.x, v.y);
    step->m_concurrent = ends_concurrent(line);
    add_step(m_skript, step);
}

void CActor::ParseOCmds(const char* line) {
    if (strncmp(line, "offs", 4) != 0) fail_line(line);
    char buf[PARSE_MAX_LEN + 1], w1[WORD_LEN + 1], w2[WORD_LEN + 1];
    copy_line(buf, line);
    two_words(buf, w1, w2);
    CVec2<float> v(0, 0);
    float f = 0;
    if (!GetValue_Vec2f(w1, v) || !GetValue_FLOAT(w2, f)) fail_line(line);
    CStabAction* step;
    // As with move, "time" decides whether f is a duration or a speed.
    if (strstr(line, "time"))
        step = new CStabAction_OffsetTimed(this, f, v.x, v.y);
    else
        step = new CStabAction_OffsetTarget(this, f, v.x, v.y);
    step->m_concurrent = ends_concurrent(line);
    add_step(m_skript, step);
}

void CActor::ParseRCmds(const char* line) {
    if (strncmp(line, "rotate", 6) != 0) fail_line(line);
    char buf[PARSE_MAX_LEN + 1], w1[WORD_LEN + 1], w2[WORD_LEN + 1];
    copy_line(buf, line);
    two_words(buf, w1, w2);
    float angle = 0, duration = 0;
    if (!GetValue_FLOAT(w1, angle) || !GetValue_FLOAT(w2, duration)) fail_line(line);
    CStabAction* step;
    if (strstr(w1, "rdir")) {
        // A turn without time finishes before it turns; a zero rate keeps the
        // angle free of the infinity of 1 / 0.
        float rate = duration > 0 ? angle * (1.0f / duration) : 0.0f;
        // Here the angle is an amount to turn, spread over the duration: 90 degrees in 2 seconds
        // give a rate of 45.
        step = new CStabAction_RotateDir(this, duration, rate);
    } else {
        // Here the angle is the one to end at, not an amount to turn. The script gives the angle
        // first, the constructor takes the duration first.
        step = new CStabAction_RotateTo(this, duration, angle);
    }
    step->m_concurrent = ends_concurrent(line);
    add_step(m_skript, step);
}

void CActor::ParseSCmds(const char* line) {
    if (strncmp(line, "scale", 5) == 0) {
        char buf[PARSE_MAX_LEN + 1], w1[WORD_LEN + 1], w2[WORD_LEN + 1];
        copy_line(buf, line);
        two_words(buf, w1, w2);
        CVec2<float> v(0, 0);
        float f = 0;
        if (!GetValue_Vec2f(w1, v) || !GetValue_FLOAT(w2, f)) fail_line(line);
        CStabAction* step = new CStabAction_ScaleTimed(this, f, v.x, v.y);
        step->m_concurrent = ends_concurrent(line);
        add_step(m_skript, step);
        return;
    }
    if (strncmp(line, "sendmsg", 7) == 0) {
        // The message is the rest of the line, not one word, so it can have arguments of its own.
        const char* msg = line + 7;
        while (*msg == ' ' || *msg == '\t') msg++;
        if (!*msg) fail_line(line);
        CStabAction* step = new CStabAction_MSG(this, msg);
        step->m_concurrent = ends_concurrent(line);
        add_step(m_skript, step);
        return;
    }
    if (strncmp(line, "set", 3) == 0) {
        // Counts the steps made, since one line may set both position and view angle. A line that
        // sets neither is an error.
        int made = 0;
        if (strstr(line, "position")) {
            CVec2<float> v(0, 0);
            if (!GetValue_Vec2f(line, v)) fail_line(line);
            add_step(m_skript, new CStabAction_SetPosition(this, v.x, v.y));
            made++;
        }
        if (strstr(line, "viewangle")) {
            float a = 0;
            if (!GetValue_FLOAT(line, a)) fail_line(line);
            add_step(m_skript, new CStabAction_SetViewAngle(this, a));
            made++;
        }
        // "gravity" is accepted as a word but makes no step of its own.
        if (!made) fail_line(line);
        return;
    }
    fail_line(line);
}

void CActor::ParseWCmds(const char* line) {
    if (strncmp(line, "wait", 4) != 0) fail_line(line);
    float t = 0;
    // The command word is skipped and a bare number must follow, as in "wait 1.5"; the key=value
    // form fails here. The skipped word does not count in the result of sscanf, hence the 1.
    if (sscanf(line, "%*s%f", &t) != 1) fail_line(line);
    CStabAction* step = new CStabAction_Wait(this, t);
    step->m_concurrent = ends_concurrent(line);
    add_step(m_skript, step);
}
