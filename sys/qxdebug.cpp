// The log file is opened, written and closed on every call so that what was
// written survives a crash or a power-off; it is meant for rare lines only.
#include "sys/qxdebug.h"

#include <cstdio>
#include <cstring>

char CDebug::m_filename[256];
CDebug debug;

static CDebug::TraceSink trace_sink = nullptr;

// The log lies in the working directory. Its full path is kept when it fits;
// a working directory whose path does not fit (or cannot be read) gets the
// relative name, which means the same file because the program never changes
// its working directory. A cut path would name another file, or one in the
// root folder.
CDebug::CDebug() {
    static const char NAME[] = "debug.log";
    char cwd[sizeof m_filename];
    int n = -1;
    if (drv_debug_GetCwd(cwd, sizeof cwd) && cwd[0])
        n = snprintf(m_filename, sizeof m_filename, "%s%s%s", cwd, cwd[strlen(cwd) - 1] == '/' ? "" : "/", NAME);
    if (n < 0 || n >= (int)sizeof m_filename) snprintf(m_filename, sizeof m_filename, "%s", NAME);
    remove(m_filename);
}

CDebug::~CDebug() {}

static void append(const char* fmt, va_list args, bool newline) {
    FILE* f = fopen(CDebug::m_filename, "a+");
    if (!f) return;
    vfprintf(f, fmt, args);
    if (newline) fputc('\n', f);
    fflush(f);
    fclose(f);
    drv_debug_Sync();
}

void CDebug::Write(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    append(fmt, args, false);
    va_end(args);
}

void CDebug::WriteLn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    append(fmt, args, true);
    va_end(args);
}

void CDebug::DisplayMsgBox(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    drv_debug_MsgBox(text);
}

void CDebug::__nil__(const char* fmt, ...) {
    if (!trace_sink) return;
    va_list args;
    va_start(args, fmt);
    trace_sink(fmt, args);
    va_end(args);
}

void CDebug::SetTraceSink(TraceSink sink) { trace_sink = sink; }
