// Collects what goes to the trace channel while an instance lives.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "sys/qxdebug.h"

class TraceCapture {
public:
    TraceCapture() {
        lines().clear();
        CDebug::SetTraceSink(&sink);
    }
    ~TraceCapture() { CDebug::SetTraceSink(nullptr); }
    const std::vector<std::string>& Lines() const { return lines(); }
    int CountStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : lines())
            if (l.compare(0, prefix.size(), prefix) == 0) n++;
        return n;
    }

private:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> v;
        return v;
    }
    static void sink(const char* fmt, va_list args) {
        char buf[512];
        vsnprintf(buf, sizeof buf, fmt, args);
        lines().push_back(buf);
    }
};
