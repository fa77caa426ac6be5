// The trace channel as the tests read it: every line the engine traces, kept
// whole (no line is cut at a buffer's length), from the moment a test starts
// capturing until it stops. One list for the program: the tests of one
// program run one after the other.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "sys/qxdebug.h"

namespace qxtest {

inline std::vector<std::string>& trace_lines() {
    static std::vector<std::string> lines;
    return lines;
}

// CDebug's trace sink: formats the line at its full length.
inline void trace_sink(const char* fmt, va_list args) {
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, fmt, args);
    std::string line(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0) vsnprintf(&line[0], line.size() + 1, fmt, again);
    va_end(again);
    trace_lines().push_back(line);
}

// Forgets the lines captured so far and captures from now on.
inline void start_trace() {
    trace_lines().clear();
    CDebug::SetTraceSink(trace_sink);
}
inline void stop_trace() { CDebug::SetTraceSink(nullptr); }

// A captured line contains `part`.
inline bool traced(const std::string& part) {
    for (const std::string& l : trace_lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}
// A captured line is `line`, exactly.
inline bool traced_line(const std::string& line) {
    for (const std::string& l : trace_lines())
        if (l == line) return true;
    return false;
}
inline int count_traced_starting_with(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : trace_lines())
        if (l.compare(0, prefix.size(), prefix) == 0) n++;
    return n;
}

// Captures while an instance lives.
class TraceCapture {
public:
    TraceCapture() { start_trace(); }
    ~TraceCapture() { stop_trace(); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    const std::vector<std::string>& Lines() const { return trace_lines(); }
    int CountStartingWith(const std::string& prefix) const { return count_traced_starting_with(prefix); }
};

}  // namespace qxtest
