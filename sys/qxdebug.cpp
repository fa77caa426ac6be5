// The log file is opened, written and closed on every call so that what was
// written survives a crash or a power-off; it is meant for rare lines only.
#include "sys/qxdebug.h"

#include <cstdio>
#include <cstring>

char CDebug::m_filename[256];
CDebug debug;

static CDebug::TraceSink trace_sink = nullptr;

CDebug::CDebug() {
    char cwd[256];
    if (!drv_debug_GetCwd(cwd, sizeof cwd)) cwd[0] = 0;
    snprintf(m_filename, sizeof m_filename, "%s/%s", cwd, "debug.log");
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
