// Recorded input files of the host stand-in: the line parser, the reader that
// hands out one update at a time, and the recorder. The files come from
// outside (hand-written test scripts, old recordings), so every line is
// checked: a line that does not parse is reported to the log and skipped.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "drv/drv_host_input.h"
#include "sys/qxdebug.h"

static const long kMaxCoord = 1000000;
static const unsigned long kMaxCount = 1000000000ul;
static const int kMaxLine = 512;
static const int kMaxReported = 5;

static const char* skip_space(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    return p;
}

static bool at_line_end(const char* p) {
    p = skip_space(p);
    return *p == 0 || *p == '#';
}

// A word of the line: [p, end) up to white space, '*', '#' or the end.
static const char* word_end(const char* p) {
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '*' && *p != '#') p++;
    return p;
}

static bool word_is(const char* p, const char* end, const char* word) {
    size_t n = strlen(word);
    return (size_t)(end - p) == n && strncasecmp(p, word, n) == 0;
}

static bool parse_long(const char* p, const char* end, int base, long lo, long hi, long* out) {
    if (p == end || end - p > 16) return false;
    char buf[20];
    memcpy(buf, p, (size_t)(end - p));
    buf[end - p] = 0;
    errno = 0;
    char* stop = nullptr;
    long v = strtol(buf, &stop, base);
    if (errno || *stop || stop == buf || v < lo || v > hi) return false;
    *out = v;
    return true;
}

static bool parse_word(const char* p, const char* end, uint32_t* out) {
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    if (p == end || end - p > 8) return false;
    uint32_t v = 0;
    for (; p < end; p++) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else return false;
        v = (v << 4) | (uint32_t)d;
    }
    *out = v;
    return true;
}

int drv_host_ParseReplayLine(const char* line, drv_host_sLINE* out) {
    memset(out, 0, sizeof *out);
    out->count = 1;
    out->kind = HOSTLINE_BAD;
    if (!line) return out->kind;

    const char* p = skip_space(line);
    if (at_line_end(p)) return out->kind = HOSTLINE_EMPTY;

    const char* e = word_end(p);
    if (word_is(p, e, "end")) {
        if (at_line_end(e)) out->kind = HOSTLINE_END;
        return out->kind;
    }
    if (word_is(p, e, "frametime")) {
        p = skip_space(e);
        e = word_end(p);
        if (p == e || e - p > 32 || !at_line_end(e)) return out->kind;
        char buf[40];
        memcpy(buf, p, (size_t)(e - p));
        buf[e - p] = 0;
        char* stop = nullptr;
        errno = 0;
        float v = strtof(buf, &stop);
        // 0 gives the frame time back to the clock; more than a second is no
        // frame time a game runs at.
        if (errno || *stop || !std::isfinite(v) || v < 0.0f || v > 1.0f) return out->kind;
        out->frametime = v;
        return out->kind = HOSTLINE_FRAMETIME;
    }

    // A frame: WORD [X Y BUTTONS] [*COUNT]
    if (!parse_word(p, e, &out->frame.buttons)) return out->kind;
    long fields[3];
    int nfields = 0;
    p = skip_space(e);
    while (*p && *p != '*' && *p != '#') {
        e = word_end(p);
        if (nfields == 3 || !parse_long(p, e, 10, -kMaxCoord, kMaxCoord, &fields[nfields])) return out->kind;
        nfields++;
        p = skip_space(e);
    }
    if (nfields != 0 && nfields != 3) return out->kind;
    if (nfields == 3) {
        if (fields[2] < 0 || fields[2] > 15) return out->kind;
        out->has_mouse = true;
        out->frame.x = (int)fields[0];
        out->frame.y = (int)fields[1];
        out->frame.mousebuttons = (unsigned)fields[2];
    }
    if (*p == '*') {
        p = skip_space(p + 1);
        e = word_end(p);
        long n;
        if (!parse_long(p, e, 10, 1, (long)kMaxCount, &n) || !at_line_end(e)) return out->kind;
        out->count = (uint32_t)n;
    }
    return out->kind = HOSTLINE_FRAME;
}

// ---------------------------------------------------------------- reader

bool CInputReplay::Open(const char* path) {
    Close();
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) return false;
    Attach(f, path);
    return true;
}

void CInputReplay::Attach(FILE* file, const char* name) {
    Close();
    m_file = file;
    snprintf(m_name, sizeof m_name, "%s", name ? name : "");
    // The frame time of the leading lines must be in force before the first
    // update, which comes after the first frame has already been timed.
    drv_host_sLINE line;
    while (ReadLine(&line)) {
        if (line.kind != HOSTLINE_FRAMETIME) {
            m_pending = line;
            m_has_pending = true;
            break;
        }
        m_frametime = line.frametime;
        m_frametime_changed = true;
    }
}

void CInputReplay::Close() {
    if (m_file) fclose(m_file);
    m_file = nullptr;
    m_name[0] = 0;
    m_lineno = 0;
    m_bad_lines = 0;
    m_state = READING;
    m_current = drv_host_sFRAME{0, 0, 0, 0};
    m_remaining = 0;
    m_has_pending = false;
    m_frametime = 0.0f;
    m_frametime_changed = false;
}

bool CInputReplay::ReadLine(drv_host_sLINE* line) {
    if (!m_file) return false;
    char buf[kMaxLine];
    for (;;) {
        int c = fgetc(m_file);
        if (c == EOF) return false;
        m_lineno++;
        int n = 0;
        bool too_long = false, has_zero = false;
        for (; c != EOF && c != '\n'; c = fgetc(m_file)) {
            if (c == 0) has_zero = true;
            if (n < kMaxLine - 1) buf[n++] = (char)c;
            else too_long = true;
        }
        buf[n] = 0;
        // Longer than any line of this format, or with a zero byte that would
        // hide its rest from the parser.
        int kind = too_long || has_zero ? HOSTLINE_BAD : drv_host_ParseReplayLine(buf, line);
        if (kind == HOSTLINE_EMPTY) continue;
        if (kind == HOSTLINE_BAD) {
            // Each log line is a synced write: a damaged file must not flood it.
            if (m_report && m_bad_lines < kMaxReported)
                CDebug::WriteLn("input replay %s:%d: line ignored", m_name, m_lineno);
            else if (m_report && m_bad_lines == kMaxReported)
                CDebug::WriteLn("input replay %s: further bad lines not reported", m_name);
            m_bad_lines++;
            continue;
        }
        return true;
    }
}

bool CInputReplay::Take(drv_host_sLINE* line) {
    if (m_has_pending) {
        *line = m_pending;
        m_has_pending = false;
        return true;
    }
    return ReadLine(line);
}

int CInputReplay::Next(drv_host_sFRAME* frame, bool* end_follows) {
    *end_follows = false;
    if (m_state == AT_END) return END;
    if (m_state == AT_FINISH) return FINISHED;

    while (m_remaining == 0) {
        drv_host_sLINE line;
        if (!Take(&line)) {
            m_state = AT_FINISH;
            return FINISHED;
        }
        if (line.kind == HOSTLINE_END) {
            m_state = AT_END;
            return END;
        }
        if (line.kind == HOSTLINE_FRAMETIME) {
            m_frametime = line.frametime;
            m_frametime_changed = true;
            continue;
        }
        m_current.buttons = line.frame.buttons;
        if (line.has_mouse) {
            m_current.x = line.frame.x;
            m_current.y = line.frame.y;
            m_current.mousebuttons = line.frame.mousebuttons;
        }
        m_remaining = line.count;
    }

    m_remaining--;
    *frame = m_current;
    // Look ahead after the last update of a line, so that an "end" takes
    // effect in the very update the recording ended in.
    if (m_remaining == 0 && !m_has_pending) m_has_pending = ReadLine(&m_pending);
    if (m_remaining == 0 && m_has_pending && m_pending.kind == HOSTLINE_END) *end_follows = true;
    return FRAME;
}

// ---------------------------------------------------------------- recorder

bool CInputRecorder::Open(const char* path) {
    Close();
    FILE* f = path ? fopen(path, "wb") : nullptr;
    if (!f) return false;
    Attach(f);
    return true;
}

void CInputRecorder::Attach(FILE* file) {
    Close();
    m_file = file;
    m_count = 0;
    fprintf(m_file,
            "# korvalin input recording\n"
            "# one line per update: button word (hex), pointer x y, mouse buttons, *repeat\n");
    fflush(m_file);
}

void CInputRecorder::Flush() {
    if (!m_file || m_count == 0) return;
    fprintf(m_file, "%08x %d %d %u", m_frame.buttons, m_frame.x, m_frame.y, m_frame.mousebuttons);
    if (m_count > 1) fprintf(m_file, " *%u", m_count);
    fputc('\n', m_file);
    fflush(m_file);
    m_count = 0;
}

void CInputRecorder::Put(const drv_host_sFRAME& frame) {
    if (!m_file) return;
    bool same = m_count > 0 && frame.buttons == m_frame.buttons && frame.x == m_frame.x &&
                frame.y == m_frame.y && frame.mousebuttons == m_frame.mousebuttons;
    if (same && m_count < kMaxCount) {
        m_count++;
        return;
    }
    Flush();
    m_frame = frame;
    m_count = 1;
}

void CInputRecorder::PutFrameTime(float seconds) {
    if (!m_file) return;
    Flush();
    fprintf(m_file, "frametime %.9g\n", (double)seconds);
    fflush(m_file);
}

void CInputRecorder::Close() {
    if (!m_file) return;
    Flush();
    fputs("end\n", m_file);
    fclose(m_file);
    m_file = nullptr;
}
