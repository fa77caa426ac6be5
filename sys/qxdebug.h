// The debug log. Write, WriteLn and DisplayMsgBox reach "debug.log" (on the
// desktop DisplayMsgBox shows a message box instead); __nil__ is the engine's
// trace channel and discards everything, unless a tool installs a sink to see it
// (the script checker shows the trace on standard error that way).
#pragma once
#include <cstdarg>

class CDebug {
public:
    CDebug();
    virtual ~CDebug();

    static void Write(const char* fmt, ...);
    static void WriteLn(const char* fmt, ...);
    static void DisplayMsgBox(const char* fmt, ...);
    static void __nil__(const char* fmt, ...);

    // A sink for the trace channel: null (the default) discards the trace.
    typedef void (*TraceSink)(const char* fmt, va_list args);
    static void SetTraceSink(TraceSink sink);

    static char m_filename[256];
};

extern CDebug debug;

// Platform half of DisplayMsgBox: the handheld and host write the text as a log
// line, the desktop shows a modal box titled "Warning".
void drv_debug_MsgBox(const char* text);
// Platform half of the log path: the working directory at static initialisation.
bool drv_debug_GetCwd(char* buf, int size);
// Platform half of the log writing: flush to storage after each write where the
// platform asks for it (the handheld is switched off at will).
void drv_debug_Sync();
